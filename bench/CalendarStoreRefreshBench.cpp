// The memory a refresh of the user's calendars leaves behind: a dynamic event tree over every folder
// of the desktop's real calendar store (evolution-data-server on a private session bus that the
// benchmark starts, filled with the test calendar and address book) is refreshed as the wallpaper's
// render thread refreshes it before every page, and the growth of the heap in use and of the
// resident set per refresh is reported (goal: 0 kB; the program refreshes every 30 minutes for
// months). A warm-up of refreshes comes first, so that what is made once (the store's module, its
// connection and clients, the libraries' caches) is not counted.
//
// Needs the store's programs, dbus-daemon and the Python binding of the store's client library (the
// filling script); without them the run says so and measures nothing.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ModulesMain.h"
#include "PeakMemory.h"
#include "pages/CalendarDynamicEventTree.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kWarmUp = 30;
constexpr int kRefreshes = 2000;

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
  }
  return out;
}

pid_t Spawn(const std::vector<std::string>& args, const fs::path& log) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// A private session bus with the store's three programs on it, in a home of its own; the process's
// environment points at them while it lives.
class TStoreSession {
 public:
  TStoreSession() {
    Why = Start();
    Ready = Why.empty();
  }
  ~TStoreSession() {
    for (const pid_t pid : daemons_)
      if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
      }
    if (busPid_ > 0) {
      ::kill(busPid_, SIGTERM);
      ::waitpid(busPid_, nullptr, 0);
    }
    if (!folder_.empty()) fs::remove_all(folder_);
  }
  TStoreSession(const TStoreSession&) = delete;
  TStoreSession& operator=(const TStoreSession&) = delete;

  bool Ready = false;
  std::string Why;

 private:
  // Empty when the store runs, filled; else why not.
  std::string Start() {
    fs::path programs;
    for (const char* folder : {"/usr/libexec", "/usr/libexec/evolution-data-server", "/usr/lib/evolution-data-server"})
      if (fs::exists(fs::path(folder) / "evolution-source-registry")) programs = folder;
    if (programs.empty()) return "the desktop's calendar store (evolution-data-server) is not installed";
    if (std::system("command -v dbus-daemon >/dev/null && command -v dbus-send >/dev/null") != 0)
      return "dbus-daemon or dbus-send is not installed";
    folder_ = fs::temp_directory_path() / ("calendar-store-bench-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    for (const char* sub : {"home", "config", "data", "cache", "run"}) fs::create_directories(folder_ / sub);
    fs::permissions(folder_ / "run", fs::perms::owner_all);
    std::ofstream(folder_ / "bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:tmpdir="
        << folder_.string()
        << "</listen><auth>EXTERNAL</auth>\n"
           "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
           "<allow own=\"*\"/></policy></busconfig>\n";
    // The bus says its address on its standard output, a file here.
    busPid_ = Spawn({"/usr/bin/dbus-daemon", "--nofork", "--print-address=1",
                     "--config-file=" + (folder_ / "bus.conf").string()},
                    folder_ / "address");
    std::string address;
    for (int i = 0; i < 600 && busPid_ > 0; ++i) {
      std::ifstream in(folder_ / "address");
      if (std::getline(in, address) && !in.eof()) break;
      address.clear();
      std::this_thread::sleep_for(50ms);
    }
    if (address.empty()) return "the session bus did not say where it listens";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    ::setenv("HOME", (folder_ / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (folder_ / "cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (folder_ / "run").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", "/usr/local/share:/usr/share", 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    ::setenv("TZ", "Europe/Berlin", 1);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{(programs / "evolution-source-registry").string()},
          {(programs / "evolution-calendar-factory").string(), "-r"},
          {(programs / "evolution-addressbook-factory").string(), "-r"}})
      daemons_.push_back(Spawn(command, folder_ / "store.log"));
    bool ready = false;
    for (int i = 0; i < 600 && !ready; ++i) {
      const std::string names = Output(
          "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
          "org.freedesktop.DBus.ListNames 2>&1");
      ready = names.find("dataserver.Sources") != std::string::npos &&
              names.find("dataserver.Calendar") != std::string::npos &&
              names.find("dataserver.AddressBook") != std::string::npos;
      if (!ready) std::this_thread::sleep_for(100ms);
    }
    if (!ready) return "the store did not come up";
    if (std::system(("/usr/bin/python3 '" + std::string(OST_FILL_STORE_SCRIPT) + "' >/dev/null").c_str()) != 0)
      return "the store could not be filled (python3-gi with the store's bindings missing?)";
    return "";
  }

  fs::path folder_;
  pid_t busPid_ = -1;
  std::vector<pid_t> daemons_;
};

// The bytes malloc has handed out and not yet taken back (every arena, and the large blocks it
// maps of their own).
double HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

void BM_CalendarStoreRefreshGrowth(benchmark::State& state) {
  static TStoreSession session;
  if (!session.Ready) return state.SkipWithError(session.Why.c_str());
  ost::TCalendarDynamicEventTree tree;
  tree.FirstYear = tree.LastYear = 2026;
  for (int i = 0; i < kWarmUp; ++i) tree.RefreshEvents();
  if (!tree.Messages.empty()) return state.SkipWithError(tree.Messages.front().c_str());
  const std::size_t events = tree.Events().size();
  malloc_trim(0);
  const double heapBefore = HeapInUse();
  const double residentBefore = ost::ResidentMB();
  // The heap at the half-way mark too: what a cache takes before it is full shows in the first half
  // only, a leak in both halves alike.
  double heapHalfWay = heapBefore;
  int refreshes = 0;
  for (auto _ : state) {
    tree.RefreshEvents();
    if (++refreshes == kRefreshes / 2) heapHalfWay = HeapInUse();
  }
  malloc_trim(0);
  const double heapAfter = HeapInUse();
  state.counters["events"] = static_cast<double>(events);
  state.counters["heap_kB_per_refresh"] = (heapAfter - heapBefore) / 1024 / refreshes;
  state.counters["heap_kB_per_refresh_first_half"] = (heapHalfWay - heapBefore) / 1024 / (kRefreshes / 2);
  state.counters["heap_kB_per_refresh_second_half"] = (heapAfter - heapHalfWay) / 1024 / (refreshes - kRefreshes / 2);
  state.counters["rss_kB_per_refresh"] = (ost::ResidentMB() - residentBefore) * 1e6 / 1024 / refreshes;
}
BENCHMARK(BM_CalendarStoreRefreshGrowth)->Iterations(kRefreshes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return ost::bench::RunWithModules(argc, argv, ost::TProgramModules::Pages); }
