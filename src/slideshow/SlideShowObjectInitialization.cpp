/*
 * Keeps an object's initialization steps sorted by level, then by cost, and answers lookups,
 * deletions and their summed cost.
 */
#include "slideshow/SlideShowObjectInitialization.h"

#include <algorithm>

namespace ost {

void TSlideShowObjectInitializationList::Add(const TSlideShowObjectInitialization& step) {
  // upper_bound puts Step after steps of equal level and cost, so those keep their adding order:
  // (1,5) goes after an existing (1,5), before (1,8).
  const auto at = std::upper_bound(steps_.begin(), steps_.end(), step, [](const auto& a, const auto& b) {
    return a.Level != b.Level ? a.Level < b.Level : a.Cost < b.Cost;
  });
  steps_.insert(at, step);
}

void TSlideShowObjectInitializationList::Delete(int index) {
  // Out-of-range indexes, including the -1 from IndexOfId, are ignored, so DeleteById with an
  // unknown id does nothing.
  if (index >= 0 && index < Count()) steps_.erase(steps_.begin() + index);
}

int TSlideShowObjectInitializationList::IndexOfId(std::int32_t id) const {
  for (int i = 0; i < Count(); ++i)
    if (steps_[static_cast<std::size_t>(i)].Id == id) return i;
  return -1;
}

void TSlideShowObjectInitializationList::DeleteById(std::int32_t id) { Delete(IndexOfId(id)); }

std::int64_t TSlideShowObjectInitializationList::TotalCost() const {
  // Summed in 64 bits so many int32 costs cannot overflow.
  std::int64_t total = 0;
  for (const auto& step : steps_) total += step.Cost;
  return total;
}

}  // namespace ost
