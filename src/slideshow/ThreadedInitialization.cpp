/*
 * Runs slide-show object initialisation on a pool of lowest-priority worker threads, and collects
 * an object's dependency entries. Each worker keeps a job queue and its state flags under one
 * mutex and condition variable. QueueObjects hands objects to the least-loaded worker. Run sleeps
 * until a new job, a device loss, idle work or termination, and ProcessJobs takes due jobs one at
 * a time into RunJob, which first checks the object's dependencies. Jobs whose object ends
 * deferred (idle state) go back into the queue for later passes; the others are signalled ready.
 */
#include "slideshow/ThreadedInitialization.h"

#include <algorithm>
#include <chrono>

#include "framework/Logging.h"
#include "framework/ThreadTools.h"
#include "platform/FailureReport.h"
#include "platform/MainThread.h"
#include "slideshow/SlideShowObjectImp.h"

namespace ost {

namespace {

// Gives the reverse list when useDependants is set, else the forward list. A holder without
// IHasDependencies gives null, which callers treat as no entries.
Ref<IInterfaceList> EntriesOf(IInterface* holder, bool useDependants) {
  Ref<IHasDependencies> has = holder ? QueryAs<IHasDependencies>(holder) : nullptr;
  if (!has) return nullptr;
  return useDependants ? has->GetReverseDependencies() : has->GetDependencies();
}

}  // namespace

// An explicit stack instead of recursion: dependency chains may be long. An entry already on the
// path being walked is not descended into again.
Ref<IInterfaceList> CollectDependencies(TSlideShowObject* obj, bool recursive, bool useDependants) {
  Ref<IInterfaceList> result = Make<TInterfaceList>();
  Ref<IInterfaceList> top = obj ? EntriesOf(static_cast<ITrack*>(obj), useDependants) : nullptr;
  if (!top) return result;
  struct TFrame {
    Ref<IInterfaceList> List;
    int Next;
    TSlideShowObject* Object;
  };
  // Each frame holds a list, the index of its next entry, and the object whose entries the list
  // is. The path check compares against these objects.
  std::vector<TFrame> stack{{top, 0, obj}};
  while (!stack.empty()) {
    TFrame& frame = stack.back();
    if (frame.Next >= frame.List->GetCount()) {
      stack.pop_back();
      continue;
    }
    Ref<IInterface> entry = frame.List->Get(frame.Next++);
    if (!entry) continue;
    const int at = result->IndexOf(entry);
    // An entry already collected moves to the front, so each appears once and later-reached
    // entries come first. Example: for a top list [A, B], where A leads to C, the result goes [A],
    // then [C, A], then [B, C, A].
    if (at >= 0) result->Delete(at);
    result->Insert(0, entry);
    if (!recursive) continue;
    Ref<ISlideShowObjectDependency> dep = entry.As<ISlideShowObjectDependency>();
    TSlideShowObject* target = dep ? dep->GetObject() : nullptr;
    bool onPath = false;
    // Only the frames on the current path count, so an object reached again through another branch
    // is walked again. A null target is never on the path.
    for (const TFrame& f : stack) onPath = onPath || (target && f.Object == target);
    if (onPath) continue;
    // The entry itself, not its target object, supplies the next level.
    Ref<IInterfaceList> inner = EntriesOf(entry.get(), useDependants);
    if (inner && inner->GetCount() > 0) stack.push_back({inner, 0, target});
  }
  return result;
}

}  // namespace ost

