/*
 * Tests TLanguageAccess and its free helpers in a temporary home. They cover how language file
 * names are built from a data file, a language folder and the suffix of the current language, and
 * how a switch runs through the installed ILocalizer and IUserDialogs. Two recording fakes write
 * one shared log in call order, so each test compares the whole sequence. Further tests cover how
 * DOS date-time words and companion stamps are derived from files, and how CleanupLanguageFiles
 * compares stamps stored under a registry key to remove language files of changed program files.
 */
#include "framework/LanguageAccess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "platform/Localizer.h"
#include "platform/Registry.h"
#include "platform/UserDialogs.h"
#include "support/TempHome.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

// A localizer that knows the languages it is given and writes what it is asked into a log.
class TRecordingLocalizer : public Implements<TInterfacedObject, ILocalizer> {
  OST_CLASS(TRecordingLocalizer, TInterfacedObject)

 public:
  // The first language given is the current one until a switch, and the log is held by reference,
  // so the fixture's vector must outlive this object.
  TRecordingLocalizer(std::vector<std::int32_t> languages, std::vector<std::string>& log)
      : languages_(std::move(languages)), current_(languages_.front()), log_(log) {}
  std::int32_t GetLanguageID() override { return current_; }
  std::vector<std::int32_t> GetLanguages() override { return languages_; }
  // A language whose catalogue does not load leaves German, as the catalogue localizer does.
  void SwitchLanguage(std::int32_t languageID) override {
    log_.push_back("switch " + std::to_string(languageID));
    // The attempt is logged before the throw, so tests see a switch that failed as well as one
    // that worked.
    if (FailSwitch) throw Exception("Sprachdatei fehlt");
    // Ending on German leaves the current language different from the one asked for; the expected
    // logs show the switching code answering that with a switch back. With Unloadable at 0, every
    // nonzero id is reached as asked.
    current_ = languageID == Unloadable ? kLanguageGerman : languageID;
  }
  bool TranslateComponent(TObject*) override { return true; }
  std::string TranslateText(const std::string& text) override { return text; }
  std::string TranslateMessage(const std::string& message) override { return message; }
  std::string SourceText(const std::string& text) override { return text; }
  void AddLanguageFolder(const std::string&) override {}
  // These public knobs are set by tests after construction to choose failure modes.
  bool FailSwitch = false;
  std::int32_t Unloadable = 0;

 private:
  std::vector<std::int32_t> languages_;
  std::int32_t current_;
  std::vector<std::string>& log_;
};

// Logs each dialog call as one line; an empty caption shows up as nothing after the bar.
class TRecordingDialogs : public Implements<TInterfacedObject, IUserDialogs> {
  OST_CLASS(TRecordingDialogs, TInterfacedObject)

 public:
  explicit TRecordingDialogs(std::vector<std::string>& log) : log_(log) {}
  void ShowWaitWindow(const std::string& text, const std::string& caption) override {
    log_.push_back("wait " + text + "|" + caption);
  }
  void HideWaitWindow() override { log_.push_back("hide"); }
  void ShowMessage(const std::string& text) override { log_.push_back("message " + text); }
  void ShowError(const std::string& text) override { log_.push_back("error " + text); }

 private:
  std::vector<std::string>& log_;
};

class LanguageAccessTest : public ::testing::Test {
 protected:
  // The fakes hold references into log_, so they are uninstalled before the fixture and its log
  // are destroyed.
  void TearDown() override {
    SetLocalizer(nullptr);
    SetUserDialogs(nullptr);
  }
  // Dir("sprachen") gives "<root>/sprachen/": the trailing delimiter matches how TLanguageAccess
  // reports folders.
  std::string Dir(const std::string& name) const { return home_.Root() + "/" + name + "/"; }
  // Overwrites the file with size bytes; a size of 0 gives an empty file that still exists.
  static void Write(const std::string& file, std::size_t size) { std::ofstream(file) << std::string(size, 'x'); }

  test::TTempHome home_;
  std::vector<std::string> log_;
};

