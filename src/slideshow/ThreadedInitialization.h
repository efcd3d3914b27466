// Threaded initialization: workers, each a thread with its own job queue, prepare playable objects
// (IInitializable) in their own time so that the player draws its frames on time. Objects that are
// not due soon defer their work; the workers do it in idle time or when the object's start comes
// close.
//
// Hand-over to the player: a job sets the object's state (3 initialized, 4 failed or cancelled, 5
// deferred) and then signals its ready event. The player uses an object only once IsReady answered
// True or WaitUntilReady returned; the ready event's lock orders every write of the initialization
// before the player's reads. A worker never touches an object again after signalling it ready, except
// for a deferred job, whose object stays in state 5 without being signalled. A job that raises marks
// its object failed and signals it ready; a failure that escapes a worker's loop ends that worker and
// is handed to the main thread as the text "TInitializationWorker-Exception: " and the message, for the
// error handler the document gives the pool (the document reports it).
//
// Threads: QueueObjects, CancelAllJobs, the idle switches, WaitForAllJobs and the destructor belong to
// the player's thread (the main thread); each worker guards its queue with its own lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/InterfaceList.h"
#include "slideshow/PlayableSlideShowObject.h"

namespace ost {

// Log and error texts.
inline constexpr const char* kWorkerExceptionPrefix = "TInitializationWorker-Exception: ";

// One queued initialization of an object.
struct TWorkerJob {
  Ref<IInitializable> Object;
  TObject* Player = nullptr;
  Ref<IBitmap32> Target;
  // The position the job had in its queue when it was taken out; -1 before.
  int QueueIndex = -1;
  bool Idle = false;
};

// The player's current show time in ms; a worker without one takes the time as 0.
using TPlayerClock = std::function<std::int32_t()>;
// Told, on the main thread, the text of a failure that ended a worker.
using TWorkerErrorHandler = std::function<void(const std::string& message)>;

// A thread with its own job queue, at the lowest priority. It takes its jobs in queue order, passes
// over deferred ones until the player's time reaches their due time minus 1000 ms, and runs deferred
// ones in idle time while idle initialization is enabled.
class TInitializationWorker {
 public:
  TInitializationWorker(int number, TPlayerClock clock, TWorkerErrorHandler onError);
  // Terminates and joins the thread; queued jobs are dropped.
  ~TInitializationWorker();
  TInitializationWorker(const TInitializationWorker&) = delete;
  TInitializationWorker& operator=(const TInitializationWorker&) = delete;

  // State 1 and appended under the queue lock, then the worker is woken.
  void QueueJob(const Ref<IBitmap32>& target, TObject* player, const Ref<IInitializable>& obj);
  int GetQueueCount();
  int GetWorkerNumber() const { return number_; }
  // Removes every queued job without touching its object.
  void RemoveJobs();
  // Returns once no job runs. On the main thread the calls queued for it are served meanwhile.
  void WaitUntilNotBusy();
  // Returns once the queue is empty, waiting in slices of 1000 ms; on the main thread the calls
  // queued for it are served between the slices.
  void WaitUntilQueueEmpty();
  // The device is gone: the worker pauses after its current job; WaitUntilPaused returns once it has.
  void RequestPause();
  void WaitUntilPaused();
  void ResumeAfterDeviceRestore();
  // Idle initialization on or off; True when the setting changed.
  bool SetIdleEnabled(bool value);
  bool GetIdleEnabled();
  // Asks the thread to end; Join waits for it.
  void Terminate();
  void Join();

 private:
  void Run();
  // One pass over the queue; Idle takes only deferred jobs and runs them as idle work.
  void ProcessJobs(bool idle);
  // Runs the object's initialization (dependencies first) and sets its state.
  void RunJob(TWorkerJob& job);
  void UpdateQueueEmpty();
  // Ends the worker's loop: the text goes to the error handler on the main thread.
  void ReportFailure(const std::string& what);
  bool HasDeferredJobs();
  std::int32_t Now() const { return clock_ ? clock_() : 0; }

  const int number_;
  const TPlayerClock clock_;
  const TWorkerErrorHandler onError_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<TWorkerJob> queue_;
  std::atomic<bool> terminate_{false};
  bool newJob_ = false;
  bool idleEnabled_ = false;
  bool idleWork_ = false;
  bool deviceLost_ = false;
  bool deviceAvailable_ = true;
  bool devicePaused_ = false;
  bool queueEmpty_ = true;
  bool notBusy_ = true;
  bool threadEnded_ = false;
  std::thread thread_;
};

// The pool of workers the player hands its objects to.
class TThreadedInitialization {
 public:
  // Count workers (at least one), numbered from 0. OnError is called on the main thread with the text
  // of a failure that ended a worker ("TInitializationWorker-Exception: " and the message).
  explicit TThreadedInitialization(int count, TPlayerClock clock = nullptr, TWorkerErrorHandler onError = nullptr);
  // Terminates every worker (termination wins over queued jobs) and waits for each to end.
  ~TThreadedInitialization();
  TThreadedInitialization(const TThreadedInitialization&) = delete;
  TThreadedInitialization& operator=(const TThreadedInitialization&) = delete;

  // Queues every entry of List that is IInitializable at the least-loaded worker (the first with the
  // shortest queue), choosing again first for an object that asks for a new worker; queued entries
  // leave List, the others stay.
  void QueueObjects(IInterfaceList& list, const Ref<IBitmap32>& target, TObject* player);
  // Empties every queue, leaving the objects as they are (the player resets them), and returns once
  // no job runs any more.
  void CancelAllJobs();
  void NotifyDeviceLost();
  void NotifyDeviceRestored();
  void EnableIdleInitialization();
  void DisableIdleInitialization();
  // Returns once every queue is empty.
  void WaitForAllJobs();
  int GetWorkerCount() const { return static_cast<int>(workers_.size()); }
  TInitializationWorker& GetWorker(int index) { return *workers_.at(static_cast<std::size_t>(index)); }

 private:
  std::vector<std::unique_ptr<TInitializationWorker>> workers_;
};

// The entries of Obj's dependencies (or, with UseDependants, of its reverse dependencies) in reverse
// visiting order, so that deeper dependencies come before the entries that need them; with Recursive
// the walk descends into each entry's own dependencies right after visiting it. An entry met again
// moves to the front instead of appearing twice; a cycle ends the descent.
Ref<IInterfaceList> CollectDependencies(TSlideShowObject* obj, bool recursive, bool useDependants);

}  // namespace ost
