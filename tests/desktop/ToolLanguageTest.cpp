// The tools as users read them, each started as a process: every tool prints its help on standard
// output with status 0; with English stored as the program's language, what a tool says about a
// file it cannot take is English throughout, the texts of the layers below included (the chunked
// stream's, the object loader's, the picture readers'); a missing file is called missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "desktop/LanguagePropertiesUnit.h"
#include "desktop/ProgramModules.h"
#include "framework/ApplicationInfoInt.h"
#include "support/TempHome.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

#if defined(OST_PWTTOOL) && defined(OST_QVSTOOL) && defined(OST_PKGTOOL) && defined(OST_IMGTOOL) && \
    defined(OST_CALENDARTOOL)

namespace fs = std::filesystem;

// A German word or letter in a line. The tools' own texts are English; a line that has one of these
// holds a text of the layers below that was not translated.
bool LooksGerman(const std::string& line) {
  static const std::regex german(
      "[äöüÄÖÜß]|\\b(kann|nicht|kein|keine|ist|der|die|das|des|beim|werden|Datei|Fehler|Falscher|Falsches|"
      "ungültig|ungültige|ungültiger|unbekannte|unbekannter|Objekt|Objektklasse|gezählt|Bild|Bilddaten|"
      "unvollständig|beschädigt|zu|groß|Lesefehler|Zirp|Kopf|Kennung|leere|Liste|Unbekanntes|unbekanntes|"
      "Dateiformat|und|oder|nur|wird|wurde|sind|ein|eine|einen|mit)\\b");
  return std::regex_search(line, german);
}

class ToolLanguageTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = home.Temp();
    const fs::path data = fs::path(OST_TEST_DATA_DIR);
    fs::copy_file(data / "pages" / "sommer.ppm", dir / "sommer.ppm");
    fs::copy_file(data / "codecs" / "bmp24.bmp", dir / "photo.bmp");
    ASSERT_EQ(Run(std::string(OST_PWTTOOL) + " sample sample.pwt 2026").Status, 0);
    ASSERT_EQ(Run(std::string(OST_QVSTOOL) + " create list.qvs sommer.ppm").Status, 0);
    ASSERT_EQ(Run(std::string(OST_PKGTOOL) + " create pack.pkg sommer.ppm").Status, 0);
    Write("text.pwt", "no project");
    Write("text.qvs", "Hallo");
    Write("text.pkg", "no package");
    Write("text.tree", "no tree");
    Write("empty.png", "");
    Write("bad.ics", "no calendar");
    for (const char* name : {"sample.pwt", "list.qvs", "pack.pkg"}) Cut(name, 3);
    // A picture cut in its pixels (a few bytes short it is still read: rows end in padding).
    Write("cut-photo.bmp", test::ReadFileText(dir / "photo.bmp").substr(0, 200));
    // The picture list with its picture object's class unknown to the program.
    std::string list = test::ReadFileText(dir / "list.qvs");
    const std::size_t at = list.find("SlideShowObject");
    ASSERT_NE(at, std::string::npos);
    list[at] = 'X';
    Write("unknown.qvs", list);
  }

  test::TToolRun Run(const std::string& command) { return test::RunTool(dir, command); }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  // "cut-NAME": the file without its last Bytes bytes.
  void Cut(const std::string& name, std::size_t bytes) {
    const std::string whole = test::ReadFileText(dir / name);
    ASSERT_GT(whole.size(), bytes);
    Write("cut-" + name, whole.substr(0, whole.size() - bytes));
  }
  static void StoreLanguage(std::int32_t languageID) {
    const TProgramModulesScope modules(TProgramModules::Documents);
    TOwned<TLanguageProperties> language(New<TLanguageProperties>());
    language->LanguageID = languageID;
    language->AskAtStart = false;
    ASSERT_TRUE(language->SaveToRegistryKey(HKEY_CURRENT_USER, GetApplicationInfo()->GetRegistryKey() + "ProgProperties", 0, 0));
  }

  // A fresh hive: the language stored here stays with this test.
  test::TTempHome home;
  fs::path dir;
};