TEST_F(LanguageAccessTest, LanguageFileNamesCarryTheSuffix) {
  struct Case {
    const char* fileName;
    bool inLanguageFolder;
    bool languageBeforeExt;
    const char* expected;  // "<lang>" stands for the language folder
    const char* why;
  } cases[] = {
      {"/daten/x.fxp", false, false, "/daten/x.fxp.DEU", "beside the data file, after its extension"},
      {"/daten/x.fxp", false, true, "/daten/x.DEU.fxp", "between name and extension"},
      {"/daten/x.fxp", true, false, "<lang>x.fxp.DEU", "the folder is replaced by the language folder"},
      {"/daten/x.fxp", true, true, "<lang>x.DEU.fxp", "language folder, suffix before the extension"},
      {"/daten/x", false, false, "/daten/x.DEU", "no extension: only the dot and the suffix"},
      {"/daten/x", false, true, "/daten/x.DEU", "no extension, either order"},
      {"/da.ten/x", false, false, "/da.ten/x.DEU", "a dot in a folder name is no extension"},
      {"/daten/a.b.fxp", true, true, "<lang>a.b.DEU.fxp", "only the last extension counts"},
  };
  const std::string languageDir = Dir("sprachen");
  // The folder is passed without a trailing delimiter; the "<lang>" expectations show one being
  // added.
  auto access = Make<TLanguageAccess>(home_.Root() + "/sprachen", "");
  for (const Case& c : cases) {
    std::string expected = c.expected;
    // The 6-character marker is replaced, so "<lang>x.fxp.DEU" becomes
    // "<root>/sprachen/x.fxp.DEU".
    if (expected.rfind("<lang>", 0) == 0) expected = languageDir + expected.substr(6);
    std::string name;
    // No localizer is installed here, so the suffix is the default localizer's German, DEU.
    access->GetLanguageFileName(c.fileName, c.inLanguageFolder, c.languageBeforeExt, name);
    EXPECT_EQ(name, expected) << c.why;
  }
}

TEST_F(LanguageAccessTest, SuffixIsTheAbbreviatedLanguageName) {
  struct Case {
    std::int32_t id;
    const char* suffix;
    const char* why;
  } cases[] = {
      {0x0407, "DEU", "German (Germany)"},       {0x0409, "ENU", "English (United States)"},
      {0x0809, "ENG", "English (United Kingdom)"}, {0x040C, "FRA", "French (France)"},
      {0x0410, "ITA", "Italian (Italy)"},        {0x0C0A, "ESN", "Spanish (international sort)"},
      {0x0007, "DE", "primary language only: two letters"},
      {0x0009, "EN", "primary language only: two letters"},
      {0x7C07, "", "unknown sub-language"},
      {0, "", "no language"},
  };
  // 0x0007 and 0x0009 carry no sub-language bits and get two letters; an unknown combination or 0
  // gives no suffix at all.
  for (const Case& c : cases) EXPECT_EQ(GetLanguageSuffix(c.id), c.suffix) << c.why;

  // The suffix is taken from whatever localizer is installed when the name is built, here English
  // (United States).
  SetLocalizer(Make<TRecordingLocalizer>(std::vector<std::int32_t>{0x0409}, log_));
  auto access = Make<TLanguageAccess>("", "");
  std::string name;
  access->GetLanguageFileName("/daten/x.fxp", false, false, name);
  EXPECT_EQ(name, "/daten/x.fxp.ENU") << "the suffix follows the localizer's current language";
  EXPECT_EQ(access->GetLanguageID(), 0x0409);
}

