// The program's languages end to end, the program started as a process on a private X server:
// "-l en" at a first start (the language dialog speaks English and keeps it, the calendar of the
// program file is English on the page), a program copy without its English catalogue (one line says
// so), and the windows while the settings dialog is open (the icon's menu, the about dialog and the
// dialog's title follow a switch at once; every tab shows whole; the file dialog speaks German).
// Windows are read as a screen reader reads them and as xdotool, xprop and xwd see them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop/DesktopTestTools.h"
#include "desktop/LanguagePropertiesUnit.h"
#include "desktop/ProgramSession.h"
#include "framework/ApplicationInfoInt.h"
#include "imaging/Bitmap32Imp.h"
#include "pages/CalendarEventTools.h"
#include "pages/RenderTestTools.h"
#include "platform/Registry.h"
#include "platform/desktop/ProductNames.h"
#include "slideshow/SlideShow.h"
#include "support/Sanitizers.h"
#include "support/ToolRun.h"
#include "support/XwdImage.h"

namespace ost {
namespace {

#if defined(OST_PLENWICK) && defined(OST_PWTTOOL) && defined(OST_PKGTOOL) && \
    defined(OST_LANGUAGE_SOURCES) && defined(OST_LANGUAGE_FOLDER)

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::CommandOutput;
using test::TProcess;
using test::WaitFor;

// A render runs at nice 19 and waits behind everything else on a loaded machine: its limit is
// generous, below ctest's guard against a hang.
constexpr std::chrono::seconds kRenderWait{600};

class LanguageProgramTest : public test::TProgramModulesTest {
 protected:
  void SetUp() override {
    if (!test::Installed({"Xvfb", "xdotool", "xprop", "xwd"})) GTEST_SKIP() << "Xvfb, xdotool, xprop or xwd is missing";
    TProgramModulesTest::SetUp();
    folder_ = fs::path(home_.Root()) / "test";
    fs::create_directories(folder_);
  }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  std::string Log(const std::string& name) const { return test::ReadFileText(folder_ / name); }
  void Run(const fs::path& folder, const std::string& command) {
    const test::TToolRun run = test::RunTool(folder, command);
    ASSERT_EQ(run.Status, 0) << command << ": " << run.Err;
  }

  // A program file carrying the built-in calendar as the package's build makes it: the sample
  // calendar of this year with its English language file, a picture list (empty here, so that the
  // page is quick to draw and pwttool draws it alike) and the bare program, in the folder Name, with
  // the English catalogue in "Lang" beside it when Catalogue is set.
  std::string MakeProgram(const std::string& name, bool catalogue) {
    const fs::path folder = folder_ / name;
    fs::create_directories(folder);
    const std::string year = std::to_string(DecodeCalendarDay(TodayDate()).Year);
    Run(folder, std::string(OST_PWTTOOL) + " sample Kalender.pwt " + year);
    TOwned<TSlideShow> pictures = MakeOwned<TSlideShow>();
    EXPECT_TRUE(pictures->SaveToFile((folder / "Bilder.qvs").string()));
    fs::copy_file(fs::path(OST_LANGUAGE_SOURCES) / "Kalender.pwt.ENU", folder / "Kalender.pwt.ENU");
    fs::copy_file(OST_PLENWICK, folder / "plenwick");
    Run(folder, std::string(OST_PKGTOOL) + " append plenwick Kalender.pwt Kalender.pwt.ENU Bilder.qvs");
    if (catalogue) {
      fs::create_directories(folder / "Lang");
      fs::copy_file(fs::path(OST_LANGUAGE_FOLDER) / "plenwick.ENU.lng", folder / "Lang" / "plenwick.ENU.lng");
    }
    return (folder / "plenwick").string();
  }
  static TOwned<TLanguageProperties> StoredLanguage() { return test::StoredLanguageChoice(); }
  // The wallpaper file written last below the user's data folder, waited for.
  std::string WaitForWallpaper(TProcess& program) {
    const fs::path data = home_.DataHome();
    std::string found;
    WaitFor(
        [&] {
          std::error_code error;
          fs::file_time_type newest;
          for (fs::recursive_directory_iterator it(data, error), end; !error && it != end; it.increment(error))
            if (it->path().extension() == ".bmp" && (found.empty() || it->last_write_time() > newest)) {
              found = it->path().string();
              newest = it->last_write_time();
            }
          return !found.empty() || program.Exited();
        },
        kRenderWait);
    return found;
  }
  static std::vector<TColor32> Pixels(const std::string& fileName, int& width, int& height) {
    Ref<IBitmap32> bitmap = NewBitmap32();
    bitmap->LoadFromFile(fileName);
    width = bitmap->GetWidth();
    height = bitmap->GetHeight();
    std::vector<TColor32> pixels(bitmap->GetBits(), bitmap->GetBits() + std::int64_t{width} * height);
    for (TColor32& pixel : pixels) pixel &= 0xFFFFFF;
    return pixels;
  }

