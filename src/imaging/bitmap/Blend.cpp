/*
 * Implements the plain pixel routines and the per-channel colour operations, and chooses the
 * routine table GPixel. kPlainRoutines holds every plain routine and null four-pixel samplers.
 * When SSE2 is compiled in, kSSE2Routines copies that table and swaps in the sse2, scaler and
 * rasterizer siblings. SetSIMDMode starts from one of these constants, checks the processor at run
 * time and copies the result into GPixel. A namespace-scope initializer calls it once with both
 * modes allowed, and assigning UseMMX or UseSSE2 calls it again. Mix and MergeWith hold the blend
 * and merge arithmetic that the single-pixel and line forms share.
 */
#include "imaging/bitmap/Blend.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "imaging/bitmap/MultiThreadedRasterizer.h"
#include "imaging/bitmap/MultiThreadedScaler.h"

namespace ost {

namespace {
// Entry 0 keeps the value-initialized 0, so a zero alpha never divides; entry 4 holds 0.25, entry
// 192 about 0.0052.
constexpr std::array<float, 256> MakeReciprocals() {
  std::array<float, 256> table{};
  for (int i = 1; i < 256; ++i) table[i] = 1.0f / static_cast<float>(i);
  return table;
}
}  // namespace

// Filled once from MakeReciprocals; plain MergeWith and the SSE2 Merge1 read the same floats, so
// their roundings agree.
const std::array<float, 256> kReciprocalAlpha = MakeReciprocals();

namespace plain {

namespace {
// Two channels at once in the red-blue and alpha-green halves: each 16-bit lane stays below 65,536.
inline TColor32 Mix(TColor32 f, TColor32 b, TColor32 w) {
  // The +0x00FF00FF adds 255 to each lane, so the largest lane sum is 255*255 + 255 = 65280 and
  // never carries into the next channel. For a channel with f = 200, b = 100 and w = 128: (25600 +
  // 12700 + 255) >> 8 = 150.
  TColor32 nw = 255 - w;
  TColor32 rb = (((f & 0x00FF00FFu) * w + (b & 0x00FF00FFu) * nw + 0x00FF00FFu) >> 8) & 0x00FF00FFu;
  // The alpha and green products lie one byte higher in their lanes, so masking with 0xFF00FF00
  // stands in for ">> 8" followed by a shift back into place.
  TColor32 ag = (((f >> 8) & 0x00FF00FFu) * w + ((b >> 8) & 0x00FF00FFu) * nw + 0x00FF00FFu) & 0xFF00FF00u;
  return rb | ag;
}

// Requires fa in 0..255. Because ra >= fa >= 1 past the two early returns, wb is never negative
// and ra is never 0 in the division.
inline TColor32 MergeWith(TColor32 f, TColor32 b, TColor32 fa) {
  if (fa == 255) return (f & 0x00FFFFFFu) | 0xFF000000u;
  TColor32 ba = b >> 24;
  // An invisible foreground keeps the background, but a background that is also fully transparent
  // collapses to 0.
  if (fa == 0) return ba ? b : 0;
  // For fa = ba = 128, ra = 256 - 64 = 192 and wb = 64, and a foreground channel of 255 over 0
  // gives 32640 / 192 = 170. For fa = ba = 254, the sum 508 - 252 = 256 is clamped to 255.
  TColor32 ra = std::min<TColor32>(255, fa + ba - ((fa * ba) >> 8));
  TColor32 wb = ra - fa;
  float inv = kReciprocalAlpha[ra];
  TColor32 result = ra << 24;
  // Only the three colour channels go through the loop; alpha comes from ra.
  for (int shift = 0; shift <= 16; shift += 8) {
    TColor32 v = ((f >> shift) & 0xFF) * fa + ((b >> shift) & 0xFF) * wb;
    auto c = static_cast<TColor32>(std::nearbyint(static_cast<float>(v) * inv));
    result |= std::min<TColor32>(c, 255) << shift;
  }
  return result;
}
}  // namespace

// Only the low byte of w counts, so w = 0x1FF acts as 255.
TColor32 CombineReg(TColor32 x, TColor32 y, TColor32 w) { return Mix(x, y, w & 0xFF); }

TColor32 BlendReg(TColor32 f, TColor32 b) {
  TColor32 a = f >> 24;
  if (a == 0) return b;
  if (a == 255) return f;
  return Mix(f, b, a);
}

TColor32 BlendRegEx(TColor32 f, TColor32 b, TColor32 m) {
  // The master scaling never reaches 255 (255*255 >> 8 = 254), so there is no opaque shortcut
  // here. A weight of 0 keeps b.
  TColor32 a = ((f >> 24) * (m & 0xFF)) >> 8;
  if (a == 0) return b;
  return Mix(f, b, a);
}

TColor32 MergeReg(TColor32 f, TColor32 b) { return MergeWith(f, b, f >> 24); }

TColor32 MergeRegEx(TColor32 f, TColor32 b, TColor32 m) { return MergeWith(f, b, ((f >> 24) * (m & 0xFF)) >> 8); }

void CombineLine(const TColor32* src, TColor32* dst, int count, TColor32 w) {
  for (int i = 0; i < count; ++i) dst[i] = Mix(src[i], dst[i], w & 0xFF);
}

void BlendLine(const TColor32* src, TColor32* dst, int count) {
  for (int i = 0; i < count; ++i) dst[i] = BlendReg(src[i], dst[i]);
}

void BlendLineEx(const TColor32* src, TColor32* dst, int count, TColor32 m) {
  for (int i = 0; i < count; ++i) dst[i] = BlendRegEx(src[i], dst[i], m);
}

void MergeLine(const TColor32* src, TColor32* dst, int count) {
  for (int i = 0; i < count; ++i) dst[i] = MergeReg(src[i], dst[i]);
}

void MergeLineEx(const TColor32* src, TColor32* dst, int count, TColor32 m) {
  for (int i = 0; i < count; ++i) dst[i] = MergeRegEx(src[i], dst[i], m);
}

// memmove, so overlapping source and destination are allowed; a count of 0 or less copies nothing.
void MoveLine(const TColor32* src, TColor32* dst, int count) {
  if (count > 0) std::memmove(dst, src, static_cast<std::size_t>(count) * sizeof(TColor32));
}

TColor32 BlockAverage(int w, int h, const TColor32* src, int stride) {
  if (w < 1 || h < 1) return 0;
  std::uint32_t sum[4] = {0, 0, 0, 0};
  for (int y = 0; y < h; ++y) {
    // The offset is computed in ptrdiff_t, so y * stride cannot overflow int on tall blocks.
    const TColor32* row = src + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < w; ++x) {
      TColor32 c = row[x];
      sum[0] += c & 0xFF;
      sum[1] += (c >> 8) & 0xFF;
      sum[2] += (c >> 16) & 0xFF;
      sum[3] += c >> 24;
    }
  }
  // An exact (truncated) division: a block of one colour keeps that colour.
  auto n = static_cast<std::uint32_t>(w) * static_cast<std::uint32_t>(h);
  // Three pixels with red 255, 255 and 0 give 510 / 3 = 170.
  return (sum[3] / n) << 24 | (sum[2] / n) << 16 | (sum[1] / n) << 8 | (sum[0] / n);
}

}  // namespace plain

