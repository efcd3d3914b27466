// The desktop program from start to installed wallpaper: plenwick with its default package is
// started on a bare X server (Xvfb) of the screen size under test, in a fresh home, and the time runs
// until the root window announces its new picture (_XROOTPMAP_ID, seen as a property event, not by
// polling), and the processor time the start took is read from /proc. Then the program sits idle for
// a few timer ticks and the processor time it takes there is read from /proc; at the end its peak
// resident set comes from wait4.
//
// Beside it, as a reference of the same kind of job, feh installs one of the same photographs on the
// same server ("--bg-fill", the photo scaled to cover the screen). feh loads one picture and scales
// it; plenwick loads its package, lays the calendar page out over several pictures, draws the grid
// and its texts and writes the wallpaper file before it installs it.
//
// Needs Xvfb (and feh for the reference); without them the run says so and measures nothing.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ModulesMain.h"
#include "desktop/ApplicationInfoImp.h"
#include "desktop/LanguagePropertiesUnit.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kInstallLimit = 30s;
// The tray form's timer fires every 2 s; the idle window holds two ticks and a half and begins a
// second after the installation.
constexpr auto kIdleSettle = 1s;
constexpr auto kIdleWindow = 5s;

bool OnPath(const char* program) {
  const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// The benchmark's own environment, minus the variables named.
std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool dropped = false;
    for (const std::string& n : names) dropped = dropped || n == name;
    if (!dropped) out.push_back(entry);
  }
  return out;
}

