// Whether an operation of a given size is worth splitting over worker threads, per operation,
// resampler and draw mode. The tables start empty, so the fall-back rule decides: split when the
// operation has at least two rows and more than 400 pixels.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace ost {

class TBitmap32;

// Entry i: the smallest width at which an operation with the row count of bucket i is split.
using TLineLimits = std::vector<std::int32_t>;

enum TCalibrationOperation { coBlockTransfer = 0, coScale = 1, coTransform = 2 };
enum TCalibrationResampler { crNearest = 0, crLinear = 1, crDraft = 2, crKernel = 3 };
enum TCalibrationDrawMode { cdOpaque = 0, cdCombine = 1, cdBlend = 2, cdMerge = 3 };

inline constexpr int LineLimitShift = 0;
inline constexpr int LineLimitStep = 1;

extern std::array<std::array<std::array<TLineLimits, 4>, 4>, 3> LineLimits;

bool LinesWorthSplitting(int width, int height, const TLineLimits& limits);
TCalibrationDrawMode DrawModeIndex(const TBitmap32& src);

bool SplitScaleNearest(const TBitmap32& src, int width, int height);
bool SplitScaleLinear(const TBitmap32& src, int width, int height);
bool SplitScaleDraft(const TBitmap32& src, int w1, int h1, int h2, int w2);
bool SplitScaleKernel(const TBitmap32& src, int w1, int h1, int h2, int w2);
bool SplitTransform(const TBitmap32& src, int width, int height);

}  // namespace ost
