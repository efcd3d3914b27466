// A per-thread limit on the size of the bitmaps being made, for work whose sizes come from outside
// data (an effect tree read from a file): TBitmap32::SetSize refuses a size beyond it before it
// allocates anything.
#pragma once

#include <cstdint>

#include "imaging/bitmap/Bitmap32.h"

namespace ost {

// Raised by TBitmap32::SetSize for a size beyond the limit of a TBitmapSizeLimitScope.
class EBitmapBudgetExceeded : public EBitmapException {
 public:
  using EBitmapException::EBitmapException;
};

// While it lives, no bitmap sized on the creating thread may have more than MaxPixels pixels (0 or
// less: no limit of its own). Nested scopes keep the smallest limit. Bitmaps sized on other threads
// are not limited.
class TBitmapSizeLimitScope {
 public:
  explicit TBitmapSizeLimitScope(std::int64_t maxPixels);
  ~TBitmapSizeLimitScope();
  TBitmapSizeLimitScope(const TBitmapSizeLimitScope&) = delete;
  TBitmapSizeLimitScope& operator=(const TBitmapSizeLimitScope&) = delete;

  // The limit in force on the calling thread; 0 for none.
  static std::int64_t Current();
  // Raises EBitmapBudgetExceeded when Width x Height passes the calling thread's limit.
  static void Check(int width, int height);

 private:
  std::int64_t previous_;
};

}  // namespace ost