namespace {

// Applies op to all four bytes, alpha included, and clamps each result to 0..255. For example,
// ColorAdd of 200 and 100 gives 255, and ColorSub of 100 and 200 gives 0.
template <class Op>
TColor32 PerChannel(TColor32 c1, TColor32 c2, Op op) {
  TColor32 result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    int a = static_cast<int>((c1 >> shift) & 0xFF), b = static_cast<int>((c2 >> shift) & 0xFF);
    result |= static_cast<TColor32>(std::clamp(op(a, b), 0, 255)) << shift;
  }
  return result;
}

TColor32 ColorAdd(TColor32 a, TColor32 b) { return PerChannel(a, b, [](int x, int y) { return x + y; }); }
TColor32 ColorSub(TColor32 a, TColor32 b) { return PerChannel(a, b, [](int x, int y) { return x - y; }); }
TColor32 ColorModulate(TColor32 a, TColor32 b) {
  // Rounded to nearest: 255*255 stays 255, and 128*128 gives (16384 + 127) / 255 = 64.
  return PerChannel(a, b, [](int x, int y) { return (x * y + 127) / 255; });
}
TColor32 ColorMax(TColor32 a, TColor32 b) { return PerChannel(a, b, [](int x, int y) { return std::max(x, y); }); }
TColor32 ColorMin(TColor32 a, TColor32 b) { return PerChannel(a, b, [](int x, int y) { return std::min(x, y); }); }
TColor32 ColorDifference(TColor32 a, TColor32 b) {
  return PerChannel(a, b, [](int x, int y) { return std::abs(x - y); });
}
TColor32 ColorExclusion(TColor32 a, TColor32 b) {
  // Equal full channels cancel: 255 + 255 - 510 = 0. A 0 channel leaves the other one unchanged.
  return PerChannel(a, b, [](int x, int y) { return x + y - (2 * x * y + 127) / 255; });
}

// Aggregate initialization fills the entries in member order, so this list must follow the
// declaration order of TPixelRoutines. The four null samplers make the rasterizer sample pixel by
// pixel, and both SIMD flags start false.
constexpr TPixelRoutines kPlainRoutines{
    plain::CombineReg,
    plain::BlendReg,
    plain::BlendRegEx,
    plain::MergeReg,
    plain::MergeRegEx,
    plain::CombineLine,
    plain::BlendLine,
    plain::BlendLineEx,
    plain::MergeLine,
    plain::MergeLineEx,
    plain::MoveLine,
    {plain::BlendReg, plain::MergeReg},
    {plain::BlendRegEx, plain::MergeRegEx},
    {plain::BlendLine, plain::MergeLine},
    {plain::BlendLineEx, plain::MergeLineEx},
    ColorAdd,
    ColorSub,
    ColorModulate,
    ColorMax,
    ColorMin,
    ColorDifference,
    ColorExclusion,
    plain::BlockAverage,
    kernelrows::VerticalPlain,
    kernelrows::HorizontalPlain,
    positiverows::VerticalPlain,
    positiverows::HorizontalPlain,
    linearrows::VerticalPlain,
    linearrows::HorizontalPlain,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    false,
    false,
};

