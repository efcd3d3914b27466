// Pixel combining: blend, merge and combine of single pixels and of lines, the colour operations and
// the block average, and the one table through which the whole bitmap library reaches its pixel
// routines, chosen at start-up.
//
// Every routine exists in plain code and, where speed matters, as an SSE2 sibling in a ...SSE2.cpp
// file that gives the same bytes: the blend routines here (BlendSSE2.cpp), the row passes of the
// kernel and linear scalers (MultiThreadedScalerSSE2.cpp) and the four-pixel sampling of
// transformations (MultiThreadedRasterizerSSE2.cpp). SetSIMDMode fills the table; SetSIMDMode(false,
// false), or assigning False to UseSSE2, puts the plain routines in every entry (tests, processors
// without SSE2).
// The table decides nothing about threads: whether operations are split over the worker pool is
// switched by MultiThreadingEnabled and the processor count (MultiThreadImp.h), so every form of
// the routines runs in one thread and on several.
//
// Pixels are TColor32, not premultiplied. Per channel, with a the weight or the foreground's alpha:
//   combine:  (F * W + B * (255 - W) + 255) >> 8, alpha included
//   blend:    (F * a + B * (255 - a) + 255) >> 8, alpha included; a = 0 keeps B, a = 255 gives F
//   blend with master alpha M: a' = (a * M) >> 8, then blend with a'
//   merge:    result alpha Ra = min(255, Fa + Ba - (Fa * Ba >> 8)); colour = (F * Fa + B * (Ra - Fa)) / Ra,
//             divided through the reciprocal of Ra and rounded to nearest; Ra = 0 gives 0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/Color32.h"

namespace ost {

enum TDrawMode : std::uint8_t { dmOpaque = 0, dmBlend = 1, dmCustom = 2, dmTransparent = 3 };
enum TCombineMode : std::uint8_t { cmBlend = 0, cmMerge = 1 };

using TCombineReg = TColor32 (*)(TColor32 x, TColor32 y, TColor32 w);
using TBlendReg = TColor32 (*)(TColor32 f, TColor32 b);
using TBlendRegEx = TColor32 (*)(TColor32 f, TColor32 b, TColor32 m);
using TBlendLine = void (*)(const TColor32* src, TColor32* dst, int count);
using TBlendLineEx = void (*)(const TColor32* src, TColor32* dst, int count, TColor32 m);
using TCombineLine = void (*)(const TColor32* src, TColor32* dst, int count, TColor32 w);
using TColorOp = TColor32 (*)(TColor32 c1, TColor32 c2);
// Mean of each channel over a w x h block starting at `src`, rows `stride` pixels apart; 0 when w or
// h is below 1. Each mean is truncated.
using TBlockAverage = TColor32 (*)(int w, int h, const TColor32* src, int stride);

struct TKernelTaps;        // MultiThreadedScaler.h
struct TPositiveTapRun;    // MultiThreadedScaler.h
struct TFourPixelContext;  // MultiThreadedRasterizer.h

// The row passes of the kernel scaler and of the positive kernel scaler; MultiThreadedScaler.h says
// what they compute.
using TKernelVerticalPass = void (*)(const TColor32* const* rows, const std::int16_t* w, int taps, int x0, int count,
                                     std::int16_t* out);
using TKernelHorizontalPass = void (*)(const std::int16_t* buffer, const std::int32_t* pairs, const TKernelTaps* taps,
                                       int minX, int count, TColor32* out);
using TPositiveVerticalPass = void (*)(const TColor32* src, const std::int32_t* rows, const std::uint16_t* w, int taps,
                                       int x0, int count, std::uint16_t* out);
using TPositiveHorizontalPass = void (*)(const std::byte* buffer, const std::int32_t* pos, const std::uint32_t* w,
                                         const TPositiveTapRun* runs, int count, TColor32* out);
// The row passes of the linear scaler (MultiThreadedScaler.h says what they compute).
using TLinearVerticalPass = void (*)(const TColor32* r0, const TColor32* r1, std::uint32_t f, int count, TColor32* out);
using TLinearHorizontalPass = void (*)(const TColor32* v, const std::int32_t* map, int count, TColor32* out);
// Samples pixels x .. x + 3 of row y of a transformation; False when the caller has to sample them
// one by one.
using TSampleFour = bool (*)(const TFourPixelContext& c, int x, int y, TColor32* out);

struct TPixelRoutines {
  TCombineReg CombineReg;
  TBlendReg BlendReg;
  TBlendRegEx BlendRegEx;
  TBlendReg MergeReg;
  TBlendRegEx MergeRegEx;
  TCombineLine CombineLine;
  TBlendLine BlendLine;
  TBlendLineEx BlendLineEx;
  TBlendLine MergeLine;
  TBlendLineEx MergeLineEx;
  TBlendLine MoveLine;
  // Indexed by TCombineMode.
  TBlendReg BlendRegOf[2];
  TBlendRegEx BlendRegExOf[2];
  TBlendLine BlendLineOf[2];
  TBlendLineEx BlendLineExOf[2];
  TColorOp ColorAdd, ColorSub, ColorModulate, ColorMax, ColorMin, ColorDifference, ColorExclusion;
  TBlockAverage BlockAverage;
  TKernelVerticalPass KernelVertical;
  TKernelHorizontalPass KernelHorizontal;
  TPositiveVerticalPass PositiveVertical;
  TPositiveHorizontalPass PositiveHorizontal;
  TLinearVerticalPass LinearVertical;
  TLinearHorizontalPass LinearHorizontal;
  // Four-pixel sampling of transformations per resampler; null where the rasterizer samples pixel by
  // pixel (every entry of the plain table).
  TSampleFour SampleNearest4;
  TSampleFour SampleSuperNearest4;
  TSampleFour SampleLinear4;
  TSampleFour SampleKernel4;
  // MMX: allowed and offered by the processor; SSE2: the SSE2 routines are in the table.
  bool MMX;
  bool SSE2;
};

// The routines in use; written only by SetSIMDMode.
extern TPixelRoutines GPixel;

// Chooses the routines: SSE2 ones when allowed and the processor has SSE2, the plain ones otherwise.
// There are no MMX routines; UseMMX only reports the processor.
void SetSIMDMode(bool allowMMX, bool allowSSE2);

// UseMMX and UseSSE2 are views of the table's own flags, so they cannot disagree with it: reading one
// tells what the table was chosen with, assigning one chooses the table again through SetSIMDMode.
class TSIMDSwitch {
 public:
  explicit constexpr TSIMDSwitch(bool TPixelRoutines::*flag) : flag_(flag) {}
  TSIMDSwitch(const TSIMDSwitch&) = delete;
  TSIMDSwitch& operator=(const TSIMDSwitch&) = delete;
  operator bool() const { return GPixel.*flag_; }
  TSIMDSwitch& operator=(bool allow);

