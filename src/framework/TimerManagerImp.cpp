/*
 * Runs the timers: the manager keeps a list of counted items, a polling thread scans it about
 * every millisecond, and each due item is fired on a detached thread that calls its handler
 * directly or through Synchronize. An item's pending-fire counter goes up before that thread
 * starts and down after the handler; while it is nonzero the scan neither tests nor deletes the
 * item. The scan lock is recursive because a scan's CheckLimits can disable an item, whose
 * SetEnabled calls back into UpdateThread on the same thread.
 */
#include "framework/TimerManagerImp.h"

#include <algorithm>
#include <chrono>

#include "framework/ThreadTools.h"
#include "platform/FailureReport.h"
#include "platform/MainThread.h"

namespace ost {

std::uint64_t GetMonotonicTickCount() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

namespace {

// Runs Step on the main thread (waiting for it) when Synchronized is True, else on the calling thread.
// A failing handler leaves its item usable; its failure goes to the log.
void RunHandlerStep(bool synchronized, const std::function<void()>& step) {
  // Catching here keeps an exception from leaving the detached thread's function, which would end
  // the process through std::terminate.
  try {
    if (synchronized)
      Synchronize(step);
    else
      step();
  } catch (...) {
    ReportCaughtFailure("Ein Zeitgeber-Ereignis ist fehlgeschlagen");
  }
}

}  // namespace

// --- TTimerItem

bool TTimerItem::GetEnabled() { return Read(enabled_); }

void TTimerItem::SetEnabled(bool value) {
  bool notifyDisable;
  TTimerManager* manager;
  {
    std::lock_guard guard(lock_);
    enabled_ = value;
    if (value) {
      // Enabling restarts the count: TestDue measures elapsed time from this tick and compares
      // whole intervals with fireCount_.
      startTick_ = tick_();
      fireCount_ = 0;
    }
    notifyDisable = !value && static_cast<bool>(onDisable_);
    manager = manager_;
  }
  if (notifyDisable) {
    // The thread holds its own counted reference: the item stays alive until OnDisable has run, even
    // when the client drops the item at once.
    std::thread([item = Ref<ITimerItem>(this)] {
      SetCurrentThreadName("TDisableTimerThread");
      RunHandlerStep(item->GetSynchronized(), [&item] {
        if (auto onDisable = item->GetOnDisable()) onDisable(item);
      });
    }).detach();
  }
  // Called after lock_ is released: UpdateThread takes the scan lock, and Scan takes that lock
  // before an item's lock_, so holding both here in the other order is avoided.
  if (manager) manager->UpdateThread();
}

std::uint32_t TTimerItem::GetInterval() { return Read(interval_); }

void TTimerItem::SetInterval(std::uint32_t value) {
  std::lock_guard guard(lock_);
  interval_ = std::max<std::uint32_t>(value, 1);
}

TTimerItemEvent TTimerItem::GetOnTimer() { return Read(onTimer_); }

void TTimerItem::SetOnTimer(const TTimerItemEvent& value) { Write(onTimer_, value); }

bool TTimerItem::GetRepeat() { return Read(repeat_); }

void TTimerItem::SetRepeat(bool value) { Write(repeat_, value); }

std::int32_t TTimerItem::GetFireCount() { return Read(fireCount_); }

std::int32_t TTimerItem::GetMaxCount() { return Read(maxCount_); }

void TTimerItem::SetMaxCount(std::int32_t value) { Write(maxCount_, value); }

TTimerItemDisableEvent TTimerItem::GetOnDisable() { return Read(onDisable_); }

void TTimerItem::SetOnDisable(const TTimerItemDisableEvent& value) { Write(onDisable_, value); }

std::uint64_t TTimerItem::GetStartTick() { return Read(startTick_); }

std::uint32_t TTimerItem::GetMaxDuration() { return Read(maxDuration_); }

void TTimerItem::SetMaxDuration(std::uint32_t value) { Write(maxDuration_, value); }

std::uint64_t TTimerItem::GetElapsed() { return Read(elapsed_); }

bool TTimerItem::GetSynchronized() { return Read(synchronized_); }

void TTimerItem::SetSynchronized(bool value) { Write(synchronized_, value); }

std::int32_t TTimerItem::GetDurationStep() {
  // Read before lock_ is taken: GetMaxDurationCount locks lock_ itself, and std::mutex is not
  // recursive. Example: MaxDuration 1000 and Interval 100 give count 10; Elapsed 350 gives step 3,
  // Elapsed 1500 gives 15, capped to 10.
  const std::int32_t count = GetMaxDurationCount();
  std::lock_guard guard(lock_);
  if (maxDuration_ == 0) return 0;
  const std::uint64_t step = elapsed_ * static_cast<std::uint64_t>(count) / maxDuration_;
  return static_cast<std::int32_t>(std::min<std::uint64_t>(step, static_cast<std::uint64_t>(count)));
}

std::int32_t TTimerItem::GetMaxDurationCount() {
  std::lock_guard guard(lock_);
  return static_cast<std::int32_t>(maxDuration_ / interval_);
}

std::int32_t TTimerItem::GetTag() { return Read(tag_); }

void TTimerItem::SetTag(std::int32_t value) { Write(tag_, value); }

bool TTimerItem::TestDue(std::uint64_t now) {
  std::lock_guard guard(lock_);
  if (!enabled_) return false;
  // A tick source that went backwards counts as no time elapsed.
  const std::uint64_t elapsed = now >= startTick_ ? now - startTick_ : 0;
  // Example: Interval 100, StartTick 1000, Now 1350: elapsed 350, intervals 3; with FireCount 0, 3
  // is at least 1, so it is due, FireCount becomes 3 and the next firing waits for elapsed 400.
  const std::uint64_t intervals = elapsed / interval_;
  if (intervals < static_cast<std::uint64_t>(fireCount_) + 1) return false;
  // One firing catches the count up: intervals missed while a firing was pending are not fired again.
  elapsed_ = elapsed;
  fireCount_ = static_cast<std::int32_t>(std::min<std::uint64_t>(intervals, INT32_MAX));
  return true;
}

void TTimerItem::CheckLimits() {
  bool disable;
  {
    std::lock_guard guard(lock_);
    // Decided under lock_, but SetEnabled runs after the guard ends because it takes lock_ itself.
    disable = !repeat_ || (maxCount_ != -1 && fireCount_ >= maxCount_) ||
              (maxDuration_ != 0 && elapsed_ >= maxDuration_);
  }
  if (disable) SetEnabled(false);
}

void TTimerItem::Fire(std::uint64_t elapsed) {
  TTimerManager* manager = Manager();
  // Raised here on the scanning thread, not in the new thread, so no scan can see the item due
  // again before its handler thread has started.
  pendingFires_.fetch_add(1);
  std::thread([item = Ref<ITimerItem>(this), self = this, elapsed, manager] {
    SetCurrentThreadName("TFireTimerThread");
    RunHandlerStep(item->GetSynchronized(), [&] {
      // A removed item's handler is skipped even when its firing was decided before the removal.
      if (self->Released()) return;
      if (auto onTimer = item->GetOnTimer()) onTimer(item, elapsed, manager);
    });
    // The manager waits for this before it ends; nothing of it is touched afterwards.
    self->pendingFires_.fetch_sub(1);
  }).detach();
}

void TTimerItem::DetachFromManager() { Write<TTimerManager*>(manager_, nullptr); }

TTimerManager* TTimerItem::Manager() { return Read(manager_); }

// --- TTimerManager

TTimerManager::TTimerManager() : TTimerManager(&GetMonotonicTickCount) {}

TTimerManager::TTimerManager(TTimerTickSource tick) : tick_(std::move(tick)) {}

TTimerManager::~TTimerManager() {
  // The thread is moved out under the scan lock and joined outside it, since its last Scan needs
  // that lock.
  std::jthread thread;
  {
    std::lock_guard guard(scanLock_);
    thread = std::move(thread_);
  }
  if (thread.joinable()) {
    thread.request_stop();
    thread.join();
  }
  // Pending handlers may still use this manager and its items, so the items are detached only
  // after those handlers are done.
  WaitForPendingFires();
  std::lock_guard guard(scanLock_);
  for (auto& item : items_) item->DetachFromManager();
  items_.clear();
}

Ref<ITimerItem> TTimerManager::AddItem() {
  Ref<TTimerItem> item;
  {
    std::lock_guard guard(scanLock_);
    item = Make<TTimerItem>(this, tick_);
    items_.push_back(item);
  }
  UpdateThread();
  return Ref<ITimerItem>(item.get());
}

void TTimerManager::RemoveItem(const Ref<ITimerItem>& item) {
  auto getter = QueryAs<IGetTTimerItem>(item.get());
  if (!getter) return;
  TTimerItem* target = getter->GetTTimerItem();
  std::lock_guard guard(scanLock_);
  auto it = std::find_if(items_.begin(), items_.end(), [target](const Ref<TTimerItem>& i) { return i.get() == target; });
  if (it == items_.end()) return;
  // Without a polling thread no firing can be decided, so the item is detached and erased at once.
  if (thread_.joinable()) {
    target->released_.store(true);  // the polling thread deletes it once no firing is pending
  } else {
    target->DetachFromManager();
    items_.erase(it);
  }
}

int TTimerManager::ItemCount() {
  std::lock_guard guard(scanLock_);
  return static_cast<int>(items_.size());
}

bool TTimerManager::PollingThreadRuns() {
  std::lock_guard guard(scanLock_);
  return thread_.joinable();
}

void TTimerManager::UpdateThread() {
  // A jthread left in stopped is stop-requested and joined by its destructor when this method
  // returns.
  std::jthread stopped;
  {
    std::lock_guard guard(scanLock_);
    if (!items_.empty() && !thread_.joinable())
      thread_ = std::jthread([this](std::stop_token stop) { Poll(stop); });
    else if (items_.empty() && thread_.joinable())
      stopped = std::move(thread_);
  }
  // Joined outside the scan lock, which the polling thread needs to finish its scan.
  if (stopped.joinable() && stopped.get_id() == std::this_thread::get_id()) stopped.detach();
}

void TTimerManager::Poll(std::stop_token stop) {
  SetCurrentThreadName("TTimerThread");
  // The idle class (nice 19) lets polling yield to the program's other work.
  SetThreadPriorityIndex(GetCurrentThreadHandle(), tpIdle);
  while (!stop.stop_requested()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Scan();
  }
}

void TTimerManager::Scan() {
  std::lock_guard guard(scanLock_);
  // Walked from the back so that erasing index i leaves the lower, still unvisited indices valid.
  for (std::size_t i = items_.size(); i-- > 0;) {
    Ref<TTimerItem> item = items_[i];
    const bool pending = item->PendingFires() != 0;
    if (item->Released()) {
      if (!pending) {
        item->DetachFromManager();
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
      }
      continue;
    }
    if (pending || !item->TestDue(tick_())) continue;
    // Elapsed is read after TestDue has caught it up, so the handler gets the elapsed time of this
    // firing.
    item->Fire(item->GetElapsed());
    // CheckLimits sees the FireCount that TestDue just set: with MaxCount 3 the item is disabled
    // in the scan that sets FireCount to 3 or more.
    item->CheckLimits();
  }
}

void TTimerManager::WaitForPendingFires() {
  for (;;) {
    bool pending = false;
    {
      std::lock_guard guard(scanLock_);
      // Any item with a nonzero counter keeps the wait going; the list is read afresh under the
      // scan lock each round.
      for (auto& item : items_) pending = pending || item->PendingFires() != 0;
    }
    if (!pending) return;
    // A synchronized handler waits for the main thread: serve it when this is the main thread.
    if (IsMainThread())
      CheckSynchronize(1);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace ost
