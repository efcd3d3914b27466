#include "framework/BaseCacheImp.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>

#include "platform/SysUtils.h"

namespace ost {

namespace {

std::atomic<TCacheTickSource> tickSource{nullptr};

TCacheTick SteadyTick() {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
  return std::max<TCacheTick>(ms.count(), 1);
}

}  // namespace

TCacheTick GetCacheTick() {
  const TCacheTickSource source = tickSource.load(std::memory_order_acquire);
  return source ? source() : SteadyTick();
}

TCacheTickSource SetCacheTickSource(TCacheTickSource source) {
  return tickSource.exchange(source, std::memory_order_acq_rel);
}

// ---- TCacheItemValidInfo ----

std::unique_ptr<TCacheItemValidInfo> TCacheItemValidInfo::CreateWithDuration(std::int32_t duration, bool sliding) {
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
  return validInfo_ ? validInfo_->Kind : TCacheItemValidInfo::vkAlways;
}

bool TBaseCacheItem::IsValid() const {
  if (!validInfo_) return true;
  switch (validInfo_->Kind) {
    case TCacheItemValidInfo::vkExpiring:
    case TCacheItemValidInfo::vkSliding:
      return validInfo_->GetTick() <= validInfo_->ExpiryTick;
    default:
      return true;
  }
}

void TBaseCacheItem::Touch() {
  if (!validInfo_ || validInfo_->Kind != TCacheItemValidInfo::vkSliding) return;
  validInfo_->ExpiryTick = std::max(validInfo_->ExpiryTick, validInfo_->GetTick() + validInfo_->Duration);
}

// ---- TBaseCache ----

TBaseCache::TBaseCache() : lastCleanupTick_(GetCacheTick()) {}

void TBaseCache::SetMaxSize(std::int64_t value) {
  maxSize_ = value;
  TrimToMaxSize();
}

TBaseCacheItem* TBaseCache::FindItem(std::string_view key) {
  for (const auto& item : items_)
    if (item->Key == key) return item.get();
  return nullptr;
}

TBaseCacheItem* TBaseCache::Item(int index) const {
  if (index < 0 || index >= ItemCount())
    throw Exception(Format("Listenindex überschreitet das Maximum (%d)", {std::to_string(index)}));
  return items_[static_cast<std::size_t>(index)].get();
}

void TBaseCache::AddItem(std::unique_ptr<TBaseCacheItem> item) {
  if (!item) return;
  items_.push_back(std::move(item));
  ListChanged();
}

void TBaseCache::SortItems() {
  if (sorted_) return;
  // Stable, so items with the same expiry keep the order in which they came.
  std::stable_sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) {
    const bool aNever = a->ValidKind() == TCacheItemValidInfo::vkAlways;
    const bool bNever = b->ValidKind() == TCacheItemValidInfo::vkAlways;
    if (aNever || bNever) return !aNever && bNever;
    return a->ValidInfo().ExpiryTick < b->ValidInfo().ExpiryTick;
  });
  sorted_ = true;
}

void TBaseCache::Changed() {
  MarkUnsorted();
  CleanupIfDue();
  TrimToMaxSize();
}

void TBaseCache::CleanupIfDue() {
  if (GetCacheTick() - lastCleanupTick_ >= cleanupInterval_) RemoveExpired();
}

void TBaseCache::RemoveExpired() {
  // Stamped first: the change at the end of the batch runs CleanupIfDue again, which must not sweep
  // a second time.
  lastCleanupTick_ = GetCacheTick();
  BeginUpdate();
  try {
    for (std::size_t i = items_.size(); i-- > 0;)
      if (!items_[i]->IsValid()) DeleteItem(i);
  } catch (...) {
    --updateCount_;
    throw;
  }
  EndUpdate();
}

void TBaseCache::TrimToMaxSize() {
  if (maxSize_ == 0) return;
  std::int64_t total = GetTotalSize();
  if (total <= maxSize_) return;
  SortItems();
  BeginUpdate();
  try {
    for (std::size_t i = 0; i < items_.size() && total > maxSize_;) {
      const std::int64_t size = items_[i]->GetSize();
      if (size <= 0) {  // unknown or empty: shedding it would gain nothing
        ++i;
        continue;
      }
      DeleteItem(i);
      total -= size;
    }
  } catch (...) {
    --updateCount_;
    throw;
  }
  EndUpdate();
}

std::int64_t TBaseCache::GetTotalSize() {
  std::int64_t total = 0;
  for (const auto& item : items_) {
    const std::int64_t size = item->GetSize();
    if (size != -1) total += size;
  }
  return total;
}

void TBaseCache::Clear() {
  BeginUpdate();
  items_.clear();
  ListChanged();
  EndUpdate();
}

void TBaseCache::DeleteItem(std::size_t index) {
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
  ListChanged();
}

void TBaseCache::ListChanged() {
  if (updateCount_ == 0)
    Changed();
  else
    changedDuringUpdate_ = true;
}

void TBaseCache::EndUpdate() {
  if (updateCount_ <= 0) return;
  if (--updateCount_ == 0 && changedDuringUpdate_) {
    changedDuringUpdate_ = false;
    Changed();
  }
}

}  // namespace ost
