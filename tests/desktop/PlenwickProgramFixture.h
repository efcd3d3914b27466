// The program file end to end on a bare X server: the fixture that starts Xvfb (and a tray host where
// a test needs one), the program as a process, and the helpers that read its windows and wallpaper.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <list>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "desktop/Autostart.h"
#include "desktop/DesktopTestTools.h"
#include "desktop/ProgramSession.h"
#include "desktop/LanguagePropertiesUnit.h"
#include "framework/ApplicationInfoInt.h"
#include "desktop/PlenwickForm.h"
#include "desktop/WallpaperSetter.h"
#include "pages/CalendarEventTools.h"
#include "pages/RenderTestTools.h"
#include "platform/Registry.h"
#include "platform/desktop/ProductNames.h"
#include "support/ToolRun.h"
#include "support/WindowGeometry.h"
#include "support/XwdImage.h"

extern char** environ;

namespace ost::plenwick_program_test {

namespace fs = std::filesystem;

#ifdef OST_PLENWICK

using namespace std::chrono_literals;

inline constexpr int kScreenWidth = 320;

inline constexpr int kScreenHeight = 240;

inline constexpr TColor32 kPageColor = 0xFF2060A0;

// A child process with its output in a file, ended (SIGTERM, then SIGKILL) when the test lets go.
using TChild = test::TProcess;

// The bytes of a file; "" when it cannot be read (also a /proc file of a thread that has just ended).
inline std::string ReadFile(const std::string& name) { return test::ReadFileText(name); }

inline std::uint32_t Le32(const std::string& d, size_t at) {
  return std::uint32_t(std::uint8_t(d[at])) | (std::uint32_t(std::uint8_t(d[at + 1])) << 8) |
         (std::uint32_t(std::uint8_t(d[at + 2])) << 16) | (std::uint32_t(std::uint8_t(d[at + 3])) << 24);
}

// The RGB pixels of a 32-bit BMP, top row first. Fields (little-endian): 10 pixel offset, 18 width,
// 22 height (positive: bottom row first), 28 bits per pixel; pixels are B, G, R, A.
inline std::vector<std::uint32_t> BmpPixels(const std::string& d, int& width, int& height) {
  if (d.size() < 54 || d.compare(0, 2, "BM") != 0 || (Le32(d, 28) & 0xFFFF) != 32) return {};
  width = static_cast<int>(Le32(d, 18));
  const int stored = static_cast<int>(Le32(d, 22));
  height = std::abs(stored);
  const size_t start = Le32(d, 10);
  if (d.size() < start + 4 * size_t(width) * height) return {};
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < height; ++y) {
    const int row = stored > 0 ? height - 1 - y : y;
    for (int x = 0; x < width; ++x) pixels.push_back(Le32(d, start + 4 * (size_t(row) * width + x)) & 0xFFFFFF);
  }
  return pixels;
}

inline bool OnPath(const char* program) {
  const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// How long a test waits for what a render brings (the page, a message the render sends, the end
// of the program, which ends the render first). The render thread runs at nice 19, so on a machine
// whose processors other programs keep busy (parallel tests, two processors) it waits behind all
// of them: the limit is generous, though below ctest's guard against a hang, so that a render that
// never comes is reported as such.
inline constexpr std::chrono::seconds kRenderWait{600};

// Polls Done every 50 ms until it answers true or Limit has passed (a deadline, not a count of polls:
// a poll that runs a command can take long on a busy machine). Whether Done answered true.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 300s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
}

// Whether a program owns the selection of the notification area of screen 0.
inline bool TrayOwned() { return test::NotificationAreaOwned(); }

// Output of a shell command, without the last line break.
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The wallpaper file written last (the program writes the file and its twin in turn).
inline std::optional<fs::path> NewestWallpaperFile() {
  TProductNames names;
  if (!GetProductNames(names)) return std::nullopt;
  std::optional<fs::path> newest;
  const std::string first = GetWallpaperFileName(names);
  const std::string twin = first.substr(0, first.size() - 4) + kWallpaperTwinSuffix + ".bmp";
  for (const fs::path& candidate : {fs::path(first), fs::path(twin)})
    if (fs::exists(candidate) && (!newest || fs::last_write_time(candidate) > fs::last_write_time(*newest)))
      newest = candidate;
  return newest;
}

