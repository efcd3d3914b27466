// The timer manager's interfaces: timers that need no window. A client asks the manager for an item,
// sets its interval and handler and enables it; the manager's polling thread decides when the item is
// due and runs the handler on a short thread of its own, or on the main thread when the item is
// synchronized.
//
// Ticks are milliseconds of a 64-bit monotonic clock, so they never wrap.
#pragma once

#include <cstdint>

#include "platform/Interface.h"
#include "platform/Method.h"

namespace ost {

class ITimerItem;
class ITimerManager;

// A firing: the item, its Elapsed at the moment the firing was decided, and the manager (valid while
// the handler runs).
using TTimerItemEvent = TMethod<void(const Ref<ITimerItem>& item, std::uint64_t elapsed, ITimerManager* manager)>;
using TTimerItemDisableEvent = TMethod<void(const Ref<ITimerItem>& item)>;

class ITimerManager : public IInterface {
  OST_INTERFACE(IInterface, "{C0B7EFAB-0DFE-4F84-B4A5-1175842D3641}")
  // A new, disabled item in the manager's list.
  virtual Ref<ITimerItem> AddItem() = 0;
  // Takes the item out of the list; an item whose handler runs leaves once the handler has returned.
  virtual void RemoveItem(const Ref<ITimerItem>& item) = 0;
};

class ITimerItem : public IInterface {
  OST_INTERFACE(IInterface, "{2045DE5B-4132-4685-85B4-BF99D52A2F0F}")
  virtual bool GetEnabled() = 0;
  // Enabling starts the interval anew from the current tick and resets FireCount; disabling calls
  // OnDisable on a short thread.
  virtual void SetEnabled(bool value) = 0;
  virtual std::uint32_t GetInterval() = 0;
  // 0 is stored as 1.
  virtual void SetInterval(std::uint32_t value) = 0;
  virtual TTimerItemEvent GetOnTimer() = 0;
  virtual void SetOnTimer(const TTimerItemEvent& value) = 0;
  virtual bool GetRepeat() = 0;
  virtual void SetRepeat(bool value) = 0;
  virtual std::int32_t GetFireCount() = 0;
  virtual std::int32_t GetMaxCount() = 0;
  // With Repeat: stop once FireCount reaches it; -1 means no limit.
  virtual void SetMaxCount(std::int32_t value) = 0;
  virtual TTimerItemDisableEvent GetOnDisable() = 0;
  virtual void SetOnDisable(const TTimerItemDisableEvent& value) = 0;
  virtual std::uint64_t GetStartTick() = 0;
  virtual std::uint32_t GetMaxDuration() = 0;
  // With Repeat: stop once Elapsed reaches it; 0 means no limit.
  virtual void SetMaxDuration(std::uint32_t value) = 0;
  virtual std::uint64_t GetElapsed() = 0;
  virtual bool GetSynchronized() = 0;
  virtual void SetSynchronized(bool value) = 0;
  // The lesser of Elapsed * GetMaxDurationCount / MaxDuration and GetMaxDurationCount; meaningful only
  // when MaxDuration > 0 (0 otherwise).
  virtual std::int32_t GetDurationStep() = 0;
  // MaxDuration div Interval.
  virtual std::int32_t GetMaxDurationCount() = 0;
  virtual std::int32_t GetTag() = 0;
  virtual void SetTag(std::int32_t value) = 0;
};

}  // namespace ost
