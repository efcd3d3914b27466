#include "desktop/SingleInstance.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "desktop/DesktopTestTools.h"
#include "framework/AfterInitialization.h"
#include "platform/MainThread.h"
#include "platform/desktop/ScopedEnv.h"
#include "platform/desktop/ProductNames.h"
#include "support/TempHome.h"

extern char** environ;

namespace ost {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kChildVariable = "OST_SINGLE_INSTANCE_CHILD";
constexpr const char* kRefuseVariable = "OST_SINGLE_INSTANCE_REFUSES";

std::string ReadText(const std::string& fileName) {
  std::ifstream in(fileName);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// The running instance of the two-process tests: this test program started again with the
// variable set. It checks in, reports the result in "<folder>/ready" and, when a later instance
// asks it to quit, saves its page index to "<folder>/pageindex" and ends; with the second variable
// set it has no close handler and refuses.
TEST(SingleInstanceHelper, RunAsTheRunningInstance) {
  const char* folder = std::getenv(kChildVariable);
  if (!folder) GTEST_SKIP() << "the running instance of the two-process tests";
  bool quit = false;
  if (!std::getenv(kRefuseVariable)) {
    SetSingleInstanceCloseHandler([&] {
      std::ofstream(std::string(folder) + "/pageindex") << 42;
      quit = true;
    });
  }
  const TInstanceCheck check = CheckSingleInstance("Ostrevan", "Norvik", "Plenwick");
  // Written whole before it appears under its name.
  std::ofstream(std::string(folder) + "/ready.tmp") << static_cast<int>(check);
  fs::rename(std::string(folder) + "/ready.tmp", std::string(folder) + "/ready");
  while (!quit) CheckSynchronize(20);
  FinalizeSingleInstanceModule();
}

class TRecordingQuestion : public Implements<TInterfacedObject, ISingleInstanceQuestion> {
  OST_CLASS(TRecordingQuestion, TInterfacedObject)
 public:
  bool AskCloseRunningInstance(const std::string& text) override {
    Texts.push_back(text);
    return Answer;
  }
  bool Answer = false;
  std::vector<std::string> Texts;
};

class SingleInstanceTest : public testing::Test {
 protected:
  void SetUp() override {
    runtime_ = home_.Root() + "/run";
    fs::create_directories(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all);
    runtimeVariable_.emplace("XDG_RUNTIME_DIR", runtime_);
    question_ = Make<TRecordingQuestion>();
    SetSingleInstanceQuestion(question_);
    SetSingleInstanceTerminate([this] { ++terminated_; });
  }
  void TearDown() override {
    FinalizeSingleInstanceModule();
    SetSingleInstanceQuestion(nullptr);
    SetSingleInstanceTerminate(nullptr);
    SetSingleInstanceCloseHandler(nullptr);
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    runtimeVariable_.reset();
  }

  // Starts the running instance in another process and waits until it has checked in.
  void StartRunningInstance(bool refuses = false) {
    const std::string variable = std::string(kChildVariable) + "=" + home_.Root();
    std::vector<std::string> environment{variable};
    if (refuses) environment.push_back(std::string(kRefuseVariable) + "=1");
    for (char** e = environ; *e; ++e) environment.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=SingleInstanceHelper.RunAsTheRunningInstance";
    char* argv[] = {self.data(), filter.data(), nullptr};
    // Its test output goes to a file of its own, apart from this test's.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = home_.Root() + "/running-instance.log";
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int spawned = ::posix_spawn(&child_, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(home_.Root() + "/ready"); }, 30s));
    ASSERT_EQ(ReadText(home_.Root() + "/ready"), std::to_string(static_cast<int>(TInstanceCheck::Alone)));
  }
  // The running instance's exit code once it ended; nothing while it runs.
  std::optional<int> ChildEnded(std::chrono::milliseconds limit) {
    int status = 0;
    std::optional<int> code;
    WaitFor([&] {
      if (::waitpid(child_, &status, WNOHANG) != child_) return false;
      code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      child_ = -1;
      return true;
    }, limit);
    return code;
  }

  test::TTempHome home_;
  std::string runtime_;
  std::optional<test::TScopedEnv> runtimeVariable_;
  Ref<TRecordingQuestion> question_;
  int terminated_ = 0;
  pid_t child_ = -1;
};

TEST_F(SingleInstanceTest, NoEndsTheNewInstanceAndChangesNothing) {
  StartRunningInstance();
  question_->Answer = false;
  EXPECT_EQ(CheckSingleInstance("Ostrevan", "Norvik", "Marbury"), TInstanceCheck::Declined)
      << "another language, the same internal name";
  EXPECT_EQ(terminated_, 1);
  ASSERT_EQ(question_->Texts.size(), 1u);
  EXPECT_EQ(question_->Texts[0],
            "Norvik Marbury läuft bereits. Wollen Sie das bereits laufende Programm Norvik Marbury beenden und das "
            "neu erstellte installieren?");
  EXPECT_FALSE(ChildEnded(300ms)) << "the running instance goes on";
  EXPECT_FALSE(fs::exists(home_.Root() + "/pageindex"));
}

