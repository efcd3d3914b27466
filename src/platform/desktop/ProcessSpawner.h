// Running the desktop's own command-line tools: a program started by posix_spawn with an argument
// vector (never through a shell, so no name is ever parsed as a command), its standard output and
// error read back, and a time limit after which it is killed, so a tool that waits for a service
// that never answers cannot hang the caller; a run on a thread whose work is cancelled
// (platform/CancelScope.h) is killed as soon as the cancel is seen. The spawner is an interface so
// that tests record the argument vectors instead of running anything.
//
// Threads: Run may be called from any thread.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace ost {

struct TSpawnResult {
  bool Started = false;  // the program was found and started
  bool TimedOut = false;
  int ExitCode = -1;  // -1 when it did not end normally
  std::string Output;
  std::string Errors;
  // Killed because the calling thread's work was cancelled (platform/CancelScope.h).
  bool Cancelled = false;
  bool Succeeded() const { return Started && !TimedOut && !Cancelled && ExitCode == 0; }
};

class TProcessSpawner {
 public:
  virtual ~TProcessSpawner() = default;
  // Runs Arguments[0] (looked up in $PATH) with the arguments and waits for its end.
  virtual TSpawnResult Run(const std::vector<std::string>& arguments) = 0;
};

class TPosixSpawner : public TProcessSpawner {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeLimit{10000};
  // Output beyond this many bytes per stream is read and dropped.
  static constexpr std::size_t kMaxOutput = 1 << 20;

  explicit TPosixSpawner(std::chrono::milliseconds timeLimit = kDefaultTimeLimit) : timeLimit_(timeLimit) {}
  // The child gets the process's environment, /dev/null as input, default signal handling and an
  // empty signal mask, and no other open file of this process.
  TSpawnResult Run(const std::vector<std::string>& arguments) override;

 private:
  std::chrono::milliseconds timeLimit_;
};

// A short text of a failed run for logs: program, exit code or time-out, and its error output.
std::string DescribeSpawnFailure(const std::vector<std::string>& arguments, const TSpawnResult& result);

}  // namespace ost
