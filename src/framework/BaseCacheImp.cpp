/*
 * Keeps cache items under a tick clock: an atomic, replaceable source that by default reads
 * steady-clock milliseconds. Each item may carry validity info, either expiring at a tick or
 * sliding by a duration on Touch; an item without it is valid forever. TBaseCache owns its items
 * in an event list and routes the list's changes to ItemsChanged. Changed marks the order
 * unsorted, sweeps expired items once per cleanup interval, and trims the total size down to the
 * maximum, soonest expiry first. Batches of deletions run inside one BeginUpdate/EndUpdate pair.
 */
#include "framework/BaseCacheImp.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>

#include "framework/ListTools.h"

namespace ost {

namespace {

// Null means the steady clock; the atomic lets a source set on one thread be seen on others.
std::atomic<TCacheTickSource> tickSource{nullptr};

TCacheTick SteadyTick() {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
  // Never below 1: a clock reading 0 ms gives tick 1.
  return std::max<TCacheTick>(ms.count(), 1);
}

}  // namespace

TCacheTick GetCacheTick() {
  const TCacheTickSource source = tickSource.load(std::memory_order_acquire);
  return source ? source() : SteadyTick();
}

TCacheTickSource SetCacheTickSource(TCacheTickSource source) {
  ReportHookSet(kCacheTickSourceHook, static_cast<bool>(source));
  // Returns the previous source, so a caller can put it back.
  return tickSource.exchange(source, std::memory_order_acq_rel);
}

// ---- TCacheItemValidInfo ----

std::unique_ptr<TCacheItemValidInfo> TCacheItemValidInfo::CreateWithDuration(std::int32_t duration, bool sliding) {
  // The expiry is now plus the duration: at tick 5000 with 300, that is 5300. The sliding kind
  // keeps the duration for Touch.
  const TCacheTick expiry = GetCacheTick() + duration;
  return sliding ? CreateSliding(expiry, duration) : CreateExpiring(expiry);
}

std::unique_ptr<TCacheItemValidInfo> TCacheItemValidInfo::CreateSliding(TCacheTick expiryTick, std::int32_t duration) {
  auto info = std::make_unique<TCacheItemValidInfo>();
  info->Kind = vkSliding;
  info->Duration = duration;
  info->ExpiryTick = expiryTick;
  return info;
}

std::unique_ptr<TCacheItemValidInfo> TCacheItemValidInfo::CreateExpiring(TCacheTick expiryTick) {
  auto info = std::make_unique<TCacheItemValidInfo>();
  info->Kind = vkExpiring;
  info->ExpiryTick = expiryTick;
  return info;
}

// ---- TBaseCacheItem ----

TCacheItemValidInfo& TBaseCacheItem::ValidInfo() {
  if (!validInfo_) validInfo_ = std::make_unique<TCacheItemValidInfo>();
  return *validInfo_;
}

TCacheItemValidInfo::TKind TBaseCacheItem::ValidKind() const {
  // With no info the item counts as vkAlways, the same kind a default-made info gets from
  // ValidInfo.
  return validInfo_ ? validInfo_->Kind : TCacheItemValidInfo::vkAlways;
}

bool TBaseCacheItem::IsValid() const {
  if (!validInfo_) return true;
  switch (validInfo_->Kind) {
    case TCacheItemValidInfo::vkExpiring:
    case TCacheItemValidInfo::vkSliding:
      // Valid up to and including the expiry tick.
      return validInfo_->GetTick() <= validInfo_->ExpiryTick;
    default:
      return true;
  }
}

void TBaseCacheItem::Touch() {
  if (!validInfo_ || validInfo_->Kind != TCacheItemValidInfo::vkSliding) return;
  // Pushes the expiry to now plus Duration but never earlier: with expiry 5300, now 5100 and
  // duration 300, the expiry becomes 5400.
  validInfo_->ExpiryTick = std::max(validInfo_->ExpiryTick, validInfo_->GetTick() + validInfo_->Duration);
}

// ---- TBaseCacheItemList ----

void TBaseCacheItemList::Delete(int index) {
  // EndUpdate runs on a throw as well, so the update count never stays raised.
  BeginUpdate();
  try {
    TObjectListEvent::Delete(index);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

int TBaseCacheItemList::Remove(TObject* obj) {
  BeginUpdate();
  int index;
  try {
    index = TObjectListEvent::Remove(obj);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  return index;
}

// ---- TBaseCache ----

TBaseCache::TBaseCache() : lastCleanupTick_(GetCacheTick()) {
  items_.OnChange = TNotifyEvent::Of<&TBaseCache::ItemsChanged>(this);
}

template <class F>
void TBaseCache::UnderOneUpdate(F&& batch) {
  items_.BeginUpdate();
  try {
    batch();
  } catch (...) {
    items_.EndUpdate();
    throw;
  }
  items_.EndUpdate();
}

void TBaseCache::SetMaxSize(std::int64_t value) {
  maxSize_ = value;
  // Lowering the maximum trims the cache at once.
  TrimToMaxSize();
}

TBaseCacheItem* TBaseCache::FindItem(std::string_view key) {
  // A linear search that returns the first item with the key in the current order, which sorting
  // can change.
  for (int i = 0; i < items_.GetCount(); ++i) {
    TBaseCacheItem* item = items_.GetCacheItem(i);
    if (item->Key == key) return item;
  }
  return nullptr;
}

void TBaseCache::AddItem(std::unique_ptr<TBaseCacheItem> item) {
  // A null item is ignored; otherwise the list takes ownership of it.
  if (item) items_.Add(item.release());
}

void TBaseCache::SortItems() {
  if (sorted_) return;
  items_.Sort([](TObject* a, TObject* b) {
    const auto* x = static_cast<TBaseCacheItem*>(a);
    const auto* y = static_cast<TBaseCacheItem*>(b);
    const bool xNever = x->ValidKind() == TCacheItemValidInfo::vkAlways;
    const bool yNever = y->ValidKind() == TCacheItemValidInfo::vkAlways;
    // Items that never expire sort after all expiring ones; two of them compare as equal.
    if (xNever || yNever) return static_cast<int>(xNever) - static_cast<int>(yNever);
    return CompareIntegers(x->ExpiryTick(), y->ExpiryTick());
  });
  sorted_ = true;
}

void TBaseCache::Changed() {
  MarkUnsorted();
  CleanupIfDue();
  TrimToMaxSize();
}

void TBaseCache::CleanupIfDue() {
  // Sweeps only once cleanupInterval_ ticks have passed since the last sweep.
  if (GetCacheTick() - lastCleanupTick_ >= cleanupInterval_) RemoveExpired();
}

void TBaseCache::RemoveExpired() {
  // Stamped first: the change at the end of the update runs CleanupIfDue again, which must not sweep
  // a second time.
  lastCleanupTick_ = GetCacheTick();
  UnderOneUpdate([this] {
    // Walks backward, so a deletion does not shift items still to be checked.
    for (int i = items_.GetCount(); i-- > 0;)
      if (!items_.GetCacheItem(i)->IsValid()) items_.Delete(i);
  });
}

void TBaseCache::TrimToMaxSize() {
  // A maximum of 0 means no limit.
  if (maxSize_ == 0) return;
  std::int64_t total = GetTotalSize();
  if (total <= maxSize_) return;
  SortItems();
  UnderOneUpdate([&] {
    // Deletes from the front of the sorted list, soonest expiry first; i stays put after a
    // deletion because the next item moves into its place. With a maximum of 100 and sizes 40, 0,
    // 50, 30 (total 120), deleting the 40 leaves 80 and the loop stops.
    for (int i = 0; i < items_.GetCount() && total > maxSize_;) {
      const std::int64_t size = items_.GetCacheItem(i)->GetSize();
      if (size <= 0) {  // unknown or empty: shedding it would gain nothing
        ++i;
        continue;
      }
      items_.Delete(i);
      total -= size;
    }
  });
}

std::int64_t TBaseCache::GetTotalSize() {
  std::int64_t total = 0;
  for (int i = 0; i < items_.GetCount(); ++i) {
    const std::int64_t size = items_.GetCacheItem(i)->GetSize();
    // A size of -1 counts as unknown and is left out of the total.
    if (size != -1) total += size;
  }
  return total;
}

void TBaseCache::Clear() { items_.Clear(); }

}  // namespace ost