TEST_F(ToolLanguageTest, EveryToolPrintsItsHelpOnStandardOutput) {
  for (const std::string tool : {OST_PWTTOOL, OST_QVSTOOL, OST_PKGTOOL, OST_IMGTOOL, OST_CALENDARTOOL}) {
    const std::string name = fs::path(tool).filename().string();
    SCOPED_TRACE(name);
    const test::TToolRun help = Run(tool + " --help");
    EXPECT_EQ(help.Status, 0);
    EXPECT_EQ(help.Err, "");
    EXPECT_EQ(help.Out.rfind("usage: " + name + " ", 0), 0u) << help.Out;
    EXPECT_NE(help.Out.find("--help"), std::string::npos);
    ASSERT_FALSE(help.Out.empty());
    EXPECT_EQ(help.Out.back(), '\n');
    // Wrong arguments are still an error: the usage on standard error, status 1.
    const test::TToolRun wrong = Run(tool + " --no-such-option");
    EXPECT_EQ(wrong.Status, 1);
    EXPECT_EQ(wrong.Out, "");
    EXPECT_EQ(wrong.Err.rfind(name + ": usage: ", 0), 0u) << wrong.Err;
    // Every option the usage line names is in the help.
    const std::regex option("--[a-z][a-z-]*");
    for (std::sregex_iterator it(wrong.Err.begin(), wrong.Err.end(), option), end; it != end; ++it)
      if (it->str() != "--no-such-option") {
        EXPECT_TRUE(std::regex_search(help.Out, std::regex(it->str() + "(?![a-z-])"))) << it->str() << " is not in the help";
      }
  }
  // How dump keeps a text with line breaks on one line.
  EXPECT_NE(Run(std::string(OST_PWTTOOL) + " --help").Out.find("\\x0D\\x0A"), std::string::npos);
}

TEST_F(ToolLanguageTest, WithEnglishStoredWhatAToolSaysIsEnglishThroughout) {
  StoreLanguage(0x0409);
  const std::string pwttool = OST_PWTTOOL, qvstool = OST_QVSTOOL, pkgtool = OST_PKGTOOL, imgtool = OST_IMGTOOL,
                    calendartool = OST_CALENDARTOOL;
  struct TCase {
    std::string Command;
    std::string Start;  // how the line begins
    std::string Part;   // an English text of a layer below that the line holds ('' for none known)
  };
  const TCase cases[] = {
      {pwttool + " dump text.pwt", "pwttool: text.pwt: ", ""},
      {pwttool + " dump cut-sample.pwt", "pwttool: cut-sample.pwt: ", ""},
      {pwttool + " events text.pwt 2026", "pwttool: text.pwt: ", ""},
      {pwttool + " layout cut-sample.pwt list.qvs", "pwttool: cut-sample.pwt: ", ""},
      {pwttool + " layout sample.pwt unknown.qvs", "pwttool: unknown.qvs: ", "unknown object class"},
      {pwttool + " render sample.pwt cut-list.qvs 2026-01-15 64x48 page.png", "pwttool: cut-list.qvs: ", "file incomplete"},
      {pwttool + " edit missing.pwt", "pwttool: missing.pwt: no such file", ""},
      {qvstool + " dump text.qvs", "qvstool: text.qvs: ", ""},
      {qvstool + " dump cut-list.qvs", "qvstool: cut-list.qvs: ", "file incomplete"},
      {qvstool + " dump unknown.qvs", "qvstool: unknown.qvs: ", "object 0 (counted from 0) cannot be read"},
      {qvstool + " frames cut-list.qvs 64x48 0 frame-", "qvstool: cut-list.qvs: ", "file incomplete"},
      {qvstool + " create out.qvs empty.png", "qvstool: empty.png: ", ""},
      {qvstool + " create out.qvs cut-photo.bmp", "qvstool: cut-photo.bmp: ", ""},
      // A missing list is missing, not damaged.
      {qvstool + " edit missing.qvs", "qvstool: missing.qvs: no such file", ""},
      {pkgtool + " list text.pkg", "pkgtool: text.pkg: ", ""},
      {pkgtool + " list cut-pack.pkg", "pkgtool: cut-pack.pkg: ", ""},
      {imgtool + " convert empty.png out.bmp", "imgtool: empty.png: ", ""},
      {imgtool + " convert cut-photo.bmp out.png", "imgtool: cut-photo.bmp: ", "picture data incomplete"},
      {imgtool + " convert text.qvs out.bmp", "imgtool: text.qvs: ", ""},
      {calendartool + " events text.tree 2026", "calendartool: text.tree: ", ""},
      {calendartool + " events bad.ics 2026", "calendartool: bad.ics: ", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Command);
    const test::TToolRun run = Run(c.Command);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    EXPECT_EQ(run.Err.rfind(c.Start, 0), 0u) << run.Err;
    EXPECT_FALSE(LooksGerman(run.Err)) << run.Err;
    if (!c.Part.empty()) {
      EXPECT_NE(run.Err.find(c.Part), std::string::npos) << run.Err;
    }
  }
}

