// What every command-line tool leaves when a write of its is cut off from outside: an end signal
// (SIGINT, SIGTERM, SIGHUP) while it writes ends it by that signal, and a file-size limit ("ulimit -f")
// is a write error like a full disk (status 1, one line naming the file and "File too large"). Either
// way the file it would replace keeps its bytes and no temporary file stays behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/ToolRun.h"

extern char** environ;

namespace ost {
namespace {

namespace fs = std::filesystem;
using test::ReadFileText;

// Random bytes: pictures of them do not compress, so their files are as large as their pixels.
std::string RandomBytes(std::size_t count) {
  std::string bytes(count, '\0');
  std::ifstream("/dev/urandom", std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(count));
  return bytes;
}

// A picture of random pixels as a binary PPM, written by hand so that the tools read what no code of
// theirs wrote.
void WriteNoisePpm(const fs::path& file, int width, int height) {
  std::ofstream(file, std::ios::binary) << "P6\n"
                                        << width << " " << height << "\n255\n"
                                        << RandomBytes(static_cast<std::size_t>(width) * height * 3);
}

// A calendar of Count one-day events.
void WriteIcs(const fs::path& file, int count) {
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n";
  for (int i = 0; i < count; ++i) {
    char day[16];
    std::snprintf(day, sizeof day, "2026%02d%02d", i % 12 + 1, i % 28 + 1);
    text += "BEGIN:VEVENT\r\nUID:" + std::to_string(i) + "@test\r\nDTSTART;VALUE=DATE:" + day +
            "\r\nSUMMARY:Termin " + std::to_string(i) + " mit einem längeren Text\r\nEND:VEVENT\r\n";
  }
  std::ofstream(file, std::ios::binary) << text << "END:VCALENDAR\r\n";
}

// The safe writers' temporary files in Folder (".NAME.XXXXXXXX.tmp"), by name.
std::vector<std::string> TemporaryFiles(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".") && name.ends_with(".tmp")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The names in Folder.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The file a temporary file ".NAME.XXXXXXXX.tmp" replaces: NAME.
std::string TargetOf(const std::string& temporary) {
  return temporary.size() > 14 ? temporary.substr(1, temporary.size() - 14) : std::string();
}

// A tool started in Folder with Arguments, standard output and error going to Out and Err; the end
// signals, SIGXFSZ and the signal mask as a terminal's shell leaves them to a program it starts,
// whatever this test program was given. Ended (killed if it still runs) and waited for at the end.
class TToolProcess {
 public:
  TToolProcess(const fs::path& folder, const std::vector<std::string>& arguments, const fs::path& out,
               const fs::path& err) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~TToolProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    Wait(0);
  }
  TToolProcess(const TToolProcess&) = delete;
  TToolProcess& operator=(const TToolProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // Waits (Options as for waitpid) and answers the wait status; once the process has ended it is no
  // longer this object's. -1 when WNOHANG found it running.
  int Wait(int options) {
    int status = 0;
    pid_t r;
    while ((r = ::waitpid(pid_, &status, options)) < 0 && errno == EINTR) {
    }
    if (r != pid_) return -1;
    if (!WIFSTOPPED(status)) pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
};

class ToolInterruptedWriteTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("toolinterrupted-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "out");
    ASSERT_EQ(test::RunTool(dir, pwt + " sample proj.pwt 2026").Status, 0);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Puts the user's own bytes at each of Names in out/ (the files the run would replace).
  void PlaceOldFiles(const std::vector<std::string>& names) {
    fs::remove_all(dir / "out");
    fs::create_directories(dir / "out");
    for (const std::string& name : names) std::ofstream(dir / "out" / name, std::ios::binary) << "old " << name;
  }

  const std::string pwt = OST_PWTTOOL, qvs = OST_QVSTOOL, pkg = OST_PKGTOOL, img = OST_IMGTOOL, cal = OST_CALENDARTOOL;
  fs::path dir;
};

// The tool stopped (SIGSTOP) at a moment when a temporary file of its write lies in Out, found by
// watching the folder: the file's name, or "" when the tool ended before (Status then holds its wait
// status). Stopped, the tool cannot finish the file before the signal the test sends next reaches it.
// The watch wakes the test as the file is made, so the stop often comes while the tool is still in
// the call that creates it, before the file is listed for the signal handlers.
std::string StopWhileWriting(TToolProcess& tool, const fs::path& out, int& status) {
  const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch < 0 || ::inotify_add_watch(watch, out.c_str(), IN_CREATE) < 0) {
    if (watch >= 0) ::close(watch);
    status = -1;
    return {};
  }
  std::string found;
  for (;;) {
    // Events are read before the folder is looked at: a file made after the look wakes the poll.
    char events[4096];
    while (::read(watch, events, sizeof events) > 0) {
    }
    if (!TemporaryFiles(out).empty()) {
      ::kill(tool.Pid(), SIGSTOP);
      status = tool.Wait(WUNTRACED);
      if (!WIFSTOPPED(status)) break;
      if (const std::vector<std::string> names = TemporaryFiles(out); !names.empty()) {
        found = names.front();
        break;
      }
      // The file was finished in the meantime: on to the next one.
      ::kill(tool.Pid(), SIGCONT);
      continue;
    }
    pollfd wake{watch, POLLIN, 0};
    ::poll(&wake, 1, 200);
    status = tool.Wait(WNOHANG);
    if (status != -1) break;
  }
  ::close(watch);
  return found;
}

// Each writing tool, sent an end signal while it writes, ends by that signal, deletes its temporary
// file and leaves the file it would have replaced as it was. The inputs make each write long (large
// pictures of random pixels, many package items, many events), and the tool is stopped while its
// temporary file is there before the signal is sent, so the signal always meets a write in progress.
TEST_F(ToolInterruptedWriteTest, AnEndSignalWhileWritingLeavesTheOldFileAndNoTemporaryFile) {
  WriteNoisePpm(dir / "noise.ppm", 2400, 1800);
  ASSERT_EQ(test::RunTool(dir, qvs + " create noise.qvs noise.ppm").Status, 0);
  WriteIcs(dir / "many.ics", 20000);
  std::vector<std::string> items;
  fs::create_directories(dir / "items");
  for (int i = 0; i < 1500; ++i) {
    items.push_back("items/" + std::to_string(i) + ".bin");
    std::ofstream(dir / items.back(), std::ios::binary) << RandomBytes(8192);
  }
  std::vector<std::string> packageCreate = {pkg, "create", "out/items.pkg"};
  packageCreate.insert(packageCreate.end(), items.begin(), items.end());
  struct TCase {
    const char* what;
    std::vector<std::string> arguments;
    std::vector<std::string> outputs;  // in out/
    int signal;
  } const cases[] = {
      {"pkgtool create", packageCreate, {"items.pkg"}, SIGINT},
      {"imgtool convert", {img, "convert", "noise.ppm", "out/noise.png"}, {"noise.png"}, SIGTERM},
      {"qvstool frames", {qvs, "frames", "noise.qvs", "3000x2000", "0,1000", "out/f-"}, {"f-0.png", "f-1000.png"}, SIGHUP},
      {"pwttool render", {pwt, "render", "proj.pwt", "noise.qvs", "2026-12-15", "3000x2000", "out/page.png"}, {"page.png"},
       SIGINT},
      {"pwttool render --pages",
       {pwt, "render", "--pages", "1-2", "proj.pwt", "noise.qvs", "3000x2000", "out"},
       {"Bild00001.png", "Bild00002.png"},
       SIGTERM},
      {"calendartool import-ics", {cal, "import-ics", "many.ics", "out/events.kal"}, {"events.kal"}, SIGHUP},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", " + strsignal(c.signal));
    PlaceOldFiles(c.outputs);
    TToolProcess tool(dir, c.arguments, dir / "tool.out", dir / "tool.err");
    ASSERT_TRUE(tool.Started());
    int status = 0;
    const std::string temporary = StopWhileWriting(tool, dir / "out", status);
    if (temporary.empty()) {
      ADD_FAILURE() << "the tool ended (wait status " << status << ") before it was seen writing: "
                    << ReadFileText(dir / "tool.err");
      continue;
    }
    const std::string target = TargetOf(temporary);
    ::kill(tool.Pid(), c.signal);
    ::kill(tool.Pid(), SIGCONT);
    status = tool.Wait(0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
        << "wait status " << status << ": " << ReadFileText(dir / "tool.err");
    // Only the outputs are there: the file being written keeps the user's bytes, files finished
    // before it were replaced whole.
    std::vector<std::string> outputs = c.outputs;
    std::sort(outputs.begin(), outputs.end());
    EXPECT_EQ(Names(dir / "out"), outputs) << "interrupted writing " << temporary;
    EXPECT_TRUE(std::find(outputs.begin(), outputs.end(), target) != outputs.end()) << temporary;
    EXPECT_TRUE(ReadFileText(dir / "out" / target) == "old " + target) << target << " was replaced";
  }
}

// A file-size limit below the output's size makes the tools' writes fail with EFBIG instead of ending
// them by SIGXFSZ: status 1, one stderr line that names the file and says "File too large", the old
// file whole and no temporary file.
TEST_F(ToolInterruptedWriteTest, AFileSizeLimitIsAWriteErrorThatKeepsTheOldFile) {
  WriteNoisePpm(dir / "noise.ppm", 600, 400);
  WriteNoisePpm(dir / "small.ppm", 8, 8);
  ASSERT_EQ(test::RunTool(dir, qvs + " create noise.qvs noise.ppm").Status, 0);
  ASSERT_EQ(test::RunTool(dir, pkg + " create noise.pkg noise.ppm").Status, 0);
  ASSERT_EQ(test::RunTool(dir, pkg + " create small.pkg small.ppm").Status, 0);
  WriteIcs(dir / "many.ics", 1000);
  const std::string smallPackage = ReadFileText(dir / "small.pkg");
  struct TCase {
    std::vector<std::string> arguments;
    std::string output;          // in out/
    std::string old = "";        // its bytes before; the user's own bytes when not given
  } const cases[] = {
      {{pkg, "create", "out/out.pkg", "noise.ppm"}, "out.pkg"},
      {{pkg, "append", "out/small.pkg", "noise.ppm"}, "small.pkg", smallPackage},
      {{pkg, "extract", "noise.pkg", "noise.ppm", "out/noise.ppm"}, "noise.ppm"},
      {{img, "convert", "noise.ppm", "out/out.png"}, "out.png"},
      {{img, "scale", "noise.ppm", "out/out.png", "1200x800"}, "out.png"},
      {{qvs, "frames", "noise.qvs", "640x480", "0", "out/f-"}, "f-0.png"},
      {{pwt, "render", "proj.pwt", "noise.qvs", "2026-12-15", "640x480", "out/page.png"}, "page.png"},
      {{pwt, "render", "--pages", "1", "proj.pwt", "noise.qvs", "640x480", "out"}, "Bild00001.png"},
      {{cal, "import-ics", "many.ics", "out/events.kal"}, "events.kal"},
  };
  const std::string tooLarge = std::strerror(EFBIG);
  for (const TCase& c : cases) {
    std::string what;
    for (const std::string& argument : c.arguments) what += fs::path(argument).filename().string() + " ";
    SCOPED_TRACE(what);
    fs::remove_all(dir / "out");
    fs::create_directories(dir / "out");
    std::ofstream(dir / "out" / c.output, std::ios::binary) << (c.old.empty() ? "the user's own bytes" : c.old);
    const std::string old = ReadFileText(dir / "out" / c.output);
    // 64 blocks of the shell's unit (512 or 1024 bytes): room for the tool's message, not for its
    // output.
    std::vector<std::string> arguments = {"/bin/sh", "-c", "ulimit -f 64 && exec \"$0\" \"$@\""};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    TToolProcess tool(dir, arguments, dir / "tool.out", dir / "tool.err");
    ASSERT_TRUE(tool.Started());
    const int status = tool.Wait(0);
    const std::string err = ReadFileText(dir / "tool.err");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "wait status " << status << ": " << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("out/" + c.output), std::string::npos) << err;
    // The reason as the system words it, whether the tool starts it with a capital or not.
    EXPECT_NE(err.find(tooLarge.substr(1)), std::string::npos) << err;
    EXPECT_EQ(Names(dir / "out"), std::vector<std::string>{c.output});
    EXPECT_TRUE(ReadFileText(dir / "out" / c.output) == old) << "the old file was changed";
  }
}

}  // namespace
}  // namespace ost
