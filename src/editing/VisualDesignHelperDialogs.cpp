/*
 * Turns either dialog field into the one shared factor, clamped to that field's range; non-finite
 * input and a disabled dialog are ignored.
 */
#include "editing/VisualDesignHelperDialogs.h"

#include <algorithm>
#include <cmath>

namespace ost {

void TScaleMovementPathModel::SetSeconds(double seconds) {
  if (!IsEnabled() || !std::isfinite(seconds)) return;
  // Example: old duration 4000 ms and 6 s typed give 6 * 1000 / 4000 = factor 1.5.
  factor_ = static_cast<float>(std::clamp(seconds, kMinSeconds, kMaxSeconds) * 1000 / duration_);
}

void TScaleMovementPathModel::SetPercent(double percent) {
  if (!IsEnabled() || !std::isfinite(percent)) return;
  factor_ = static_cast<float>(std::clamp(percent, kMinPercent, kMaxPercent) / 100);
}

}  // namespace ost
