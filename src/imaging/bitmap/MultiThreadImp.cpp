/*
 * Implements the worker pool and the run of a multi-threaded operation. Each TWorkThread owns a
 * thread that waits on StartEvent, calls its Owner's ExecuteWorker and then sets DoneEvent.
 * TThreadPool hands these workers out and takes them back under a mutex, adding one when all are
 * busy. TCustomMultiThread::Run either calls ExecuteDirect in the caller or borrows workers,
 * places them and starts each through StartWorker. It then waits for every started worker's
 * DoneEvent, resets the events, calls FinishWorker and rethrows the first error. The processor
 * count comes from the affinity mask and is cached in an atomic.
 */
#include "imaging/bitmap/MultiThreadImp.h"

#include <pthread.h>
#include <sched.h>

#include "framework/ThreadTools.h"

namespace ost {

std::atomic<bool> MultiThreadingEnabled{true};

namespace {

// The processors this process may run on: its affinity mask, which taskset, a container's cpuset or
// a service manager narrows below the machine's count. More workers than that only take turns on the
// same processors, and every turn is a switch. The machine's count where the mask cannot be read.
int ReadProcessorCount() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    // A mask that cannot be read or counts nothing falls back to the machine's count.
    if (const int count = CPU_COUNT(&allowed); count > 0) return count;
  }
  // hardware_concurrency may return 0; GetProcessorCount clamps that to 1.
  return static_cast<int>(std::thread::hardware_concurrency());
}

// 0 means not read yet; every stored count is at least 1.
std::atomic<int> gProcessorCount{0};

}  // namespace

int GetProcessorCount() {
  int count = gProcessorCount.load();
  // Two threads that both find 0 each read the mask and store the clamped count.
  if (count == 0) {
    count = ClampProcessorCount(ReadProcessorCount());
    gProcessorCount.store(count);
  }
  return count;
}

// For example, SetProcessorCount(0) stores 1.
void SetProcessorCount(int count) { gProcessorCount.store(ClampProcessorCount(count)); }

// The next GetProcessorCount reads the affinity mask again.
void ResetProcessorCount() { gProcessorCount.store(0); }

// --- TEvent ---

void TEvent::Set() {
  // Notified under the lock: a waiter that returns may destroy the event at once.
  std::lock_guard<std::mutex> guard(mutex_);
  state_ = true;
  signalled_.notify_all();
}

void TEvent::Reset() {
  std::lock_guard<std::mutex> guard(mutex_);
  state_ = false;
}

void TEvent::Wait() {
  std::unique_lock<std::mutex> guard(mutex_);
  // The predicate covers spurious wakeups and returns at once while the event is still set.
  signalled_.wait(guard, [this] { return state_; });
}

// --- TWorkThread ---

TWorkThread::TWorkThread() {
  // The scratch memory exists before the thread starts, so ExecuteWorker can use 16384 bytes
  // without growing it first.
  EnsureScratch(kInitialScratchSize);
  // tid_ is stored before started_ is set, so ThreadHandle never reads 0 after construction.
  thread_ = std::thread([this] {
    tid_.store(GetCurrentThreadHandle());
    started_.Set();
    Execute();
  });
  started_.Wait();  // the kernel id is known before anyone asks for it
}

TWorkThread::~TWorkThread() {
  // Terminate wakes the loop so that join can return.
  Terminate();
  if (thread_.joinable()) thread_.join();
}

void TWorkThread::Terminate() {
  // The flag is set before the event, so the woken Execute sees it and leaves its loop.
  terminated_.store(true);
  StartEvent.Set();
}

void TWorkThread::SetProcessor(bool useIdealProcessor, std::int64_t value) {
  ProcessorValue = value;
  // The ideal-processor form changes no affinity.
  if (useIdealProcessor) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  // Value 32 takes precedence over its own bit meaning, processor 5 alone. Other values are bit
  // masks, for example 5 selects processors 0 and 2.
  for (int cpu = 0; cpu < 64 && cpu < CPU_SETSIZE; ++cpu)
    if (value == 32 || (static_cast<std::uint64_t>(value) >> cpu) & 1) CPU_SET(cpu, &set);
  ::pthread_setaffinity_np(thread_.native_handle(), sizeof(set), &set);
}

