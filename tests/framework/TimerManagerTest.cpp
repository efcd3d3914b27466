#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/TimerManagerImp.h"
#include "platform/MainThread.h"

namespace ost {
namespace {

using namespace std::chrono_literals;

// Serves the main thread until Done answers True or thirty seconds have passed; answers Done(). The
// polling thread runs at the lowest priority, so on a machine busy with other work it may wait long
// for its turn; the deadline only bounds a test that fails.
template <class Pred>
bool PumpUntil(Pred done) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!done() && std::chrono::steady_clock::now() < deadline) CheckSynchronize(1);
  return done();
}

// Serves the main thread for a short while (to show that nothing more happens).
void PumpFor(std::chrono::milliseconds span) {
  const auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) CheckSynchronize(1);
}

struct Recorder {
  std::mutex m;
  std::vector<std::int32_t> fireCounts;
  std::vector<std::uint64_t> elapsed;
  std::atomic<int> fired{0};
  std::atomic<int> disabled{0};
  std::atomic<bool> allOnMain{true};
  std::atomic<bool> block{false};
  std::atomic<bool> blocking{false};
  std::atomic<bool> raise{false};

  void OnTimer(const Ref<ITimerItem>& item, std::uint64_t e, ITimerManager* manager) {
    EXPECT_NE(manager, nullptr);
    {
      std::lock_guard guard(m);
      fireCounts.push_back(item->GetFireCount());
      elapsed.push_back(e);
    }
    if (!IsMainThread()) allOnMain = false;
    fired.fetch_add(1);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (block && std::chrono::steady_clock::now() < deadline) {
      blocking = true;
      std::this_thread::sleep_for(1ms);
    }
    blocking = false;
    if (raise) throw std::runtime_error("Handler kaputt");
  }
  void OnDisable(const Ref<ITimerItem>& item) {
    EXPECT_FALSE(item->GetEnabled());
    item->SetTag(item->GetTag() + 1);  // touches the item: it must still be alive
    if (!IsMainThread()) allOnMain = false;
    disabled.fetch_add(1);
  }
  std::vector<std::int32_t> Counts() {
    std::lock_guard guard(m);
    return fireCounts;
  }
  std::vector<std::uint64_t> Elapsed() {
    std::lock_guard guard(m);
    return elapsed;
  }
};

class TimerManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMainThread();
    manager = Make<TTimerManager>([this] { return clock.load(); });
  }
  void TearDown() override {
    manager = nullptr;
    PumpFor(5ms);
  }
  Ref<ITimerItem> AddItem(std::uint32_t interval, bool repeat) {
    auto item = manager->AddItem();
    item->SetInterval(interval);
    item->SetRepeat(repeat);
    item->SetOnTimer(TTimerItemEvent::Of<&Recorder::OnTimer>(&rec));
    item->SetOnDisable(TTimerItemDisableEvent::Of<&Recorder::OnDisable>(&rec));
    return item;
  }
  // A repeating item (interval 100, off the main thread) whose first firing, at tick 1100, blocks until
  // rec.block is cleared; nil when the firing did not start blocking in time.
  Ref<ITimerItem> StartBlockedFiring() {
    auto item = AddItem(100, true);
    item->SetSynchronized(false);
    rec.block = true;
    item->SetEnabled(true);
    if (!AdvanceTo(1100, 1) || !PumpUntil([&] { return rec.blocking.load(); })) return nullptr;
    return item;
  }
  // Sets the clock and waits for the Count-th firing.
  bool AdvanceTo(std::uint64_t tick, int count) {
    clock = tick;
    return PumpUntil([&] { return rec.fired.load() >= count; });
  }

  std::atomic<std::uint64_t> clock{1000};
  Recorder rec;
  Ref<TTimerManager> manager;
};

TEST_F(TimerManagerTest, NewItemHasItsDefaultsAndStartsThePollingThread) {
  EXPECT_FALSE(manager->PollingThreadRuns());
  auto item = manager->AddItem();
  EXPECT_TRUE(manager->PollingThreadRuns());
  EXPECT_FALSE(item->GetEnabled());
  EXPECT_EQ(item->GetInterval(), 2000u);
  EXPECT_FALSE(item->GetRepeat());
  EXPECT_EQ(item->GetMaxCount(), -1);
  EXPECT_EQ(item->GetMaxDuration(), 0u);
  EXPECT_TRUE(item->GetSynchronized());
  EXPECT_TRUE(Supports<IGetTTimerItem>(item));
}

TEST_F(TimerManagerTest, IntervalZeroIsStoredAsOne) {
  struct Case {
    std::uint32_t set, stored;
  } cases[] = {{0, 1}, {1, 1}, {2000, 2000}, {UINT32_MAX, UINT32_MAX}};
  auto item = manager->AddItem();
  for (const auto& c : cases) {
    item->SetInterval(c.set);
    EXPECT_EQ(item->GetInterval(), c.stored) << c.set;
  }
  // The due test divides by the interval: an item set to 0 fires instead of faulting.
  item = AddItem(0, false);
  item->SetEnabled(true);
  EXPECT_TRUE(AdvanceTo(1001, 1));
}