// Starts Args with Environment; its output goes to Output. The process id, or -1.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& environment,
            const std::string& output, int reportFd = -1) {
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (reportFd >= 0) posix_spawn_file_actions_adddup2(&actions, reportFd, 3);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Ends a child (SIGTERM, then SIGKILL after 5 s) and returns its peak resident set in MB.
double EndChild(pid_t pid, bool alreadyEnding = false) {
  if (!alreadyEnding) ::kill(pid, SIGTERM);
  int status = 0;
  rusage usage{};
  for (int i = 0; i < 100; ++i) {
    if (wait4(pid, &status, WNOHANG, &usage) == pid) return usage.ru_maxrss / 1024.0;
    std::this_thread::sleep_for(50ms);
  }
  ::kill(pid, SIGKILL);
  wait4(pid, &status, 0, &usage);
  return usage.ru_maxrss / 1024.0;
}

// Processor time a process's threads have run so far, in ms: the sum of the first field of each
// thread's /proc/PID/task/TID/schedstat (nanoseconds on a processor, exact, unlike the clock-tick
// figures of /proc/PID/stat).
double CpuMs(pid_t pid) {
  double ns = 0;
  std::error_code error;
  for (const fs::directory_entry& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream in(task.path() / "schedstat");
    unsigned long long running = 0;
    if (in >> running) ns += static_cast<double>(running);
  }
  return ns / 1e6;
}

// The processor time (user and system) the whole process has taken so far, its ended threads
// included, in ms (clock-tick resolution); 0 when it cannot be read.
double ProcessCpuMs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return 0;
  // The fields after the command name in parentheses, which may hold blanks: state is field 3,
  // utime and stime are fields 14 and 15.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14) utime = std::stoull(field);
    if (number == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// A bare X server of the given size, on a display number it picks itself; stopped at the end.
class TXServer {
 public:
  TXServer(int width, int height, const fs::path& folder) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return;
    pid_ = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0",
                  std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp", "-noreset"},
                 EnvironmentWithout({}), (folder / "xvfb.log").string(), report[1]);
    ::close(report[1]);
    std::string number;
    char c = 0;
    while (::read(report[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(report[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~TXServer() {
    if (pid_ > 0) EndChild(pid_);
  }
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Watches the root window for a new _XROOTPMAP_ID.
class TRootPictureWatch {
 public:
  explicit TRootPictureWatch(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
    if (xcb_connection_has_error(connection_)) return;
    const char name[] = "_XROOTPMAP_ID";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, sizeof name - 1, name), nullptr);
    if (!atom) return;
    atom_ = atom->atom;
    std::free(atom);
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
    ok_ = true;
  }
  ~TRootPictureWatch() { xcb_disconnect(connection_); }
  bool Ok() const { return ok_; }

  // Removes the property so that the next start has to set it again.
  void Clear() {
    xcb_delete_property(connection_, root_, atom_);
    xcb_aux_sync();
    Drain();
  }
  // Waits until the property is set; false when Limit passes or Child ends without setting it.
  bool WaitForPicture(Clock::time_point limit, pid_t child) {
    bool ended = false;
    while (Clock::now() < limit) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
        const bool hit = (event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY && notify->atom == atom_ &&
                         notify->state == XCB_PROPERTY_NEW_VALUE;
        std::free(event);
        if (hit) return true;
      }
      if (ended || xcb_connection_has_error(connection_)) return false;
      // A child that has ended may have set the property just before: its event gets one more look.
      siginfo_t info{};
      ended = waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child;
      pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
      ::poll(&fd, 1, ended ? 200 : 20);
    }
    return false;
  }

 private:
  void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }
  void Drain() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) std::free(event);
  }

  xcb_connection_t* connection_;
  xcb_atom_t atom_ = XCB_NONE;
  xcb_window_t root_ = XCB_NONE;
  bool ok_ = false;
};

// A fresh home for one start: no stored settings, no page index, no wallpaper file yet. Its user
// has chosen the language once, so that no first-start language dialog holds the start.
class TFreshHome {
 public:
  explicit TFreshHome(const fs::path& under) : path_(under / ("home" + std::to_string(++count_))) {
    fs::create_directories(path_ / "run");
    fs::permissions(path_ / "run", fs::perms::owner_all, fs::perm_options::replace);
    // The settings store of this process follows XDG_CONFIG_HOME while the choice is written.
    const char* before = std::getenv("XDG_CONFIG_HOME");
    const std::string kept = before ? before : "";
    ::setenv("XDG_CONFIG_HOME", (path_ / ".config").c_str(), 1);
    ost::TOwned<ost::TLanguageProperties> language(ost::New<ost::TLanguageProperties>());
    language->AskAtStart = false;
    ost::TOwned<ost::TOstrevanApplicationInfo> info(ost::New<ost::TOstrevanApplicationInfo>());
    chosen_ = language->SaveToRegistryKey(ost::HKEY_CURRENT_USER, info->GetRegistryKey() + "ProgProperties", 0, 0);
    if (before)
      ::setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
  }
  bool LanguageChosen() const { return chosen_; }
  ~TFreshHome() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::vector<std::string> Environment(const std::string& display) const {
    std::vector<std::string> env = EnvironmentWithout(
        {"HOME", "DISPLAY", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "WAYLAND_DISPLAY",
         "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"});
    env.push_back("HOME=" + path_.string());
    env.push_back("DISPLAY=" + display);
    env.push_back("XDG_RUNTIME_DIR=" + (path_ / "run").string());
    return env;
  }
  fs::path Path() const { return path_; }

 private:
  static inline int count_ = 0;
  fs::path path_;
  bool chosen_ = false;
};

// The run's scratch folder, removed when the benchmark program ends.
class TWorkFolder {
 public:
  TWorkFolder() {
    char name[] = "/tmp/plenwick-start-XXXXXX";
    if (const char* made = ::mkdtemp(name)) path_ = made;
  }
  ~TWorkFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

const fs::path& WorkFolder() {
  static const TWorkFolder folder;
  return folder.Path();
}

// One benchmark run: Args are the screen's width and height. Start is the program to time.
template <typename StartFn>
void MeasureStart(benchmark::State& state, const char* needs, StartFn start, bool idle) {
  if (!OnPath("Xvfb") || (needs && !OnPath(needs))) {
    state.SkipWithError(needs ? "Xvfb or the reference program is not installed" : "Xvfb is not installed");
    return;
  }
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  TXServer server(width, height, WorkFolder());
  if (server.Display().empty()) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  TRootPictureWatch watch(server.Display());
  if (!watch.Ok()) {
    state.SkipWithError("no connection to Xvfb");
    return;
  }
  double peakSum = 0, idleSum = 0, startCpuSum = 0;
  for (auto _ : state) {
    TFreshHome home(WorkFolder());
    if (!home.LanguageChosen()) {
      state.SkipWithError("the language choice could not be stored in the fresh home");
      return;
    }
    watch.Clear();
    const auto started = Clock::now();
    const pid_t pid = start(home.Environment(server.Display()), (home.Path() / "output.log").string());
    if (pid <= 0) {
      state.SkipWithError("the program did not start");
      return;
    }
    const bool installed = watch.WaitForPicture(started + kInstallLimit, pid);
    const auto took = Clock::now() - started;
    if (!installed) {
      EndChild(pid);
      state.SkipWithError("no wallpaper was installed within 30 s");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(took).count());
    if (idle) {
      // What the start took of the processors, which other load on the machine changes far less
      // than the time to the wallpaper.
      startCpuSum += ProcessCpuMs(pid);
      std::this_thread::sleep_for(kIdleSettle);
      const double before = CpuMs(pid);
      std::this_thread::sleep_for(kIdleWindow);
      idleSum += (CpuMs(pid) - before) / std::chrono::duration<double>(kIdleWindow).count();
      peakSum += EndChild(pid);
    } else {
      // The reference ends by itself once the picture is set.
      peakSum += EndChild(pid, true);
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["peak_MB"] = peakSum / n;
  if (idle) {
    state.counters["idle_cpu_ms_per_s"] = idleSum / n;
    state.counters["start_cpu_ms"] = startCpuSum / n;
  }
}

void BM_PlenwickStart(benchmark::State& state) {
  MeasureStart(
      state, nullptr,
      [](const std::vector<std::string>& env, const std::string& output) {
        // -n: no autostart entry is written into the fresh home.
        return Spawn({OST_PLENWICK, "-n"}, env, output);
      },
      true);
}

void BM_FehInstallsOnePhoto(benchmark::State& state) {
  MeasureStart(
      state, "feh",
      [](const std::vector<std::string>& env, const std::string& output) {
        return Spawn({"feh", "--no-fehbg", "--bg-fill", OST_REFERENCE_PHOTO}, env, output);
      },
      false);
}

// Both screens, three starts each, timed by the run itself.
void ScreenSizes(benchmark::internal::Benchmark* b) {
  b->Args({1920, 1080})->Args({3840, 2160})->ArgNames({"w", "h"});
  b->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_PlenwickStart)->Apply(ScreenSizes);
BENCHMARK(BM_FehInstallsOnePhoto)->Apply(ScreenSizes);

}  // namespace

int main(int argc, char** argv) { return ost::bench::RunWithModules(argc, argv, ost::TProgramModules::Documents); }
