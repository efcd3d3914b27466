// The process-wide pool of worker threads and the base of every multi-threaded bitmap operation.
//
// A pool with twice as many workers as the machine has processors is made on first use and lives until
// the program ends. One run of an operation borrows one worker per processor, lets the workers take
// destination rows one at a time from a shared counter, waits until all are done and gives the
// workers back. The first exception raised on a worker stops the hand-out of further rows and reaches
// the caller of Run once every worker has finished.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace ost {

class TCustomMultiThread;

// A manual-reset event: stays signalled until reset.
class TEvent {
 public:
  void Set();
  void Reset();
  void Wait();

 private:
  std::mutex mutex_;
  std::condition_variable signalled_;
  bool state_ = false;
};

class TWorkThread {
 public:
  static constexpr std::uint32_t kInitialScratchSize = 16384;

  TWorkThread();
  ~TWorkThread();
  TWorkThread(const TWorkThread&) = delete;
  TWorkThread& operator=(const TWorkThread&) = delete;

  // Records the processor placement of the worker. Linux has no "ideal processor", so that form only
  // records the value; the other form sets the affinity mask (32 meaning every processor).
  void SetProcessor(bool useIdealProcessor, std::int64_t value);
  // Grows the 16-byte aligned scratch memory to at least `size` bytes; it is never shrunk.
  void EnsureScratch(std::uint32_t size);

  pid_t ThreadHandle() const { return tid_.load(); }

  std::int64_t ProcessorValue = -1;
  void* Job = nullptr;
  void* Scratch = nullptr;
  std::uint32_t ScratchSize = 0;
  TCustomMultiThread* Owner = nullptr;
  TEvent StartEvent;
  TEvent DoneEvent;

 private:
  friend class TThreadPool;
  void Execute();
  void Terminate();

  std::unique_ptr<std::byte[]> scratchRaw_;
  std::atomic<bool> terminated_{false};
  std::atomic<pid_t> tid_{0};
  TEvent started_;
  std::thread thread_;
};

class TThreadPool {
 public:
  explicit TThreadPool(int count);
  ~TThreadPool();
  TThreadPool(const TThreadPool&) = delete;
  TThreadPool& operator=(const TThreadPool&) = delete;

  // A free worker, marked busy; when all are busy a new one is added. The worker runs at the priority
  // of the calling thread.
  TWorkThread* AcquireThread();
  void ReleaseThread(const TWorkThread* worker);

  int ThreadCount() const { return threadCount_; }
  int WorkerCount();
  int BusyCount();

 private:
  struct TWorkerEntry {
    bool Busy = false;
    std::unique_ptr<TWorkThread> Thread;
  };
  int threadCount_;
  std::mutex lock_;
  std::vector<TWorkerEntry> workers_;
};

// The one pool, made on first use with twice the processor count.
TThreadPool& GlobalThreadPool();

// The threading switch: when False no operation is split over workers. With it on, an operation uses
// one worker per processor (the count SetProcessorCount may replace). It is independent of the routine
// table's SIMD mode (Blend.h): plain and SSE2 routines alike run in one thread or on several.
extern std::atomic<bool> MultiThreadingEnabled;

// Marks the calling thread as one that must never wait for a worker (a user interface's thread in a
// program whose pool workers may have been started at the lowest priority by a render thread):
// operations that can run directly run in it, whatever the threading switch says. Per thread.
void RunOperationsInThisThread(bool direct);

// The number of processors, at least 1, read once and cached.
int GetProcessorCount();
// Replaces the processor count (tests and benchmarks); counts below 1 are taken as 1.
void SetProcessorCount(int count);
// Reads the machine's count again.
void ResetProcessorCount();
// A count of 0 or less would give runs without workers that draw nothing yet report success.
inline int ClampProcessorCount(int count) { return count < 1 ? 1 : count; }

class TCustomMultiThread {
 public:
  TCustomMultiThread();
  virtual ~TCustomMultiThread();
  TCustomMultiThread(const TCustomMultiThread&) = delete;
  TCustomMultiThread& operator=(const TCustomMultiThread&) = delete;

  virtual bool CanRunDirect() { return false; }
  // Performs the operation whose parameters the concrete class stored before: in the calling thread
  // when it can run directly and SingleThread is set or there is one processor, otherwise on workers
  // (one with SingleThread, one per processor without). An exception of a worker is raised here.
  virtual void Run(bool singleThread);

  // How many workers the last run used (0 when it ran in the calling thread).
  int LastWorkerCount() const { return lastWorkerCount_; }

 protected:
  friend class TWorkThread;
  virtual void ExecuteDirect() = 0;
  virtual void StartWorker(TWorkThread& worker) = 0;
  virtual void ExecuteWorker(TWorkThread& worker) = 0;
  virtual void FinishWorker(TWorkThread& worker) = 0;

  // Takes the next row from a shared counter holding the last row handed out; False when the rows
  // are used up or another worker of this run failed.
  bool NextRow(std::atomic<int>& counter, int end, int& row) {
    if (failed_.load(std::memory_order_relaxed)) return false;
    row = counter.fetch_add(1, std::memory_order_relaxed) + 1;
    return row < end;
  }

  // Takes the next `count` rows [first, last) at once, for operations whose neighbouring rows share
  // their source rows (the worker then finds them in its cache).
  bool NextRows(std::atomic<int>& counter, int end, int count, int& first, int& last) {
    if (failed_.load(std::memory_order_relaxed)) return false;
    first = counter.fetch_add(count, std::memory_order_relaxed) + 1;
    last = std::min(first + count, end);
    return first < end;
  }

  std::vector<TWorkThread*> Workers;

 private:
  void WorkerFailed(std::exception_ptr error);

  std::mutex lock_;
  std::mutex errorLock_;
  std::exception_ptr firstError_;
  std::atomic<bool> failed_{false};
  int lastWorkerCount_ = 0;
};

}  // namespace ost