TEST_F(SingleInstanceTest, YesMakesTheRunningInstanceSaveAndQuit) {
  StartRunningInstance();
  question_->Answer = true;
  EXPECT_EQ(CheckSingleInstance("Ostrevan", "Norvik", "Plenwick"), TInstanceCheck::TookOver);
  EXPECT_EQ(terminated_, 0);
  EXPECT_EQ(ChildEnded(10s), 0);
  EXPECT_EQ(ReadText(home_.Root() + "/pageindex"), "42");

  // This instance holds the lock now and answers the next one in its turn.
  int closed = 0;
  SetSingleInstanceCloseHandler([&] { ++closed; });
  std::thread next([] { EXPECT_EQ(CheckSingleInstance("Ostrevan", "Norvik", "Plenwick"), TInstanceCheck::TookOver); });
  EXPECT_TRUE(WaitFor([&] { CheckSynchronize(); return closed == 1; }, 10s));
  FinalizeSingleInstanceModule();  // this instance ends: the next one gets the lock
  next.join();
}

TEST_F(SingleInstanceTest, ARequestStillQueuedWhenTheHandlerGoesReachesNothing) {
  // This instance runs; a later one's "Yes" queues the close for the main thread, and the program
  // removes its handler (its form ends) before the main thread serves the queue.
  ASSERT_EQ(CheckSingleInstance("Ostrevan", "Norvik", "Plenwick"), TInstanceCheck::Alone);
  std::atomic<bool> queued{false};
  SetWakeMainThreadHandler([&] { queued = true; });
  int closed = 0;
  SetSingleInstanceCloseHandler([&] { ++closed; });
  question_->Answer = true;
  std::thread next([] { CheckSingleInstance("Ostrevan", "Norvik", "Plenwick"); });
  EXPECT_TRUE(WaitFor([&] { return queued.load(); }, 30s));
  SetSingleInstanceCloseHandler(nullptr);
  CheckSynchronize();
  EXPECT_EQ(closed, 0) << "the queued request ran a handler that was removed";
  SetWakeMainThreadHandler(nullptr);
  FinalizeSingleInstanceModule();  // lets the next instance have the lock
  next.join();
}

TEST_F(SingleInstanceTest, ARunningInstanceThatRefusesIsNotWaitedFor) {
  StartRunningInstance(true);
  question_->Answer = true;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(CheckSingleInstance("Ostrevan", "Norvik", "Plenwick"), TInstanceCheck::TookOver);
  EXPECT_LT(std::chrono::steady_clock::now() - start, kOldInstanceEndLimit / 2);
  EXPECT_FALSE(ChildEnded(100ms));
}

TEST_F(SingleInstanceTest, ACrashedInstancesLockDoesNoHarm) {
  StartRunningInstance();
  ::kill(child_, SIGKILL);
  ::waitpid(child_, nullptr, 0);
  child_ = -1;
  EXPECT_TRUE(fs::exists(runtime_ + "/Desktop_Ostrevan.socket")) << "its socket stays behind";
  EXPECT_EQ(CheckSingleInstance("Ostrevan", "Norvik", "Plenwick"), TInstanceCheck::Alone);
  EXPECT_TRUE(question_->Texts.empty());
}

TEST_F(SingleInstanceTest, WithoutARuntimeFolderTheInstanceRunsUnchecked) {
  // No XDG_RUNTIME_DIR, and the private fallback in the temporary folder is a link: refused.
  const std::string temp = home_.Root() + "/temp";
  fs::create_directories(temp);
  fs::create_directory_symlink(home_.Root(), temp + "/ost-runtime-" + std::to_string(::getuid()));
  {
    test::TScopedEnv noRuntime("XDG_RUNTIME_DIR", std::nullopt);
    test::TScopedEnv tempFolder("TMPDIR", temp);
    EXPECT_EQ(CheckSingleInstance("Ostrevan", "Norvik", "Plenwick"), TInstanceCheck::NoLock);
  }
  EXPECT_TRUE(question_->Texts.empty());
  EXPECT_EQ(terminated_, 0);
}

// The program's modules, whose start-up queues the check, in a runtime folder of the test's own.
class SingleInstanceProgramTest : public test::TProgramModulesTest {
 protected:
  TProductNames names_{"Norvik", "Plenwick", "Kestrel", "Norvik/Kestrel3/", {}};
};

TEST_F(SingleInstanceProgramTest, TheQueuedCheckUsesTheProductNames) {
  ReplaceService<IApplicationInfo>(Make<test::TNamedProductInfo>(names_));
  const std::string runtime = home_.Root() + "/run";
  EXPECT_FALSE(fs::exists(runtime + "/Desktop_Kestrel.lock")) << "queued, not yet run";
  GetAfterInitialization()->RunList(true);  // as the start-up sequence runs the queue
  EXPECT_TRUE(fs::exists(runtime + "/Desktop_Kestrel.lock"));
  EXPECT_TRUE(fs::exists(runtime + "/Desktop_Kestrel.socket"));
  FinalizeSingleInstanceModule();
  EXPECT_FALSE(fs::exists(runtime + "/Desktop_Kestrel.socket"));
}

}  // namespace
}  // namespace ost
