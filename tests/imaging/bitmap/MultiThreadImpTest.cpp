/*
 * Tests the multithreaded operation base and its helpers: whether a run stays in the calling
 * thread or spreads over pool workers, how a worker's exception reaches the caller, how the global
 * pool grows, and which priority workers take. It also covers worker scratch memory, the processor
 * count taken from the process affinity, and the SSE split rules. TRowMarker and TPriorityProbe
 * override the direct and worker hooks of TCustomMultiThread. The tests inspect LastWorkerCount
 * and what those hooks recorded.
 */
#include "imaging/bitmap/MultiThreadImp.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "imaging/PixelTestTools.h"
#include "framework/ThreadTools.h"
#include "imaging/bitmap/SSECalibration.h"

namespace ost {
namespace {

// Marks every row it processes and remembers which threads did the work.
class TRowMarker : public TCustomMultiThread {
 public:
  // Row indices start at 0, so the default failingRow of -1 makes no row throw.
  explicit TRowMarker(int rows, int failingRow = -1) : marks_(static_cast<std::size_t>(rows), 0), failingRow_(failingRow) {}
  // Returning true lets Run keep the work in the calling thread when it chooses to.
  bool CanRunDirect() override { return true; }
  std::vector<int> marks_;
  // Holds the ids of all threads that processed any row, filled under lock_.
  std::set<std::thread::id> threads_;

 protected:
  void ExecuteDirect() override {
    for (int row = 0; row < static_cast<int>(marks_.size()); ++row) Process(row);
  }
  // Only signals the start event; a worker needs no setup of its own here.
  void StartWorker(TWorkThread& worker) override { worker.StartEvent.Set(); }
  // Workers share counter_ through NextRow, so each row is handed out once however many workers
  // there are; the marks check this.
  void ExecuteWorker(TWorkThread&) override {
    int row;
    while (NextRow(counter_, static_cast<int>(marks_.size()), row)) Process(row);
  }
  void FinishWorker(TWorkThread&) override {}

 private:
  void Process(int row) {
    {
      // Several workers insert at the same time, and std::set is not safe for concurrent writes.
      std::lock_guard<std::mutex> guard(lock_);
      threads_.insert(std::this_thread::get_id());
    }
    // The throw comes before the mark, so the failing row keeps 0.
    if (row == failingRow_) throw std::runtime_error("row failed");
    marks_[static_cast<std::size_t>(row)] += 1;
  }
  // Never reset, so each TRowMarker serves a single worker run.
  std::atomic<int> counter_{-1};
  std::mutex lock_;
  int failingRow_;
};

TEST(MultiThreadImpTest, WhereARunExecutes) {
  struct Case {
    const char* what;
    int processors;
    bool singleThread;
    bool inThisThread;  // the thread marked as one that never waits for workers
    int expectedWorkers;  // 0: the calling thread
  };
  const Case cases[] = {
      {"one processor runs in the calling thread", 1, false, false, 0},
      {"SingleThread runs in the calling thread", 4, true, false, 0},
      {"one worker per processor", 4, false, false, 4},
      {"a count of 0 is taken as one processor", 0, false, false, 0},
      {"a thread that never waits for workers runs it itself", 4, false, true, 0},
  };
  for (const Case& c : cases) {
    // Sets the processor count for this case only.
    test::TThreadingGuard guard(c.processors, true);
    TRowMarker op(100);
    RunOperationsInThisThread(c.inThisThread);
    op.Run(c.singleThread);
    // Cleared at once so the flag does not carry into later cases or tests.
    RunOperationsInThisThread(false);
    EXPECT_EQ(op.LastWorkerCount(), c.expectedWorkers) << c.what;
    EXPECT_EQ(op.marks_, std::vector<int>(100, 1)) << c.what << ": every row exactly once";
    // A run without workers touches rows only from this thread; a run with workers never touches
    // them from this thread.
    if (c.expectedWorkers == 0) {
      EXPECT_EQ(op.threads_, std::set<std::thread::id>{std::this_thread::get_id()}) << c.what;
    } else {
      EXPECT_EQ(op.threads_.count(std::this_thread::get_id()), 0u) << c.what;
    }
  }
}

TEST(MultiThreadImpTest, WorkerErrorReachesTheCaller) {
  test::TThreadingGuard guard(4, true);
  // Baseline, so workers busy before the test do not count.
  int busyBefore = GlobalThreadPool().BusyCount();
  // Row 17 of 1000 throws inside a worker thread.
  TRowMarker op(1000, 17);
  EXPECT_THROW(op.Run(false), std::runtime_error);
  EXPECT_EQ(GlobalThreadPool().BusyCount(), busyBefore) << "the workers went back to the pool";
  // The same object runs again normally afterwards.
  TRowMarker again(50);
  again.Run(false);
  EXPECT_EQ(again.marks_, std::vector<int>(50, 1));
  // And in the calling thread the error reaches the caller as well.
  TRowMarker direct(10, 3);
  // With true, the run stays in this thread and row 3 throws there.
  EXPECT_THROW(direct.Run(true), std::runtime_error);
}

TEST(MultiThreadImpTest, PoolGrowsWhenAllWorkersAreBusy) {
  test::TThreadingGuard guard(2, true);
  TThreadPool& pool = GlobalThreadPool();
  // Occupy every worker, as other operations would.
  std::vector<TWorkThread*> taken;
  // The loop that follows takes every idle worker, so the runs below cannot find a free one.
  int initial = pool.WorkerCount();
  while (pool.BusyCount() < pool.WorkerCount()) taken.push_back(pool.AcquireThread());
  // Three threads run operations at the same time; each needs two more workers.
  std::vector<std::thread> runners;
  std::vector<std::unique_ptr<TRowMarker>> ops;
  for (int i = 0; i < 3; ++i) ops.push_back(std::make_unique<TRowMarker>(500));
  // With 2 processors, each of the three concurrent runs asks for two workers while none are free.
  for (auto& op : ops) runners.emplace_back([&op] { op->Run(false); });
  for (auto& t : runners) t.join();
  for (auto& op : ops) EXPECT_EQ(op->marks_, std::vector<int>(500, 1));
  // The pool had to create workers to serve the three runs.
  EXPECT_GT(pool.WorkerCount(), initial);
  for (TWorkThread* worker : taken) pool.ReleaseThread(worker);
  EXPECT_EQ(pool.BusyCount(), 0);
}

// Records the priority class its workers run at.
class TPriorityProbe : public TCustomMultiThread {
 public:
  std::vector<int> seen;