namespace ost {

namespace {

// How often a worker with deferred jobs looks at the player's time again.
constexpr auto kDeferredPoll = std::chrono::milliseconds(10);
// The wait slice used off the main thread. The main thread waits in 20 ms slices so that it serves
// queued calls promptly.
constexpr auto kWaitSlice = std::chrono::milliseconds(1000);

// Waits on Cv until Done answers True; on the main thread the calls queued for it are served between
// slices, so that a worker waiting for the main thread cannot block both.
template <class F>
void WaitServingMainThread(std::mutex& lock, std::condition_variable& cv, F done, std::chrono::milliseconds slice) {
  const bool mainThread = IsMainThread();
  std::unique_lock<std::mutex> l(lock);
  while (!cv.wait_for(l, mainThread ? std::chrono::milliseconds(20) : slice, done)) {
    if (!mainThread) continue;
    // The lock is released while queued calls run, so a worker that needs it to set the awaited
    // flag can do so.
    l.unlock();
    CheckSynchronize();
    l.lock();
  }
}

std::string Describe(const Ref<IInitializable>& obj) {
  return obj ? obj->GetDisplayName() + " (" + obj->GetObjectClassName() + ")" : std::string("nil");
}

}  // namespace

TInitializationWorker::TInitializationWorker(int number, TPlayerClock clock, TWorkerErrorHandler onError)
    : number_(number), clock_(std::move(clock)), onError_(std::move(onError)) {
  // The thread is started only after number_, clock_ and onError_ are set, since Run reads them.
  thread_ = std::thread([this] { Run(); });
}

TInitializationWorker::~TInitializationWorker() {
  // Terminate must come first, or Run would stay in its wait and the join would block.
  Terminate();
  Join();
}

void TInitializationWorker::Terminate() {
  {
    std::lock_guard<std::mutex> l(lock_);
    // The flag is set under the lock so that Run cannot test its predicate and then miss the
    // notification.
    terminate_.store(true);
  }
  changed_.notify_all();
}

void TInitializationWorker::Join() {
  if (thread_.joinable()) thread_.join();
}

void TInitializationWorker::QueueJob(const Ref<IBitmap32>& target, TObject* player, const Ref<IInitializable>& obj) {
  LogMessageFmt("Initialisierungsauftrag für Objekt %s (%s) an Initialisierungsthread %d", obj->GetDisplayName(),
                obj->GetObjectClassName(), number_);
  {
    std::lock_guard<std::mutex> l(lock_);
    obj->SetInitState(kInitQueued);
    // The queue index stays -1 until ProcessJobs takes the job.
    queue_.push_back({obj, player, target, -1, false});
    queueEmpty_ = false;
    // newJob_ wakes Run, and queueEmpty_ makes WaitUntilQueueEmpty wait until a pass has drained
    // the queue.
    newJob_ = true;
  }
  changed_.notify_all();
}

int TInitializationWorker::GetQueueCount() {
  std::lock_guard<std::mutex> l(lock_);
  return static_cast<int>(queue_.size());
}

void TInitializationWorker::RemoveJobs() {
  std::deque<TWorkerJob> removed;
  {
    std::lock_guard<std::mutex> l(lock_);
    // The swap empties the queue at once. A job already taken keeps running, which is why
    // CancelAllJobs also waits for it.
    removed.swap(queue_);
    for (const TWorkerJob& job : removed)
      LogMessageFmt("Worker Thread %d: Entferne Auftrag %s", number_, Describe(job.Object));
  }
  // The references go outside the lock.
  removed.clear();
}

void TInitializationWorker::WaitUntilNotBusy() {
  LogMessageFmt("Worker Thread %d: Warte auf Beedigung des laufenden Auftrags", number_);
  WaitServingMainThread(lock_, changed_, [this] { return notBusy_; }, kWaitSlice);
}

void TInitializationWorker::WaitUntilQueueEmpty() {
  WaitServingMainThread(lock_, changed_, [this] { return queueEmpty_ || threadEnded_; }, kWaitSlice);
}

void TInitializationWorker::RequestPause() {
  {
    std::lock_guard<std::mutex> l(lock_);
    deviceLost_ = true;
  }
  changed_.notify_all();
}

void TInitializationWorker::WaitUntilPaused() {
  WaitServingMainThread(lock_, changed_, [this] { return devicePaused_ || threadEnded_; }, kWaitSlice);
  std::lock_guard<std::mutex> l(lock_);
  // The flag is cleared after the wait, so the next device loss needs a new acknowledgement.
  devicePaused_ = false;
}

void TInitializationWorker::ResumeAfterDeviceRestore() {
  {
    std::lock_guard<std::mutex> l(lock_);
    deviceAvailable_ = true;
  }
  changed_.notify_all();
}

bool TInitializationWorker::SetIdleEnabled(bool value) {
  {
    std::lock_guard<std::mutex> l(lock_);
    // Returns false without notifying when the value is unchanged. Enabling asks for one idle pass
    // and marks the queue not empty, so waiters wait for that pass.
    if (idleEnabled_ == value) return false;
    idleEnabled_ = value;
    if (value) {
      idleWork_ = true;
      queueEmpty_ = false;
    }
  }
  changed_.notify_all();
  return true;
}

bool TInitializationWorker::GetIdleEnabled() {
  std::lock_guard<std::mutex> l(lock_);
  return idleEnabled_;
}

void TInitializationWorker::UpdateQueueEmpty() {
  {
    std::lock_guard<std::mutex> l(lock_);
    // queueEmpty_ is set true only here, after a pass. A deferred job put back keeps it false.
    if (queue_.empty()) queueEmpty_ = true;
  }
  changed_.notify_all();
}

bool TInitializationWorker::HasDeferredJobs() {
  // Does not take lock_; Run calls it while holding the lock.
  for (const TWorkerJob& job : queue_)
    if (job.Object->GetInitState() == kInitIdle) return true;
  return false;
}

void TInitializationWorker::Run() {
  SetCurrentThreadName("Initialisierungsthread " + std::to_string(number_));
  SetThreadPriorityIndex(GetCurrentThreadHandle(), tpLowest);
  try {
    std::unique_lock<std::mutex> l(lock_);
    for (;;) {
      const auto woken = [this] { return terminate_.load() || newJob_ || deviceLost_ || (idleEnabled_ && idleWork_); };
      // Deferred jobs wait for the player's time: look again now and then.
      bool timedOut = false;
      // With deferred jobs present, the wait times out after kDeferredPoll. A timeout alone starts
      // a normal pass, so deferred jobs that have come due are picked up.
      if (HasDeferredJobs())
        timedOut = !changed_.wait_for(l, kDeferredPoll, woken);
      else
        changed_.wait(l, woken);
      if (terminate_.load()) break;
      if (deviceLost_) {
        deviceLost_ = false;
        // deviceAvailable_ is cleared first, so a restore from before this loss does not end the
        // pause at once. devicePaused_ releases WaitUntilPaused, and no job runs until the restore
        // or termination.
        deviceAvailable_ = false;
        devicePaused_ = true;
        changed_.notify_all();
        changed_.wait(l, [this] { return terminate_.load() || deviceAvailable_; });
        if (terminate_.load()) break;
        LogMessageFmt("Gerät wieder verfügbar, Initialisierung wird fortgesetzt.");
        continue;
      }
      if (newJob_ || timedOut) {
        // The lock is dropped for the pass, which takes it per job, so QueueJob and the waiters
        // can proceed.
        l.unlock();
        ProcessJobs(false);
        UpdateQueueEmpty();
        l.lock();
      } else if (idleEnabled_ && idleWork_) {
        // Cleared before the pass; ProcessJobs sets it again when a job stays deferred, which asks
        // for another idle pass.
        idleWork_ = false;
        l.unlock();
        ProcessJobs(true);
        UpdateQueueEmpty();
        l.lock();
      }
    }
  } catch (...) {
    ReportFailure(CurrentExceptionText());
  }
  std::lock_guard<std::mutex> l(lock_);
  // Set on every exit, including after an exception, so that the queue-empty and pause waiters
  // stop waiting.
  threadEnded_ = true;
  notBusy_ = true;
  changed_.notify_all();
}

void TInitializationWorker::ReportFailure(const std::string& what) {
  const std::string message = kWorkerExceptionPrefix + what;
  LogMessageFmt("%s", message);
  // The handler runs on the main thread with its own copies of the handler and the message.
  if (onError_) QueueOnMainThread([handler = onError_, message] { handler(message); });
}

void TInitializationWorker::ProcessJobs(bool idle) {
  if (idle) LogMessageFmt("Idle init");
  std::size_t i = 0;
  while (!terminate_.load()) {
    TWorkerJob job;
    {
      std::lock_guard<std::mutex> l(lock_);
      // Idle passes take only deferred jobs; others wait while they are not due.
      while (i < queue_.size()) {
        const TWorkerJob& candidate = queue_[i];
        const bool deferred = candidate.Object->GetInitState() == kInitIdle;
        // Values are widened to 64 bits before the subtraction. A non-idle pass takes a deferred
        // job from 1000 before its due time. Example: for a job due at 5000, a time of 4100 takes
        // it and 3900 skips it.
        if (idle ? deferred : !deferred || std::int64_t{Now()} >= std::int64_t{candidate.Object->GetDueTime()} - 1000)
          break;
        ++i;
      }
      if (i >= queue_.size()) {
        // Only a normal pass clears newJob_, so Run then blocks until a new signal or a
        // deferred-job timeout.
        if (!idle) newJob_ = false;
        return;
      }
      job = std::move(queue_[i]);
      job.QueueIndex = static_cast<int>(i);
      queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(i));
      notBusy_ = false;
    }
    job.Idle = idle;
    try {
      const std::int32_t state = job.Object->GetInitState();
      // An object that is already running, done or failed is not run again, but it is still
      // signalled ready below.
      if (state == kInitNone || state == kInitQueued || state == kInitIdle) RunJob(job);
    } catch (...) {
      // The object stays failed for its users; the log says which and why.
      LogMessageFmt("Initialisierungsauftrag fehlgeschlagen: Objekt %s: %s", Describe(job.Object),
                    CurrentExceptionText());
      job.Object->SetInitState(kInitFailed);
    }
    std::lock_guard<std::mutex> l(lock_);
    if (job.Object->GetInitState() == kInitIdle) {
      // Back to its place; the pass goes on behind it, so that each job runs at most once a pass.
      const std::size_t at = std::min(static_cast<std::size_t>(job.QueueIndex), queue_.size());
      queue_.insert(queue_.begin() + static_cast<std::ptrdiff_t>(at), std::move(job));
      idleWork_ = true;
      i = at + 1;
    } else {
      job.Object->SignalReady();
    }
    notBusy_ = true;
    changed_.notify_all();
  }
}

