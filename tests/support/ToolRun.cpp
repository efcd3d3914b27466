/*
 * Runs tools through the shell with std::system and reports what they did. RunTool wraps a command
 * in cd, timeout and redirections to uniquely named files, then reads those files back and deletes
 * them. RunToolOnFullDisk writes a script that RunTool runs in a private mount namespace, and it
 * snapshots the seed and copied-back folders with SnapshotFolder. WindowWaitLines and
 * KeyUntilEndedLines only return shell text, which expects the enclosing script to have set $pid.
 */
#include "support/ToolRun.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>

namespace ost::test {

namespace fs = std::filesystem;

namespace {

std::string ReadAndRemove(const fs::path& path) {
  std::string text = ReadFileText(path);
  fs::remove(path);
  return text;
}

}  // namespace

bool HaveProgram(const std::string& program) {
  // The name is single-quoted for the shell, and command -v exits 0 only when it finds the
  // program.
  return std::system(("command -v '" + program + "' >/dev/null 2>&1").c_str()) == 0;
}

TToolRun RunTool(const fs::path& folder, const std::string& command, int limitSeconds) {
  // The captured output goes to the test program's temporary folder, outside the folder looked at.
  static std::atomic<int> runs{0};
  // The process id together with a per-process counter keeps concurrent runs from sharing capture
  // files.
  const fs::path base =
      fs::temp_directory_path() / ("tool-run-" + std::to_string(::getpid()) + "-" + std::to_string(++runs));
  const fs::path out = base.string() + ".out", err = base.string() + ".err";
  // timeout sends TERM at the limit and KILL 5 s later, then exits 124. Command goes in unquoted,
  // as shell text. Standard input is /dev/null, so nothing waits for input.
  const std::string line = "cd '" + folder.string() + "' && timeout -k 5 " + std::to_string(limitSeconds) + " " + command + " >'" + out.string() +
                           "' 2>'" + err.string() + "' </dev/null";
  const int raw = std::system(line.c_str());
  if (raw == -1) throw std::runtime_error("cannot run: " + line);
  TToolRun r;
  // std::system returns a wait status, and a shell ended by a signal gives -1.
  r.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.Out = ReadAndRemove(out);
  r.Err = ReadAndRemove(err);
  return r;
}

TFullDiskRun RunToolOnFullDisk(const fs::path& folder, const std::map<std::string, std::string>& files,
                               const std::string& command, std::size_t freeBytes) {
  // The files are seeded from, and the disk's contents copied back to, folders beside the test's
  // folder: the disk and everything on it go with the run's mount namespace.
  static std::atomic<int> runs{0};
  const fs::path base =
      fs::temp_directory_path() / ("full-disk-" + std::to_string(::getpid()) + "-" + std::to_string(++runs));
  const fs::path seed = base / "seed", after = base / "after", script = base / "run.sh", disk = folder / "disk";
  fs::create_directories(seed);
  fs::create_directories(after);
  fs::create_directories(disk);
  for (const auto& [name, bytes] : files) std::ofstream(seed / name, std::ios::binary) << bytes;
  const auto quoted = [](const fs::path& path) { return "'" + path.string() + "'"; };
  // Exit 97 means the tmpfs could not be mounted, and 98 means that seeding, shrinking the filler
  // or copying back failed. cat fills the disk until it runs out of space, and truncate then frees
  // FreeBytes of it. .fill is removed before the copy, so After shows only what the command left.
  std::ofstream(script)
      << "mount -t tmpfs -o size=1m tmpfs " << quoted(disk) << " >/dev/null 2>&1 || exit 97\n"
      << "cp -a " << quoted(seed) << "/. " << quoted(disk) << "/ || exit 98\n"
      << "cat /dev/zero >" << quoted(disk / ".fill") << " 2>/dev/null\n"
      << (freeBytes ? "truncate -s -" + std::to_string(freeBytes) + " " + quoted(disk / ".fill") + " || exit 98\n" : "")
      << "cd " << quoted(folder) << "\n"
      << command << "\n"
      << "status=$?\n"
      << "rm -f " << quoted(disk / ".fill") << "\n"
      << "cp -a " << quoted(disk) << "/. " << quoted(after) << "/ || exit 98\n"
      << "exit $status\n";
  TFullDiskRun r;
  // Assigns only the TToolRun part, leaving Mounted, Before and After to be set below.
  static_cast<TToolRun&>(r) = RunTool(folder, "unshare -m sh " + quoted(script));
  r.Mounted = r.Status != 97 && r.Status != 98;
  r.Before = SnapshotFolder(seed);
  r.After = SnapshotFolder(after);
  fs::remove_all(base);
  // Outside the namespace the mount point is an empty folder, which remove deletes.
  fs::remove(disk);
  return r;
}

std::map<std::string, std::string> SnapshotFolder(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    // Uses symlink_status so a link is described rather than followed.
    const fs::file_status status = entry.symlink_status();
    std::string what;
    switch (status.type()) {
      case fs::file_type::symlink: what = "link to " + fs::read_symlink(entry.path()).string(); break;
      case fs::file_type::directory: what = "folder"; break;
      case fs::file_type::fifo: what = "FIFO"; break;
      case fs::file_type::regular: {
        char mode[8];
        // Four octal digits, as in "file 0644 hello". The 8 bytes hold them plus the terminator.
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.permissions()));
        what = std::string("file ") + mode + " " + ReadFileText(entry.path());
        break;
      }
      default: what = "other";
    }
    entries[entry.path().filename().string()] = what;
  }
  return entries;
}