void TWorkThread::EnsureScratch(std::uint32_t size) {
  // Existing contents are not kept when the buffer grows.
  if (Scratch && ScratchSize >= size) return;
  scratchRaw_.reset();
  // The 16 extra bytes let the start be rounded up to a 16-byte boundary, for example address 4104
  // becomes 4112.
  scratchRaw_ = std::make_unique<std::byte[]>(static_cast<std::size_t>(size) + 16);
  auto address = reinterpret_cast<std::uintptr_t>(scratchRaw_.get());
  Scratch = reinterpret_cast<void*>((address + 15) & ~std::uintptr_t{15});
  ScratchSize = size;
}

void TWorkThread::Execute() {
  SetCurrentThreadName("TWorkThread");
  for (;;) {
    StartEvent.Wait();
    // Reset right after waking, so the next Wait blocks until the next start.
    StartEvent.Reset();
    if (terminated_.load()) break;
    try {
      // A worker without an Owner does nothing but still sets DoneEvent.
      if (Owner) Owner->ExecuteWorker(*this);
    } catch (...) {
      // Reached only through ExecuteWorker, so Owner is set here. WorkerFailed records the error
      // and stops the row hand-out.
      Owner->WorkerFailed(std::current_exception());
    }
    // Set after a failure too, so Run's wait on this worker always ends.
    DoneEvent.Set();
  }
  DoneEvent.Set();
}

// --- TThreadPool ---

TThreadPool::TThreadPool(int count) : threadCount_(count) {
  // A negative count makes an empty pool, which AcquireThread grows on demand.
  workers_.resize(static_cast<std::size_t>(std::max(count, 0)));
  for (auto& entry : workers_) {
    entry.Thread = std::make_unique<TWorkThread>();
    SetThreadPriorityIndex(entry.Thread->ThreadHandle(), tpNormal);
  }
}

TThreadPool::~TThreadPool() {
  // Destroying each worker terminates and joins its thread, so the pool's destruction waits for
  // all of them.
  for (auto& entry : workers_) entry.Thread.reset();
}

TWorkThread* TThreadPool::AcquireThread() {
  TWorkThread* chosen = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto& entry : workers_) {
      if (!entry.Busy) {
        entry.Busy = true;
        chosen = entry.Thread.get();
        break;
      }
    }
    // When all workers are busy, a new one is added under the same lock, so the pool can grow past
    // ThreadCount().
    if (!chosen) {
      TWorkerEntry entry;
      entry.Thread = std::make_unique<TWorkThread>();
      // Only records the value 32, because the ideal-processor form sets no affinity.
      entry.Thread->SetProcessor(true, 32);
      entry.Busy = true;
      chosen = entry.Thread.get();
      workers_.push_back(std::move(entry));
    }
  }
  // Work for a background thread runs at the background's priority. Raising a worker's priority
  // again needs privileges; without them the worker keeps the lower one.
  SetThreadPriorityIndex(chosen->ThreadHandle(), GetCurrentThreadPriorityIndex());
  return chosen;
}

void TThreadPool::ReleaseThread(const TWorkThread* worker) {
  std::lock_guard<std::mutex> guard(lock_);
  for (auto& entry : workers_) {
    // A worker that is not in the pool is ignored.
    if (entry.Thread.get() == worker) {
      entry.Busy = false;
      return;
    }
  }
}

int TThreadPool::WorkerCount() {
  std::lock_guard<std::mutex> guard(lock_);
  return static_cast<int>(workers_.size());
}

int TThreadPool::BusyCount() {
  std::lock_guard<std::mutex> guard(lock_);
  int busy = 0;
  for (auto& entry : workers_) busy += entry.Busy ? 1 : 0;
  return busy;
}

