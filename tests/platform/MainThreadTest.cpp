#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/MainThread.h"
#include "platform/SysUtils.h"

namespace ost {
namespace {

TEST(MainThreadTest, SynchronizeRunsOnTheMainThreadWhileTheWorkerWaits) {
  std::atomic<bool> ranOnMain{false}, workerDone{false};
  std::thread worker([&] {
    Synchronize([&] { ranOnMain = IsMainThread(); });
    workerDone = true;
  });
  while (!workerDone) CheckSynchronize(10);
  worker.join();
  EXPECT_TRUE(ranOnMain);
}

TEST(MainThreadTest, SynchronizeCarriesTheExceptionBack) {
  std::string caught;
  std::atomic<bool> workerDone{false};
  std::thread worker([&] {
    try {
      Synchronize([] { throw Exception("Fehler"); });
    } catch (const Exception& e) {
      caught = e.Message();
    }
    workerDone = true;
  });
  while (!workerDone) CheckSynchronize(10);
  worker.join();
  EXPECT_EQ(caught, "Fehler");
}

TEST(MainThreadTest, QueuedCallsRunInOrderWhenServed) {
  std::vector<int> order;
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) QueueOnMainThread([&order, i] { order.push_back(i); });
  });
  worker.join();
  EXPECT_TRUE(order.empty());
  EXPECT_TRUE(CheckSynchronize());
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_FALSE(CheckSynchronize());
}

TEST(MainThreadTest, OnTheMainThreadSynchronizeRunsAtOnce) {
  bool ran = false;
  Synchronize([&] { ran = true; });
  EXPECT_TRUE(ran);
}

// A detached worker still waiting for the main thread when the program ends must not keep the
// program from ending (the exit handlers once destroyed the condition variable it waited on).
TEST(MainThreadDeathTest, ProgramEndsWhileAWorkerStillWaitsForTheMainThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atomic<bool> started{false};
        std::thread([&started] {
          started = true;
          Synchronize([] {});
        }).detach();
        while (!started) std::this_thread::yield();
        // Most likely waiting in Synchronize by now; the end must come whether it is or not, so the
        // pause is no synchronisation.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ost
