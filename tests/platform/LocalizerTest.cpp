// The catalogue localizer over catalogues that msgfmt writes: the languages a folder brings, the
// translated texts after a switch and their German sources, the listeners of a switch, and damaged or
// missing catalogues, which leave German in place with one line on stderr.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Localizer.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kEnglish = 0x0409;
constexpr std::int32_t kFrench = 0x040C;

class LocalizerTest : public testing::Test {
 protected:
  void SetUp() override {
    if (std::system("msgfmt --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "msgfmt is not installed";
    folder_ = fs::temp_directory_path() / ("localizer-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  // A catalogue made by msgfmt from entries (German, translation); Options go to msgfmt.
  std::string MakeCatalog(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries,
                          const std::string& options = {}) {
    const fs::path po = folder_ / (name + ".po");
    {
      std::ofstream out(po);
      out << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
      for (const auto& [german, text] : entries) out << "msgid \"" << german << "\"\nmsgstr \"" << text << "\"\n\n";
    }
    const fs::path catalog = folder_ / name;
    const std::string command = "msgfmt " + options + " -o '" + catalog.string() + "' '" + po.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    fs::remove(po);
    return catalog.string();
  }

  fs::path folder_;
};

TEST_F(LocalizerTest, CataloguesOfBothByteOrdersAreRead) {
  for (const char* options : {"", "--endianness=big"}) {
    SCOPED_TRACE(options);
    const std::string file = MakeCatalog("p.ENU.lng", {{"Einstellungen", "Settings"}, {"Nur deutsch", ""}}, options);
    TCatalog catalog;
    std::string error;
    ASSERT_TRUE(LoadCatalogFile(file, catalog, error)) << error;
    // The header entry and an entry without a translation are left out.
    EXPECT_EQ(catalog, (TCatalog{{"Einstellungen", "Settings"}}));
  }
}

TEST_F(LocalizerTest, DamagedCataloguesAreRefused) {
  const std::string good = MakeCatalog("good.ENU.lng", {{"Einstellungen", "Settings"}, {"Sprache", "Language"}});
  std::string bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(bytes.size(), 40u);
  struct TCase {
    const char* Name;
    std::string Bytes;
  };
  std::string farOffset = bytes;
  farOffset[12] = '\xF0';  // the table of originals far beyond the end
  std::string farString = bytes;
  // The first original's offset (at the table named in bytes 12-15) pointing beyond the end.
  const auto table = static_cast<unsigned char>(bytes[12]);
  farString[table + 4] = '\xFF';
  farString[table + 5] = '\xFF';
  const std::vector<TCase> cases = {
      {"empty", ""},
      {"truncated header", bytes.substr(0, 20)},
      {"truncated strings", bytes.substr(0, bytes.size() - 8)},
      {"wrong magic", "XXXX" + bytes.substr(4)},
      {"table outside", farOffset},
      {"string outside", farString},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path file = folder_ / "bad.ENU.lng";
    std::ofstream(file, std::ios::binary) << c.Bytes;
    TCatalog catalog;
    std::string error;
    EXPECT_FALSE(LoadCatalogFile(file.string(), catalog, error));
    EXPECT_FALSE(error.empty());
  }
  TCatalog catalog;
  std::string error;
  EXPECT_FALSE(LoadCatalogFile((folder_ / "missing.ENU.lng").string(), catalog, error));
  EXPECT_FALSE(LoadCatalogFile(folder_.string(), catalog, error));
}

TEST_F(LocalizerTest, SwitchingTranslatesTextsAndFindsTheirGermanSources) {
  MakeCatalog("plenwick.ENU.lng", {{"Einstellungen", "Settings"}, {"%s beenden", "Quit %s"}});
  MakeCatalog("plugin.ENU.lng", {{"Sprache", "Language"}});
  // Not catalogues: another extension, and a suffix that names no language.
  std::ofstream(folder_ / "readme.ENU.txt") << "x";
  std::ofstream(folder_ / "plenwick.XYZ.lng") << "x";
  Ref<TCatalogLocalizer> localizer = Make<TCatalogLocalizer>();
  EXPECT_EQ(localizer->GetLanguages(), std::vector<std::int32_t>{kLanguageGerman});
  localizer->AddLanguageFolder(folder_.string());
  localizer->AddLanguageFolder((folder_ / "missing").string());
  EXPECT_EQ(localizer->GetLanguages(), (std::vector<std::int32_t>{kLanguageGerman, kEnglish}));
  EXPECT_EQ(localizer->GetLanguageID(), kLanguageGerman);
  EXPECT_EQ(localizer->TranslateText("Einstellungen"), "Einstellungen");

  int calls = 0;
  const int listener = AddLanguageListener([&] { ++calls; });
  localizer->SwitchLanguage(kEnglish);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(localizer->GetLanguageID(), kEnglish);
  // Every catalogue of the language counts.
  EXPECT_EQ(localizer->TranslateText("Einstellungen"), "Settings");
  EXPECT_EQ(localizer->TranslateText("Sprache"), "Language");
  EXPECT_EQ(localizer->TranslateText("Unbekannt"), "Unbekannt");
  EXPECT_EQ(localizer->SourceText("Settings"), "Einstellungen");
  EXPECT_EQ(localizer->SourceText("Einstellungen"), "Einstellungen");

  localizer->SwitchLanguage(kLanguageGerman);
  RemoveLanguageListener(listener);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(localizer->GetLanguageID(), kLanguageGerman);
  EXPECT_EQ(localizer->TranslateText("Einstellungen"), "Einstellungen");
  // A text shown in English before still finds its German source.
  EXPECT_EQ(localizer->SourceText("Settings"), "Einstellungen");
  localizer->SwitchLanguage(kEnglish);
  EXPECT_EQ(calls, 2);
}

// Messages the layers below made from German resource strings, translated where they reach the user.
TEST_F(LocalizerTest, MessagesMadeFromResourceStringsAreTranslatedWithTheirValues) {
  MakeCatalog("plenwick.ENU.lng", {{"Die Einstellungen konnten nicht gespeichert werden: %s", "The settings could not be saved: %s"},
                                   {"Die Einstellungsdatei \\\"%s\\\" ist beschädigt (%s).", "The settings file \\\"%s\\\" is damaged (%s)."},
                                   {"Datei %s", "File %s"},
                                   {"%s nicht gefunden", "%s not found"},
                                   {"er läuft nicht", "it is not running"},
                                   {"%s", "%s!"},
                                   {"Fehler", "Error"}},
              "--no-hash");
  Ref<TCatalogLocalizer> localizer = Make<TCatalogLocalizer>();
  localizer->AddLanguageFolder(folder_.string());
  EXPECT_EQ(localizer->TranslateMessage("Fehler"), "Fehler") << "German is left as it is";
  localizer->SwitchLanguage(kEnglish);
  const struct {
    const char* Message;
    const char* Expected;
    const char* What;
  } cases[] = {
      {"Fehler", "Error", "a text of its own"},
      {"Die Einstellungsdatei \"/a b/c\" ist beschädigt (Syntax).", "The settings file \"/a b/c\" is damaged (Syntax).",
       "two values"},
      {"Die Einstellungen konnten nicht gespeichert werden: Die Einstellungsdatei \"x\" ist beschädigt (kurz).",
       "The settings could not be saved: The settings file \"x\" is damaged (kurz).", "a value that is a message itself"},
      {"Datei eins nicht gefunden", "File eins not found", "the pattern with more letters of its own wins"},
      {"Dateien nicht gefunden", "Dateien not found", "a value no resource string made stays"},
      {"plenwick: er läuft nicht", "plenwick: it is not running", "after a name and a colon"},
      {"pwttool: a.qvs: damaged: Die Einstellungen konnten nicht gespeichert werden: Die Einstellungsdatei \"x\" ist "
       "beschädigt (kurz).",
       "pwttool: a.qvs: damaged: The settings could not be saved: The settings file \"x\" is damaged (kurz).",
       "after several names, a value that is a message itself"},
      {"Fehler\ner läuft nicht", "Error\nit is not running", "line by line"},
      {"Etwas anderes", "Etwas anderes", "no resource string fits (a bare placeholder does not count)"},
      {"", "", "empty"},
  };
  for (const auto& c : cases) EXPECT_EQ(localizer->TranslateMessage(c.Message), c.Expected) << c.What;
  // A line with many names before it (a file name of a tool's message may hold any number of ": ")
  // comes back, the text after the last name translated or the whole as it was; trying every choice
  // of names would not end in years.
  std::string names;
  for (int i = 0; i < 60; ++i) names += "x" + std::to_string(i) + ": ";
  EXPECT_EQ(localizer->TranslateMessage(names + "Etwas anderes"), names + "Etwas anderes");
  EXPECT_EQ(localizer->TranslateMessage(names + "er läuft nicht"), names + "it is not running");
  // TrMessage asks the installed localizer.
  SetLocalizer(localizer);
  EXPECT_EQ(TrMessage("plenwick: er läuft nicht"), "plenwick: it is not running");
  SetLocalizer(nullptr);
  EXPECT_EQ(TrMessage("er läuft nicht"), "er läuft nicht");
}

TEST_F(LocalizerTest, AMissingOrDamagedLanguageKeepsGermanWithOneLineOnStderr) {
  const std::string english = MakeCatalog("plenwick.ENU.lng", {{"Einstellungen", "Settings"}});
  std::ofstream(folder_ / "plenwick.FRA.lng", std::ios::binary) << "kein Katalog";
  Ref<TCatalogLocalizer> localizer = Make<TCatalogLocalizer>();
  localizer->AddLanguageFolder(folder_.string());
  localizer->SwitchLanguage(kEnglish);
  ASSERT_EQ(localizer->GetLanguageID(), kEnglish);

  struct TCase {
    const char* Name;
    std::int32_t Language;
    std::string Named;  // what the line names
  };
  // The first case starts from English; the catalogue goes after the start for the second.
  fs::remove(english);
  for (const TCase& c : std::vector<TCase>{{"damaged", kFrench, "plenwick.FRA.lng"},
                                           {"removed since the start", kEnglish, "plenwick.ENU.lng"},
                                           {"never there: the folders looked in are named", 0x0410,
                                            "*.ITA.lng: keine Sprachdatei in " + folder_.string()}}) {
    SCOPED_TRACE(c.Name);
    testing::internal::CaptureStderr();
    localizer->SwitchLanguage(c.Language);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(localizer->GetLanguageID(), kLanguageGerman);
    EXPECT_EQ(localizer->TranslateText("Einstellungen"), "Einstellungen");
    EXPECT_NE(out.find(c.Named), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  }
}

TEST(LocalizerInstalledTest, TrGoesThroughTheInstalledLocalizer) {
  EXPECT_EQ(Tr("Einstellungen"), "Einstellungen");
  int translated = 0;
  SetComponentTranslator([&](TObject*) { ++translated; });
  Ref<TCatalogLocalizer> localizer = Make<TCatalogLocalizer>();
  SetLocalizer(localizer);
  EXPECT_TRUE(GetLocalizer()->TranslateComponent(nullptr));
  EXPECT_EQ(translated, 1);
  SetComponentTranslator(nullptr);
  SetLocalizer(nullptr);
  EXPECT_EQ(LanguageIDFromAbbreviation("enu"), kEnglish);
  EXPECT_EQ(LanguageIDFromAbbreviation("xx"), 0);
}

}  // namespace
}  // namespace ost