TEST_F(TimerManagerTest, OneShotFiresOnceAtItsDueTimeThenCallsOnDisableOnTheMainThread) {
  auto item = AddItem(2000, false);
  item->SetEnabled(true);
  EXPECT_EQ(item->GetStartTick(), 1000u);
  clock = 2999;
  PumpFor(20ms);
  EXPECT_EQ(rec.fired.load(), 0);
  ASSERT_TRUE(AdvanceTo(3000, 1));
  ASSERT_TRUE(PumpUntil([&] { return rec.disabled.load() == 1; }));
  EXPECT_EQ(rec.Elapsed(), (std::vector<std::uint64_t>{2000}));
  EXPECT_EQ(item->GetFireCount(), 1);
  EXPECT_FALSE(item->GetEnabled());
  EXPECT_TRUE(rec.allOnMain);
  clock = 20000;
  PumpFor(20ms);
  EXPECT_EQ(rec.fired.load(), 1);
}

TEST_F(TimerManagerTest, TicksBeyondThirtyTwoBitsDoNotWrap) {
  clock = (std::uint64_t{1} << 32) - 500;  // 49.7 days of uptime are about to pass
  auto item = AddItem(1000, false);
  item->SetEnabled(true);
  clock = (std::uint64_t{1} << 32) + 100;  // past the 32-bit wrap, 600 ms later: not yet due
  PumpFor(20ms);
  EXPECT_EQ(rec.fired.load(), 0);
  ASSERT_TRUE(AdvanceTo((std::uint64_t{1} << 32) + 500, 1));
  EXPECT_EQ(rec.Elapsed(), (std::vector<std::uint64_t>{1000}));
}

TEST_F(TimerManagerTest, RepeatStopsAtMaxCountThenCallsOnDisable) {
  auto item = AddItem(100, true);
  item->SetMaxCount(3);
  item->SetEnabled(true);
  for (int n = 1; n <= 3; ++n) ASSERT_TRUE(AdvanceTo(1000 + 100 * n, n)) << n;
  ASSERT_TRUE(PumpUntil([&] { return rec.disabled.load() == 1; }));
  EXPECT_EQ(rec.Counts(), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_FALSE(item->GetEnabled());
  clock = 5000;
  PumpFor(20ms);
  EXPECT_EQ(rec.fired.load(), 3);
}

TEST_F(TimerManagerTest, RepeatStopsOnceElapsedReachesMaxDuration) {
  auto item = AddItem(300, true);
  item->SetMaxDuration(1000);
  EXPECT_EQ(item->GetMaxDurationCount(), 3);
  item->SetEnabled(true);
  for (int n = 1; n <= 4; ++n) ASSERT_TRUE(AdvanceTo(1000 + 300 * n, n)) << n;
  ASSERT_TRUE(PumpUntil([&] { return rec.disabled.load() == 1; }));
  EXPECT_EQ(rec.Elapsed(), (std::vector<std::uint64_t>{300, 600, 900, 1200}));
  EXPECT_EQ(item->GetDurationStep(), 3);  // capped at MaxDurationCount
}

TEST_F(TimerManagerTest, BlockedHandlerGetsOneCaughtUpFiringAndNoBurst) {
  auto item = StartBlockedFiring();
  ASSERT_TRUE(item);
  clock = 1600;  // five more intervals pass while the handler blocks
  PumpFor(20ms);
  EXPECT_EQ(rec.fired.load(), 1);
  rec.block = false;
  ASSERT_TRUE(PumpUntil([&] { return rec.fired.load() == 2; }));
  PumpFor(20ms);
  EXPECT_EQ(rec.Counts(), (std::vector<std::int32_t>{1, 6}));
  EXPECT_EQ(rec.Elapsed(), (std::vector<std::uint64_t>{100, 600}));
  EXPECT_FALSE(rec.allOnMain);
}

TEST_F(TimerManagerTest, RemovedWhileItsHandlerRunsLeavesAfterTheHandlerAndFiresNoMore) {
  auto item = StartBlockedFiring();
  ASSERT_TRUE(item);
  manager->RemoveItem(item);
  clock = 2000;
  PumpFor(20ms);
  EXPECT_EQ(manager->ItemCount(), 1);  // the handler still runs
  rec.block = false;
  EXPECT_TRUE(PumpUntil([&] { return manager->ItemCount() == 0; }));
  clock = 3000;
  PumpFor(20ms);
  EXPECT_EQ(rec.fired.load(), 1);
}

TEST_F(TimerManagerTest, HandlerExceptionDoesNotStopLaterFirings) {
  auto item = AddItem(100, true);
  rec.raise = true;
  item->SetEnabled(true);
  ASSERT_TRUE(AdvanceTo(1100, 1));
  ASSERT_TRUE(AdvanceTo(1200, 2));
  EXPECT_TRUE(item->GetEnabled());
}

TEST_F(TimerManagerTest, DisableThreadKeepsItsItemAliveAfterTheClientLetsGo) {
  auto item = AddItem(100, false);
  item->SetEnabled(true);
  manager->RemoveItem(item);
  item->SetEnabled(false);  // OnDisable is now waiting for the main thread
  item = nullptr;           // and the client drops its reference at once
  EXPECT_TRUE(PumpUntil([&] { return rec.disabled.load() == 1; }));
}

TEST_F(TimerManagerTest, ManagerEndsWhileASynchronizedFiringWaitsForTheMainThread) {
  auto item = AddItem(100, true);
  item->SetEnabled(true);
  clock = 1100;
  // Wait without serving the main thread until the firing is pending.
  auto* raw = QueryAs<IGetTTimerItem>(item.get())->GetTTimerItem();
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (raw->PendingFires() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(raw->PendingFires(), 1);
  manager = nullptr;  // serves the waiting firing before it ends
  EXPECT_EQ(rec.fired.load(), 1);
  item->SetEnabled(false);  // the item outlives its manager and no longer reaches it
  EXPECT_TRUE(PumpUntil([&] { return rec.disabled.load() == 1; }));
}

}  // namespace
}  // namespace ost