TThreadPool& GlobalThreadPool() {
  // Made once on the first call, with twice the count at that moment. A later SetProcessorCount
  // leaves the pool size unchanged.
  static TThreadPool pool(2 * GetProcessorCount());
  return pool;
}

// --- TCustomMultiThread ---

TCustomMultiThread::TCustomMultiThread() { Workers.resize(static_cast<std::size_t>(GetProcessorCount())); }

TCustomMultiThread::~TCustomMultiThread() = default;

void TCustomMultiThread::WorkerFailed(std::exception_ptr error) {
  std::lock_guard<std::mutex> guard(errorLock_);
  // Only the first error is kept; later ones are dropped.
  if (!firstError_) firstError_ = error;
  // failed_ makes NextRow and NextRows stop handing out rows.
  failed_.store(true);
}

namespace {
// Per thread, so marking one thread leaves every other thread's runs unchanged.
thread_local bool tRunsInThisThread = false;
}  // namespace

void RunOperationsInThisThread(bool direct) { tRunsInThisThread = direct; }

void TCustomMultiThread::Run(bool singleThread) {
  int processors = GetProcessorCount();
  // Without CanRunDirect the run always goes to workers, even with one processor.
  if (CanRunDirect() && (singleThread || processors == 1 || tRunsInThisThread)) {
    lastWorkerCount_ = 0;
    ExecuteDirect();
    return;
  }
  // Serializes runs of the same object, because they share Workers and the error state.
  std::lock_guard<std::mutex> runGuard(lock_);
  firstError_ = nullptr;
  failed_.store(false);
  TThreadPool& pool = GlobalThreadPool();
  std::size_t count = singleThread ? 1 : static_cast<std::size_t>(processors);
  // Starts all entries as null, so the releaser skips slots left empty when an AcquireThread
  // throws.
  Workers.assign(count, nullptr);

  // Every acquired worker goes back to the pool, whatever happens below.
  struct TReleaser {
    TThreadPool& Pool;
    std::vector<TWorkThread*>& List;
    ~TReleaser() {
      for (TWorkThread* worker : List)
        if (worker) Pool.ReleaseThread(worker);
    }
  } releaser{pool, Workers};

  for (std::size_t i = 0; i < count; ++i) Workers[i] = pool.AcquireThread();
  for (std::size_t i = 0; i < count; ++i) {
    // Gives one processor bit per worker, for example 4 for worker 2. A single worker gets
    // 0xFFFFFFFF.
    std::int64_t place = singleThread ? 0xFFFFFFFFll : (std::int64_t{1} << (i % static_cast<std::size_t>(processors)));
    // Only records the placement, through the ideal-processor form, and only when it changed.
    if (Workers[i]->ProcessorValue != place) Workers[i]->SetProcessor(true, place);
    Workers[i]->Owner = this;
  }
  std::size_t started = 0;
  std::exception_ptr startError;
  try {
    // When StartWorker throws for worker k, exactly workers 0..k-1 were started.
    for (; started < count; ++started) StartWorker(*Workers[started]);
  } catch (...) {
    startError = std::current_exception();
    failed_.store(true);
  }
  // Waits only for started workers; an unstarted worker would never set DoneEvent.
  for (std::size_t i = 0; i < started; ++i) Workers[i]->DoneEvent.Wait();
  for (TWorkThread* worker : Workers) {
    // Both events are manual-reset, so they are cleared before the worker returns to the pool.
    worker->StartEvent.Reset();
    worker->DoneEvent.Reset();
  }
  // Called for every acquired worker, started or not.
  for (TWorkThread* worker : Workers) FinishWorker(*worker);
  lastWorkerCount_ = static_cast<int>(count);
  // A start error wins over a worker's error.
  if (startError) std::rethrow_exception(startError);
  if (firstError_) std::rethrow_exception(firstError_);
}

}  // namespace ost
