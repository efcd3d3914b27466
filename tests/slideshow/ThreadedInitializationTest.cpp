#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "DocumentSetFixture.h"
#include "SlideShowTestTools.h"
#include "platform/MainThread.h"
#include "slideshow/ThreadedInitialization.h"

namespace ost {
namespace {

using namespace std::chrono_literals;
using test::TTestPlayable;

// Waits (serving the main thread's calls) until Done answers True; False after five seconds.
template <class F>
bool Eventually(F done) {
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    CheckSynchronize(1);
  }
  return true;
}

// An object whose initialization the test steers: it can hold until released (or cancelled), answer
// deferred while the player's time is early, or raise.
class TSteeredObject : public TTestPlayable {
  OST_CLASS(TSteeredObject, TTestPlayable)

 public:
  std::int32_t IdleInitialize(const TInitializationJob& job) override {
    {
      std::unique_lock<std::mutex> l(lock_);
      ++calls_;
      thread_ = std::this_thread::get_id();
      idleRun_ = job.Idle;
      started_ = true;
      changed_.notify_all();
      while (hold_ && !(job.Cancelled && job.Cancelled())) changed_.wait_for(l, 1ms);
      if (job.Cancelled && job.Cancelled()) return kIdleCancelled;
    }
    if (raise_) throw std::runtime_error("kaputt");
    if (!job.Idle && DueClose && job.PlayerTime() < GetDueTime() - 1000) return kIdleTooEarly;
    return kIdleDone;
  }
  std::int32_t GetInitState() override {
    if (badState_) throw std::runtime_error("Zustand unlesbar");
    return TTestPlayable::GetInitState();
  }

  void Hold() { hold_ = true; }
  void Release() {
    std::lock_guard<std::mutex> l(lock_);
    hold_ = false;
    changed_.notify_all();
  }
  void Raise() { raise_ = true; }
  void BreakState() { badState_ = true; }
  bool WaitStarted() {
    std::unique_lock<std::mutex> l(lock_);
    return changed_.wait_for(l, 5s, [this] { return started_; });
  }
  int Calls() {
    std::lock_guard<std::mutex> l(lock_);
    return calls_;
  }
  std::thread::id Thread() {
    std::lock_guard<std::mutex> l(lock_);
    return thread_;
  }
  bool RanIdle() {
    std::lock_guard<std::mutex> l(lock_);
    return idleRun_;
  }

  // Set before queueing: the work waits for the due time outside idle time.
  bool DueClose = false;

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool hold_ = false;
  bool started_ = false;
  int calls_ = 0;
  bool idleRun_ = false;
  std::thread::id thread_;
  std::atomic<bool> raise_{false};
  std::atomic<bool> badState_{false};
};

class ThreadedInitializationTest : public test::TDocumentSetTest {
 protected:
  void SetUp() override {
    test::TDocumentSetTest::SetUp();
    SetMainThread();
  }
  TSteeredObject* Make(std::int32_t due = 0) {
    auto* obj = New<TSteeredObject>();
    obj->SetShowStartTime(due);
    objects_.emplace_back(obj);
    return obj;
  }
  static Ref<IInterfaceList> ListOf(std::initializer_list<TSteeredObject*> objects) {
    Ref<IInterfaceList> list = ::ost::Make<TInterfaceList>();
    for (TSteeredObject* obj : objects) list->Add(QueryAs<IInterface>(static_cast<ITrack*>(obj)));
    return list;
  }