TEST_F(LanguageAccessTest, FindLanguageFileAnswersOnlyExistingFiles) {
  const std::string data = Dir("daten");
  // A folder with the exact language file name must not be reported as found.
  fs::create_directories(data + "y.fxp.DEU");  // a folder of that name is no language file
  Write(data + "x.fxp.DEU", 1);
  auto access = Make<TLanguageAccess>("", "");
  // The output is preset so the test proves FindLanguageFile writes "" when nothing is found
  // rather than leaving the old value.
  std::string found = "alt";
  access->FindLanguageFile(data + "x.fxp", false, false, found);
  EXPECT_EQ(found, data + "x.fxp.DEU");
  for (const char* missing : {"y.fxp", "z.fxp"}) {
    found = "alt";
    access->FindLanguageFile(data + missing, false, false, found);
    EXPECT_EQ(found, "") << missing;
  }
}

TEST_F(LanguageAccessTest, FoldersGetDelimitersAndTheUserFolderIsCreated) {
  auto access = Make<TLanguageAccess>(home_.Root() + "/sprachen", home_.Root() + "/benutzer/sprachen");
  std::string dir;
  // Asking for the user folder creates it; LanguageDir only reports the program folder.
  access->GetUserLanguageDir(dir);
  EXPECT_EQ(dir, Dir("benutzer/sprachen"));
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_EQ(access->LanguageDir(), Dir("sprachen"));
  EXPECT_FALSE(fs::exists(Dir("sprachen"))) << "the program's language folder is not created";
  // Empty folders stay empty: no delimiter is added to nothing.
  auto none = Make<TLanguageAccess>("", "");
  none->GetUserLanguageDir(dir);
  EXPECT_EQ(dir, "");
  EXPECT_EQ(none->LanguageDir(), "");
}

TEST_F(LanguageAccessTest, SwitchingNeedsASecondLanguage) {
  auto access = Make<TLanguageAccess>("", "");
  EXPECT_FALSE(access->CanSwitchLanguage()) << "the default localizer knows German only";
  EXPECT_EQ(access->GetLanguageID(), kLanguageGerman);
  // A single known language is not enough to offer a switch.
  SetLocalizer(Make<TRecordingLocalizer>(std::vector<std::int32_t>{0x0407}, log_));
  EXPECT_FALSE(access->CanSwitchLanguage());
  SetLocalizer(Make<TRecordingLocalizer>(std::vector<std::int32_t>{0x0407, 0x0409}, log_));
  EXPECT_TRUE(access->CanSwitchLanguage());
}

TEST_F(LanguageAccessTest, SwitchRunsUnderTheWaitWindowThenAsksForARestart) {
  auto localizer = Make<TRecordingLocalizer>(std::vector<std::int32_t>{0x0407, 0x0409}, log_);
  SetLocalizer(localizer);
  SetUserDialogs(Make<TRecordingDialogs>(log_));
  auto access = Make<TLanguageAccess>("", "");
  // 1033 is 0x0409 in decimal. The switch runs between the wait window, which has an empty
  // caption, and its hiding, and only then asks for a restart.
  access->SwitchLanguage(0x0409);
  EXPECT_EQ(log_, (std::vector<std::string>{
                      "wait Sprachwechsel|", "switch 1033", "hide",
                      "message Um den Vorgang vollständig abzuschließen, starten Sie bitte die Anwendung neu."}));

  log_.clear();
  localizer->FailSwitch = true;
  // The exception propagates after the wait window is hidden, and no restart message follows.
  EXPECT_THROW(access->SwitchLanguage(0x0409), Exception);
  EXPECT_EQ(log_, (std::vector<std::string>{"wait Sprachwechsel|", "switch 1033", "hide"}))
      << "a failed switch still hides the wait window and asks for no restart";
}