 private:
  bool TPixelRoutines::*flag_;
};
extern TSIMDSwitch UseMMX;
extern TSIMDSwitch UseSSE2;

// Sets the rounding field of the calling thread's SSE control register (0: round to nearest).
void SetMXCSRRounding(unsigned mode);
bool ProcessorHasSSE2();

// The plain routines, also for callers that need one form regardless of the table.
namespace plain {
TColor32 CombineReg(TColor32 x, TColor32 y, TColor32 w);
TColor32 BlendReg(TColor32 f, TColor32 b);
TColor32 BlendRegEx(TColor32 f, TColor32 b, TColor32 m);
TColor32 MergeReg(TColor32 f, TColor32 b);
TColor32 MergeRegEx(TColor32 f, TColor32 b, TColor32 m);
void CombineLine(const TColor32* src, TColor32* dst, int count, TColor32 w);
void BlendLine(const TColor32* src, TColor32* dst, int count);
void BlendLineEx(const TColor32* src, TColor32* dst, int count, TColor32 m);
void MergeLine(const TColor32* src, TColor32* dst, int count);
void MergeLineEx(const TColor32* src, TColor32* dst, int count, TColor32 m);
void MoveLine(const TColor32* src, TColor32* dst, int count);
TColor32 BlockAverage(int w, int h, const TColor32* src, int stride);
}  // namespace plain

#if defined(__SSE2__)
namespace sse2 {
void CombineLine(const TColor32* src, TColor32* dst, int count, TColor32 w);
void BlendLine(const TColor32* src, TColor32* dst, int count);
void BlendLineEx(const TColor32* src, TColor32* dst, int count, TColor32 m);
void MergeLine(const TColor32* src, TColor32* dst, int count);
void MergeLineEx(const TColor32* src, TColor32* dst, int count, TColor32 m);
TColor32 BlockAverage(int w, int h, const TColor32* src, int stride);
}  // namespace sse2
#endif

// The reciprocal of every alpha (0 for 0), shared by the plain and SSE2 merge so both round alike.
extern const std::array<float, 256> kReciprocalAlpha;

}  // namespace ost
