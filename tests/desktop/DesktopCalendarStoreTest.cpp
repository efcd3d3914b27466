// The user's own calendars from the desktop's real calendar store, end to end: a private session bus
// (dbus-run-session with a bus of its own that activates nothing), the store's registry, calendar
// and address-book factories started by the test, a calendar and an address book filled through
// the store's own client library (tests/data/pages/fill_calendar_store.py), and the sample project
// with a dynamic event tree over every folder. pwttool lists exactly the expected days and draws
// them on the page; with the store stopped the page is drawn without them and the log says why.
// Skipped when the store, the bus tools or the client library's Python binding are not installed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop/ProgramModules.h"
#include "imaging/Bitmap32Imp.h"
#include "pages/CalendarDynamicEventTree.h"
#include "pages/CalendarEventItem.h"
#include "pages/CalendarEventTools.h"
#include "pages/PrintWizardPageTemplate.h"
#include "platform/desktop/ScopedEnv.h"
#include "support/HelperProcess.h"
#include "support/ToolRun.h"
#include "support/VirtualDisplay.h"

extern char** environ;

namespace ost {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kData = fs::path(OST_TEST_DATA_DIR) / "pages";
const char* const kPython = "/usr/bin/python3";

// Where Debian puts the store's programs.
std::optional<fs::path> StoreProgramFolder() {
  for (const char* folder : {"/usr/libexec", "/usr/libexec/evolution-data-server", "/usr/lib/evolution-data-server"})
    if (fs::exists(fs::path(folder) / "evolution-source-registry") &&
        fs::exists(fs::path(folder) / "evolution-calendar-factory") &&
        fs::exists(fs::path(folder) / "evolution-addressbook-factory"))
      return fs::path(folder);
  return std::nullopt;
}

// A child process with its output in a file and an environment of its own, ended (SIGTERM, then
// SIGKILL) when the test lets go.
class TChild {
 public:
  TChild(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& output) {
    std::vector<char*> argv, envp;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    for (const std::string& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~TChild() { Stop(); }
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;
  bool Started() const { return pid_ > 0; }
  // The exit status once ended (128 + the signal for a signal), -1 before.
  int Status() {
    if (!Exited() || pid_ <= 0) return -1;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
  }
  bool Exited() {
    if (pid_ <= 0 || exited_) return true;
    if (::waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
    return exited_;
  }
  void Stop() {
    if (Exited()) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 600 && !Exited(); ++i) std::this_thread::sleep_for(100ms);
    if (!Exited()) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status_, 0);
      exited_ = true;
    }
  }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  bool exited_ = false;
};

// The process's environment with Overrides set (an empty value removes the variable).
std::vector<std::string> Environment(const std::map<std::string, std::string>& overrides) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (!overrides.count(entry.substr(0, entry.find('=')))) env.push_back(entry);
  }
  for (const auto& [name, value] : overrides)
    if (!value.empty()) env.push_back(name + "=" + value);
  return env;
}

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The page of 10 March 2026 of the sample at 1280 x 800, measured where the sample puts its grid
// (fractions of the page: 0.55 to 0.97 across, 0.25 to 0.95 down, 7 x 6 days; the grid starts on
// Monday 23 February).
class SampleMarchPage {
 public:
  explicit SampleMarchPage(const fs::path& file) : bitmap_(NewBitmap32()) { bitmap_->LoadFromFile(file.string()); }
  bool Loaded() const { return bitmap_->GetWidth() == 1280 && bitmap_->GetHeight() == 800; }
  // A point near the lower right corner of the cell of Day of March, clear of the cell's texts.
  TColor32 CellCorner(int day) const {
    const int index = day + 5;
    const double column = (0.97 - 0.55) / 7, row = (0.95 - 0.25) / 6;
    const double x = 0.55 + (index % 7 + 0.9) * column, y = 0.25 + (index / 7 + 0.92) * row;
    return bitmap_->GetBits()[static_cast<int>(y * 800) * 1280 + static_cast<int>(x * 1280)];
  }

 private:
  Ref<IBitmap32> bitmap_;
};

class DesktopCalendarStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = ProgramsMissing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    const char* tmp = std::getenv("TMPDIR");
    folder_ = fs::path(tmp && *tmp ? tmp : "/tmp") / ("desktop-calendar-store-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "run");
    fs::permissions(folder_ / "run", fs::perms::owner_all);
    // The test program's home is a temporary one already; the store keeps its sources and data
    // there. The system's data folders hold the store's settings schemas; the settings themselves
    // stay in memory; the days are those of a German user.
    overrides_ = {{"XDG_RUNTIME_DIR", (folder_ / "run").string()},
                  {"XDG_DATA_DIRS", "/usr/local/share:/usr/share"},
                  {"GSETTINGS_BACKEND", "memory"},
                  {"TZ", "Europe/Berlin"},
                  {"DBUS_SESSION_BUS_ADDRESS", ""}};
    // The store's client library keeps what the object manager of its registry thread allocated
    // (through GLib) until the process ends; the leak checker of a sanitizer build is told so for
    // the tools this test runs.
    std::ofstream(folder_ / "lsan.supp") << "leak:libglib-2.0.so\nleak:libgio-2.0.so\n";
    overrides_["LSAN_OPTIONS"] = "suppressions=" + (folder_ / "lsan.supp").string() + ":print_suppressions=0";
    // GLib and GIO are not built with the thread sanitizer, so it sees the memory their threads hand
    // each other but not the locks that order it: in a ThreadSanitizer build the tools this test runs
    // are told to leave races inside those two libraries alone (our own code stays checked).
    std::ofstream(folder_ / "tsan.supp") << "race:libglib-2.0.so\nrace:libgio-2.0.so\n";
    const char* tsan = std::getenv("TSAN_OPTIONS");
    overrides_["TSAN_OPTIONS"] = std::string(tsan ? tsan : "") + (tsan && *tsan ? ":" : "") +
                                 "suppressions=" + (folder_ / "tsan.supp").string();
  }
  void TearDown() override {
    daemons_.clear();
    EndSession();
    if (!folder_.empty() && fs::exists(folder_)) fs::remove_all(folder_);
  }

  // Why the test cannot run here, or "".
  static std::string ProgramsMissing() {
    if (!StoreProgramFolder()) return "the desktop's calendar store (evolution-data-server) is not installed";
    if (Which("dbus-run-session").empty() || Which("dbus-send").empty())
      return "dbus-run-session or dbus-send is not installed";
    const std::string probe = std::string(kPython) +
                              " -c \"import gi; gi.require_version('EDataServer', '1.2'); "
                              "gi.require_version('ECal', '2.0'); gi.require_version('EBook', '1.2'); "
                              "gi.require_version('EBookContacts', '1.2'); gi.require_version('ICalGLib', '3.0')\" "
                              ">/dev/null 2>&1";
    if (std::system(probe.c_str()) != 0)
      return "the Python binding of the store's client library (python3-gi, gir1.2-ecal-2.0, gir1.2-ebook-1.2) is "
             "not installed";
    return "";
  }

  // A session bus of its own under dbus-run-session; its address goes to the children's environment.
  void StartSession() {
    std::ofstream(folder_ / "bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:tmpdir="
        << folder_.string()
        << "</listen><auth>EXTERNAL</auth>\n"
           "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    // The session lasts while its command (a sleep that says its process and the bus address) runs.
    const std::string command = "echo $$ > " + ShellQuoted((folder_ / "session.pid").string()) +
                                " && printf %s \"$DBUS_SESSION_BUS_ADDRESS\" > " +
                                ShellQuoted((folder_ / "address.tmp").string()) + " && mv " +
                                ShellQuoted((folder_ / "address.tmp").string()) + " " +
                                ShellQuoted((folder_ / "address").string()) + " && exec sleep 3600";
    const std::string runner = Which("dbus-run-session");
    session_.emplace(std::vector<std::string>{runner, "--config-file=" + (folder_ / "bus.conf").string(), "--", "/bin/sh",
                                              "-c", command},
                     Environment(overrides_), folder_ / "session.log");
    ASSERT_TRUE(session_->Started());
    for (int i = 0; i < 600 && !fs::exists(folder_ / "address") && !session_->Exited(); ++i)
      std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(fs::exists(folder_ / "address")) << test::ReadFileText(folder_ / "session.log");
    overrides_["DBUS_SESSION_BUS_ADDRESS"] = test::ReadFileText(folder_ / "address");
  }
  void EndSession() {
    if (!session_) return;
    // Ending its command ends the session and its bus.
    const std::string pid = test::ReadFileText(folder_ / "session.pid");
    if (!pid.empty()) ::kill(std::atoi(pid.c_str()), SIGTERM);
    // The session ends its bus once it sees its command end; ended itself first, it would leave the
    // bus daemon running.
    for (int i = 0; i < 600 && !pid.empty() && !session_->Exited(); ++i) std::this_thread::sleep_for(100ms);
    session_.reset();
    // A bus daemon that outlived its session all the same (seen on a loaded machine) is ended by the
    // configuration file only this test's bus was started with.
    const std::string config = (folder_ / "bus.conf").string();
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::string command = test::ReadFileText(entry.path() / "cmdline");
      std::replace(command.begin(), command.end(), '\0', ' ');
      if (command.find("dbus-daemon") != std::string::npos && command.find(config) != std::string::npos)
        ::kill(std::stoi(name), SIGTERM);
    }
  }

  // The store's three programs on the session bus, each waited for until it owns its name.
  void StartStore() {
    const fs::path programs = *StoreProgramFolder();
    const std::vector<std::vector<std::string>> commands = {
        {(programs / "evolution-source-registry").string()},
        // Kept running without clients: they are started here, not by the bus.
        {(programs / "evolution-calendar-factory").string(), "-r"},
        {(programs / "evolution-addressbook-factory").string(), "-r"}};
    for (const auto& command : commands) {
      daemons_.push_back(std::make_unique<TChild>(command, Environment(overrides_), folder_ / "store.log"));
      ASSERT_TRUE(daemons_.back()->Started()) << command[0];
    }
    const std::string names = "env DBUS_SESSION_BUS_ADDRESS=" + ShellQuoted(overrides_["DBUS_SESSION_BUS_ADDRESS"]) +
                              " dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
                              "org.freedesktop.DBus.ListNames";
    bool ready = false;
    std::string listed;
    for (int i = 0; i < 600 && !ready; ++i) {
      const test::TToolRun run = test::RunTool(folder_, names);
      listed = run.Out + run.Err;
      ready = true;
      for (const char* prefix : {"\"org.gnome.evolution.dataserver.Sources", "\"org.gnome.evolution.dataserver.Calendar",
                                 "\"org.gnome.evolution.dataserver.AddressBook"})
        ready = ready && listed.find(prefix) != std::string::npos;
      if (!ready) std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(ready) << "the store did not come up: " << test::ReadFileText(folder_ / "store.log") << listed;
  }
  void StopStore() {
    for (const auto& daemon : daemons_) daemon->Stop();
  }

  // The program's file in the folders of PATH; "" when there is none.
  static std::string Which(const char* program) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');)
      if (!folder.empty() && ::access((fs::path(folder) / program).c_str(), X_OK) == 0)
        return (fs::path(folder) / program).string();
    return "";
  }
  // Runs Command in the folder with the test's environment.
  test::TToolRun Run(const std::string& command) {
    std::string env = "env";
    for (const auto& [name, value] : overrides_)
      env += value.empty() ? " -u " + name : " " + name + "=" + ShellQuoted(value);
    return test::RunTool(folder_, env + " " + command);
  }

  // The sample of 2026 with a dynamic tree that reads every folder of the store, over a picture list
  // of the three fixture pictures.
  void WriteSample() {
    const test::TToolRun sample = Run(std::string(OST_PWTTOOL) + " sample kalender.pwt 2026");
    ASSERT_EQ(sample.Status, 0) << sample.Err;
    const TProgramModulesScope modules(TProgramModules::Pages);
    TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
    ASSERT_TRUE(project->LoadFromFileDefault((folder_ / "kalender.pwt").string()));
    project->Settings().CalendarEventTrees.Trees.push_back(Make<TCalendarDynamicEventTree>());
    project->IncludeEvents = true;
    ASSERT_TRUE(project->SaveToFileDefault((folder_ / "kalender.pwt").string()));
    std::string pictures;
    for (const char* name : {"sommer.ppm", "herbst.ppm", "winter.ppm"}) {
      fs::copy_file(kData / name, folder_ / name, fs::copy_options::overwrite_existing);
      pictures += std::string(" ") + name;
    }
    const test::TToolRun list = Run(std::string(OST_QVSTOOL) + " create bilder.qvs" + pictures);
    ASSERT_EQ(list.Status, 0) << list.Err;
  }

  fs::path folder_;
  std::map<std::string, std::string> overrides_;
  std::optional<TChild> session_;
  std::vector<std::unique_ptr<TChild>> daemons_;
};

