/*
 * Runs a tool with posix_spawnp, with its output and error streams on two pipes whose read ends do
 * not block. Run then loops: a poll of up to 50 ms, a drain of both pipes and a waitpid without
 * waiting, until the child is reaped, the time limit passes or the thread's work is cancelled; the
 * last two kill it with SIGKILL. TFd owns each descriptor, so every early return closes the pipes,
 * and TSpawnSetup pairs the spawn objects' init and destroy. DescribeSpawnFailure turns a result
 * into a log line.
 */
#include "platform/desktop/ProcessSpawner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/CancelScope.h"

// The child gets this process's environment through this.
extern char** environ;

namespace ost {
namespace {

// Closes its descriptor on destruction and on Reset; not copyable, so each descriptor has one
// owner.
class TFd {
 public:
  TFd() = default;
  explicit TFd(int fd) : fd_(fd) {}
  ~TFd() { Close(); }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return fd_; }
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

bool MakePipe(TFd& readEnd, TFd& writeEnd) {
  int fds[2];
  // Both ends are close-on-exec; the child reaches the write ends only through the dup2 onto 1 and
  // 2.
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  readEnd.Reset(fds[0]);
  writeEnd.Reset(fds[1]);
  // The read end does not block, so Drain stops when the pipe is empty; on failure both ends are
  // still owned by the TFd objects.
  return ::fcntl(fds[0], F_SETFL, O_NONBLOCK) == 0;
}

// Reads what the pipe holds now; False at its end (or on an error).
bool Drain(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      // With 1048000 bytes kept and n = 4096, room is 576: those are appended and the rest is read
      // and dropped, so the child never blocks on a full pipe.
      const std::size_t room = TPosixSpawner::kMaxOutput - std::min(into.size(), TPosixSpawner::kMaxOutput);
      into.append(buffer, std::min(static_cast<std::size_t>(n), room));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // True only when the pipe is empty for now; read returning 0 (end of the pipe) or another
    // error answers false.
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

struct TSpawnSetup {
  posix_spawn_file_actions_t Actions;
  posix_spawnattr_t Attributes;
  TSpawnSetup() {
    posix_spawn_file_actions_init(&Actions);
    posix_spawnattr_init(&Attributes);
  }
  ~TSpawnSetup() {
    posix_spawn_file_actions_destroy(&Actions);
    posix_spawnattr_destroy(&Attributes);
  }
};

}  // namespace

TSpawnResult TPosixSpawner::Run(const std::vector<std::string>& arguments) {
  TSpawnResult result;
  // An empty vector gives Started false and no error text.
  if (arguments.empty()) return result;
  TFd outRead, outWrite, errRead, errWrite;
  if (!MakePipe(outRead, outWrite) || !MakePipe(errRead, errWrite)) {
    result.Errors = std::strerror(errno);
    return result;
  }

  TSpawnSetup setup;
  // Input from /dev/null, so a tool that reads input sees end-of-file at once.
  posix_spawn_file_actions_addopen(&setup.Actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&setup.Actions, outWrite.Get(), 1);
  posix_spawn_file_actions_adddup2(&setup.Actions, errWrite.Get(), 2);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // Files this process opened without close-on-exec (lock files above all) must not live on in a
  // tool that starts a long-running service.
  posix_spawn_file_actions_addclosefrom_np(&setup.Actions, 3);
#endif
  // Empty mask plus default handling for these signals, so the child inherits neither blocked nor
  // ignored signals; the flags make both attributes take effect.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGUSR1, SIGUSR2, SIGALRM})
    sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&setup.Attributes, &none);
  posix_spawnattr_setsigdefault(&setup.Attributes, &defaults);
  posix_spawnattr_setflags(&setup.Attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  // posix_spawnp takes non-const pointers; the strings outlive the call.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // Searches $PATH and returns an error number rather than setting errno.
  const int spawnError = ::posix_spawnp(&pid, argv[0], &setup.Actions, &setup.Attributes, argv.data(), environ);
  // Closing the parent's write ends lets the pipes reach their end once the child and whatever it
  // started close theirs.
  outWrite.Close();
  errWrite.Close();
  if (spawnError != 0) {
    result.Errors = std::strerror(spawnError);
    return result;
  }
  result.Started = true;

  // Read until the program has ended (a service it started may keep the pipes open) or the time
  // is up.
  const auto deadline = std::chrono::steady_clock::now() + timeLimit_;
  int status = 0;
  bool ended = false, reaped = false, outOpen = true, errOpen = true;
  while (!ended) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The time limit is checked before cancellation, so a run past both is reported as timed out.
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      result.TimedOut = true;
      break;
    }
    // The work this run belongs to was stopped (a wallpaper render the user replaced): nobody
    // waits for the result any longer.
    if (ThreadCancelled()) {
      ::kill(pid, SIGKILL);
      result.Cancelled = true;
      break;
    }
    // A closed stream gets -1, which poll skips.
    pollfd fds[2] = {{outOpen ? outRead.Get() : -1, POLLIN, 0}, {errOpen ? errRead.Get() : -1, POLLIN, 0}};
    ::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 50)));
    if (outOpen) outOpen = Drain(outRead.Get(), result.Output);
    if (errOpen) errOpen = Drain(errRead.Get(), result.Errors);
    // Zero while the child runs, its pid once it is reaped; an error other than EINTR also ends
    // the loop, with reaped false.
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    reaped = done == pid;
    ended = reaped || (done < 0 && errno != EINTR);
  }
  // After a kill, waits without a limit so the killed child is reaped.
  if (!ended) {
    pid_t done;
    while ((done = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    reaped = done == pid;
  }
  if (outOpen) Drain(outRead.Get(), result.Output);
  if (errOpen) Drain(errRead.Get(), result.Errors);
  // An exit code only for a normal end the spawner did not cause; death by a signal keeps -1.
  if (!result.TimedOut && !result.Cancelled && reaped && WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
  return result;
}

std::string DescribeSpawnFailure(const std::vector<std::string>& arguments, const TSpawnResult& result) {
  std::string text = arguments.empty() ? std::string("?") : arguments[0];
  if (!result.Started)
    text += ": nicht gestartet";
  else if (result.TimedOut)
    text += ": Zeitlimit überschritten";
  else if (result.Cancelled)
    text += ": abgebrochen";
  else
    text += ": Ende mit " + std::to_string(result.ExitCode);
  // Error output is cut to 500 bytes, and trailing newlines, carriage returns and blanks are
  // trimmed before it goes in parentheses.
  std::string errors = result.Errors.substr(0, 500);
  while (!errors.empty() && (errors.back() == '\n' || errors.back() == '\r' || errors.back() == ' ')) errors.pop_back();
  if (!errors.empty()) text += " (" + errors + ")";
  return text;
}

}  // namespace ost
