/*
 * Decides whether a scale or transform of a given size should have its rows split over the worker
 * pool. Split gives false whenever multi-threading is off; otherwise it looks up a width table
 * indexed by operation, resampler and the source's draw mode, and LinesWorthSplitting compares the
 * operation's width against that table.
 */
#include "imaging/bitmap/SSECalibration.h"

#include <algorithm>

#include "imaging/bitmap/MultiThreadImp.h"
#include "imaging/bitmap/Bitmap32.h"

namespace ost {

std::array<std::array<std::array<TLineLimits, 4>, 4>, 3> LineLimits;

bool LinesWorthSplitting(int width, int height, const TLineLimits& limits) {
  if (limits.empty()) return height >= 2 && static_cast<std::int64_t>(width) * height > 400;
  // The height picks the table entry, clamped to the last one. With shift 0 and step 1 the index
  // is the height itself, so height 5 with three entries gives entry 2. A negative height is
  // clamped to entry 0 below.
  int index = std::min((height + LineLimitStep / 2) >> LineLimitShift, static_cast<int>(limits.size()) - 1);
  return width >= limits[static_cast<std::size_t>(std::max(index, 0))];
}

TCalibrationDrawMode DrawModeIndex(const TBitmap32& src) {
  switch (src.DrawMode()) {
    case dmOpaque:
      // Opaque drawing with a master alpha below 255 is not a plain copy, so it counts as
      // combining.
      return src.MasterAlpha() >= 255 ? cdOpaque : cdCombine;
    case dmBlend:
      return src.CombineMode() == cmMerge ? cdMerge : cdBlend;
    default:
      return cdOpaque;
  }
}

namespace {
bool Split(TCalibrationOperation op, TCalibrationResampler resampler, const TBitmap32& src, int width, int height) {
  if (!MultiThreadingEnabled.load()) return false;
  return LinesWorthSplitting(width, height, LineLimits[op][resampler][DrawModeIndex(src)]);
}
}  // namespace

bool SplitScaleNearest(const TBitmap32& src, int width, int height) { return Split(coScale, crNearest, src, width, height); }
bool SplitScaleLinear(const TBitmap32& src, int width, int height) { return Split(coScale, crLinear, src, width, height); }
// The parameters come in the order w1, h1, h2, w2; the larger width and the larger height decide.
bool SplitScaleDraft(const TBitmap32& src, int w1, int h1, int h2, int w2) {
  return Split(coScale, crDraft, src, std::max(w1, w2), std::max(h1, h2));
}
bool SplitScaleKernel(const TBitmap32& src, int w1, int h1, int h2, int w2) {
  return Split(coScale, crKernel, src, std::max(w1, w2), std::max(h1, h2));
}
bool SplitTransform(const TBitmap32& src, int width, int height) { return Split(coTransform, crKernel, src, width, height); }

}  // namespace ost