void TInitializationWorker::RunJob(TWorkerJob& job) {
  const Ref<IInitializable>& obj = job.Object;
  obj->SetInitState(kInitRunning);
  LogMessageFmt("Führe Initialisierungsauftrag aus: Objekt %s", Describe(obj));
  if (Ref<IHasDependencies> has = QueryAs<IHasDependencies>(obj.get())) {
    Ref<IInterfaceList> deps = has->GetDependencies();
    for (int i = 0; deps && i < deps->GetCount(); ++i) {
      Ref<ISlideShowObjectDependency> dep = deps->Get(i).As<ISlideShowObjectDependency>();
      TSlideShowObject* target = dep ? dep->GetObject() : nullptr;
      Ref<IInitializable> other = target ? QueryAs<IInitializable>(static_cast<ITrack*>(target)) : nullptr;
      if (!other) continue;
      LogMessageFmt("Warte auf Abhängigkeit %s", Describe(other));
      // A ready dependency is skipped. A failed one fails this object, and a deferred one defers
      // it. A dependency that is queued or still running does not stop the job.
      if (other->IsReady()) continue;
      const std::int32_t state = other->GetInitState();
      if (state == kInitFailed) {
        LogMessageFmt("Abhängigkeit %s wurde wegen eines Fehlers oder eines Abbruchs nicht initialisiert.",
                      Describe(other));
        obj->SetInitState(kInitFailed);
        return;
      }
      if (state == kInitIdle) {
        LogMessageFmt("Abhängigkeit %s wurde für Idle-Initialisierung zurückgestellt", Describe(other));
        obj->SetInitState(kInitIdle);
        return;
      }
    }
  }
  LogMessageFmt("Beginne Initialisierung");
  TInitializationJob record;
  record.Target = job.Target;
  record.Player = job.Player;
  // The object can stop once termination is requested, and it reads the player time through the
  // worker's clock.
  record.Cancelled = [this] { return terminate_.load(); };
  record.Idle = job.Idle;
  record.PlayerTime = [this] { return Now(); };
  // A result of too early defers the object, so ProcessJobs puts it back. Any result other than
  // done or too early fails it.
  switch (obj->IdleInitialize(record)) {
    case kIdleDone:
      obj->SetInitState(kInitDone);
      break;
    case kIdleTooEarly:
      obj->SetInitState(kInitIdle);
      break;
    default:
      obj->SetInitState(kInitFailed);
      break;
  }
  LogMessageFmt("Fertig");
}