 protected:
  void ExecuteDirect() override {}
  void StartWorker(TWorkThread& worker) override { worker.StartEvent.Set(); }
  void ExecuteWorker(TWorkThread&) override {
    int index = GetCurrentThreadPriorityIndex();
    std::lock_guard<std::mutex> guard(lock_);
    seen.push_back(index);
  }
  void FinishWorker(TWorkThread&) override {}

 private:
  std::mutex lock_;
};

TEST(MultiThreadImpTest, WorkersRunAtTheCallersPriority) {
  test::TThreadingGuard guard(3, true);
  TPriorityProbe probe;
  std::thread background([&probe] {
    // Priority is lowered in the calling thread before Run; the three workers must report the same
    // class.
    SetThreadPriorityIndex(GetCurrentThreadHandle(), tpLowest);
    probe.Run(false);
  });
  background.join();
  EXPECT_EQ(probe.seen, std::vector<int>(3, tpLowest));
}

TEST(MultiThreadImpTest, ScratchIsAlignedAndOnlyGrows) {
  // A pool of one worker, separate from the global pool.
  TThreadPool pool(1);
  TWorkThread* worker = pool.AcquireThread();
  EXPECT_EQ(worker->ScratchSize, TWorkThread::kInitialScratchSize);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(worker->Scratch) % 16, 0u);
  // A request below the current size leaves the buffer as it is; a larger one grows it to exactly
  // that size and keeps the 16-byte alignment.
  worker->EnsureScratch(100);
  EXPECT_EQ(worker->ScratchSize, TWorkThread::kInitialScratchSize);
  worker->EnsureScratch(100000);
  EXPECT_EQ(worker->ScratchSize, 100000u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(worker->Scratch) % 16, 0u);
  pool.ReleaseThread(worker);
}

// The processor count is that of the processors the process may run on (a container's cpuset, taskset),
// not the machine's: on two allowed processors of eight, eight workers per run would only take turns.
TEST(MultiThreadImpTest, TheProcessorCountIsThatOfTheAllowedProcessors) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // Saved so the full set can be restored afterwards.
  ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  // Narrows the set to its first allowed processor.
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &one);
      break;
    }
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  // Makes GetProcessorCount read the narrowed affinity afresh.
  ResetProcessorCount();
  const int narrowed = GetProcessorCount();
  // Restored before the checks, so a failed expectation leaves the process on all its allowed
  // processors.
  ASSERT_EQ(::sched_setaffinity(0, sizeof allowed, &allowed), 0);
  ResetProcessorCount();
  EXPECT_EQ(narrowed, 1);
  EXPECT_EQ(GetProcessorCount(), CPU_COUNT(&allowed));
}

TEST(SSECalibrationTest, SplitRule) {
  struct Case {
    int width, height;
    bool split;
  };
  // With an empty table, splitting needs more than 400 pixels and more than one row: 21 x 20 (420)
  // splits, while 20 x 20 and 200 x 2 (400 each) do not.
  const Case cases[] = {
      {20, 20, false},     // 400 pixels
      {21, 20, true},      // 420
      {100000, 1, false},  // one row is never split
      {400, 2, true},      // 800
      {200, 2, false},     // 400
  };
  for (const Case& c : cases)
    EXPECT_EQ(LinesWorthSplitting(c.width, c.height, {}), c.split) << c.width << " x " << c.height;
  // A filled table: the bucket is the row count, the last entry serves larger counts.
  TLineLimits limits = {0, 1000, 500, 100};
  EXPECT_FALSE(LinesWorthSplitting(999, 1, limits));
  EXPECT_TRUE(LinesWorthSplitting(500, 2, limits));
  EXPECT_TRUE(LinesWorthSplitting(100, 50, limits));
}

TEST(SSECalibrationTest, PredicatesFollowTheSwitchAndDrawMode) {
  TBitmap32 src(10, 10);
  EXPECT_TRUE(SplitScaleKernel(src, 21, 10, 20, 5));  // 21 x 20
  EXPECT_FALSE(SplitScaleDraft(src, 20, 10, 20, 5));  // 20 x 20
  src.SetDrawMode(dmBlend);
  src.SetCombineMode(cmMerge);
  EXPECT_EQ(DrawModeIndex(src), cdMerge);
  src.SetDrawMode(dmOpaque);
  src.SetMasterAlpha(200);
  EXPECT_EQ(DrawModeIndex(src), cdCombine);
  // With this guard, nearest and transform scaling stay unsplit even at 1000 x 1000.
  test::TThreadingGuard guard(4, false);
  EXPECT_FALSE(SplitScaleNearest(src, 1000, 1000));
  EXPECT_FALSE(SplitTransform(src, 1000, 1000));
}

}  // namespace
}  // namespace ost
