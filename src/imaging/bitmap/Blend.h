// Pixel combining: blend, merge and combine of single pixels and of lines, the colour operations and
// the block average, reached through one table of routines chosen at start-up.
//
// Every routine exists in plain code (Blend.cpp) and, where speed matters, as an SSE2 sibling
// (BlendSSE2.cpp) that gives the same bytes. SetSIMDMode fills the table; SetSIMDMode(false, false)
// forces the plain routines (tests, processors without SSE2). The switch UseSSE2 also enables the
// multi-threaded transfer and scaling paths.
//
// Pixels are TColor32, not premultiplied. Per channel, with a the weight or the foreground's alpha:
//   combine:  (F * W + B * (255 - W) + 255) >> 8, alpha included
//   blend:    (F * a + B * (255 - a) + 255) >> 8, alpha included; a = 0 keeps B, a = 255 gives F
//   blend with master alpha M: a' = (a * M) >> 8, then blend with a'
//   merge:    result alpha Ra = min(255, Fa + Ba - (Fa * Ba >> 8)); colour = (F * Fa + B * (Ra - Fa)) / Ra,
//             divided through the reciprocal of Ra and rounded to nearest; Ra = 0 gives 0
#pragma once

#include <array>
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
};

// The routines in use; written only by SetSIMDMode.
extern TPixelRoutines GPixel;
extern bool UseMMX;
extern bool UseSSE2;

// Chooses the routines: SSE2 ones when allowed and the processor has SSE2, the plain ones otherwise.
// There are no MMX routines; UseMMX only reports the processor.
void SetSIMDMode(bool allowMMX, bool allowSSE2);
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
