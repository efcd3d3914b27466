// Keyed caches with a size limit and a validity rule per item.
//
// Threads: the base cache (TBaseCache) holds no lock: a plain cache is used from one thread at a
// time. A cache shared between threads takes its own lock in every operation (the picture cache,
// IBitmap32Cache, does).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Interface.h"

namespace ost {

class IBaseCache : public IInterface {
  OST_INTERFACE(IInterface, "{280B8579-CB9E-4483-8403-7243B89C5649}")
  // Bytes; 0 means no limit.
  virtual std::int64_t GetMaxSize() = 0;
  // Stores the limit, then trims the cache to it.
  virtual void SetMaxSize(std::int64_t value) = 0;
  // Kept for the cache's users; the cache itself does not consult it.
  virtual bool GetActive() = 0;
  virtual void SetActive(bool value) = 0;
  // Milliseconds between two sweeps of expired items at most.
  virtual std::int32_t GetCleanupInterval() = 0;
  virtual void SetCleanupInterval(std::int32_t value) = 0;
  virtual bool Contains(std::string_view key) = 0;
  // Sweeps expired items when the cleanup interval has passed since the last sweep.
  virtual void CleanupIfDue() = 0;
  virtual void RemoveExpired() = 0;
  // Sheds the items nearest to expiry until the total size is within the limit; items of unknown or
  // zero size are never shed.
  virtual void TrimToMaxSize() = 0;
  // The sum of the known item sizes.
  virtual std::int64_t GetTotalSize() = 0;
  virtual void Clear() = 0;
};

}  // namespace ost
