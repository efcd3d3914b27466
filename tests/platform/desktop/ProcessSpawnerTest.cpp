#include "platform/desktop/ProcessSpawner.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/CancelScope.h"
#include "support/TempHome.h"

namespace ost {
namespace {

using namespace std::chrono_literals;

TEST(ProcessSpawnerTest, RunsWithAnArgumentVectorAndReadsBothOutputs) {
  TPosixSpawner spawner;
  // The arguments reach the program as they are: no shell sees them.
  const TSpawnResult echoed = spawner.Run({"printf", "%s|", "a b", "$HOME", "'\"", "*"});
  EXPECT_TRUE(echoed.Succeeded());
  EXPECT_EQ(echoed.Output, "a b|$HOME|'\"|*|");

  const TSpawnResult failed = spawner.Run({"sh", "-c", "echo out; echo err >&2; exit 3"});
  EXPECT_TRUE(failed.Started);
  EXPECT_FALSE(failed.Succeeded());
  EXPECT_EQ(failed.ExitCode, 3);
  EXPECT_EQ(failed.Output, "out\n");
  EXPECT_EQ(failed.Errors, "err\n");
  EXPECT_EQ(DescribeSpawnFailure({"sh"}, failed), "sh: Ende mit 3 (err)");

  const TSpawnResult missing = spawner.Run({"no-such-program-of-ours"});
  EXPECT_FALSE(missing.Started);
  EXPECT_FALSE(spawner.Run({}).Started);
}

TEST(ProcessSpawnerTest, AHungProgramIsKilledAtTheTimeLimit) {
  TPosixSpawner spawner(300ms);
  const auto start = std::chrono::steady_clock::now();
  const TSpawnResult result = spawner.Run({"sleep", "30"});
  EXPECT_TRUE(result.TimedOut);
  EXPECT_FALSE(result.Succeeded());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

// A helper run by work that is cancelled meanwhile (a wallpaper render the user replaced) is killed
// then, not at the end of its time limit; without a scope of its thread nothing is cancelled.
TEST(ProcessSpawnerTest, ARunIsKilledWhenItsThreadsWorkIsCancelled) {
  std::atomic<bool> cancel{false};
  TPosixSpawner spawner(10min);
  TSpawnResult result;
  test::TTempHome home;
  const std::string started = home.Root() + "/started";
  std::thread worker([&] {
    const TCancelScope scope(&cancel);
    result = spawner.Run({"sh", "-c", "echo started; : >\"$0\"; exec sleep 600", started});
  });
  // Once the program runs, another thread cancels; the spawner's wait ends without the ten minutes.
  while (::access(started.c_str(), F_OK) != 0) std::this_thread::sleep_for(10ms);
  cancel = true;
  worker.join();
  EXPECT_TRUE(result.Started);
  EXPECT_TRUE(result.Cancelled);
  EXPECT_FALSE(result.TimedOut);
  EXPECT_FALSE(result.Succeeded());
  EXPECT_EQ(DescribeSpawnFailure({"sh"}, result).rfind("sh: abgebrochen", 0), 0u);

  // The flag alone, without a scope on the running thread, cancels nothing.
  EXPECT_TRUE(spawner.Run({"true"}).Succeeded());
}

TEST(ProcessSpawnerTest, AServiceLeftRunningDoesNotHoldTheCallerUp) {
  // The program ends at once but leaves a child that keeps its output open for longer than the
  // spawner's limit: a spawner that waited for the output's end would report the run as timed out.
  TPosixSpawner spawner(20s);
  const TSpawnResult result = spawner.Run({"sh", "-c", "sleep 60 & echo started"});
  EXPECT_FALSE(result.TimedOut);
  EXPECT_TRUE(result.Succeeded());
  EXPECT_EQ(result.Output, "started\n");
}

TEST(ProcessSpawnerTest, TheChildGetsNoOtherFileOfTheCaller) {
  test::TTempHome home;
  // Opened without close-on-exec, as a lock file of another module might be.
  const int fd = ::open((home.Root() + "/held").c_str(), O_CREAT | O_RDWR, 0600);
  ASSERT_GE(fd, 3);
  TPosixSpawner spawner;
  const std::string probe = "/proc/self/fd/" + std::to_string(fd);
  const TSpawnResult result =
      spawner.Run({"sh", "-c", "if test -e " + probe + "; then echo open; else echo closed; fi"});
  ::close(fd);
  ASSERT_TRUE(result.Succeeded()) << result.Errors;
  EXPECT_EQ(result.Output, "closed\n");
}

}  // namespace
}  // namespace ost