// A language whose catalogue cannot be loaded: the language shown before comes back, the user is
// told which language failed, and nothing asks for a restart that could not help; the same through
// the switch the settings dialog's language page makes at once.
TEST_F(LanguageAccessTest, ALanguageThatDoesNotLoadIsSaidAndTheOneBeforeStays) {
  constexpr std::int32_t kFrench = 0x040C, kEnglish = 0x0409;
  // French is listed first and so is current; English is made unloadable, so switching to it ends
  // on German.
  auto localizer = Make<TRecordingLocalizer>(std::vector<std::int32_t>{kFrench, kLanguageGerman, kEnglish}, log_);
  localizer->Unloadable = kEnglish;
  SetLocalizer(localizer);
  SetUserDialogs(Make<TRecordingDialogs>(log_));
  const std::string told =
      "message Die Sprache \"%s\" kann nicht geladen werden (Sprachdatei fehlt oder beschädigt); die bisherige bleibt.";
  // Puts a name in place of the %s in the expected message.
  const auto naming = [&](const std::string& name) { return told.substr(0, told.find("%s")) + name + told.substr(told.find("%s") + 2); };

  Make<TLanguageAccess>("", "")->SwitchLanguage(kEnglish);
  // 1033 lands on German, so the code switches back to 1036 (French, the language before) and
  // reports the failure by the suffix ENU.
  EXPECT_EQ(log_, (std::vector<std::string>{"wait Sprachwechsel|", "switch 1033", "switch 1036", "hide", naming("ENU")}));
  EXPECT_EQ(localizer->GetLanguageID(), kFrench);

  log_.clear();
  // Unlike SwitchLanguage, this shows no wait window, reports under the display name it is given
  // and answers false on failure.
  EXPECT_FALSE(SwitchLanguageOrTell(kEnglish, "English / English"));
  EXPECT_EQ(log_, (std::vector<std::string>{"switch 1033", "switch 1036", naming("English / English")}));
  EXPECT_EQ(localizer->GetLanguageID(), kFrench);

  log_.clear();
  EXPECT_TRUE(SwitchLanguageOrTell(kLanguageGerman, "Deutsch / German"));
  EXPECT_EQ(log_, (std::vector<std::string>{"switch 1031"})) << "a language that loads is switched to, silently";
}

TEST(DosDateTimeTest, LocalTimeIsPackedIntoDateAndTimeWords) {
  struct Case {
    int year, month, day, hour, minute, second;
    std::uint32_t expected;
    const char* why;
  } cases[] = {
      // date: (2024-1980)<<9 | 3<<5 | 15 = 0x586F; time: 13<<11 | 45<<5 | 30/2 = 0x6DAF
      {2024, 3, 15, 13, 45, 30, 0x586F6DAF, "a plain time"},
      {2024, 3, 15, 13, 45, 31, 0x586F6DAF, "odd seconds are halved down"},
      // (0<<9 | 1<<5 | 1) = 0x0021, midnight 0
      {1980, 1, 1, 0, 0, 0, 0x00210000, "the first DOS day"},
      // (127<<9 | 12<<5 | 31) = 0xFF9F; 23<<11 | 59<<5 | 29 = 0xBF7D
      {2107, 12, 31, 23, 59, 58, 0xFF9FBF7D, "the last DOS second"},
      {1979, 12, 31, 23, 59, 59, 0, "before 1980"},
      {2108, 1, 1, 0, 0, 0, 0, "after 2107"},
  };
  for (const Case& c : cases) {
    std::tm local{};
    local.tm_year = c.year - 1900;
    local.tm_mon = c.month - 1;
    local.tm_mday = c.day;
    local.tm_hour = c.hour;
    local.tm_min = c.minute;
    local.tm_sec = c.second;
    // A value of -1 lets mktime work out daylight saving, so the given wall-clock time is what
    // gets packed.
    local.tm_isdst = -1;
    // The date word fills the high 16 bits and the time word the low 16 bits.
    EXPECT_EQ(DateTimeToDosDateTime(std::mktime(&local)), c.expected) << c.why;
  }
}