std::string WindowWaitLines(const std::string& title, int seconds) {
  // Checks five times a second, so 30 s gives 150 tries of 0.2 s. kill -0 ends the loop early once
  // $pid has gone. Title goes in unquoted, as shell text.
  return "for i in $(seq 1 " + std::to_string(seconds * 5) + "); do wid=$(xdotool search --onlyvisible --name " + title +
         " 2>/dev/null | head -1); [ -n \"$wid\" ] && break; kill -0 $pid 2>/dev/null || break; sleep 0.2; done\n"
         "[ -n \"$wid\" ] || { echo nowindow; kill $pid; exit 3; }\n";
}

std::string KeyUntilEndedLines(const std::string& key, int seconds) {
  // A process that has ended stays a zombie until the shell waits for it: "ps" tells it apart.
  const std::string steps = std::to_string(seconds * 10);
  // Steps every 0.1 s for Seconds*10 steps (1200 for 120 s) while ps shows $pid and not as a
  // zombie. ${s#Z} differs from $s only when the state starts with Z. The key is pressed on every
  // tenth step. If the steps run out, the process is killed before wait collects $status.
  return "n=0\n"
         "while s=$(ps -o stat= -p $pid 2>/dev/null) && [ -n \"$s\" ] && [ \"${s#Z}\" = \"$s\" ] && [ $n -lt " +
         steps + " ]; do\n"
         "  [ $((n % 10)) -eq 0 ] && xdotool key --window $wid " + key + " 2>/dev/null\n"
         "  n=$((n + 1)); sleep 0.1\n"
         "done\n"
         "[ $n -lt " + steps + " ] || kill $pid\n"
         "wait $pid; status=$?\n";
}

std::string ReadFileText(const fs::path& path) {
  // Read with the system's calls: a read that fails (a /proc file of a process that has just ended
  // answers ESRCH) gives "", where a file stream's buffer throws from inside its iterator.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      text.clear();
      break;
    }
  }
  ::close(fd);
  return text;
}

void WriteWindowedToolRaceSuppressions(const std::filesystem::path& path) {
  // Writes one library pattern per line in ThreadSanitizer's "race:" suppression syntax.
  std::ofstream(path) << "race:libQt6Core.so\nrace:libQt6Gui.so\nrace:libQt6DBus.so\nrace:libQt6XcbQpa.so\n"
                         "race:libglib-2.0.so\nrace:libdbus-1.so\nrace:libxcb.so\nrace:libSDL2\nrace:libasound.so\n"
                         "race:libpulse\nrace:libfontconfig.so\n";
}

}  // namespace ost::test
