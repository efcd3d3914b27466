// TBitmap32Cache: decoded bitmaps by file name. An entry stays valid for 30 s after its last use and
// is dropped as soon as a lookup finds the file on disk newer than the picture it holds, so a changed
// picture is decoded afresh at once. Adding under a name replaces the entry that name had, so one name
// never holds two pictures.
//
// Every operation runs under one lock: the loaders of several threads share the one cache.
#pragma once

#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>

#include "framework/BaseCacheImp.h"
#include "imaging/Bitmap32CacheInt.h"

namespace ost {

// How long an entry stays valid after its last use, in ms.
inline constexpr std::int32_t kBitmapCacheValidity = 30000;

// A file's last write, for telling whether it changed since an entry was made.
struct TFileWriteStamp {
  bool Exists = false;
  std::timespec Time{};  // UTC, at the file system's full resolution
};
TFileWriteStamp GetFileWriteStamp(const std::string& fileName);

class TBitmap32CacheItem : public TBaseCacheItem {
  OST_CLASS(TBitmap32CacheItem, TBaseCacheItem)

 public:
  TBitmap32CacheItem() = default;
  TBitmap32CacheItem(const Ref<IBitmap32>& bitmap, const std::string& name);

  // Width x Height x 4 of the bitmap; 0 without one.
  std::int64_t GetSize() const override;
  // The file is on disk and was written after the entry was made (or after it was found missing).
  bool IsStale() const;

  Ref<IBitmap32> Bitmap;
  Ref<IInterface> Data;
  // The file's last write in local time when the entry was made (days since 1899-12-30); 0 when the
  // name was not a file on disk.
  double FileDate = 0;
  std::string FileName;

 private:
  TFileWriteStamp stamp_;
};

class TBitmap32Cache : public Implements<TBaseCache, IBitmap32CacheEx> {
  OST_CLASS(TBitmap32Cache, TBaseCache)

 public:
  TBitmap32Cache() = default;

  // --- IBitmap32Cache ---
  bool AddBitmap(const Ref<IBitmap32>& bitmap, const std::string& name) override;
  bool AddBitmapInstance(const Ref<IBitmap32>& bitmap, const std::string& name) override;
  bool AddBitmapSized(const Ref<IBitmap32>& bitmap, const std::string& name, std::int32_t width, std::int32_t height,
                      bool flag) override;
  Ref<IBitmap32> FindBitmap(const std::string& name) override;
  Ref<IBitmap32> FindBitmapInstance(const std::string& name) override;
  void Clear() override;
  void SetItemData(const std::string& name, const Ref<IInterface>& data) override;
  Ref<IInterface> GetItemData(const std::string& name) override;
  void Invalidate(const std::string& name) override;

  // --- IBaseCache, under the cache's lock ---
  std::int64_t GetMaxSize() override;
  void SetMaxSize(std::int64_t value) override;
  bool GetActive() override;
  void SetActive(bool value) override;
  std::int32_t GetCleanupInterval() override;
  void SetCleanupInterval(std::int32_t value) override;
  bool Contains(std::string_view key) override;
  void CleanupIfDue() override;
  void RemoveExpired() override;
  void TrimToMaxSize() override;
  std::int64_t GetTotalSize() override;

  // The first valid entry of Key; a stale entry met on the way is dropped. The item lives until the
  // cache's next change; callers outside the cache must hold Lock() while they use it.
  TBaseCacheItem* FindItem(std::string_view key) override;
  // The number of entries (stale ones included).
  int EntryCount();
  std::recursive_mutex& Lock() { return mutex_; }

 private:
  // The cache's own work calls back into its overrides (a list change sweeps through CleanupIfDue),
  // hence a lock that the holding thread may take again.
  using TGuard = std::lock_guard<std::recursive_mutex>;

  TBitmap32CacheItem* FindBitmapItem(const std::string& name);
  std::recursive_mutex mutex_;
};

}  // namespace ost