TEST_F(DesktopCalendarStoreTest, TheStoresAppointmentsAndBirthdaysReachThePage) {
  ASSERT_NO_FATAL_FAILURE(StartSession());
  ASSERT_NO_FATAL_FAILURE(StartStore());
  const test::TToolRun filled = Run(std::string(kPython) + " " + ShellQuoted((kData / "fill_calendar_store.py").string()));
  ASSERT_EQ(filled.Status, 0) << filled.Err << test::ReadFileText(folder_ / "store.log");
  ASSERT_NO_FATAL_FAILURE(WriteSample());

  // The days of the user's events in 2026, as the dynamic tree has them: the weekly appointment
  // without the cancelled 16 March and with the 23rd moved to the 25th, the three holiday days, the
  // concert at 23:30 UTC on the 19th, which is the 20th in Berlin, and the birthday with its age.
  const test::TToolRun events = Run(std::string(OST_PWTTOOL) + " events kalender.pwt 2026");
  ASSERT_EQ(events.Status, 0) << events.Err;
  EXPECT_EQ(events.Err, "");
  std::vector<std::string> own;
  std::istringstream lines(events.Out);
  for (std::string line; std::getline(lines, line);)
    for (const char* title : {"Chorprobe", "Urlaub", "Konzert", "Anna Beispiel"})
      if (line.find(title) != std::string::npos) own.push_back(line);
  const std::vector<std::string> expected = {
      "2026-03-02\tChorprobe", "2026-03-05\tAnna Beispiel (46)", "2026-03-09\tChorprobe", "2026-03-11\tUrlaub",
      "2026-03-12\tUrlaub",    "2026-03-13\tUrlaub",             "2026-03-20\tKonzert",   "2026-03-25\tChorprobe",
      "2026-03-30\tChorprobe"};
  EXPECT_EQ(own, expected) << events.Out;

  const std::string render = std::string(OST_PWTTOOL) + " render kalender.pwt bilder.qvs 2026-03-10 1280x800 ";
  const test::TToolRun with = Run(render + "mit.png");
  ASSERT_EQ(with.Status, 0) << with.Err;
  EXPECT_EQ(with.Err, "");

  // The store's module is a file beside the program: a copy of the tool without it beside or above
  // it reads no store, says so, and still lists the project's other days.
  fs::create_directories(folder_ / "ohne-modul" / "bin");
  fs::copy_file(OST_PWTTOOL, folder_ / "ohne-modul" / "bin" / "pwttool");
  const test::TToolRun alone = Run(ShellQuoted((folder_ / "ohne-modul" / "bin" / "pwttool").string()) + " events kalender.pwt 2026");
  ASSERT_EQ(alone.Status, 0) << alone.Err;
  EXPECT_NE(alone.Err.find("nicht installiert: ost-calendar-store.so nicht gefunden"), std::string::npos) << alone.Err;
  EXPECT_EQ(alone.Out.find("Chorprobe"), std::string::npos);
  EXPECT_NE(alone.Out.find("Neujahr"), std::string::npos);

  // The store stopped (the bus starts nothing in its place): the page is drawn without the user's
  // events, and the log says why.
  StopStore();
  const test::TToolRun without = Run(render + "ohne.png");
  ASSERT_EQ(without.Status, 0) << without.Err;
  EXPECT_NE(without.Err.find("Kalender: "), std::string::npos) << without.Err;
  EXPECT_NE(without.Err.find("Kalenderspeicher des Desktops ist nicht erreichbar"), std::string::npos) << without.Err;

  // The marked days are coloured with their kind's colour; every other cell looks the same in both.
  const SampleMarchPage marked(folder_ / "mit.png"), plain(folder_ / "ohne.png");
  ASSERT_TRUE(marked.Loaded());
  ASSERT_TRUE(plain.Loaded());
  const std::set<int> days = {2, 5, 9, 11, 12, 13, 20, 25, 30};
  const std::set<TColor32> colours = {TCalendarFixedEventItem::GetDefaultColor(),
                                      TCalendarBirthdayEventItem::GetDefaultColor(),
                                      TCalendarRangeEventItem::GetDefaultColor()};
  for (int day = 1; day <= 31; ++day) {
    SCOPED_TRACE(day);
    if (days.count(day)) {
      EXPECT_TRUE(colours.count(marked.CellCorner(day))) << std::hex << marked.CellCorner(day);
      EXPECT_NE(plain.CellCorner(day), marked.CellCorner(day));
    } else {
      EXPECT_EQ(plain.CellCorner(day), marked.CellCorner(day));
    }
  }
}

