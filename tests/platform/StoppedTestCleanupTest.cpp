// A test program that is stopped (killed at its time limit, as ctest does) leaves nothing behind:
// its private X server ends with it, and the next test program removes its temporary folder. A
// folder whose owner still runs is never touched.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/HelperProcess.h"
#include "support/TempHome.h"
#include "support/VirtualDisplay.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

// The stopped test: makes a temporary home of its own and a virtual display, writes the folder and
// the display's name into the file it is given, says it is ready and waits to be killed.
TEST(StoppedTestHelper, HoldFolderAndDisplay) {
  if (!test::IsHelper("StoppedTestHelper.HoldFolderAndDisplay")) GTEST_SKIP() << test::kOnlyAsHelper;
  test::TTempHome home;
  test::TVirtualDisplay display(64, 48);
  std::ofstream(test::HelperArgument("Out")) << home.Root() << "\n" << display.Name() << "\n";
  test::SayHelperReady();
  for (;;) ::pause();
}

bool DisplayAnswers(const std::string& name) {
  return std::system(("xdpyinfo -display " + name + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(StoppedTestCleanupTest, AKilledTestLeavesNoFolderAndNoServer) {
  if (std::system("command -v Xvfb >/dev/null 2>&1 && command -v xdpyinfo >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "Xvfb or xdpyinfo is not installed";
  // The helper works in a folder of this test's own, so the sweep sees only what this test made.
  test::TTempHome outer;
  const std::string out = outer.Temp() + "/held.txt";
  int status = 0;
  const pid_t pid = test::StartHelperWhenReady("StoppedTestHelper.HoldFolderAndDisplay", {{"Out", out}}, status);
  ASSERT_GT(pid, 0) << status;
  std::string folder, display;
  {
    std::ifstream in(out);
    std::getline(in, folder);
    std::getline(in, display);
  }
  ASSERT_EQ(fs::path(folder).parent_path(), fs::path(outer.Temp()));
  ASSERT_FALSE(display.empty());
  ASSERT_TRUE(DisplayAnswers(display));

  // While its owner runs, the folder stays; so does one made in this process.
  test::TTempHome live;
  EXPECT_EQ(test::SweepStaleTempHomes(outer.Temp()), 0);
  EXPECT_TRUE(fs::exists(folder));
  EXPECT_TRUE(fs::exists(live.Root()));

  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  const int killed = test::WaitForHelper(pid);
  ASSERT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL) << killed;
  EXPECT_TRUE(fs::exists(folder)) << "a killed program cannot remove its folder itself";
  // The server ends once it learns its parent has gone; waited for, never timed.
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (DisplayAnswers(display) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(DisplayAnswers(display)) << display;

  EXPECT_EQ(test::SweepStaleTempHomes(outer.Temp()), 1);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::exists(live.Root()));
}

}  // namespace
}  // namespace ost
