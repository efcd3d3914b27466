/*
 * Supplies the helpers of a test desktop session: child processes started with posix_spawnp that
 * write their output to files, a private X display, a tray host, xdotool and xprop queries and
 * input for the program's windows and tray menu, and a screen reader on a session bus of its own.
 * Every wait goes through WaitFor, which polls a condition every 50 ms until a deadline.
 * Environment changes go through TEnvironment, which saves values at construction and restores
 * them at destruction. Because of that, TTestDisplay and TScreenReader hand the process
 * environment back as they found it.
 */
#include "desktop/ProgramSession.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <utility>

#include "support/VirtualDisplay.h"

// Children are given the current environ, so they see the variables set here with setenv, such as
// DISPLAY, DBUS_SESSION_BUS_ADDRESS and LSAN_OPTIONS.
extern char** environ;

namespace ost::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Empty lines are dropped, so a trailing line break or blank line never adds an empty entry to a
// window list or the focus events.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// A file that cannot be opened reads as an empty string.
std::string ReadWhole(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Environment variables set for a while and given back their values afterwards.
class TEnvironment {
 public:
  // Must be made before any of the names is changed. A variable that was unset is saved as
  // nullopt, so the destructor unsets it again instead of setting it empty.
  explicit TEnvironment(const std::vector<const char*>& names) {
    for (const char* name : names) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  ~TEnvironment() {
    for (const auto& [name, value] : saved_)
      if (value)
        ::setenv(name, value->c_str(), 1);
      else
        ::unsetenv(name);
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

}  // namespace

bool NotificationAreaOwned() { return SelectionOwner("_NET_SYSTEM_TRAY_S0") != XCB_NONE; }

// Done is checked before the deadline on each round. A condition that is already true therefore
// succeeds even with a zero limit, and Done gets one more call after a sleep that overran the
// limit.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
}

// A failed popen gives an empty string. Every trailing line break is stripped, not only one, and
// fgets keeps the line breaks inside the text.
std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Stops at the first program that `command -v` cannot find. An empty list answers true.
bool Installed(const std::vector<std::string>& programs) {
  for (const std::string& program : programs)
    if (std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) != 0) return false;
  return true;
}

// The file actions run in the child in order. Standard output is opened first, so duplicating 1
// onto 2 sends errors into the same file. Duplicating ReportFd onto 3 yields a descriptor without
// close-on-exec, so a pipe end made with O_CLOEXEC survives exec only as descriptor 3. If the
// spawn fails, pid_ is set to -1 and Started answers false.
TProcess::TProcess(const std::vector<std::string>& args, const std::string& output, int reportFd,
                   const std::string& errors) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (errors.empty())
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  else
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (reportFd >= 0) posix_spawn_file_actions_adddup2(&actions, reportFd, 3);
  if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

// The other object keeps -1, so its destructor returns at once and the process has a single owner.
TProcess::TProcess(TProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), status_(other.status_), exited_(other.exited_) {}

// A process that was never started or has already been reaped is left alone. Otherwise it gets
// SIGTERM and five seconds; if it is still running, SIGKILL follows, and the blocking waitpid
// reaps it.
TProcess::~TProcess() {
  if (pid_ <= 0 || Exited()) return;
  if (!Terminate(5s)) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
  }
}