// Refreshes a dynamic tree over every folder of the desktop's store as often as the argument
// "Refreshes" says, as the wallpaper's render thread does before each page, and checks that each
// refresh read the store's appointments and birthdays.
TEST(DesktopCalendarStoreHelper, Refresh) {
  if (!test::IsHelper("DesktopCalendarStoreHelper.Refresh")) GTEST_SKIP() << test::kOnlyAsHelper;
  const TProgramModulesScope modules(TProgramModules::Pages);
  TCalendarDynamicEventTree tree;
  tree.FirstYear = tree.LastYear = 2026;
  const int refreshes = std::atoi(test::HelperArgument("Refreshes").c_str());
  for (int i = 0; i < refreshes; ++i) {
    tree.RefreshEvents();
    EXPECT_TRUE(tree.Messages.empty()) << tree.Messages.front();
    std::set<std::string> titles;
    for (TCalendarEventItem* event : tree.Events()) titles.insert(event->Properties().Title);
    EXPECT_TRUE(titles.count("Chorprobe") && titles.count("Anna Beispiel")) << "refresh " << i;
  }
}

// Refreshes of the user's calendars reuse the store's clients: each folder's calendar or address
// book is opened once (the store's factories are asked for it on the bus, where a monitor counts the
// calls), however many refreshes follow.
TEST_F(DesktopCalendarStoreTest, RefreshesOpenEachFolderOnce) {
  if (Which("dbus-monitor").empty()) GTEST_SKIP() << "dbus-monitor is not installed";
  ASSERT_NO_FATAL_FAILURE(StartSession());
  ASSERT_NO_FATAL_FAILURE(StartStore());
  const test::TToolRun filled = Run(std::string(kPython) + " " + ShellQuoted((kData / "fill_calendar_store.py").string()));
  ASSERT_EQ(filled.Status, 0) << filled.Err << test::ReadFileText(folder_ / "store.log");
  // The helpers run with the store's session and the test's environment.
  std::vector<std::unique_ptr<test::TScopedEnv>> env;
  for (const auto& [name, value] : overrides_)
    env.push_back(std::make_unique<test::TScopedEnv>(name.c_str(), value.empty() ? std::nullopt : std::optional(value)));
  // The calls that open a calendar or an address book, counted while Refreshes refreshes run.
  const auto opened = [&](int refreshes) {
    const fs::path log = folder_ / ("monitor-" + std::to_string(refreshes) + ".log");
    TChild monitor({Which("dbus-monitor"), "--session"}, Environment(overrides_), log);
    // The monitor is in place once it has lost its own name to become one.
    for (int i = 0; i < 600 && test::ReadFileText(log).find("member=NameLost") == std::string::npos; ++i)
      std::this_thread::sleep_for(100ms);
    EXPECT_NE(test::ReadFileText(log).find("member=NameLost"), std::string::npos) << test::ReadFileText(log);
    const pid_t helper = test::StartHelper("DesktopCalendarStoreHelper.Refresh", {{"Refreshes", std::to_string(refreshes)}});
    EXPECT_EQ(test::WaitForHelper(helper), 0);
    // A marker call after the helper's end: once the monitor shows it, it has shown all before it.
    const std::string marker = "env DBUS_SESSION_BUS_ADDRESS=" + ShellQuoted(overrides_["DBUS_SESSION_BUS_ADDRESS"]) +
                               " dbus-send --session --dest=org.freedesktop.DBus /org/freedesktop/DBus "
                               "org.freedesktop.DBus.GetId";
    EXPECT_EQ(std::system(marker.c_str()), 0);
    for (int i = 0; i < 600 && test::ReadFileText(log).find("member=GetId") == std::string::npos; ++i)
      std::this_thread::sleep_for(100ms);
    monitor.Stop();
    const std::string calls = test::ReadFileText(log);
    int count = 0;
    for (const char* member : {"member=OpenCalendar\n", "member=OpenAddressBook\n"})
      for (std::size_t at = calls.find(member); at != std::string::npos; at = calls.find(member, at + 1)) ++count;
    return count;
  };
  const int once = opened(1);
  EXPECT_GT(once, 0);
  EXPECT_EQ(opened(8), once) << "a refresh opened the store's folders again";
}

