/*
 * Keeps a per-thread pixel budget for intermediate images. Each scope can only tighten it and
 * restores the previous limit when destroyed, so nested scopes must end in reverse order. Check
 * throws when width × height exceeds the limit.
 */
#include "imaging/bitmap/BitmapSizeLimit.h"

#include <string>

namespace ost {

namespace {
thread_local std::int64_t tSizeLimit = 0;
}  // namespace

TBitmapSizeLimitScope::TBitmapSizeLimitScope(std::int64_t maxPixels) : previous_(tSizeLimit) {
  // A zero or negative maxPixels keeps the current limit, and so does a looser one: 1000 inside a
  // 500 scope stays 500.
  if (maxPixels > 0 && (tSizeLimit == 0 || maxPixels < tSizeLimit)) tSizeLimit = maxPixels;
}

TBitmapSizeLimitScope::~TBitmapSizeLimitScope() { tSizeLimit = previous_; }

std::int64_t TBitmapSizeLimitScope::Current() { return tSizeLimit; }

void TBitmapSizeLimitScope::Check(int width, int height) {
  // A limit of 0 means no limit. The product is taken in 64 bits, so 65535 × 65535 cannot overflow
  // int.
  if (tSizeLimit <= 0 || std::int64_t{width} * height <= tSizeLimit) return;
  throw EBitmapBudgetExceeded(Format("Ein Zwischenbild von %s × %s Pixeln überschreitet die für die Ausgabe erlaubten %s Pixel",
                                     {std::to_string(width), std::to_string(height), std::to_string(tSizeLimit)}));
}

}  // namespace ost