  std::atomic<std::int32_t> now_{0};
  TPlayerClock clock_ = [this] { return now_.load(); };
  // Declared after the clock so that the pools of a test go before the objects do.
  std::vector<TOwned<TSteeredObject>> objects_;
};

TEST_F(ThreadedInitializationTest, ObjectsGoToTheLeastLoadedWorkerUnlessOneAsksForANewOne) {
  TThreadedInitialization pool(2, clock_);
  // Paused workers leave the queues as they were filled.
  pool.NotifyDeviceLost();
  TSteeredObject* a = Make();
  TSteeredObject* b = Make();
  TSteeredObject* c = Make();
  Ref<IInterfaceList> list = ListOf({a, b, c});
  list->Add(::ost::Make<TInterfaceList>());  // not initializable: stays in the list
  pool.QueueObjects(*list, nullptr, nullptr);
  EXPECT_EQ(list->GetCount(), 1);
  EXPECT_EQ(pool.GetWorker(0).GetQueueCount(), 3);
  EXPECT_EQ(pool.GetWorker(1).GetQueueCount(), 0);
  EXPECT_EQ(a->GetInitState(), kInitQueued);

  TSteeredObject* d = Make();
  TSteeredObject* e = Make();
  e->SetNewWorker(true);
  Ref<IInterfaceList> more = ListOf({d, e});
  pool.QueueObjects(*more, nullptr, nullptr);
  EXPECT_EQ(pool.GetWorker(1).GetQueueCount(), 2);

  pool.NotifyDeviceRestored();
  for (TSteeredObject* obj : {a, b, c, d, e}) obj->WaitUntilReady();
  for (TSteeredObject* obj : {a, b, c, d, e}) EXPECT_EQ(obj->GetInitState(), kInitDone);
  EXPECT_EQ(a->Thread(), c->Thread());
  EXPECT_NE(a->Thread(), e->Thread());
}

TEST_F(ThreadedInitializationTest, ADeferredObjectRunsOnceDueOrInIdleTime) {
  for (bool byIdle : {false, true}) {
    SCOPED_TRACE(byIdle ? "idle time" : "due time");
    now_ = 0;
    TThreadedInitialization pool(1, clock_);
    TSteeredObject* obj = Make(5000);
    obj->DueClose = true;
    Ref<IInterfaceList> list = ListOf({obj});
    pool.QueueObjects(*list, nullptr, nullptr);
    ASSERT_TRUE(Eventually([&] { return obj->GetInitState() == kInitIdle; }));
    EXPECT_FALSE(obj->IsReady());
    EXPECT_EQ(pool.GetWorker(0).GetQueueCount(), 1);
    // Still early: it stays deferred. The pause is the worker's chance to run it wrongly, not a wait
    // for something to happen: on a loaded machine the check proves less, but never fails falsely.
    now_ = 3000;
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(obj->GetInitState(), kInitIdle);
    if (byIdle)
      pool.EnableIdleInitialization();
    else
      now_ = 4000;
    obj->WaitUntilReady();
    EXPECT_EQ(obj->GetInitState(), kInitDone);
    EXPECT_EQ(obj->RanIdle(), byIdle);
    pool.WaitForAllJobs();
    EXPECT_EQ(pool.GetWorker(0).GetQueueCount(), 0);
  }
}

TEST_F(ThreadedInitializationTest, DependenciesThatFailedOrWaitDecideWithoutInitializing) {
  const struct {
    const char* what;
    std::int32_t dependencyState;
    bool dependencyReady;
    std::int32_t expected;
    int calls;
  } cases[] = {
      {"failed dependency", kInitFailed, false, kInitFailed, 0},
      {"deferred dependency", kInitIdle, false, kInitIdle, 0},
      {"dependency being prepared elsewhere", kInitRunning, false, kInitDone, 1},
      {"ready dependency", kInitFailed, true, kInitDone, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TThreadedInitialization pool(1, clock_);
    TSteeredObject* dependency = Make();
    TSteeredObject* obj = Make(100000);
    obj->AddDependencyOn(dependency);
    dependency->SetInitState(c.dependencyState);
    if (c.dependencyReady) dependency->SignalReady();
    Ref<IInterfaceList> list = ListOf({obj});
    pool.QueueObjects(*list, nullptr, nullptr);
    ASSERT_TRUE(Eventually([&] { return obj->GetInitState() == c.expected; }));
    if (c.expected != kInitIdle) {
      obj->WaitUntilReady();
    } else {
      EXPECT_FALSE(obj->IsReady());
    }
    EXPECT_EQ(obj->Calls(), c.calls);
    pool.CancelAllJobs();
    obj->RemoveDependencyOn(dependency);
  }
}

TEST_F(ThreadedInitializationTest, CancellingWaitsForTheRunningJobAndLeavesTheQueuedObjects) {
  TThreadedInitialization pool(1, clock_);
  TSteeredObject* running = Make();
  running->Hold();
  TSteeredObject* queued1 = Make();
  TSteeredObject* queued2 = Make();
  Ref<IInterfaceList> list = ListOf({running, queued1, queued2});
  pool.QueueObjects(*list, nullptr, nullptr);
  ASSERT_TRUE(running->WaitStarted());
  std::atomic<bool> released{false};
  // Released once the cancel has taken the queued objects out, so that the cancel meets the job still
  // running whatever the load: released earlier, the worker could go on to a queued object first.
  std::thread releaser([&] {
    const auto end = std::chrono::steady_clock::now() + 5min;
    while (pool.GetWorker(0).GetQueueCount() != 0 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(1ms);
    released = true;
    running->Release();
  });
  pool.CancelAllJobs();
  EXPECT_TRUE(released.load());
  EXPECT_EQ(running->GetInitState(), kInitDone);
  EXPECT_TRUE(running->IsReady());
  for (TSteeredObject* obj : {queued1, queued2}) {
    EXPECT_EQ(obj->GetInitState(), kInitQueued);
    EXPECT_EQ(obj->Calls(), 0);
  }
  EXPECT_EQ(pool.GetWorker(0).GetQueueCount(), 0);
  releaser.join();
}

TEST_F(ThreadedInitializationTest, EndingThePoolStopsWorkersWithFullQueues) {
  std::vector<TSteeredObject*> objects;
  {
    TThreadedInitialization pool(2, clock_);
    Ref<IInterfaceList> list = ::ost::Make<TInterfaceList>();
    for (int i = 0; i < 40; ++i) {
      TSteeredObject* obj = Make();
      obj->Hold();
      obj->SetNewWorker(i % 2 == 1);
      objects.push_back(obj);
      list->Add(QueryAs<IInterface>(static_cast<ITrack*>(obj)));
    }
    pool.QueueObjects(*list, nullptr, nullptr);
    ASSERT_TRUE(objects[0]->WaitStarted());
  }
  // The running job saw the cancel signal; the queued ones never started.
  EXPECT_EQ(objects[0]->GetInitState(), kInitFailed);
  EXPECT_TRUE(objects[0]->IsReady());
  int untouched = 0;
  for (TSteeredObject* obj : objects) untouched += obj->Calls() == 0;
  EXPECT_GE(untouched, 38);
}

TEST_F(ThreadedInitializationTest, FailuresReachTheirObjectOrTheErrorHandler) {
  std::vector<std::string> errors;
  TThreadedInitialization pool(2, clock_, [&](const std::string& message) { errors.push_back(message); });
  // A job that raises: its object fails and is ready; the worker goes on.
  TSteeredObject* raising = Make();
  raising->Raise();
  TSteeredObject* after = Make();
  Ref<IInterfaceList> list = ListOf({raising, after});
  pool.QueueObjects(*list, nullptr, nullptr);
  raising->WaitUntilReady();
  after->WaitUntilReady();
  EXPECT_EQ(raising->GetInitState(), kInitFailed);
  EXPECT_EQ(after->GetInitState(), kInitDone);
  EXPECT_TRUE(errors.empty());

  // A failure outside any job ends the worker and arrives on the main thread.
  TSteeredObject* broken = Make();
  TSteeredObject* second = Make();
  Ref<IInterfaceList> more = ListOf({second});
  pool.NotifyDeviceLost();
  pool.QueueObjects(*more, nullptr, nullptr);
  broken->SetNewWorker(true);
  Ref<IInterfaceList> last = ListOf({broken});
  pool.QueueObjects(*last, nullptr, nullptr);
  broken->BreakState();
  pool.NotifyDeviceRestored();
  ASSERT_TRUE(Eventually([&] { return !errors.empty(); }));
  EXPECT_EQ(errors[0], "TInitializationWorker-Exception: Zustand unlesbar");
  second->WaitUntilReady();
  EXPECT_EQ(second->GetInitState(), kInitDone);
  // Waiting for the queues does not hang on the ended worker.
  pool.WaitForAllJobs();
}

TEST_F(ThreadedInitializationTest, DependenciesAreCollectedDeepestFirst) {
  TSteeredObject* a = Make();
  TSteeredObject* b = Make();
  TSteeredObject* c = Make();
  TSteeredObject* d = Make();
  a->AddDependencyOn(b);
  a->AddDependencyOn(c);
  b->AddDependencyOn(d);
  c->AddDependencyOn(d);
  d->AddDependencyOn(a);  // a cycle ends the descent
  const auto objectsOf = [](const Ref<IInterfaceList>& list) {
    std::vector<TSlideShowObject*> out;
    for (int i = 0; i < list->GetCount(); ++i)
      out.push_back(list->Get(i).As<ISlideShowObjectDependency>()->GetObject());
    return out;
  };
  // Entries visited: a->b, b->d, d->a, a->c, c->d, d->a (met again: to the front).
  EXPECT_EQ(objectsOf(CollectDependencies(a, true, false)), (std::vector<TSlideShowObject*>{a, d, c, d, b}));
  EXPECT_EQ(objectsOf(CollectDependencies(a, false, false)), (std::vector<TSlideShowObject*>{c, b}));
  EXPECT_EQ(objectsOf(CollectDependencies(d, false, true)), (std::vector<TSlideShowObject*>{c, b}));
  a->RemoveDependencyOn(b);
  a->RemoveDependencyOn(c);
  b->RemoveDependencyOn(d);
  c->RemoveDependencyOn(d);
  d->RemoveDependencyOn(a);
}

}  // namespace
}  // namespace ost