TEST_F(LanguageAccessTest, StampIsDateTimePlusSizeWrappingAt32Bits) {
  const std::string file = home_.Root() + "/Prog.plg";
  Write(file, 0);
  std::tm local{};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 15;
  local.tm_hour = 13;
  local.tm_min = 45;
  local.tm_sec = 30;
  local.tm_isdst = -1;
  // 13:45:30 on 15 March 2024 packs to 0x586F6DAF as in the DOS test, and a size of 0 adds
  // nothing.
  const timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  EXPECT_EQ(GetCompanionStamp(file), 0x586F6DAFu);
  // A sparse file of 2^32 - 1 bytes: the sum wraps to one below the date-time.
  ASSERT_EQ(::truncate(file.c_str(), 0xFFFFFFFFLL), 0);
  // Truncating changes the modification time, so the times are set again. 0x586F6DAF + 0xFFFFFFFF
  // wraps to 0x586F6DAE.
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  EXPECT_EQ(GetCompanionStamp(file), 0x586F6DAEu);
  EXPECT_EQ(GetCompanionStamp(home_.Root() + "/missing.plg"), 0u) << "unreadable: 0";
  EXPECT_EQ(GetCompanionStamp(home_.Root()), 0u) << "a folder is no program file";
}

// The stamps of the program files are kept under this key of the user's settings.
const std::string kLangKey = "\\Software\\Norvik\\Ostrevan\\3.xLangDLL";

// Creates the user language folder and the program folder that each cleanup test fills.
class CleanupLanguageFilesTest : public LanguageAccessTest {
 protected:
  void SetUp() override {
    fs::create_directories(lang_);
    fs::create_directories(prog_);
  }
  // Answers 0 both for a stamp of 0 and for none stored, as the cleanup tests expect.
  std::uint32_t Stored(const std::string& name) {
    TRegistry registry(KEY_READ);
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKeyReadOnly(kLangKey) || !registry.ValueExists(name)) return 0;
    // The value is read as a signed integer and cast back, so stamps above INT_MAX survive the
    // signed write in Store.
    return static_cast<std::uint32_t>(registry.ReadInteger(name));
  }
  void Store(const std::string& name, std::uint32_t stamp) {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey(kLangKey, true));
    registry.WriteInteger(name, static_cast<std::int32_t>(stamp));
    registry.CloseKey();
  }
  std::string lang_ = Dir("benutzer-sprachen");
  std::string prog_ = Dir("programm");
};

TEST_F(CleanupLanguageFilesTest, ChangedProgramFilesLoseTheirLanguageFiles) {
  // Program files in every form, and language files for them and for nothing.
  Write(prog_ + "Kalender.plg", 10);
  // Kalender.plg and Kalender.exe share a base name, and only the .plg gets a stamp.
  Write(prog_ + "Kalender.exe", 10);  // the .plg comes first
  Write(prog_ + "Druck.dll", 20);
  Write(prog_ + "ostrevan", 30);      // a program file without extension
  for (const char* file : {"Kalender.DEU", "Druck.DEU", "ostrevan.DEU", "Waise.DEU", "ostrevan"}) Write(lang_ + file, 1);

  // With nothing stored yet, the first run stores stamps and deletes no file.
  CleanupLanguageFiles(lang_, prog_, kLangKey);
  for (const char* file : {"Kalender.DEU", "Druck.DEU", "ostrevan.DEU", "Waise.DEU", "ostrevan"})
    EXPECT_TRUE(fs::exists(lang_ + file)) << file << ": a first start only stores stamps";
  EXPECT_EQ(Stored("Kalender.plg"), GetCompanionStamp(prog_ + "Kalender.plg"));
  EXPECT_EQ(Stored("Kalender.exe"), 0u);
  EXPECT_EQ(Stored("Druck.dll"), GetCompanionStamp(prog_ + "Druck.dll"));
  EXPECT_EQ(Stored("ostrevan"), GetCompanionStamp(prog_ + "ostrevan"));
  EXPECT_NE(Stored("ostrevan"), 0u);

  // The plug-in changes size; the others stay as they were.
  Write(prog_ + "Kalender.plg", 11);
  const std::uint32_t changed = GetCompanionStamp(prog_ + "Kalender.plg");
  const std::uint32_t druck = Stored("Druck.dll");
  // Only Kalender's stamp differs from the stored one, so only Kalender.DEU goes; the orphan
  // Waise.DEU and the unsuffixed "ostrevan" stay.
  CleanupLanguageFiles(lang_, prog_, kLangKey);
  EXPECT_FALSE(fs::exists(lang_ + "Kalender.DEU")) << "a changed program file's language file goes";
  EXPECT_EQ(Stored("Kalender.plg"), changed) << "and the new stamp is kept";
  for (const char* file : {"Druck.DEU", "ostrevan.DEU", "Waise.DEU", "ostrevan"}) EXPECT_TRUE(fs::exists(lang_ + file)) << file;
  EXPECT_EQ(Stored("Druck.dll"), druck);
}

