// The timer manager: one polling thread at idle priority serves every item; each firing runs on a short
// thread of its own, through the main-thread dispatcher when the item is synchronized.
//
// Threads: AddItem, RemoveItem and the item properties may be used from any thread. The scan of the
// list and the list itself are guarded by the manager's scan lock; an item's fields by the item's own
// lock. An item with a firing pending is neither tested nor deleted, so a handler never overlaps
// itself and an item removed while its handler runs leaves the list once the handler has returned.
// Short threads hold their item by a counted reference. Destroying the manager stops the polling
// thread and waits for pending firings (serving the main thread meanwhile when it runs there), so a
// handler may use the manager it is handed; for the same reason a handler must not drop the last
// reference to its manager.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/InterfaceImp.h"
#include "framework/TimerManagerInt.h"

namespace ost {

class TTimerItem;
class TTimerManager;

class IGetTTimerItem : public IInterface {
  OST_INTERFACE(IInterface, "{F6582F07-5794-4DD6-BECF-2A140C16E3A5}")
  virtual TTimerItem* GetTTimerItem() = 0;
};

// The tick source: milliseconds of a monotonic clock.
using TTimerTickSource = std::function<std::uint64_t()>;

// Milliseconds of the system's monotonic clock.
std::uint64_t GetMonotonicTickCount();

class TTimerItem : public Implements<TInterfaceImp, ITimerItem, IGetTTimerItem> {
  OST_CLASS(TTimerItem, TInterfaceImp)

 public:
  static constexpr std::uint32_t kDefaultInterval = 2000;

  TTimerItem(TTimerManager* manager, TTimerTickSource tick) : manager_(manager), tick_(std::move(tick)) {}

  bool GetEnabled() override;
  void SetEnabled(bool value) override;
  std::uint32_t GetInterval() override;
  void SetInterval(std::uint32_t value) override;
  TTimerItemEvent GetOnTimer() override;
  void SetOnTimer(const TTimerItemEvent& value) override;
  bool GetRepeat() override;
  void SetRepeat(bool value) override;
  std::int32_t GetFireCount() override;
  std::int32_t GetMaxCount() override;
  void SetMaxCount(std::int32_t value) override;
  TTimerItemDisableEvent GetOnDisable() override;
  void SetOnDisable(const TTimerItemDisableEvent& value) override;
  std::uint64_t GetStartTick() override;
  std::uint32_t GetMaxDuration() override;
  void SetMaxDuration(std::uint32_t value) override;
  std::uint64_t GetElapsed() override;
  bool GetSynchronized() override;
  void SetSynchronized(bool value) override;
  std::int32_t GetDurationStep() override;
  std::int32_t GetMaxDurationCount() override;
  std::int32_t GetTag() override;
  void SetTag(std::int32_t value) override;
  TTimerItem* GetTTimerItem() override { return this; }

  bool Released() const { return released_.load(); }
  int PendingFires() const { return pendingFires_.load(); }

 private:
  friend class TTimerManager;

  // The due test at tick Now: when due, Elapsed and FireCount are caught up and True is answered.
  bool TestDue(std::uint64_t now);
  // After a firing: disables the item when it does not repeat or has reached a limit.
  void CheckLimits();
  void Fire(std::uint64_t elapsed);
  void DetachFromManager();
  TTimerManager* Manager();
  template <class T>
  T Read(const T& field) {
    std::lock_guard guard(lock_);
    return field;
  }
  template <class T>
  void Write(T& field, const T& value) {
    std::lock_guard guard(lock_);
    field = value;
  }

  std::mutex lock_;
  std::atomic<bool> released_{false};
  std::atomic<int> pendingFires_{0};
  TTimerManager* manager_;  // cleared when the item leaves the list or the manager ends
  TTimerTickSource tick_;
  TTimerItemEvent onTimer_;
  TTimerItemDisableEvent onDisable_;
  bool enabled_ = false;
  std::uint64_t startTick_ = 0;
  std::uint32_t interval_ = kDefaultInterval;
  bool repeat_ = false;
  std::int32_t fireCount_ = 0;
  std::int32_t maxCount_ = -1;
  std::uint32_t maxDuration_ = 0;
  std::uint64_t elapsed_ = 0;
  bool synchronized_ = true;
  std::int32_t tag_ = 0;
};

class TTimerManager : public Implements<TCreateableObject, ITimerManager> {
  OST_CLASS(TTimerManager, TCreateableObject)

 public:
  // Ticks come from the system's monotonic clock.
  TTimerManager();
  // Ticks come from Tick (tests drive the clock themselves).
  explicit TTimerManager(TTimerTickSource tick);
  ~TTimerManager() override;

  Ref<ITimerItem> AddItem() override;
  void RemoveItem(const Ref<ITimerItem>& item) override;

  int ItemCount();
  bool PollingThreadRuns();

 private:
  friend class TTimerItem;

  // Starts the polling thread when the list holds items and none runs; stops it when the list is empty.
  void UpdateThread();
  void Poll(std::stop_token stop);
  void Scan();
  void WaitForPendingFires();

  TTimerTickSource tick_;
  std::recursive_mutex scanLock_;
  std::vector<Ref<TTimerItem>> items_;
  std::jthread thread_;
};

}  // namespace ost
