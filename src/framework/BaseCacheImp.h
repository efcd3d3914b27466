// The base cache: keyed items with a size and a validity rule (always, until a tick, or sliding),
// trimmed to a maximum total size and swept of expired items. Caches of concrete things (decoded
// bitmaps) derive from it and add items of their own kind.
//
// Ticks are milliseconds of a 64-bit monotonic clock, so expiry keeps working however long the program
// runs (a 32-bit tick count wraps after 49.7 days and would turn old items valid again).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/BaseCacheInt.h"
#include "framework/InterfaceImp.h"
#include "framework/ObjectListEvent.h"
#include "platform/HookId.h"

namespace ost {

using TCacheTick = std::int64_t;

// The current tick: milliseconds of the steady clock, never below 1 (so a tick of 0 is always past).
TCacheTick GetCacheTick();
// Replaces the clock behind GetCacheTick (tests drive time with it); nullptr restores the steady
// clock. Answers the previous source (nullptr for the steady clock).
using TCacheTickSource = TCacheTick (*)();
inline constexpr THookId kCacheTickSourceHook{"SetCacheTickSource"};
TCacheTickSource SetCacheTickSource(TCacheTickSource source);

// The validity rule of one cache item.
class TCacheItemValidInfo : public TObject {
  OST_CLASS(TCacheItemValidInfo, TObject)

 public:
  enum TKind : std::uint8_t { vkAlways = 0, vkExpiring = 1, vkSliding = 2 };

  // Always valid.
  TCacheItemValidInfo() = default;
  // Valid for Duration ms from now; a sliding rule is renewed by every Touch.
  static std::unique_ptr<TCacheItemValidInfo> CreateWithDuration(std::int32_t duration, bool sliding);
  static std::unique_ptr<TCacheItemValidInfo> CreateSliding(TCacheTick expiryTick, std::int32_t duration);
  static std::unique_ptr<TCacheItemValidInfo> CreateExpiring(TCacheTick expiryTick);

  virtual TCacheTick GetTick() const { return GetCacheTick(); }

  TKind Kind = vkAlways;
  std::int32_t Duration = 0;  // ms, sliding rules only
  TCacheTick ExpiryTick = 0;
};

class TBaseCacheItem : public TObject {
  OST_CLASS(TBaseCacheItem, TObject)

 public:
  TBaseCacheItem() : CreationTick(GetCacheTick()) {}
  explicit TBaseCacheItem(std::string key) : CreationTick(GetCacheTick()), Key(std::move(key)) {}

  // The item's size in bytes; -1 when unknown.
  virtual std::int64_t GetSize() const { return -1; }
  // Expiring and sliding rules hold while the current tick is not past ExpiryTick.
  virtual bool IsValid() const;
  virtual bool HasValidInfo() const { return validInfo_ != nullptr; }
  // Renews a sliding rule: it then holds for its Duration from now (never shorter than before).
  virtual void Touch();

  // The rule, made on first use as "always valid".
  TCacheItemValidInfo& ValidInfo();
  // Replaces the rule (the old one is freed); nullptr returns to "always valid".
  void SetValidInfo(std::unique_ptr<TCacheItemValidInfo> info) { validInfo_ = std::move(info); }
  // The rule's kind without making one.
  TCacheItemValidInfo::TKind ValidKind() const;
  // The rule's expiry tick without making one (0 for "always valid").
  TCacheTick ExpiryTick() const { return validInfo_ ? validInfo_->ExpiryTick : 0; }

  TCacheTick CreationTick;
  std::string Key;

 private:
  std::unique_ptr<TCacheItemValidInfo> validInfo_;
};

// The owning item list of a cache. A deletion reports its change only once the item is gone, so a
// cache that sweeps or trims on the change never shifts the list under the deletion in progress.
class TBaseCacheItemList : public TObjectListEvent {
  OST_CLASS(TBaseCacheItemList, TObjectListEvent)

 public:
  using TObjectListEvent::TObjectListEvent;

  // Raises the list-index error for an index outside the list.
  TBaseCacheItem* GetCacheItem(int index) const { return static_cast<TBaseCacheItem*>(GetItem(index)); }
  void Delete(int index) override;
  int Remove(TObject* obj) override;
};

class TBaseCache : public Implements<TCreateableObject, IBaseCache> {
  OST_CLASS(TBaseCache, TCreateableObject)

 public:
  TBaseCache();

  std::int64_t GetMaxSize() override { return maxSize_; }
  void SetMaxSize(std::int64_t value) override;
  bool GetActive() override { return active_; }
  void SetActive(bool value) override { active_ = value; }
  std::int32_t GetCleanupInterval() override { return cleanupInterval_; }
  void SetCleanupInterval(std::int32_t value) override { cleanupInterval_ = value; }
  bool Contains(std::string_view key) override { return FindItem(key) != nullptr; }
  void CleanupIfDue() override;
  void RemoveExpired() override;
  void TrimToMaxSize() override;
  std::int64_t GetTotalSize() override;
  void Clear() override;

  // The first item whose key equals Key (case-sensitive), or nullptr. The item belongs to the cache
  // and lives until the cache's next change.
  virtual TBaseCacheItem* FindItem(std::string_view key);
  // Sorts the items when a change may have put them out of order: items nearest to expiry first, items
  // that never expire last.
  virtual void SortItems();
  virtual void MarkUnsorted() { sorted_ = false; }

  // Every change of the list (an add, a delete, the end of an update that changed it) runs Changed.
  TBaseCacheItemList& Items() { return items_; }
  int ItemCount() const { return items_.GetCount(); }
  // Raises the list-index error for an index outside the list.
  TBaseCacheItem* Item(int index) const { return items_.GetCacheItem(index); }
  // Appends an item. The change sweeps and trims at once, which may shed the new item itself.
  void AddItem(std::unique_ptr<TBaseCacheItem> item);

 protected:
  // Runs after every change of the item list: re-sorts lazily, sweeps when due and trims.
  virtual void Changed();

 private:
  void ItemsChanged(TObject* /*sender*/) { Changed(); }
  // Runs Batch under one update of the item list: its changes end in one Changed.
  template <class F>
  void UnderOneUpdate(F&& batch);

  TBaseCacheItemList items_;
  std::int64_t maxSize_ = 0;
  bool active_ = true;
  std::int32_t cleanupInterval_ = 10000;
  bool sorted_ = true;
  TCacheTick lastCleanupTick_;
};

}  // namespace ost