TEST_F(CleanupLanguageFilesTest, UndeletableFileKeepsItsOldStampAndAMissingOneIsStored) {
  Write(prog_ + "Fest.plg", 5);
  Write(prog_ + "Frei.plg", 5);
  Write(lang_ + "Fest.DEU", 1);
  Write(lang_ + "Frei.DEU", 1);
  Store("Fest.plg", 1234);
  Store("Frei.plg", 1234);
  std::vector<std::string> tried;
  // The deleter answers whether the file went away; here only Frei's language file is removed.
  CleanupLanguageFiles(lang_, prog_, kLangKey, [&](const std::string& file) {
    tried.push_back(file);
    return file.find("Frei") != std::string::npos && fs::remove(file);
  });
  EXPECT_EQ(tried, (std::vector<std::string>{lang_ + "Fest.DEU", lang_ + "Frei.DEU"}));
  // A language file that could not be deleted keeps the old stamp stored, so the next start still
  // sees a difference.
  EXPECT_EQ(Stored("Fest.plg"), 1234u) << "tried again at the next start";
  EXPECT_EQ(Stored("Frei.plg"), GetCompanionStamp(prog_ + "Frei.plg"));
  EXPECT_TRUE(fs::exists(lang_ + "Fest.DEU"));
  EXPECT_FALSE(fs::exists(lang_ + "Frei.DEU"));
}

TEST_F(CleanupLanguageFilesTest, UnreadableStampCountsAsChangedAndIsStoredAsNone) {
  // A link to nothing exists as a name but has no stamp.
  fs::create_symlink(prog_ + "nirgends", prog_ + "Kaputt.plg");
  Write(prog_ + "Kaputt.exe", 3);
  Write(lang_ + "Kaputt.DEU", 1);
  CleanupLanguageFiles(lang_, prog_, kLangKey);
  EXPECT_TRUE(fs::exists(lang_ + "Kaputt.DEU")) << "a dangling link is no program file: the .exe is its companion";
  EXPECT_EQ(Stored("Kaputt.exe"), GetCompanionStamp(prog_ + "Kaputt.exe"));

  fs::remove(prog_ + "Kaputt.exe");
  Write(prog_ + "Leer.plg", 0);
  Write(lang_ + "Leer.DEU", 1);
  Store("Leer.plg", 77);
  // Make the stamp unreadable: a modification time before 1980.
  const timespec old[2] = {{0, 0}, {0, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (prog_ + "Leer.plg").c_str(), old, 0), 0);
  CleanupLanguageFiles(lang_, prog_, kLangKey);
  EXPECT_FALSE(fs::exists(lang_ + "Leer.DEU")) << "stamp 0 differs from the stored one";
  EXPECT_EQ(Stored("Leer.plg"), 0u) << "and 0 is stored, as if none were there";
}

TEST_F(CleanupLanguageFilesTest, NoLanguageFolderLeavesTheCurrentDirectoryAlone) {
  Write(prog_ + "Hier.plg", 5);
  Write(lang_ + "Hier.DEU", 1);
  Store("Hier.plg", 1234);
  const fs::path before = fs::current_path();
  // Running with the language folder as the current directory shows that an empty folder argument
  // is not taken as a relative path.
  fs::current_path(lang_);
  CleanupLanguageFiles("", prog_, kLangKey);
  fs::current_path(before);
  EXPECT_TRUE(fs::exists(lang_ + "Hier.DEU"));
  EXPECT_EQ(Stored("Hier.plg"), 1234u);
}

}  // namespace
}  // namespace ost