#if defined(__SSE2__)
// The plain table with every routine that has an SSE2 sibling replaced by it.
constexpr TPixelRoutines kSSE2Routines = [] {
  TPixelRoutines r = kPlainRoutines;
  r.CombineLine = sse2::CombineLine;
  r.BlendLine = sse2::BlendLine;
  r.BlendLineEx = sse2::BlendLineEx;
  r.MergeLine = sse2::MergeLine;
  r.MergeLineEx = sse2::MergeLineEx;
  // Indexed by TCombineMode, so these entries must stay in step with BlendLine and MergeLine
  // above.
  r.BlendLineOf[cmBlend] = sse2::BlendLine;
  r.BlendLineOf[cmMerge] = sse2::MergeLine;
  r.BlendLineExOf[cmBlend] = sse2::BlendLineEx;
  r.BlendLineExOf[cmMerge] = sse2::MergeLineEx;
  r.BlockAverage = sse2::BlockAverage;
  r.KernelVertical = kernelrows::VerticalSSE2;
  r.KernelHorizontal = kernelrows::HorizontalSSE2;
  r.PositiveVertical = positiverows::VerticalSSE2;
  r.PositiveHorizontal = positiverows::HorizontalSSE2;
  r.LinearVertical = linearrows::VerticalSSE2;
  r.LinearHorizontal = linearrows::HorizontalSSE2;
  r.SampleNearest4 = rastersse2::SampleNearest4;
  r.SampleSuperNearest4 = rastersse2::SampleSuperNearest4;
  r.SampleLinear4 = rastersse2::SampleLinear4;
  r.SampleKernel4 = rastersse2::SampleKernel4;
  // This flag is what UseSSE2 reads back.
  r.SSE2 = true;
  return r;
}();
#endif

}  // namespace

// Constant-initialized with the plain routines, so code running before the start-up choice below
// still finds working routines.
TPixelRoutines GPixel = kPlainRoutines;
// Each switch holds only a member pointer; reading it reads that flag in the current GPixel.
TSIMDSwitch UseMMX(&TPixelRoutines::MMX);
TSIMDSwitch UseSSE2(&TPixelRoutines::SSE2);

TSIMDSwitch& TSIMDSwitch::operator=(bool allow) {
  // The flag not being assigned keeps its current value. For example, UseSSE2 = false with MMX on
  // calls SetSIMDMode(true, false).
  bool mmx = flag_ == &TPixelRoutines::MMX ? allow : GPixel.MMX;
  bool sse2 = flag_ == &TPixelRoutines::SSE2 ? allow : GPixel.SSE2;
  SetSIMDMode(mmx, sse2);
  return *this;
}

bool ProcessorHasSSE2() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();  // this may run in a static initializer, before the run-time library's own
  return __builtin_cpu_supports("sse2");
#else
  // Processors outside x86 report no SSE2, so SetSIMDMode keeps the plain table there.
  return false;
#endif
}

void SetMXCSRRounding(unsigned mode) {
#if defined(__SSE2__)
  // 0x6000 is the rounding-control field, bits 13 and 14. The mask clears only that field, so the
  // exception masks and flags stay. mode must already be shifted into place: 0 means nearest,
  // 0x6000 means toward zero.
  _mm_setcsr((_mm_getcsr() & 0x9FFFu) | (mode & 0x6000u));
#else
  (void)mode;
#endif
}

void SetSIMDMode(bool allowMMX, bool allowSSE2) {
  TPixelRoutines table = kPlainRoutines;
#if defined(__SSE2__)
  if (allowSSE2 && ProcessorHasSSE2()) {
    // Sets round-to-nearest in the calling thread, the mode in which _mm_cvtps_epi32 in the SSE2
    // merge rounds like nearbyint.
    SetMXCSRRounding(0);
    table = kSSE2Routines;
  }
#else
  (void)allowSSE2;
#endif
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  // Records only that MMX was allowed and is offered; no routine depends on it.
  table.MMX = allowMMX && __builtin_cpu_supports("mmx");
#else
  (void)allowMMX;
#endif
  // The table is built fully in a local and then copied into GPixel in one assignment.
  GPixel = table;
}

namespace {
// The start-up choice: the fastest routines the processor offers.
const bool gSIMDChosen = (SetSIMDMode(true, true), true);
}  // namespace

}  // namespace ost