  fs::path folder_;
};

// A first start with "-l en": the page is English from the start, the language dialog comes (as on
// every first start) in English with English selected, and its OK keeps English. The page the
// program installs is the one pwttool draws with the calendar's English language file: its month
// title and weekday row read English and its holidays are English, and it differs from the German
// page.
TEST_F(LanguageProgramTest, AFirstStartWithEnglishAsksInEnglishAndTheBuiltInCalendarSpeaksIt) {
  constexpr int kWidth = 480, kHeight = 300;
  const test::TTestDay testDay;
  const test::TTestDisplay display(kWidth, kHeight);
  ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
  const std::string program = MakeProgram("programm", true);
  TProcess started({program, "-l", "en", "-n"}, Path("first.log"));
  ASSERT_TRUE(started.Started());
  // The dialog is titled with company and product, the product in its English form.
  const std::string dialog = test::WaitForProgramWindow("Norvik", "", kRenderWait);
  ASSERT_FALSE(dialog.empty()) << "no language dialog\n" << Log("first.log");
  EXPECT_EQ(test::WindowTitle(dialog), "Norvik Marbury");
  const std::string wallpaper = WaitForWallpaper(started);
  ASSERT_FALSE(wallpaper.empty()) << Log("first.log");
  // OK, the dialog's default button, on the language selected.
  ASSERT_TRUE(test::SendKeys(dialog, "Return"));
  ASSERT_TRUE(WaitFor([&] { return test::WindowGone(dialog); })) << "the dialog did not close";
  ASSERT_TRUE(WaitFor([] { return StoredLanguage()->LanguageID == test::kEnglishUS; }));
  EXPECT_TRUE(StoredLanguage()->AskAtStart) << "the box left alone: the next start asks again";
  EXPECT_EQ(started.Terminate(kRenderWait), std::optional<int>(0)) << Log("first.log");

  // The page as pwttool draws today's page of the calendar in English, and in German.
  const fs::path documents = fs::path(program).parent_path();
  const std::string today = FormatIsoDate(TodayDate());
  const std::string size = " " + std::to_string(kWidth) + "x" + std::to_string(kHeight) + " ";
  const test::TToolRun english = test::RunTool(
      documents, std::string(OST_PWTTOOL) + " render --texts --language en Kalender.pwt Bilder.qvs " + today + size +
                     "englisch.bmp");
  ASSERT_EQ(english.Status, 0) << english.Err;
  Run(documents, std::string(OST_PWTTOOL) + " render Kalender.pwt Bilder.qvs " + today + size + "deutsch.bmp");
  if (testDay.Changed()) GTEST_SKIP() << test::kMidnightPassed;
  int width = 0, height = 0, drawnWidth = 0, drawnHeight = 0;
  const std::vector<TColor32> installed = Pixels(wallpaper, width, height);
  EXPECT_EQ(width, kWidth);
  EXPECT_EQ(height, kHeight);
  EXPECT_TRUE(Pixels((documents / "englisch.bmp").string(), drawnWidth, drawnHeight) == installed)
      << "the installed page is the English one";
  EXPECT_FALSE(Pixels((documents / "deutsch.bmp").string(), drawnWidth, drawnHeight) == installed);
  // Its texts: the month title and the weekday names in English.
  const std::vector<std::string> englishMonths = {"January", "February", "March",     "April",   "May",      "June",
                                                  "July",    "August",   "September", "October", "November", "December"};
  const std::string title =
      "text " + englishMonths[DecodeCalendarDay(TodayDate()).Month - 1] + " " + today.substr(0, 4) + "\n";
  EXPECT_EQ(english.Out.rfind(title, 0), 0u) << english.Out;
  EXPECT_NE(english.Out.find("text Mon\ntext Tue\ntext Wed\n"), std::string::npos) << english.Out;
  // Its holidays, as the same file gives them for the whole year.
  const test::TToolRun events =
      test::RunTool(documents, std::string(OST_PWTTOOL) + " events --language en Kalender.pwt " + today.substr(0, 4));
  ASSERT_EQ(events.Status, 0) << events.Err;
  EXPECT_NE(events.Out.find("\tChristmas Day\n"), std::string::npos) << events.Out;
  EXPECT_EQ(events.Out.find("Weihnacht"), std::string::npos) << events.Out;
}

// A copy of the program without its English catalogue, started with "-l en": English is the choice
// (for a catalogue put in place later), the program stays German, says so in one line naming the
// language's catalogue, and installs its page.
TEST_F(LanguageProgramTest, WithoutItsCatalogueEnglishIsSaidOnceAndTheProgramStaysGerman) {
  const test::TTestDisplay display(320, 200);
  ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
  const std::string program = MakeProgram("ohne-katalog", false);
  TProcess started({program, "-l", "en", "-n"}, Path("out.log"), -1, Path("err.log"));
  ASSERT_FALSE(WaitForWallpaper(started).empty()) << Log("err.log");
  // No language dialog: German is the one language there is.
  EXPECT_TRUE(test::ProgramWindows().empty());
  EXPECT_EQ(started.Terminate(kRenderWait), std::optional<int>(0)) << Log("err.log");
  EXPECT_EQ(StoredLanguage()->LanguageID, test::kEnglishUS);
  const std::string errors = Log("err.log");
  std::size_t said = 0;
  for (std::size_t at = 0; at < errors.size();) {
    const std::size_t end = std::min(errors.find('\n', at), errors.size());
    const std::string line = errors.substr(at, end - at);
    if (line.find("*.ENU.lng") != std::string::npos && line.find("bleibt deutsch") != std::string::npos) ++said;
    at = end + 1;
  }
  EXPECT_EQ(said, 1u) << errors;
}

// The part of two screen grabs of a window that differs, over the rows both have.
double DifferingShare(const std::string& before, const std::string& after) {
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  const std::vector<std::uint32_t> a = test::XwdPixels(before, w1, h1);
  const std::vector<std::uint32_t> b = test::XwdPixels(after, w2, h2);
  if (a.empty() || b.empty() || w1 != w2) return 0;
  std::size_t differing = 0;
  const std::size_t count = std::size_t(w1) * std::size_t(std::min(h1, h2));
  for (std::size_t i = 0; i < count; ++i) differing += a[i] != b[i];
  return count ? double(differing) / double(count) : 0;
}

// With the program's windows open and a screen reader listening: the settings dialog (opened from the
// icon's menu while the about dialog is open) shows every tab whole; a switch to English on its
// language page retitles it after the product's English name at once, turns the open about dialog's
// title, product name and logo, and the icon's menu, which opens while the dialog is open, speaks
// English. Cancel gives German back everywhere. The file dialog of the calendars page speaks German
// too.
TEST_F(LanguageProgramTest, WindowsOpenWhileTheLanguageSwitchesFollowIt) {
  if (!test::Installed({"trayer"})) GTEST_SKIP() << "trayer is not installed";
  const test::TTestDisplay display(1024, 768);
  ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
  test::TScreenReader reader(folder_.string());
  if (!reader.Problem().empty()) GTEST_SKIP() << reader.Problem();
  const test::TTrayHost tray(Path("trayer.log"));
  ASSERT_TRUE(tray.Ready()) << Log("trayer.log");
  const std::string program = MakeProgram("programm", true);
  test::StoreLanguageChoice(kLanguageGerman);
  TProcess started({program, "-n"}, Path("program.log"));
  std::vector<std::string> windows;
  ASSERT_TRUE(WaitFor([&] { return (windows = test::ProgramWindows()).size() == 1; }, kRenderWait))
      << "no icon\n" << Log("program.log");
  const std::string icon = windows.front();
  const auto dump = [&](const std::string& window, const std::string& name) {
    EXPECT_EQ(std::system(("xwd -silent -id " + window + " > " + Path(name)).c_str()), 0);
    return test::ReadFileText(folder_ / name);
  };
  const auto shown = [&](const std::string& line) {
    const std::vector<std::string> tree = reader.Tree();
    return std::find(tree.begin(), tree.end(), line) != tree.end();
  };
  // Chooses the menu's first entry, "Einstellungen", and answers the settings dialog (which the
  // race-checked program may take minutes to build).
  const auto openSettings = [&](const std::string& caption) {
    std::string dialog;
    test::ChooseFromMenu(
        icon, "Down Return", [&] { return !(dialog = test::WaitForProgramWindow(caption, icon, 0s)).empty(); },
        kRenderWait);
    return dialog;
  };

  const std::string about = [&] {
    std::string found;
    test::ClickIcon(icon, 1, [&] { return !(found = test::WaitForProgramWindow("Info über", icon, 0s)).empty(); });
    return found;
  }();
  ASSERT_FALSE(about.empty()) << "no about dialog\n" << Log("program.log");
  ASSERT_TRUE(WaitFor([&] { return shown("label\tNorvik Plenwick"); }));
  const std::string germanAbout = dump(about, "about-de.xwd");

  std::string settings = openSettings("Norvik Plenwick - Einstellungen");
  ASSERT_FALSE(settings.empty()) << "the menu gave no settings dialog while the about dialog is open";
  {
    SCOPED_TRACE("every tab whole");
    std::vector<std::string> tabs;
    ASSERT_TRUE(WaitFor([&] {
      tabs.clear();
      for (const std::string& line : reader.Tree())
        if (line.rfind("page tab\t", 0) == 0 || line.find("Scroll") != std::string::npos) tabs.push_back(line);
      return tabs.size() >= 4;
    })) << ::testing::PrintToString(tabs);
    EXPECT_EQ(tabs, (std::vector<std::string>{"page tab\tAktualisierung", "page tab\tSprache", "page tab\tKalender",
                                              "page tab\tMonats- und Wochentagsnamen"}));
  }
  {
    SCOPED_TRACE("English chosen on the language page");
    // Ctrl+Tab turns to the language page, whose list takes the focus; End picks English, the last.
    ASSERT_TRUE(test::SendKeys(settings, "ctrl+Tab"));
    ASSERT_TRUE(test::SendKeys(settings, "End"));
    EXPECT_TRUE(WaitFor([&] { return test::WindowTitle(settings) == "Norvik Marbury - Settings"; }))
        << test::WindowTitle(settings);
    EXPECT_TRUE(WaitFor([&] { return test::WindowTitle(about) == "About ..."; })) << test::WindowTitle(about);
    EXPECT_TRUE(WaitFor([&] { return shown("label\tNorvik Marbury"); }));
    EXPECT_GT(DifferingShare(germanAbout, dump(about, "about-en.xwd")), 0.05) << "the logo is the international one";
  }
  {
    SCOPED_TRACE("the icon's menu while the dialog is open");
    std::vector<std::string> entries;
    bool focused = false;
    for (int attempt = 0; attempt < 4 && !focused; ++attempt) {
      if (attempt > 0) {
        ASSERT_EQ(std::system("xdotool key Escape"), 0);
        WaitFor([] { return !test::ProgramMenuOpen(); }, 10s);
        ASSERT_TRUE(reader.Listen());
      }
      ASSERT_TRUE(test::ClickIcon(icon, 3, test::ProgramMenuOpen)) << "the menu did not open";
      const std::size_t seen = reader.FocusEvents().size();
      ASSERT_EQ(std::system("xdotool key Down"), 0);
      focused = WaitFor(
          [&] {
            const std::vector<std::string> events = reader.FocusEvents();
            for (std::size_t i = seen; i < events.size(); ++i) {
              std::vector<std::string> named;
              for (std::size_t at = 0; at <= events[i].size();) {
                const std::size_t tab = std::min(events[i].find('\t', at), events[i].size());
                if (tab > at) named.push_back(events[i].substr(at, tab - at));
                at = tab + 1;
              }
              if (named.size() > 1) entries = named;
            }
            return !entries.empty();
          },
          60s);
    }
    ASSERT_TRUE(focused) << "no focus event from the menu";
    EXPECT_EQ(entries, (std::vector<std::string>{"Settings", "Autostart", "Refresh", "About...", "Quit Marbury"}));
    ASSERT_EQ(std::system("xdotool key Escape"), 0);
    ASSERT_TRUE(WaitFor([] { return !test::ProgramMenuOpen(); }));
  }
  {
    SCOPED_TRACE("Cancel");
    ASSERT_TRUE(test::SendKeys(settings, "Escape"));
    ASSERT_TRUE(WaitFor([&] { return test::WindowGone(settings); }));
    EXPECT_TRUE(WaitFor([&] { return test::WindowTitle(about) == "Info über ..."; })) << test::WindowTitle(about);
    EXPECT_TRUE(WaitFor([&] { return shown("label\tNorvik Plenwick"); }));
  }
  {
    SCOPED_TRACE("the file dialog of the calendars page");
    settings = openSettings("Norvik Plenwick - Einstellungen");
    ASSERT_FALSE(settings.empty());
    // The calendars page is the one before the last (Ctrl+Shift+Tab turns back from the first page
    // to the last). It asks the desktop's calendar store for its calendars when it first shows (on
    // the test's session bus the store's service may be started for it): its button "Hinzufügen..."
    // is waited for before Alt+H presses it.
    ASSERT_TRUE(test::SendKeys(settings, "ctrl+shift+Tab ctrl+shift+Tab"));
    ASSERT_TRUE(WaitFor([&] { return shown("push button\tHinzufügen..."); })) << ::testing::PrintToString(reader.Tree());
    std::string files;
    for (int attempt = 0; attempt < 3 && files.empty(); ++attempt) {
      ASSERT_TRUE(test::SendKeys(settings, "alt+h"));
      files = test::WaitForProgramWindow("Kalenderdatei hinzufügen", icon, 120s);
    }
    ASSERT_FALSE(files.empty()) << "no file dialog";
    std::vector<std::string> tree;
    ASSERT_TRUE(WaitFor([&] {
      tree = reader.Tree();
      return std::find(tree.begin(), tree.end(), "label\tSuchen in:") != tree.end();
    })) << ::testing::PrintToString(tree);
    for (const char* german : {"label\tDateiname:", "label\tDateityp:", "push button\tÖffnen",
                               "push button\tAbbrechen"})
      EXPECT_NE(std::find(tree.begin(), tree.end(), german), tree.end()) << german;
    for (const std::string& line : tree)
      for (const char* english : {"Look in:", "File name:", "Files of type:", "\tOpen", "\tCancel", "Detail View"})
        EXPECT_EQ(line.find(english), std::string::npos) << line;
    ASSERT_TRUE(test::SendKeys(files, "Escape"));
    ASSERT_TRUE(WaitFor([&] { return test::WindowGone(files); }));
    ASSERT_TRUE(test::SendKeys(settings, "Escape"));
    ASSERT_TRUE(WaitFor([&] { return test::WindowGone(settings); }));
  }
  ASSERT_TRUE(test::SendKeys(about, "Return"));
  EXPECT_TRUE(WaitFor([&] { return test::WindowGone(about); })) << "OK did not close the about dialog";
  EXPECT_EQ(started.Terminate(kRenderWait), std::optional<int>(0)) << Log("program.log");
}

#if defined(OST_QVSTOOL)
// The layout designer of `qvstool edit` in the language chosen for the program, read as a screen
// reader reads it: the pin button on the floating property panel says "Dockbar", once pressed
// "Fixiert" (in English "Dockable" and "Pinned"), and a save refused for a read-only list is said as
// the program's other editors say a failed save.
TEST_F(LanguageProgramTest, TheLayoutDesignersPinButtonAndFailedSaveSpeakTheChosenLanguage) {
  const test::TTestDisplay display(1600, 900);
  ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
  test::TScreenReader reader(folder_.string());
  if (!reader.Problem().empty()) GTEST_SKIP() << reader.Problem();
  fs::copy_file(fs::path(OST_TEST_DATA_DIR) / "pages" / "sommer.ppm", folder_ / "sommer.ppm");
  Run(folder_, std::string(OST_QVSTOOL) + " create liste.qvs sommer.ppm");
  const std::string list = Path("liste.qvs");
  fs::permissions(list, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const auto shown = [&](const std::string& line) {
    const std::vector<std::string> tree = reader.Tree();
    return std::find(tree.begin(), tree.end(), line) != tree.end();
  };
  // The visible window titled exactly Title, waited for; "" when none came.
  const auto windowTitled = [](const std::string& title) {
    std::string id;
    WaitFor([&] {
      id = CommandOutput("xdotool search --onlyvisible --name '^" + title + "$' | head -1");
      return !id.empty();
    });
    return id;
  };
  struct TCase {
    std::int32_t Language;
    std::string Designer, Panel, Dockable, Pinned, SaveFailed;
  };
  const TCase cases[] = {
      {kLanguageGerman, "Layout-Designer", "Eigenschaften", "Dockbar", "Fixiert",
       "Die Datei \"" + list + "\" kann nicht gespeichert werden."},
      {test::kEnglishUS, "Layout designer", "Properties", "Dockable", "Pinned",
       "The file \"" + list + "\" cannot be saved."},
  };
  // Under ThreadSanitizer the races inside the toolkit's and the bus's libraries (not built for the
  // checker) are theirs, as for the other windowed tools; with the screen reader's session bus the
  // toolkit's bus thread and the main thread both take the bus library's locks, in its own order.
  const fs::path suppressions = folder_ / "tsan.supp";
  test::WriteWindowedToolRaceSuppressions(suppressions);
  std::ofstream(suppressions, std::ios::app) << "race:libQt6Widgets.so\nrace:libgio-2.0.so\ndeadlock:libdbus-1.so\n";
  const char* tsan = std::getenv("TSAN_OPTIONS");
  const std::string tsanOptions = "TSAN_OPTIONS=" + std::string(tsan && *tsan ? std::string(tsan) + ":" : "") +
                                  "suppressions=" + suppressions.string();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Designer);
    test::StoreLanguageChoice(c.Language);
    TProcess editor({"env", "QT_QPA_PLATFORM=xcb", tsanOptions, OST_QVSTOOL, "edit", list}, Path("edit.log"));
    const std::string window = windowTitled(c.Designer + " - " + list);
    ASSERT_FALSE(window.empty()) << Log("edit.log");
    // A double click on the docked panel's title (at the window's top right) floats it; one the
    // window took before it was ready is given again.
    std::string panel;
    for (int attempt = 0; attempt < 4 && panel.empty(); ++attempt) {
      const std::string shell = CommandOutput("xdotool getwindowgeometry --shell " + window);
      const std::size_t at = shell.find("WIDTH=");
      ASSERT_NE(at, std::string::npos) << shell;
      const int width = std::atoi(shell.c_str() + at + 6);
      ASSERT_EQ(std::system(("xdotool mousemove --sync --window " + window + " " + std::to_string(width - 100) +
                             " 8 click --repeat 2 --delay 100 1")
                                .c_str()),
                0);
      WaitFor([&] { return !(panel = CommandOutput("xdotool search --onlyvisible --name '^" + c.Panel + "$' | head -1")).empty(); }, 60s);
    }
    ASSERT_FALSE(panel.empty()) << "the panel did not float\n" << Log("edit.log");
    EXPECT_TRUE(WaitFor([&] { return shown("push button\t" + c.Dockable); })) << ::testing::PrintToString(reader.Tree());
    // The button at the floating panel's top left pins the panel.
    ASSERT_EQ(std::system(("xdotool mousemove --sync --window " + panel + " 20 34 click 1").c_str()), 0);
    EXPECT_TRUE(WaitFor([&] { return shown("push button\t" + c.Pinned); })) << ::testing::PrintToString(reader.Tree());
    // Ctrl+S in the designer: the list is read-only, and a box says the save failed, its reason on the
    // line below.
    ASSERT_TRUE(test::SendKeys(window, "ctrl+s"));
    EXPECT_TRUE(WaitFor([&] { return shown("label\t" + c.SaveFailed); })) << ::testing::PrintToString(reader.Tree());
    EXPECT_TRUE(editor.Terminate(60s).has_value()) << "the designer did not end";
  }
}
#endif

#endif

}  // namespace
}  // namespace ost
