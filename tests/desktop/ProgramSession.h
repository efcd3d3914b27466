// A desktop session for tests that start the tray program as a process and read its windows: a
// private X server, a tray host, a session bus with the desktop's accessibility bus and a screen
// reader's view of it (tests/accessible/AccessibleTexts.cpp), and the program's windows as xdotool and
// xprop see them. Every wait polls what it waits for against a deadline; nothing waits a fixed time.
//
// Threads: the test's thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/XServerState.h"

namespace ost::test {

// Polls Done every 50 ms until it answers true or Limit has passed; whether it answered true.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::minutes(5));

// The output of a shell command, without its last line break.
std::string CommandOutput(const std::string& command);

// Whether the shell finds every one of Programs.
bool Installed(const std::vector<std::string>& programs);

// A child process with its standard output (and error, unless Errors names a file of its own) in a
// file; the file descriptor ReportFd, when not -1, becomes its descriptor 3. Ended with SIGTERM, then
// SIGKILL, when the object goes.
class TProcess {
 public:
  TProcess(const std::vector<std::string>& args, const std::string& output, int reportFd = -1,
           const std::string& errors = "");
  ~TProcess();
  // The moved-from object lets go of the process.
  TProcess(TProcess&& other) noexcept;
  TProcess(const TProcess&) = delete;
  TProcess& operator=(const TProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  bool Exited();
  // Waits up to Limit for the end: the exit status (128 + signal for a signal), or nothing.
  std::optional<int> Wait(std::chrono::milliseconds limit);
  // SIGTERM, then the exit status as Wait gives it.
  std::optional<int> Terminate(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  bool exited_ = false;
};

// A private X server of Width x Height, named in DISPLAY while the object lives (no desktop named,
// so the program installs its wallpaper as the root window's picture). Empty Name: Xvfb did not start.
class TTestDisplay {
 public:
  TTestDisplay(int width, int height);
  ~TTestDisplay();
  const std::string& Name() const;

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};

// Whether a program owns the notification area's selection of screen 0 (a tray host is ready).
bool NotificationAreaOwned();

// The tray host "trayer" at the screen's top right, waited for until it owns the notification area.
class TTrayHost {
 public:
  explicit TTrayHost(const std::string& log);
  bool Ready() const { return ready_; }

 private:
  TProcess trayer_;
  bool ready_ = false;
};

// The visible top-level windows of the program (class name "plenwick"), xdotool's ids.
std::vector<std::string> ProgramWindows();
std::string WindowTitle(const std::string& window);
// A visible program window other than Except whose title holds Part, waited for; empty when none came.
std::string WaitForProgramWindow(const std::string& part, const std::string& except = "",
                                 std::chrono::milliseconds limit = std::chrono::minutes(5));
// Whether the program shows its tray menu (a window of the popup-menu type).
bool ProgramMenuOpen();
// Clicks Button on the tray icon until Opened answers true (the menu of a right click is open, the
// about dialog of a left click shows); a click the toolkit drops on a loaded machine is given again,
// for a minute.
bool ClickIcon(const std::string& icon, int button, const std::function<bool()>& opened);
// Chooses an entry of the icon's menu by Keys (say "Down Return") until Chosen answers true (the
// entry's window shows), waiting up to Limit for that after each choice. Every step waits for what it
// needs to see: the menu open with the keyboard grabbed before the keys go, the menu closed after them.
// Keys the menu left unread (it stays open) are given again after an Escape; a menu that closed
// without Chosen coming true within Limit is asked again. Four tries in all; whether Chosen came true.
bool ChooseFromMenu(const std::string& icon, const std::string& keys, const std::function<bool()>& chosen,
                    std::chrono::milliseconds limit);
// Gives Window the focus and sends Keys (xdotool key names, blank-separated).
bool SendKeys(const std::string& window, const std::string& keys);
// Whether Window is no longer shown.
bool WindowGone(const std::string& window);

// A screen reader on a session bus of the test's own: the desktop's accessibility switched on for
// the programs started after it, the named objects shown on the screen ("role<TAB>name" lines), and
// the names of the siblings of each object that gets the focus (a menu's entries when one of them is
// chosen: the toolkit keeps menus out of the window tree). Folder holds its bus's files and logs.
class TScreenReader {
 public:
  explicit TScreenReader(const std::string& folder);
  ~TScreenReader();
  // Empty when it works, else what went wrong.
  const std::string& Problem() const { return problem_; }
  std::vector<std::string> Tree() const;
  // The focus events heard so far, one line each (names separated by tabs).
  std::vector<std::string> FocusEvents() const;
  // Starts the focus listener again (a program that missed its registration hears of it then).
  bool Listen();

 private:
  std::string folder_;
  std::string problem_;
  struct TState;
  std::unique_ptr<TState> state_;
};

}  // namespace ost::test