// Every verb that writes a file, where the file cannot be made (a file stands where its folder
// would be) and where it cannot be written whole (a file-size limit of 1 KB, as a full disk stops a
// write): one line naming the file (imgtool names its input) and why, English throughout with English
// stored, the reasons of the layers below included.
TEST_F(ToolLanguageTest, AWriterThatCannotWriteSaysWhyInTheChosenLanguage) {
  Write("cal.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:1\r\nDTSTART;VALUE=DATE:20260101\r\n"
                   "SUMMARY:x\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  Write("file", "");
  fs::create_directories(dir / "big");
  const std::string pwttool = OST_PWTTOOL, qvstool = OST_QVSTOOL, pkgtool = OST_PKGTOOL, imgtool = OST_IMGTOOL,
                    calendartool = OST_CALENDARTOOL;
  // The limit for one run: the signal the system sends for a write across it is ignored, so the
  // write fails with "File too large" instead. The tool's line is shorter than the limit.
  const auto limited = [](const std::string& command) { return "sh -c 'trap \"\" XFSZ; ulimit -f 1; exec " + command + "'"; };
  struct TCase {
    std::string Command;
    std::string Start;  // how the line begins
  };
  const TCase cases[] = {
      {qvstool + " create file/x.qvs sommer.ppm", "qvstool: file/x.qvs: "},
      {qvstool + " music export list.qvs file/x.m3u", "qvstool: file/x.m3u: "},
      {qvstool + " music export list.qvs file/x.pls", "qvstool: file/x.pls: "},
      {qvstool + " music export list.qvs nirgends/x.m3u", "qvstool: nirgends/x.m3u: "},
      {qvstool + " frames list.qvs 64x48 0 file/f-", "qvstool: file/f-0.png: "},
      {pwttool + " sample file/x.pwt 2026", "pwttool: file/x.pwt: "},
      {pwttool + " defaults file/x.cfg", "pwttool: file/x.cfg: "},
      {pwttool + " render sample.pwt list.qvs 2026-01-15 64x48 file/x.png", "pwttool: file/x.png: "},
      {pwttool + " render --pages 1 sample.pwt list.qvs 64x48 file/seiten", "pwttool: "},
      {pkgtool + " create file/x.pkg sommer.ppm", "pkgtool: file/x.pkg: "},
      {pkgtool + " extract pack.pkg sommer.ppm file/x.ppm", "pkgtool: file/x.ppm: "},
      {imgtool + " convert sommer.ppm file/x.png", "imgtool: sommer.ppm: "},
      {calendartool + " import-ics cal.ics file/x.tree", "calendartool: file/x.tree: "},
      {limited(qvstool + " create big/x.qvs sommer.ppm"), "qvstool: big/x.qvs: "},
      {limited(qvstool + " frames list.qvs 320x240 0 big/f-"), "qvstool: big/f-0.png: "},
      {limited(pwttool + " sample big/x.pwt 2026"), "pwttool: big/x.pwt: "},
      {limited(pwttool + " render sample.pwt list.qvs 2026-01-15 320x240 big/x.png"), "pwttool: big/x.png: "},
      {limited(pwttool + " render sample.pwt list.qvs 2026-01-15 320x240 big/x.bmp"), "pwttool: big/x.bmp: "},
      {limited(pwttool + " render --pages 1 sample.pwt list.qvs 320x240 big/seiten"), "pwttool: "},
      {limited(pkgtool + " create big/x.pkg sommer.ppm"), "pkgtool: big/x.pkg: "},
      {limited(imgtool + " convert sommer.ppm big/x.png"), "imgtool: sommer.ppm: "},
      {limited(imgtool + " convert sommer.ppm big/x.jpg"), "imgtool: sommer.ppm: "},
      {limited(imgtool + " scale sommer.ppm big/x.bmp 200x200"), "imgtool: sommer.ppm: "},
  };
  for (const std::int32_t language : {0x0409, 0x0407}) {
    StoreLanguage(language);
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::to_string(language) + ": " + c.Command);
      const test::TToolRun run = Run(c.Command);
      EXPECT_EQ(run.Status, 1);
      EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
      EXPECT_EQ(run.Err.rfind(c.Start, 0), 0u) << run.Err;
      if (language == 0x0409) {
        EXPECT_FALSE(LooksGerman(run.Err)) << run.Err;
      }
    }
  }
}

TEST_F(ToolLanguageTest, WithoutAStoredLanguageTheLayersBelowSpeakGerman) {
  // The program's own language: the text of the object loader as it stands.
  const test::TToolRun run = Run(std::string(OST_QVSTOOL) + " dump unknown.qvs");
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Err.find("das Objekt 0 (gezählt ab 0) kann nicht gelesen werden: unbekannte Objektklasse"),
            std::string::npos)
      << run.Err;
  // A list cut short is said to be so, by the chunk listing and by the reader alike.
  for (const std::string& command : {std::string(OST_QVSTOOL) + " dump cut-list.qvs",
                                    std::string(OST_PWTTOOL) + " layout sample.pwt cut-list.qvs"}) {
    const test::TToolRun cut = Run(command);
    EXPECT_EQ(cut.Status, 1) << command;
    EXPECT_NE(cut.Err.find(": Datei unvollständig\n"), std::string::npos) << command << ": " << cut.Err;
  }
}

#endif

}  // namespace
}  // namespace ost
