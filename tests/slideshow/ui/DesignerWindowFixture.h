// What the tests of the layout designer's window share: `qvstool edit` started as a process on a
// private X display (Xvfb), driven by xdotool and read from screenshots (ImageMagick's import and
// convert) and from the files it saves (`qvstool dump`). Every wait polls for what the test needs to
// see, with a generous limit, so that a loaded machine only takes longer.
//
// The view lies at the window's top-left corner; the object's content begins kViewMargin pixels into
// it on both axes (the margin that shows the grips on the content's edges whole).
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/TempHome.h"
#include "support/ToolRun.h"
#include "support/VirtualDisplay.h"
#include "support/XServerState.h"

namespace ost::test {

inline constexpr int kViewMargin = 16;

class TDesignerWindowTest : public testing::Test {
 protected:
  static bool OnPath(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
  }

  void SetUp() override {
    if (!OnPath("Xvfb") || !OnPath("xdotool") || !OnPath("import") || !OnPath("convert") || !OnPath("xprop"))
      GTEST_SKIP() << "Xvfb, xdotool, xprop or ImageMagick's import and convert is not installed";
    display = std::make_unique<TVirtualDisplay>(kScreenWidth, kScreenHeight);
    if (display->Name().empty()) GTEST_SKIP() << "no Xvfb";
    const char* previous = std::getenv("DISPLAY");
    previousDisplay = previous ? previous : "";
    ::setenv("DISPLAY", display->Name().c_str(), 1);
    dir = home.Temp();
    // Under ThreadSanitizer the toolkit's libraries are not instrumented: races inside them are theirs
    // (as in the other toolkit tests); the editor's own code stays checked.
    std::ofstream(dir / "tsan.supp") << "race:libQt6Core.so\nrace:libQt6Gui.so\nrace:libQt6DBus.so\n"
                                        "race:libQt6XcbQpa.so\nrace:libglib-2.0.so\nrace:libdbus-1.so\nrace:libxcb.so\n";
    // A 320 x 180 picture, blue with a red right half, made by an independent tool.
    ASSERT_EQ(Run("convert -size 160x180 xc:'#0000FF' -size 160x180 xc:'#FF0000' +append bild.png").Status, 0);
    const TToolRun made = Run(std::string(OST_QVSTOOL) + " create liste.qvs bild.png");
    ASSERT_EQ(made.Status, 0) << made.Err;
  }
  void TearDown() override {
    for (const pid_t pid : earlierEditors) {
      ::kill(pid, SIGTERM);
      WaitUntil([pid] { return ::kill(pid, 0) != 0; }, std::chrono::seconds(30));
    }
    if (editorPid > 0) {
      ::kill(editorPid, SIGTERM);
      if (!EditorEnded(std::chrono::seconds(30))) ::kill(editorPid, SIGKILL);
    }
    if (display) {
      if (previousDisplay.empty())
        ::unsetenv("DISPLAY");
      else
        ::setenv("DISPLAY", previousDisplay.c_str(), 1);
    }
  }

  TToolRun Run(const std::string& command) { return RunTool(dir, command); }
  // Commands on the virtual display (DISPLAY points there during the test), through a shell of their
  // own: xdotool run straight under the time limit's wrapper finds no windows.
  TToolRun X(const std::string& command) { return Run("sh -c '" + command + "'"); }
  std::string Qvstool(const std::string& args) { return std::string(OST_QVSTOOL) + " " + args; }
  std::string Err() { return ReadFileText(dir / "edit.err"); }

  // Polls Done every 200 ms until it holds, for up to Limit; whether it held.
  static bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(180)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return true;
  }