// WNOHANG reaps without blocking. Once reaped, the pid cannot be waited for again, so exited_
// latches and status_ keeps the status.
bool TProcess::Exited() {
  if (pid_ <= 0) return true;
  if (!exited_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
  return exited_;
}

// An exit with code 3 gives 3, while SIGTERM (15) gives 143 and SIGKILL (9) gives 137. It gives
// nullopt for an unstarted process or a timeout.
std::optional<int> TProcess::Wait(std::chrono::milliseconds limit) {
  if (pid_ <= 0 || !WaitFor([this] { return Exited(); }, limit)) return std::nullopt;
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
}

std::optional<int> TProcess::Terminate(std::chrono::milliseconds limit) {
  if (pid_ > 0 && !Exited()) ::kill(pid_, SIGTERM);
  return Wait(limit);
}

// Display is built before Environment, and TTestDisplay changes variables only after both exist,
// so the saved values are the originals. On destruction Environment restores them before the
// display goes.
struct TTestDisplay::TState {
  TState(int width, int height) : Display(width, height), Environment({"DISPLAY", "XDG_CURRENT_DESKTOP",
                                                                      "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"}) {}
  TVirtualDisplay Display;
  TEnvironment Environment;
};

TTestDisplay::TTestDisplay(int width, int height) : state_(std::make_unique<TState>(width, height)) {
  // If the X server did not start, the environment is left untouched. Otherwise the desktop and
  // Wayland variables are removed so that the program uses only the X server named in DISPLAY.
  if (state_->Display.Name().empty()) return;
  ::setenv("DISPLAY", state_->Display.Name().c_str(), 1);
  for (const char* name : {"XDG_CURRENT_DESKTOP", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"}) ::unsetenv(name);
}

TTestDisplay::~TTestDisplay() = default;

const std::string& TTestDisplay::Name() const { return state_->Display.Name(); }

// Ready only if trayer started and, within WaitFor's default five minutes, took the notification
// area's selection. Its output goes to Log.
TTrayHost::TTrayHost(const std::string& log)
    : trayer_({"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "100"}, log) {
  ready_ = trayer_.Started() && WaitFor(NotificationAreaOwned);
}

std::vector<std::string> ProgramWindows() {
  // Error output is discarded, so when no window matches, the empty output becomes an empty list.
  return LinesOf(CommandOutput("xdotool search --onlyvisible --classname plenwick 2>/dev/null"));
}

std::string WindowTitle(const std::string& window) { return CommandOutput("xdotool getwindowname " + window); }

// When several windows match, the last one in xdotool's order wins. The result stays empty if none
// matched before the limit.
std::string WaitForProgramWindow(const std::string& part, const std::string& except, std::chrono::milliseconds limit) {
  std::string found;
  WaitFor(
      [&] {
        for (const std::string& window : ProgramWindows())
          if (window != except && WindowTitle(window).find(part) != std::string::npos) found = window;
        return !found.empty();
      },
      limit);
  return found;
}

bool ProgramMenuOpen() {
  // The toolkit gives its popup menus the plain window type and no title: the program's dialogs are
  // of the dialog type, its icon of the tray's embedded type.
  for (const std::string& window : ProgramWindows())
    if (CommandOutput("xprop -id " + window + " _NET_WM_WINDOW_TYPE WM_NAME") ==
        "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_NORMAL\nWM_NAME(STRING) = ")
      return true;
  return false;
}

// Up to six clicks at (5, 5) inside the icon, each followed by up to 10 s of waiting for Opened,
// which makes about a minute. A failing xdotool ends it at once.
bool ClickIcon(const std::string& icon, int button, const std::function<bool()>& opened) {
  const std::string click = "xdotool mousemove --window " + icon + " 5 5 click " + std::to_string(button);
  for (int attempt = 0; attempt < 6; ++attempt) {
    if (std::system(click.c_str()) != 0) return false;
    if (WaitFor(opened, 10s)) {
      // The toolkit takes the keyboard for a menu only once it is mapped; keys sent before that go
      // elsewhere on a loaded machine. (A dialog of a left click is given keys through its focus.)
      if (button == 3) WaitFor(KeyboardGrabbed, 10s);
      return true;
    }
  }
  return false;
}

bool ChooseFromMenu(const std::string& icon, const std::string& keys, const std::function<bool()>& chosen,
                    std::chrono::milliseconds limit) {
  // Sends Escape and waits up to a minute for the menu to close.
  const auto escape = [] {
    return std::system("xdotool key Escape") == 0 && WaitFor([] { return !ProgramMenuOpen(); }, 60s);
  };
  // Each try first closes any menu left open, then opens the menu with a right click, waits for
  // the keyboard grab and sends the keys.
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (attempt > 0) std::printf("the menu's choice \"%s\" did not take; chosen again\n", keys.c_str());
    if (ProgramMenuOpen() && !escape()) return false;
    if (!ClickIcon(icon, 3, ProgramMenuOpen)) return false;
    // Keys that reach the server before the menu holds the keyboard go to another window.
    if (!WaitFor(KeyboardGrabbed, 60s)) {
      if (!escape()) return false;
      continue;
    }
    if (std::system(("xdotool key " + keys).c_str()) != 0) return false;
    // A menu still open after a minute left the keys unread. It is closed with Escape and the
    // whole choice is made again.
    if (!WaitFor([&] { return !ProgramMenuOpen() || chosen(); }, 60s)) {
      if (!escape()) return false;
      continue;
    }
    // The menu closed but Chosen did not come true within Limit. The next round opens the menu
    // again, with no Escape needed.
    if (WaitFor(chosen, limit)) return true;
  }
  return false;
}

bool SendKeys(const std::string& window, const std::string& keys) {
  // With --sync, xdotool waits until the window has the focus before the keys go.
  return std::system(("xdotool windowfocus --sync " + window + " key " + keys).c_str()) == 0;
}

bool WindowGone(const std::string& window) {
  for (const std::string& shown : ProgramWindows())
    if (shown == window) return false;
  return true;
}

struct TScreenReader::TState {
  TEnvironment Environment{{"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "XDG_DATA_DIRS", "LSAN_OPTIONS"}};
  std::optional<TProcess> Bus;
  std::optional<TProcess> Focus;
};

// state_ is built in the initializer list, so its TEnvironment saves the four variables before
// anything here sets them. Every early return leaves a reason in problem_. Without
// OST_ACCESSIBLE_TEXTS nothing is started.
TScreenReader::TScreenReader(const std::string& folder) : folder_(folder), state_(std::make_unique<TState>()) {
#if defined(OST_ACCESSIBLE_TEXTS)
  if (!Installed({"dbus-daemon"})) {
    problem_ = "dbus-daemon is not installed";
    return;
  }
  // The bus's services (the accessibility bus's launcher reads its settings schemas there) need the
  // system's data folders, which a test's home hides; the accessibility bus and its registry start
  // on demand in the runtime folder and go with the bus.
  const fs::path runtime = fs::path(folder_) / "run";
  fs::create_directories(runtime);
  // The runtime folder is made private to its owner, as the XDG base directory rules ask of a
  // runtime folder.
  fs::permissions(runtime, fs::perms::owner_all);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  ::setenv("XDG_DATA_DIRS", "/usr/local/share:/usr/share", 1);
  // With --print-address=3, dbus-daemon writes its address to descriptor 3, which TProcess maps to
  // report[1]. The parent then closes its own write end, so the read below meets end of file
  // instead of blocking if the daemon exits without writing.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    problem_ = "no pipe";
    return;
  }
  state_->Bus.emplace(std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address=3"},
                      folder_ + "/dbus.log", report[1]);
  ::close(report[1]);
  std::string address;
  // The address is the first line, read one byte at a time up to the line break or end of file.
  for (char c = 0; ::read(report[0], &c, 1) == 1 && c != '\n';) address += c;
  ::close(report[0]);
  if (address.empty()) {
    problem_ = "no session bus: " + ReadWhole(folder_ + "/dbus.log");
    return;
  }
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  // With a screen reader listening the toolkit keeps a copy of each key until the registry answers,
  // and drops it without freeing it when the window has gone by then: the toolkit's leak, told to the
  // leak checker of the programs started meanwhile.
  std::ofstream(folder_ + "/lsan.supp") << "leak:libQt6Gui.so\n";
  // An existing value is kept and extended with ":". For example, "detect_leaks=1" becomes
  // "detect_leaks=1:suppressions=<folder>/lsan.supp:print_suppressions=0".
  const char* lsan = std::getenv("LSAN_OPTIONS");
  ::setenv("LSAN_OPTIONS",
           ((lsan && *lsan ? std::string(lsan) + ":" : std::string()) + "suppressions=" + folder_ +
            "/lsan.supp:print_suppressions=0")
               .c_str(),
           1);
  // The helper's errors are appended to reader.err, which becomes part of Problem when switching
  // accessibility on fails.
  if (std::system((std::string(OST_ACCESSIBLE_TEXTS) + " enable 2>>" + folder_ + "/reader.err").c_str()) != 0) {
    problem_ = "accessibility cannot be switched on: " + ReadWhole(folder_ + "/reader.err");
    return;
  }
  if (!Listen()) problem_ = "no focus listener: " + ReadWhole(folder_ + "/focus.out");
#else
  problem_ = "the screen reader of the tests is not built";
#endif
}

TScreenReader::~TScreenReader() = default;

bool TScreenReader::Listen() {
#if defined(OST_ACCESSIBLE_TEXTS)
  // A program learns at its start whether anyone listens, and later from the registry's notice of a
  // new listener; a program still connecting may miss both, so a test can listen anew.
  state_->Focus.reset();
  const std::string out = folder_ + "/focus.out";
  state_->Focus.emplace(std::vector<std::string>{OST_ACCESSIBLE_TEXTS, "focus"}, out);
  // Ready when focus.out starts with "ready\n". Fails if the listener exits first or WaitFor's
  // default five minutes pass.
  return WaitFor([&] { return ReadWhole(out).rfind("ready\n", 0) == 0 || state_->Focus->Exited(); }) &&
         !state_->Focus->Exited();
#else
  return false;
#endif
}

std::vector<std::string> TScreenReader::Tree() const {
#if defined(OST_ACCESSIBLE_TEXTS)
  // Errors of the tree query are appended to reader.err.
  return LinesOf(CommandOutput(std::string(OST_ACCESSIBLE_TEXTS) + " tree 2>>" + folder_ + "/reader.err"));
#else
  return {};
#endif
}

std::vector<std::string> TScreenReader::FocusEvents() const {
  std::vector<std::string> events = LinesOf(ReadWhole(folder_ + "/focus.out"));
  // The "ready" line that Listen waits for marks the listener's start and is no event, so it is
  // removed.
  if (!events.empty() && events.front() == "ready") events.erase(events.begin());
  return events;
}

}  // namespace ost::test