#ifdef OST_PLENWICK
// The wallpaper files the program wrote under the data folder, by name, with their bytes.
std::map<std::string, std::string> Wallpapers() {
  std::map<std::string, std::string> found;
  const char* data = std::getenv("XDG_DATA_HOME");
  if (!data || !fs::exists(data)) return found;
  for (const auto& entry : fs::recursive_directory_iterator(data))
    if (entry.is_regular_file() && entry.path().filename().string().find("Hintergrundbild") != std::string::npos)
      found[entry.path().string()] = test::ReadFileText(entry.path());
  return found;
}

// A copy of the program in a folder of its own, with no store module beside it or above it: it
// reads the store through the copy of the module its file carries, over one connection for the
// whole run, and ends with status 0 under the leak checker. Its page shows the store's appointment
// of this month; with the store stopped the same page is drawn without it, and stderr says why.
TEST_F(DesktopCalendarStoreTest, ACopyOfTheProgramElsewhereShowsTheStoresAppointments) {
  ASSERT_NO_FATAL_FAILURE(StartSession());
  ASSERT_NO_FATAL_FAILURE(StartStore());
  const test::TToolRun filled = Run(std::string(kPython) + " " + ShellQuoted((kData / "fill_calendar_store.py").string()));
  ASSERT_EQ(filled.Status, 0) << filled.Err << test::ReadFileText(folder_ / "store.log");
  ASSERT_NO_FATAL_FAILURE(WriteSample());
  // An appointment on a day of this month that is not today (today's cell is highlighted anyway).
  const TCalendarDay today = DecodeCalendarDay(TodayDate());
  if (today.Year != 2026) GTEST_SKIP() << "the sample is of 2026";
  char day[16];
  std::snprintf(day, sizeof day, "2026%02d%02d", today.Month, today.Day == 10 ? 11 : 10);
  std::ofstream(folder_ / "heute.py")
      << "import gi\n"
         "gi.require_version('EDataServer', '1.2')\ngi.require_version('ECal', '2.0')\n"
         "gi.require_version('ICalGLib', '3.0')\n"
         "from gi.repository import ECal, EDataServer, ICalGLib\n"
         "registry = EDataServer.SourceRegistry.new_sync(None)\n"
         "source = [s for s in registry.list_sources(EDataServer.SOURCE_EXTENSION_CALENDAR)"
         " if s.get_display_name() == 'Testkalender'][0]\n"
         "client = ECal.Client.connect_sync(source, ECal.ClientSourceType.EVENTS, 0xFFFFFFFF, None)\n"
         "text = 'BEGIN:VEVENT\\r\\nUID:monat@test\\r\\nDTSTAMP:20260101T000000Z\\r\\nSUMMARY:Zahnarzt\\r\\n"
         "DTSTART;VALUE=DATE:"
      << day << "\\r\\nEND:VEVENT\\r\\n'\n"
         "client.create_object_sync(ICalGLib.Component.new_from_string(text), ECal.OperationFlags.NONE, None)\n";
  const test::TToolRun added = Run(std::string(kPython) + " heute.py");
  ASSERT_EQ(added.Status, 0) << added.Err;

  const test::TVirtualDisplay display(320, 240);
  if (display.Name().empty()) GTEST_SKIP() << "Xvfb is not installed";
  fs::create_directories(folder_ / "kopie" / "bin");
  const fs::path program = folder_ / "kopie" / "bin" / "plenwick";
  fs::copy_file(OST_PLENWICK, program);
  std::map<std::string, std::string> env = overrides_;
  env["DISPLAY"] = display.Name();
  // The leak checker with the program's own suppressions only: the store's one connection is
  // released at the end like everything else.
  env["LSAN_OPTIONS"] = "";
  // The page goes onto the X server's root window (no desktop named), which marks the picture it
  // shows in the root's ESETROOT_PMAP_ID last of all.
  env["XDG_CURRENT_DESKTOP"] = "";
  env["WAYLAND_DISPLAY"] = "";
  const auto rootPicture = [&] {
    return test::RunTool(folder_, "xprop -display " + display.Name() + " -root ESETROOT_PMAP_ID").Out;
  };
  const auto run = [&](const std::string& log) {
    for (const auto& [file, bytes] : Wallpapers()) fs::remove(file);
    const std::string before = rootPicture();
    TChild child({program.string(), "-p" + (folder_ / "bilder.qvs").string(), "-t" + (folder_ / "kalender.pwt").string(),
                  "-n"},
                 Environment(env), folder_ / log);
    EXPECT_TRUE(child.Started());
    std::map<std::string, std::string> written;
    // Up to ten minutes: a program under the race checker on a few loaded processors takes minutes
    // to its first page, and a wait that never ends is still named before the suite's hang guard.
    for (int i = 0; i < 6000 && written.empty() && !child.Exited(); ++i) {
      std::this_thread::sleep_for(100ms);
      written = Wallpapers();
    }
    // The file is complete once renamed into place; the program is stopped once it has put the
    // page on the root window (or said why it could not).
    for (int i = 0; i < 6000 && !child.Exited() && rootPicture() == before &&
                    test::ReadFileText(folder_ / log).find("Hintergrundbild nicht gesetzt") == std::string::npos;
         ++i)
      std::this_thread::sleep_for(100ms);
    EXPECT_NE(rootPicture(), before) << "the page was put on the root window";
    written = Wallpapers();
    child.Stop();
    EXPECT_EQ(child.Status(), 0) << test::ReadFileText(folder_ / log);
    return written;
  };
  const auto with = run("mit.log");
  ASSERT_EQ(with.size(), 1u) << test::ReadFileText(folder_ / "mit.log");
  const std::string withLog = test::ReadFileText(folder_ / "mit.log");
  EXPECT_EQ(withLog.find("Kalender: "), std::string::npos) << withLog;
  EXPECT_EQ(withLog.find("ost-calendar-store.so"), std::string::npos) << withLog;

  StopStore();
  const auto without = run("ohne.log");
  ASSERT_EQ(without.size(), 1u) << test::ReadFileText(folder_ / "ohne.log");
  const std::string withoutLog = test::ReadFileText(folder_ / "ohne.log");
  EXPECT_NE(withoutLog.find("Kalenderspeicher des Desktops ist nicht erreichbar"), std::string::npos) << withoutLog;
  EXPECT_NE(with.begin()->second, without.begin()->second) << "the appointment is on the page";
}
#endif

}  // namespace
}  // namespace ost