  // Starts the editor of object Index of List and answers its window, titled Title (in the language
  // the editor speaks), once the window shows its view; Environment goes before the tool's command
  // ("NAME=value ..."). An editor started before goes on running beside it (ended with the test);
  // what the editors write to standard error goes into one file.
  std::string StartEditor(const std::string& list = "liste.qvs", const std::string& title = "Layout-Designer",
                          const std::string& environment = "", int index = 0) {
    const std::string tool = "env QT_QPA_PLATFORM=xcb TSAN_OPTIONS=\"$TSAN_OPTIONS:suppressions=" +
                             (dir / "tsan.supp").string() + "\" " + environment + " " +
                             Qvstool("edit " + list + " " + std::to_string(index)) + " >>edit.out 2>>edit.err";
    // With RecordStatus the editor runs under a shell of its own that writes its exit status to
    // edit.status; that shell is the process waited for.
    const TToolRun started = X((recordStatus ? "(" + tool + "; echo $? >edit.status)" : tool) + " & echo $!");
    if (editorPid > 0) earlierEditors.push_back(editorPid);
    editorPid = std::atoi(started.Out.c_str());
    std::string window;
    // Generously: under the race checker on a loaded machine the editor takes long to start.
    WaitUntil([&] {
      const TToolRun found = X("xdotool search --onlyvisible --name \"" + title + "\" | head -1");
      window = found.Out.substr(0, found.Out.find('\n'));
      return !window.empty() || !EditorRunning();
    });
    if (window.empty()) return window;
    // The toolkit maps the window before it draws: the view's margin shows once the view is drawn.
    WaitUntil([&] {
      const std::array<int, 4> g = Geometry(window);
      return Capture("start.png") && ScreenPixel("start.png", g[0] + 4, g[1] + 4) == std::array<int, 3>{48, 48, 48};
    });
    return window;
  }
  // Whether the editor process has gone, waiting up to Limit.
  bool EditorEnded(std::chrono::seconds limit = std::chrono::seconds(180)) {
    if (editorPid <= 0) return true;
    if (!WaitUntil([&] { return ::kill(editorPid, 0) != 0; }, limit)) return false;
    editorPid = -1;
    return true;
  }
  bool EditorRunning() { return editorPid > 0 && ::kill(editorPid, 0) == 0; }

