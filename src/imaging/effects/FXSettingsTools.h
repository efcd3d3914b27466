// Small tools of the effects' settings. Lengths, already in pixels, become whole pixels: stored
// settings may hold any float (also NaN or 1e30 from a damaged file), so the values are held to the
// largest bitmap side first, and sizes computed from them stay within int for the bitmap to refuse
// with its own error.
#pragma once

#include <algorithm>
#include <cmath>

#include "framework/GUIDListInt.h"
#include "imaging/bitmap/Bitmap32.h"

namespace ost {

// Value rounded to the nearest whole number (halves to even), held to +-the largest bitmap side; NaN
// gives 0.
inline int WholePixels(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kLimit = TBitmap32::kMaxSide;
  return static_cast<int>(std::nearbyint(std::clamp(value, -kLimit, kLimit)));
}

// A double length as the float the length conversion takes, without leaving the float range.
inline float LengthAsFloat(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<float>(std::clamp(value, -1e30, 1e30));
}

// List (a property's inherited dependencies) with the effect's own dependency added.
inline Ref<IGUIDList> WithDependency(Ref<IGUIDList> list, const TGUID& dependency) {
  if (list) list->Add(dependency);
  return list;
}

}  // namespace ost
