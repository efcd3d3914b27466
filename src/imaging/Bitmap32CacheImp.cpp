/*
 * Caches decoded bitmaps by name and checks each entry against the last write time of its file. An
 * entry records the file's write stamp when it is made; FindItem drops entries whose file has
 * since been written and repeats the lookup, and AddBitmapInstance removes every older entry of a
 * name before it adds the new one. The public lookups clean up when due, find the item through
 * FindBitmapItem, renew it with Touch and hand out either the shared bitmap or a clone. Every
 * method takes the one recursive mutex, and the base-cache operations are wrapped so that they
 * also run under it.
 */
#include "imaging/Bitmap32CacheImp.h"

#include <sys/stat.h>

#include <algorithm>

#include "imaging/Bitmap32Tools.h"
#include "imaging/RectTools.h"

namespace ost {

namespace {

// Days since 1899-12-30 in local time, at the stamp's full resolution.
double LocalDateTimeOf(const std::timespec& t) {
  constexpr double kUnixEpochDays = 25569.0;  // 1970-01-01
  std::int64_t seconds = t.tv_sec;
  std::tm local{};
  const std::time_t tt = t.tv_sec;
  // Adds the local offset to the UTC seconds; if localtime_r fails, the time stays UTC. Example:
  // 86400 s at an offset of +3600 gives 25569 + 90000 / 86400 = 25570.0417.
  if (localtime_r(&tt, &local)) seconds += local.tm_gmtoff;
  return kUnixEpochDays + (static_cast<double>(seconds) + static_cast<double>(t.tv_nsec) / 1e9) / 86400.0;
}

bool IsLater(const std::timespec& a, const std::timespec& b) {
  // Seconds decide first; nanoseconds decide only between equal seconds, so {5, 900} is later than
  // {5, 100} but not later than {6, 0}.
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

}  // namespace

TFileWriteStamp GetFileWriteStamp(const std::string& fileName) {
  TFileWriteStamp stamp;
  struct stat st {};
  // An empty name, a failed stat or anything that is not a regular file leaves Exists false and
  // Time zero.
  if (fileName.empty() || ::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return stamp;
  stamp.Exists = true;
  stamp.Time = st.st_mtim;
  return stamp;
}

// ---- TBitmap32CacheItem ----

TBitmap32CacheItem::TBitmap32CacheItem(const Ref<IBitmap32>& bitmap, const std::string& name)
    : TBaseCacheItem(name), Bitmap(bitmap), FileName(name), stamp_(GetFileWriteStamp(name)) {
  // FileDate stays 0 when the name is not a file on disk.
  if (stamp_.Exists) FileDate = LocalDateTimeOf(stamp_.Time);
  SetValidInfo(TCacheItemValidInfo::CreateWithDuration(kBitmapCacheValidity, true));
}

std::int64_t TBitmap32CacheItem::GetSize() const {
  if (!Bitmap) return 0;
  // The first factor is 64-bit so the product cannot overflow: 20000 x 30000 x 4 is 2.4e9, above
  // the 32-bit range.
  return std::int64_t{Bitmap->GetWidth()} * Bitmap->GetHeight() * 4;
}

bool TBitmap32CacheItem::IsStale() const {
  const TFileWriteStamp now = GetFileWriteStamp(FileName);
  if (!now.Exists) return false;  // a name that is no file on disk (a package entry) never turns stale
  // An entry made while the file was missing turns stale once the file appears; an equal stamp is
  // not stale.
  return !stamp_.Exists || IsLater(now.Time, stamp_.Time);
}

// ---- TBitmap32Cache ----

TBaseCacheItem* TBitmap32Cache::FindItem(std::string_view key) {
  TGuard guard(mutex_);
  // Looped because dropping one stale entry may bring forward another entry of the same key, which
  // must be checked too.
  for (;;) {
    TBaseCacheItem* item = TBaseCache::FindItem(key);
    if (!item) return nullptr;
    const auto* bitmapItem = dynamic_cast<TBitmap32CacheItem*>(item);
    // Items of other types are never checked for staleness.
    if (!bitmapItem || !bitmapItem->IsStale()) return item;
    // Kept, a stale entry would hide the fresh picture added after it until it expired.
    Items().Remove(item);
  }
}

TBitmap32CacheItem* TBitmap32Cache::FindBitmapItem(const std::string& name) {
  return dynamic_cast<TBitmap32CacheItem*>(FindItem(name));
}

bool TBitmap32Cache::AddBitmap(const Ref<IBitmap32>& bitmap, const std::string& name) {
  if (!bitmap) return false;
  Ref<IBitmap32> copy;
  // Should Clone leave Copy nil, AddBitmapInstance answers False and nothing is stored.
  bitmap->Clone(copy);
  return AddBitmapInstance(copy, name);
}

bool TBitmap32Cache::AddBitmapInstance(const Ref<IBitmap32>& bitmap, const std::string& name) {
  if (!bitmap) return false;
  // The item, and with it the file's stat, is made before the lock is taken.
  auto item = std::make_unique<TBitmap32CacheItem>(bitmap, name);
  TGuard guard(mutex_);
  // The newer picture replaces what the name held: a lookup finds the first entry of a name, so an
  // older one left in front would hide it.
  while (TBaseCacheItem* older = TBaseCache::FindItem(name)) Items().Remove(older);
  AddItem(std::move(item));
  return true;
}

bool TBitmap32Cache::AddBitmapSized(const Ref<IBitmap32>& bitmap, const std::string& name, std::int32_t width,
                                    std::int32_t height, bool /*flag*/) {
  if (!bitmap) return false;
  // An image already at the target size, or a target size that is zero or negative, is stored
  // unscaled.
  if ((bitmap->GetWidth() == width && bitmap->GetHeight() == height) || width <= 0 || height <= 0)
    return AddBitmap(bitmap, name);
  // Example: a 400 x 200 picture fitted into 100 x 100 keeps its proportions as 100 x 50.
  const TRect fitted =
      FitRectProportional({0, 0, bitmap->GetWidth(), bitmap->GetHeight()}, {0, 0, width, height}, false);
  // At least 1 in each direction, so an extreme shape such as 1000 x 1 fitted into 10 x 10 never
  // gets a height of 0.
  const int fittedWidth = std::max(RectWidth(fitted), 1);
  const int fittedHeight = std::max(RectHeight(fitted), 1);
  // A resized clone keeps the picture's pixels, transparency included, and its draw mode.
  Ref<IBitmap32> copy;
  bitmap->Clone(copy);
  ResizeBitmap32(copy, fittedWidth, fittedHeight);
  return AddBitmapInstance(copy, name);
}

Ref<IBitmap32> TBitmap32Cache::FindBitmapInstance(const std::string& name) {
  TGuard guard(mutex_);
  // Cleaning up first means an expired entry is never handed out.
  TBaseCache::CleanupIfDue();
  TBitmap32CacheItem* item = FindBitmapItem(name);
  if (!item) return nullptr;
  // Touch renews the entry's last use, keeping it from expiring while it is used.
  item->Touch();
  return item->Bitmap;
}

Ref<IBitmap32> TBitmap32Cache::FindBitmap(const std::string& name) {
  Ref<IBitmap32> bitmap = FindBitmapInstance(name);
  if (!bitmap) return nullptr;
  Ref<IBitmap32> copy;
  // The caller gets its own clone; the cached picture stays unchanged.
  bitmap->Clone(copy);
  return copy;
}

void TBitmap32Cache::SetItemData(const std::string& name, const Ref<IInterface>& data) {
  TGuard guard(mutex_);
  TBaseCache::CleanupIfDue();
  // For a name that is not cached this does nothing.
  if (TBitmap32CacheItem* item = FindBitmapItem(name)) {
    item->Data = data;
    item->Touch();
  }
}

Ref<IInterface> TBitmap32Cache::GetItemData(const std::string& name) {
  TGuard guard(mutex_);
  TBaseCache::CleanupIfDue();
  TBitmap32CacheItem* item = FindBitmapItem(name);
  if (!item) return nullptr;
  item->Touch();
  return item->Data;
}

void TBitmap32Cache::Invalidate(const std::string& name) {
  TGuard guard(mutex_);
  // Only the first entry whose key matches Name exactly is marked.
  for (int i = 0; i < ItemCount(); ++i) {
    TBaseCacheItem* item = Item(i);
    if (item->Key == name) {
      item->ValidInfo().ExpiryTick = 0;  // a tick of 0 is always past
      break;
    }
  }
  // Also removes any other entries that have expired.
  TBaseCache::RemoveExpired();
}

void TBitmap32Cache::Clear() {
  TGuard guard(mutex_);
  TBaseCache::Clear();
}

// This and the wrappers below only add the lock around the base cache's operations.
std::int64_t TBitmap32Cache::GetMaxSize() {
  TGuard guard(mutex_);
  return TBaseCache::GetMaxSize();
}

void TBitmap32Cache::SetMaxSize(std::int64_t value) {
  TGuard guard(mutex_);
  TBaseCache::SetMaxSize(value);
}

bool TBitmap32Cache::GetActive() {
  TGuard guard(mutex_);
  return TBaseCache::GetActive();
}

void TBitmap32Cache::SetActive(bool value) {
  TGuard guard(mutex_);
  TBaseCache::SetActive(value);
}

std::int32_t TBitmap32Cache::GetCleanupInterval() {
  TGuard guard(mutex_);
  return TBaseCache::GetCleanupInterval();
}

void TBitmap32Cache::SetCleanupInterval(std::int32_t value) {
  TGuard guard(mutex_);
  TBaseCache::SetCleanupInterval(value);
}

bool TBitmap32Cache::Contains(std::string_view key) {
  TGuard guard(mutex_);
  return TBaseCache::Contains(key);
}

void TBitmap32Cache::CleanupIfDue() {
  TGuard guard(mutex_);
  TBaseCache::CleanupIfDue();
}

void TBitmap32Cache::RemoveExpired() {
  TGuard guard(mutex_);
  TBaseCache::RemoveExpired();
}

void TBitmap32Cache::TrimToMaxSize() {
  TGuard guard(mutex_);
  TBaseCache::TrimToMaxSize();
}

std::int64_t TBitmap32Cache::GetTotalSize() {
  TGuard guard(mutex_);
  return TBaseCache::GetTotalSize();
}

int TBitmap32Cache::EntryCount() {
  TGuard guard(mutex_);
  // Counts stale entries too, because no staleness check runs here.
  return ItemCount();
}

}  // namespace ost