// ---- the pool

TThreadedInitialization::TThreadedInitialization(int count, TPlayerClock clock, TWorkerErrorHandler onError) {
  // At least one worker is always made, so workers_.front() is valid.
  count = std::max(1, count);
  LogMessageFmt("Erzeuge %d Initialisierungsthreads", count);
  for (int i = 0; i < count; ++i) workers_.push_back(std::make_unique<TInitializationWorker>(i, clock, onError));
}

TThreadedInitialization::~TThreadedInitialization() {
  for (auto& worker : workers_) {
    LogMessageFmt("Terminiere Initialisierungsthread %d", worker->GetWorkerNumber());
    worker->Terminate();
  }
  for (auto& worker : workers_) worker->Join();
}

void TThreadedInitialization::QueueObjects(IInterfaceList& list, const Ref<IBitmap32>& target, TObject* player) {
  // Ties go to the earliest worker. Later objects stay on the chosen worker unless they ask for a
  // new one.
  const auto leastLoaded = [this] {
    TInitializationWorker* best = workers_.front().get();
    int bestCount = best->GetQueueCount();
    for (auto& worker : workers_) {
      const int count = worker->GetQueueCount();
      if (count < bestCount) {
        best = worker.get();
        bestCount = count;
      }
    }
    return best;
  };
  TInitializationWorker* worker = leastLoaded();
  for (int i = 0; i < list.GetCount();) {
    // Entries without IInitializable stay in the list. Queued ones are deleted, so i advances only
    // past skipped entries.
    Ref<IInitializable> obj = list.Get(i) ? list.Get(i).As<IInitializable>() : nullptr;
    if (!obj) {
      ++i;
      continue;
    }
    if (obj->GetNewWorker()) worker = leastLoaded();
    worker->QueueJob(target, player, obj);
    list.Delete(i);
  }
}

void TThreadedInitialization::CancelAllJobs() {
  for (auto& worker : workers_) {
    worker->RemoveJobs();
    worker->WaitUntilNotBusy();
  }
}

void TThreadedInitialization::NotifyDeviceLost() {
  for (auto& worker : workers_) worker->RequestPause();
  // All pauses are requested before any is awaited, so the workers stop in parallel.
  for (auto& worker : workers_) worker->WaitUntilPaused();
}

void TThreadedInitialization::NotifyDeviceRestored() {
  for (auto& worker : workers_) worker->ResumeAfterDeviceRestore();
}

void TThreadedInitialization::EnableIdleInitialization() {
  for (auto& worker : workers_) worker->SetIdleEnabled(true);
}

void TThreadedInitialization::DisableIdleInitialization() {
  for (auto& worker : workers_) worker->SetIdleEnabled(false);
}

void TThreadedInitialization::WaitForAllJobs() {
  for (auto& worker : workers_) worker->WaitUntilQueueEmpty();
}

}  // namespace ost