// The program's visible top-level windows (defined with the tray helpers below).
inline std::vector<std::string> VisibleProgramWindows();

class PlenwickProgramTest : public test::TProgramModulesTest {
 protected:
  PlenwickProgramTest(int screenWidth = kScreenWidth, int screenHeight = kScreenHeight)
      : screenWidth_(screenWidth), screenHeight_(screenHeight) {}
  void SetUp() override {
    if (!OnPath("Xvfb") || !OnPath("xwd") || !OnPath("xprop") || !OnPath("xdotool"))
      GTEST_SKIP() << "Xvfb, xwd, xprop or xdotool is not installed";
    TProgramModulesTest::SetUp();
    folder_ = fs::path(home_.Root()) / "docs";
    fs::create_directories(folder_);
    // The server picks a free display number itself and reports it on descriptor 3.
    int report[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    // -noreset: by default the server starts over whenever its last client goes, and a client that
    // connects meanwhile (the program, between two of the test's own short connections) is refused.
    // -r: no key repeats. xdotool presses and lets go of a key as two requests; on a loaded machine
    // the server's repeat delay can pass between them, and a menu's "Down" taken twice chooses the
    // entry below the one meant.
    xvfb_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0",
                                           std::to_string(screenWidth_) + "x" + std::to_string(screenHeight_) + "x24",
                                           "-nolisten", "tcp", "-noreset", "-r"},
                  (folder_ / "xvfb.log").string(), report[1]);
    ::close(report[1]);
    std::string number;
    char c = 0;
    while (::read(report[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(report[0]);
    ASSERT_FALSE(number.empty()) << ReadFile((folder_ / "xvfb.log").string());
    const std::string name = ":" + number;
    ::setenv("DISPLAY", name.c_str(), 1);
    ::unsetenv("XDG_CURRENT_DESKTOP");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("XDG_SESSION_TYPE");
  }
  void TearDown() override {
    if (!xvfb_) return;
    xvfb_.reset();
    ::unsetenv("DISPLAY");
    TProgramModulesTest::TearDown();
  }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  // A one-page calendar of a past year (moved to this year by the program) and an empty picture list.
  void WriteDocuments() {
    TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
    project->Settings().StartDate->Value->Date = EncodeCalendarDay(2001, 1, 1);
    project->Settings().EndDate->Value->Date = EncodeCalendarDay(2001, 12, 31);
    test::AddPrintPage(*project, "Seite", 1)->Settings().BackgroundColor = kPageColor;
    test::AddPageNode(project->Structure().GetItems(), 1);
    ASSERT_TRUE(project->SaveToFileDefault(Path("kalender.pwt")));
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    ASSERT_TRUE(show->SaveToFile(Path("bilder.qvs")));
  }
  // The language choice of a user who has made it: no first-start language dialog.
  static void StoreLanguageChosen(std::int32_t languageID = kLanguageGerman) { test::StoreLanguageChoice(languageID); }
  // The language choice in the settings store.
  static TOwned<TLanguageProperties> StoredLanguage() { return test::StoredLanguageChoice(); }
  TChild StartProgram(const std::string& log = "plenwick.log") {
    StoreLanguageChosen();
    return TChild({OST_PLENWICK, "-p" + Path("bilder.qvs"), "-t" + Path("kalender.pwt"), "-n"}, Path(log));
  }
  // A tray host at the screen's top right.
  TChild StartTray() const {
    return TChild({"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "100"},
                  Path("trayer.log"));
  }
  // The program's one visible window, its tray icon, waited for; empty when it did not come alone.
  static std::string WaitForTheIcon() {
    std::vector<std::string> windows;
    WaitUntil([&] { return (windows = VisibleProgramWindows()).size() == 1; });
    return windows.size() == 1 ? windows.front() : std::string();
  }
  // The first visible window of Program, waited for as long as a render may take; empty when none appeared.
  static std::string WaitForWindowOf(TChild& program) {
    const std::string find = "xdotool search --onlyvisible --pid " + std::to_string(program.Pid()) + " 2>/dev/null";
    std::string windows;
    WaitUntil([&] { return !(windows = CommandOutput(find)).empty() || program.Exited(); }, kRenderWait);
    return windows.substr(0, windows.find('\n'));
  }
  // A tray host in a panel at the top right, and the program under it with its first page installed;
  // Icon is the icon's window, empty (with the failure reported) when the program showed none.
  TChild StartUnderATrayHost(std::optional<TChild>& tray, std::string& icon) {
    tray.emplace(std::vector<std::string>{"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                                          "--width", "100"},
                 Path("trayer.log"));
    if (!WaitUntil(TrayOwned)) ADD_FAILURE() << "no tray host\n" << ReadFile(Path("trayer.log"));
    WriteDocuments();
    TChild program = StartProgram();
    std::vector<std::string> windows;
    if (!WaitForRootPicture(program, std::chrono::steady_clock::now() + kRenderWait) ||
        !WaitUntil([&] { return (windows = VisibleProgramWindows()).size() == 1; }))
      ADD_FAILURE() << "no page or no icon\n" << ReadFile(Path("plenwick.log"));
    else
      icon = windows.front();
    return program;
  }
  // The root window's picture, announced in _XROOTPMAP_ID, before Deadline.
  static bool WaitForRootPicture(TChild& program, std::chrono::steady_clock::time_point deadline) {
    const std::string probe = "xprop -root _XROOTPMAP_ID 2>/dev/null | grep -q 'pixmap id'";
    while (std::chrono::steady_clock::now() < deadline && !program.Exited()) {
      if (std::system(probe.c_str()) == 0) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  fs::path folder_;
  std::optional<TChild> xvfb_;
  const int screenWidth_;
  const int screenHeight_;
};

// The program's visible windows (xdotool's ids, one a line): the icon, and the menu while it is open.
inline std::vector<std::string> VisibleProgramWindows() { return test::ProgramWindows(); }

// The visible program window other than Icon whose title holds Part, waited for; empty when none came.
inline std::string WaitForProgramWindow(const std::string& icon, const std::string& part) {
  return test::WaitForProgramWindow(part, icon);
}

// Clicks Button on the tray icon until a second program window (the menu, or the dialog of a left
// click) shows. A click that follows the close of a menu within a few milliseconds, or comes while
// the icon is still being embedded, can be dropped by the toolkit while the program's event loop is
// idle: a click that opened nothing within ten seconds is given again, for a minute in all. A tray
// thread that waits for anything fails every one of them.
inline bool ClickIconUntilAWindowOpens(const std::string& icon, int button) {
  const std::string click = "xdotool mousemove --window " + icon + " 5 5 click " + std::to_string(button);
  for (int attempt = 0; attempt < 6; ++attempt) {
    if (std::system(click.c_str()) != 0) return false;
    if (WaitUntil([] { return VisibleProgramWindows().size() >= 2; }, 10s)) {
      // The toolkit takes the keyboard for the menu only after the window is mapped; keys sent in
      // between would go elsewhere on a loaded machine and pick the wrong entry.
      if (button == 3) WaitUntil(test::KeyboardGrabbed, 10s);
      return true;
    }
  }
  return false;
}

// Chooses a tray menu entry by Keys (say "Down Return") until the menu has read them and closed:
// test::ChooseFromMenu waits for the menu's keyboard grab before the keys go, and closes and asks
// again a menu that left them unread (keys sent before the grab on a loaded machine).
inline bool ChooseFromMenu(const std::string& icon, const std::string& keys) {
  return test::ChooseFromMenu(icon, keys, [] { return !test::ProgramMenuOpen(); }, 60s);
}

// Windows (xdotool's ids) with their titles and types, one a line (for a failure message: what the
// program shows, say over a dialog that does not close).
inline std::string DescribeWindows(const std::vector<std::string>& windows) {
  std::string shown;
  for (const std::string& id : windows)
    shown += "\n  " + id + " \"" + CommandOutput("xdotool getwindowname " + id) + "\" " +
             CommandOutput("xprop -id " + id + " _NET_WM_WINDOW_TYPE");
  return shown;
}

// Opens the settings dialog through the icon's menu (its first entry is "Einstellungen") and answers
// the dialog's window, found by Caption in its title; empty when it did not open. A choice that closed
// the menu but showed no dialog within two minutes is made again.
inline std::string OpenSettingsDialog(const std::string& icon, const std::string& caption = "Einstellungen") {
  std::string dialog;
  test::ChooseFromMenu(
      icon, "Down Return", [&] { return !(dialog = test::WaitForProgramWindow(caption, icon, 0s)).empty(); }, 120s);
  return dialog;
}

// Gives Dialog the focus and Key (say "Return" or "Escape") until the dialog has closed. Keys sent
// while a dialog comes up on a loaded machine can go elsewhere; a key that closed nothing within
// twenty seconds is given again, three times in all.
inline bool CloseDialog(const std::string& dialog, const std::string& key) {
  const auto closed = [&dialog] {
    const std::vector<std::string> shown = VisibleProgramWindows();
    return std::find(shown.begin(), shown.end(), dialog) == shown.end();
  };
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (std::system(("xdotool windowfocus --sync " + dialog + " key " + key).c_str()) != 0) return closed();
    if (WaitUntil(closed, 20s)) return true;
    std::printf("the dialog kept its key unread; given again\n");
  }
  return false;
}

// Opens the settings dialog, gives it Keys (xdotool commands, one a call: "key ctrl+a", "type 7") and
// Enter (OK), until Saved says the change was stored. Keys sent while the dialog comes up on a loaded
// machine can go elsewhere (the pages not yet embedded, the keyboard not yet given): OK then closes
// the dialog having changed nothing, or nothing closes it; the dialog is then closed and asked again,
// four times in all. Empty when the change was stored, else what went wrong.
inline std::string EditSettingsUntilSaved(const std::string& icon, const std::vector<std::string>& keys,
                                   const std::function<bool()>& saved) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const std::string dialog = OpenSettingsDialog(icon);
    if (dialog.empty()) return "the settings dialog did not open";
    if (std::system(("xdotool windowfocus --sync " + dialog).c_str()) != 0) return "xdotool failed";
    for (const std::string& command : keys)
      if (std::system(("xdotool " + command).c_str()) != 0) return "xdotool failed: " + command;
    if (std::system("xdotool key Return") != 0) return "xdotool failed";
    if (!WaitUntil([] { return VisibleProgramWindows().size() == 1; }, 20s)) {
      std::printf("the dialog kept its keys unread; closed and asked again\n");
      if (!CloseDialog(dialog, "Escape")) return "the dialog does not close; shown: " + DescribeWindows(VisibleProgramWindows());
      continue;
    }
    // The program saves once it has taken the dialog's copies over, which may be just after the
    // window has gone.
    if (WaitUntil(saved, 60s)) return {};
    std::printf("the change was not saved; asked again\n");
  }
  return "the change was not saved";
}

// A month or weekday name (Key: "monday", "mondayshort", ...) as the settings store holds it, read
// by a newly made form.
inline std::string StoredName(const char* key) {
  TOwned<TPlenwickForm> form(New<TPlenwickForm>(nullptr));
  form->LoadFromRegistry();
  return form->LanguageProperties->Names.GetValue(key);
}

// Types Name into Monday's field of the settings dialog's names page and presses OK, until the name
// is stored: Ctrl+Shift+Tab turns from the first page to the last, the names, whose scrolled area
// takes the focus; Tab leads into its first field. Empty when stored, else what went wrong.
inline std::string EnterMondaysName(const std::string& icon, const std::string& name) {
  return EditSettingsUntilSaved(icon, {"key ctrl+shift+Tab", "key Tab", "type " + name},
                                [&] { return StoredName("monday") == name; });
}

#endif  // OST_PLENWICK

}  // namespace ost::plenwick_program_test
