// The built-in calendar's English language file (lang/Kalender.pwt.ENU, carried in the program's
// package beside the calendar): it translates every name, page and holiday the sample calendar
// exports, nothing that is not there, and pwttool draws and lists the calendar in English with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "desktop/DesktopTestTools.h"
#include "desktop/InitLanguageAndPlugins.h"
#include "framework/SimpleTranslation.h"
#include "pages/PrintWizardPageTemplate.h"
#include "slideshow/SlideShow.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

#if defined(OST_PWTTOOL) && defined(OST_LANGUAGE_SOURCES)

namespace fs = std::filesystem;

class CalendarLanguageFileTest : public test::TProgramModulesTest {
 protected:
  void SetUp() override {
    TProgramModulesTest::SetUp();
    // The start-up registers the holidays' classes, which the calendar's event trees name.
    StartApplication({.LoadPlugins = false, .ShowLogo = false});
    folder_ = fs::path(home_.Root()) / "kalender";
    fs::create_directories(folder_);
    // As the package's build makes the calendar and places its language file.
    Run(std::string(OST_PWTTOOL) + " sample Kalender.pwt 2026");
    // An empty picture list: the pages' picture boxes stay empty.
    TOwned<TSlideShow> pictures = MakeOwned<TSlideShow>();
    ASSERT_TRUE(pictures->SaveToFile((folder_ / "Bilder.qvs").string()));
    fs::copy_file(fs::path(OST_LANGUAGE_SOURCES) / "Kalender.pwt.ENU", folder_ / "Kalender.pwt.ENU");
  }
  test::TToolRun Run(const std::string& command, int status = 0) {
    test::TToolRun run = test::RunTool(folder_, command);
    EXPECT_EQ(run.Status, status) << command << ": " << run.Err;
    return run;
  }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  fs::path folder_;
};

// Every key of the calendar's pages, names and events has its English text in the file, and the file
// has no key the calendar does not export (its element texts, which name the names by variables,
// and its caption, which shows nowhere, stay the calendar's). Holidays and names read English.
TEST_F(CalendarLanguageFileTest, TheEnglishFileTranslatesEveryPageNameAndHolidayOfTheBuiltInCalendar) {
  TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
  ASSERT_TRUE(project->LoadFromFileDefault((folder_ / "Kalender.pwt").string())) << project->LoadError;
  TStringList exported;
  project->ExportTexts(exported);
  TStringList file;
  LoadTextFileLines((folder_ / "Kalender.pwt.ENU").string(), file, TSimpleTranslation::kMaxFileSize);
  ASSERT_GT(file.GetCount(), 1);
  EXPECT_EQ(file.Get(0), "[Kalender.pwt]");
  std::set<std::string> translated;
  for (int i = 1; i < file.GetCount(); ++i) translated.insert(file.GetName(i));
  std::set<std::string> keys;
  for (int i = 0; i < exported.GetCount(); ++i) {
    const std::string key = exported.GetName(i);
    if (key == "Caption" || key.front() == '{') continue;
    keys.insert(key);
    SCOPED_TRACE(exported.Get(i));
    const std::string english = file.GetValue(key);
    ASSERT_FALSE(english.empty());
    // Titles of events, and the long names of days and months other than those English shares.
    if (key.starts_with("Tree") || key.find("short") == std::string::npos) {
      if (english == exported.GetValueFromIndex(i)) {
        EXPECT_TRUE(english == "April" || english == "August" || english == "September" || english == "November");
      }
    }
  }
  EXPECT_EQ(translated, keys) << "the file has a text for each key of the calendar, and no other";
  EXPECT_GT(keys.size(), 80u);
}

// pwttool takes the calendar's language file with --language: the events are the English
// holidays, and the page's month title and weekday row read English, unlike the page drawn without
// the switch. A language without a file of the calendar is refused with one line.
TEST_F(CalendarLanguageFileTest, PwttoolDrawsAndListsTheCalendarInTheLanguageOfItsFile) {
  const std::string events = Run(std::string(OST_PWTTOOL) + " events --language en Kalender.pwt 2026").Out;
  for (const char* line : {"2026-01-01\tNew Year's Day", "2026-04-03\tGood Friday", "2026-10-03\tGerman Unity Day",
                           "2026-12-24\tChristmas Eve", "2026-12-26\tBoxing Day", "2026-12-31\tNew Year's Eve"})
    EXPECT_NE(events.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << events;
  for (const char* german : {"Neujahr", "Weihnacht", "4. Advent", "Heilig"})
    EXPECT_EQ(events.find(german), std::string::npos) << german << "\n" << events;

  const std::string page = " --texts Kalender.pwt Bilder.qvs 2026-12-15 320x200 ";
  const std::vector<std::string> english =
      Lines(Run(std::string(OST_PWTTOOL) + " render --language ENU" + page + "englisch.png").Out);
  const std::vector<std::string> german = Lines(Run(std::string(OST_PWTTOOL) + " render" + page + "deutsch.png").Out);
  EXPECT_EQ(english, (std::vector<std::string>{"text December 2026", "text Mon", "text Tue", "text Wed", "text Thu",
                                               "text Fri", "text Sat", "text Sun"}));
  ASSERT_FALSE(german.empty());
  EXPECT_EQ(german.front(), "text Dezember 2026");
  EXPECT_NE(test::ReadFileText(folder_ / "englisch.png"), test::ReadFileText(folder_ / "deutsch.png"));

  for (const auto& [language, error] :
       {std::pair{"fr", "pwttool: Kalender.pwt.FRA: no language file of the project\n"},
        {"xy", "pwttool: xy: not a language\n"}}) {
    const test::TToolRun refused =
        Run(std::string(OST_PWTTOOL) + " events --language " + language + " Kalender.pwt 2026", 1);
    EXPECT_EQ(refused.Err, error);
    EXPECT_EQ(refused.Out, "");
  }
}

#endif

}  // namespace
}  // namespace ost