  // A left-button drag in the window, in small steps as a hand moves. Each step waits until the
  // pointer stands at its place (--sync), so the view gets the press, a motion per step and the release
  // in that order, however slowly it takes them.
  void Drag(const std::string& window, int x0, int y0, int x1, int y1) {
    std::string steps = "xdotool " + MoveTo(window, x0, y0) + " mousedown 1";
    for (int i = 1; i <= 10; ++i) steps += " " + MoveTo(window, x0 + (x1 - x0) * i / 10, y0 + (y1 - y0) * i / 10);
    steps += " mouseup 1";
    ASSERT_EQ(X(steps).Status, 0);
  }
  // The xdotool command that moves the pointer to (X, Y) of Window and waits until it stands there.
  static std::string MoveTo(const std::string& window, int x, int y) {
    return "mousemove --sync --window " + window + " " + std::to_string(x) + " " + std::to_string(y);
  }
  // Gives Window the keyboard's focus, waiting until the server has given it (so the keys go to it and
  // not to the window that had the focus), and sends it Keys.
  void Keys(const std::string& window, const std::string& keys) {
    const TToolRun sent = X("xdotool windowfocus --sync " + window + " key --window " + window + " " + keys);
    ASSERT_EQ(sent.Status, 0) << keys << ": " << sent.Out << sent.Err << Err();
  }
  // Like Keys, for keys whose press may close Window: they are typed as a keyboard would, not sent to
  // the window. Sent to a window that has gone, the release is lost, and the server repeats the key
  // into whichever window comes next on the display.
  void ClosingKeys(const std::string& window, const std::string& keys) {
    const TToolRun sent = X("xdotool windowfocus --sync " + window + " key " + keys);
    ASSERT_EQ(sent.Status, 0) << keys << ": " << sent.Out << sent.Err << Err();
  }
  // The xdotool command Open that opens a popup (a menu, a drop-down list), then the xdotool Commands
  // (keys typed into it). The keys go once the popup holds the keyboard (keys typed before that reach
  // the window beneath); the call returns once the popup has let go of it again, closed by the keys.
  void InPopup(const std::string& open, const std::string& commands) {
    ASSERT_EQ(X("xdotool " + open).Status, 0) << open;
    ASSERT_TRUE(WaitUntil(KeyboardGrabbed)) << "no popup after " << open << "\n" << Err();
    const TToolRun sent = X("xdotool " + commands);
    ASSERT_EQ(sent.Status, 0) << commands << ": " << sent.Err;
    ASSERT_TRUE(WaitUntil([] { return !KeyboardGrabbed(); })) << commands << " left the popup open\n" << Err();
  }
  // A right click at (X, Y) in the window, then the xdotool Commands (keys typed into the menu).
  void Menu(const std::string& window, int x, int y, const std::string& commands) {
    InPopup(MoveTo(window, x, y) + " click 3", commands);
  }
  // Waits until the window titled Name has gone; whether it went within two minutes.
  bool WaitForWindowGone(const std::string& name) {
    return WaitUntil([&] { return !WindowShown(name); }, std::chrono::seconds(120));
  }
  // The screen as it shows, into the picture file Shot; whether it was taken. Not through
  // `xwd -root`: the toolkit gives its windows a colormap of their own, and xwd then reads the screen
  // window by window, which leaves a popup menu lying wholly on the editor window black.
  bool Capture(const std::string& shot) { return X("import -silent -window root " + shot).Status == 0; }
  // Takes screenshots of the display into Shot until Shown holds for one, for up to two minutes.
  // Whether it held.
  bool WaitForScreen(const std::string& shot, const std::function<bool()>& shown) {
    return WaitUntil([&] { return Capture(shot) && shown(); }, std::chrono::seconds(120));
  }
  // A visible window whose title holds Name.
  bool WindowShown(const std::string& name) {
    return !X("xdotool search --onlyvisible --name \"" + name + "\" | head -1").Out.empty();
  }
  // The first visible window whose title is exactly Name; "" when none shows within two minutes.
  std::string WaitForWindow(const std::string& name) {
    std::string id;
    WaitUntil([&] {
      const TToolRun found = X("xdotool search --onlyvisible --name \"^" + name + "$\" | head -1");
      id = found.Out.substr(0, found.Out.find('\n'));
      return !id.empty();
    }, std::chrono::seconds(120));
    return id;
  }
  // How many pixels of the Geometry crop of a screenshot have Color (within a small tolerance).
  int CountColor(const std::string& shot, const std::string& geometry, const std::string& color) {
    const TToolRun n = X("convert " + shot + " -crop " + geometry + " +repage -fuzz 4% -fill black +opaque \"" + color +
                         "\" -fill white -opaque \"" + color + "\" -format \"%[fx:round(mean*w*h)]\" info:");
    return n.Out.empty() ? -1 : std::atoi(n.Out.c_str());
  }
  // The colour at (X, Y) of a screenshot (R, G, B); -1 each when it cannot be read.
  std::array<int, 3> ScreenPixel(const std::string& shot, int x, int y) {
    const TToolRun p =
        X("convert " + shot + " -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) + " -depth 8 txt:- | tail -1");
    std::array<int, 3> c{-1, -1, -1};
    std::sscanf(p.Out.c_str(), "%*d,%*d: (%d,%d,%d", &c[0], &c[1], &c[2]);
    return c;
  }
  // The window's place and size on the screen (X, Y, width, height); -1 each when unknown.
  std::array<int, 4> Geometry(const std::string& window) {
    std::array<int, 4> g{-1, -1, -1, -1};
    const std::string shell = X("xdotool getwindowgeometry --shell " + window).Out;
    const std::size_t at = shell.find("X=");
    if (at != std::string::npos)
      std::sscanf(shell.c_str() + at, "X=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d", &g[0], &g[1], &g[2], &g[3]);
    return g;
  }
  // The leftmost pixel of Color (within a small tolerance) in the Geometry crop of a screenshot, in
  // screen coordinates; {-1, -1} when there is none.
  std::array<int, 2> FirstOfColor(const std::string& shot, int left, int top, int width, int height,
                                  const std::string& color) {
    const std::string geometry =
        std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(left) + "+" + std::to_string(top);
    const TToolRun found = X("convert " + shot + " -crop " + geometry + " +repage -fuzz 4% -fill black +opaque \"" +
                             color + "\" -fill white -opaque \"" + color +
                             "\" txt:- | grep -i \"#FFFFFF\" | sort -t, -n -k1 | head -1");
    int x = -1, y = -1;
    if (std::sscanf(found.Out.c_str(), "%d,%d:", &x, &y) != 2) return {-1, -1};
    return {left + x, top + y};
  }
  // The window type the toolkit gave a window (the X property), "" when it has none.
  std::string WindowType(const std::string& window) { return X("xprop -id " + window + " _NET_WM_WINDOW_TYPE").Out; }

  // Ctrl+S in the window, then waits until File has been written anew (its inode changes, as the
  // save renames a new file into its place); whether it was.
  bool SaveAndWait(const std::string& window, const std::string& file) {
    const auto inode = [&] {
      struct ::stat st{};
      return ::stat((dir / file).c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const auto before = inode();
    Keys(window, "ctrl+s");
    return WaitUntil([&] { return inode() != before; }, std::chrono::seconds(120));
  }

  static constexpr int kScreenWidth = 1600, kScreenHeight = 900;
  TTempHome home;
  std::unique_ptr<TVirtualDisplay> display;
  std::filesystem::path dir;
  pid_t editorPid = -1;
  // Whether StartEditor records the editor's exit status in edit.status.
  bool recordStatus = false;
  // Editors started before the one of editorPid, still running.
  std::vector<pid_t> earlierEditors;
  std::string previousDisplay;
};

}  // namespace ost::test
