#include "platform/MainThread.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace ost {
namespace {

struct Call {
  std::function<void()> fn;
  bool waited = false;
  bool done = false;
  std::exception_ptr error;
};

struct Dispatcher {
  std::mutex mutex;
  std::condition_variable pending;  // signalled when a call is queued
  std::condition_variable finished; // signalled when a waited call has run
  std::deque<std::shared_ptr<Call>> queue;
  std::function<void()> wake;
  std::thread::id mainId = std::this_thread::get_id();
};

// The dispatcher lives until the process ends and is never destroyed: a detached worker (a timer's
// disable thread, say) may still wait in Synchronize while the main thread runs the exit handlers, and
// destroying a condition variable that a thread waits on blocks the exit for ever.
Dispatcher& D() {
  static Dispatcher& d = *new Dispatcher;
  return d;
}

// The thread that runs static initialisation is the thread that starts the program.
const bool kInitMain = (D(), true);

void Hand(std::shared_ptr<Call> call) {
  std::function<void()> wake;
  {
    std::lock_guard lock(D().mutex);
    D().queue.push_back(std::move(call));
    wake = D().wake;
  }
  D().pending.notify_all();
  if (wake) wake();
}

}  // namespace

void SetMainThread() {
  std::lock_guard lock(D().mutex);
  D().mainId = std::this_thread::get_id();
}

bool IsMainThread() {
  (void)kInitMain;
  std::lock_guard lock(D().mutex);
  return D().mainId == std::this_thread::get_id();
}

void Synchronize(std::function<void()> fn) {
  if (IsMainThread()) {
    fn();
    return;
  }
  auto call = std::make_shared<Call>();
  call->fn = std::move(fn);
  call->waited = true;
  Hand(call);
  std::exception_ptr error;
  {
    std::unique_lock lock(D().mutex);
    D().finished.wait(lock, [&] { return call->done; });
    // Take the error out of the shared call, so the exception object is released on this thread only.
    error = std::move(call->error);
  }
  if (error) std::rethrow_exception(error);
}

void QueueOnMainThread(std::function<void()> fn) {
  auto call = std::make_shared<Call>();
  call->fn = std::move(fn);
  Hand(std::move(call));
}

bool CheckSynchronize(int timeoutMs) {
  std::deque<std::shared_ptr<Call>> batch;
  {
    std::unique_lock lock(D().mutex);
    if (D().queue.empty() && timeoutMs > 0)
      D().pending.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return !D().queue.empty(); });
    batch.swap(D().queue);
  }
  for (auto& call : batch) {
    try {
      call->fn();
    } catch (...) {
      if (call->waited) call->error = std::current_exception();
    }
    if (call->waited) {
      {
        std::lock_guard lock(D().mutex);
        call->done = true;
      }
      D().finished.notify_all();
    }
  }
  return !batch.empty();
}

void SetWakeMainThreadHandler(std::function<void()> handler) {
  ReportHookSet(kWakeMainThreadHandlerHook, static_cast<bool>(handler));
  std::lock_guard lock(D().mutex);
  D().wake = std::move(handler);
}

}  // namespace ost
