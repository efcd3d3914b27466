/*
 * Holds the filter kernels, the resamplers' stretch entry points that forward to the scaler
 * routines, and per-position sampling for transformations: nearest, bilinear in 8-bit fractions,
 * and kernel sampling either from a table of 256 fractions or straight from the kernel. The kernel
 * resampler builds its table once, on first use; replacing the kernel also replaces the table so
 * the next use rebuilds it. Neighbours outside the source's clip rectangle take the edge colour
 * with alpha 0. Resampler numbers are read and written through the class names resamplers and
 * kernels report.
 */
#include "imaging/bitmap/Resamplers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "imaging/bitmap/MultiThreadedScaler.h"
#include "imaging/bitmap/Transfer.h"
#include "platform/SysUtils.h"

namespace ost {

// --- kernels ---

float TBoxKernel::Filter(float x) const { return std::fabs(x) <= 0.5f ? 1.0f : 0.0f; }

// Tent: Filter(0.25) is 0.75.
float TLinearKernel::Filter(float x) const {
  x = std::fabs(x);
  return x < 1.0f ? 1.0f - x : 0.0f;
}

float TCosineKernel::Filter(float x) const {
  x = std::fabs(x);
  return x < 1.0f ? 0.5f * (std::cos(std::numbers::pi_v<float> * x) + 1.0f) : 0.0f;
}

float TSplineKernel::Filter(float x) const {
  x = std::fabs(x);
  // Both pieces give 1/6 at x = 1, and Filter(0) is 2/3.
  if (x < 1.0f) return 2.0f / 3.0f - x * x + 0.5f * x * x * x;
  if (x < 2.0f) {
    float t = 2.0f - x;
    return t * t * t / 6.0f;
  }
  return 0.0f;
}

float TMitchellKernel::Filter(float x) const {
  constexpr float b = 1.0f / 3.0f, c = 1.0f / 3.0f;
  x = std::fabs(x);
  float x2 = x * x, x3 = x2 * x;
  // With b = c = 1/3, Filter(0) is (6 - 2/3) / 6, about 0.889.
  if (x < 1.0f) return ((12 - 9 * b - 6 * c) * x3 + (-18 + 12 * b + 6 * c) * x2 + (6 - 2 * b)) / 6.0f;
  if (x < 2.0f) return ((-b - 6 * c) * x3 + (6 * b + 30 * c) * x2 + (-12 * b - 48 * c) * x + (8 * b + 24 * c)) / 6.0f;
  return 0.0f;
}

namespace {
// Normalised sinc; the zero case avoids dividing by zero.
inline double Sinc(double x) {
  if (x == 0) return 1.0;
  double px = std::numbers::pi * x;
  return std::sin(px) / px;
}
}  // namespace

float TLanczosKernel::Filter(float x) const {
  double ax = std::fabs(static_cast<double>(x));
  if (ax >= 3.0) return 0.0f;
  return static_cast<float>(Sinc(ax) * Sinc(ax / 3.0));
}

// --- stretching entry points ---

void TNearestResampler::Resample(TBitmap32& dst, const TRect& dstRect, const TRect& dstClip, const TBitmap32& src,
                                 const TRect& srcRect, TDrawMode combineOp, const TPixelCombineEvent& cb) const {
  StretchNearest(dst, dstRect, dstClip, src, srcRect, combineOp, cb);
}

void TLinearResampler::Resample(TBitmap32& dst, const TRect& dstRect, const TRect& dstClip, const TBitmap32& src,
                                const TRect& srcRect, TDrawMode combineOp, const TPixelCombineEvent& cb) const {
  StretchHorzStretchVertLinear(dst, dstRect, dstClip, src, srcRect, combineOp, cb);
}

void TDraftResampler::Resample(TBitmap32& dst, const TRect& dstRect, const TRect& dstClip, const TBitmap32& src,
                               const TRect& srcRect, TDrawMode combineOp, const TPixelCombineEvent& cb) const {
  // The draft routine is given a linear kernel.
  TLinearKernel kernel;
  DraftResample(dst, dstRect, dstClip, src, srcRect, kernel, combineOp, cb);
}

TKernelResampler::TKernelResampler() : kernel_(std::make_unique<TBoxKernel>()), table_(std::make_unique<TLazyTable>()) {}
TKernelResampler::TKernelResampler(std::unique_ptr<TCustomKernel> kernel)
    : kernel_(std::move(kernel)), table_(std::make_unique<TLazyTable>()) {
  // A null kernel becomes the box kernel, so kernel_ is never null.
  if (!kernel_) kernel_ = std::make_unique<TBoxKernel>();
}

void TKernelResampler::SetKernel(std::unique_ptr<TCustomKernel> kernel) {
  if (!kernel) kernel = std::make_unique<TBoxKernel>();
  kernel_ = std::move(kernel);
  // A std::once_flag cannot be reset, so a fresh holder makes Table() build again for the new
  // kernel.
  table_ = std::make_unique<TLazyTable>();
}

const TKernelTable& TKernelResampler::Table() const {
  // Concurrent first callers wait until one of them has built the table.
  std::call_once(table_->Built, [this] { table_->Table.Build(*kernel_); });
  return table_->Table;
}

// Only the kernel and the mode are copied; the clone builds its own table on first use.
std::unique_ptr<TCustomResampler> TKernelResampler::Clone() const {
  auto copy = std::make_unique<TKernelResampler>(kernel_->Clone());
  copy->kernelMode_ = kernelMode_;
  return copy;
}

void TKernelResampler::Resample(TBitmap32& dst, const TRect& dstRect, const TRect& dstClip, const TBitmap32& src,
                                const TRect& srcRect, TDrawMode combineOp, const TPixelCombineEvent& cb) const {
  // Qualified so that the free function is called rather than this member. Stretching uses the
  // kernel whatever the kernel mode.
  ost::Resample(dst, dstRect, dstClip, src, srcRect, *kernel_, combineOp, cb);
}

// --- samples of transformations ---

TColor32 TCustomResampler::GetSampleTransformed(const TBitmap32& src, const TFloatMatrix& reverse, int x, int y) const {
  TFloatPoint p = TransformPoint(reverse, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
  return GetSampleFloat(src, p.X, p.Y);
}

TColor32 TNearestResampler::GetSampleFloat(const TBitmap32& src, float u, float v) const {
  const TRect& clip = src.ClipRect();
  // Pixel i covers [i, i + 1), so floor gives the pixel holding the position. Written as a negated
  // test so that NaN positions fail it and return transparent.
  float fx = std::floor(u), fy = std::floor(v);
  if (!(fx >= clip.Left && fx < clip.Right && fy >= clip.Top && fy < clip.Bottom)) return 0;
  return src.GetPixel(static_cast<int>(fx), static_cast<int>(fy));
}

TColor32 TSuperSamplerNearest::GetSampleTransformed(const TBitmap32& src, const TFloatMatrix& reverse, int x, int y) const {
  static constexpr float kGrid[2] = {0.25f, 0.75f};
  std::uint32_t sum[4] = {0, 0, 0, 0};
  for (float dy : kGrid)
    for (float dx : kGrid) {
      TFloatPoint p = TransformPoint(reverse, static_cast<float>(x) + dx, static_cast<float>(y) + dy);
      TColor32 c = GetSampleFloat(src, p.X, p.Y);
      // Each channel sums at most 4 x 255, well inside 32 bits.
      for (int ch = 0; ch < 4; ++ch) sum[ch] += (c >> (8 * ch)) & 0xFF;
    }
  // Each sum shifted right by 2 is the mean rounded down, e.g. 255 + 255 + 255 + 0 gives 191.
  return (sum[3] >> 2) << 24 | (sum[2] >> 2) << 16 | (sum[1] >> 2) << 8 | (sum[0] >> 2);
}

namespace {
// v x 256 rounded to nearest, held within +-10^9; NaN gives the lower limit, as the SSE2 minimum and
// maximum do.
inline int ToFixed8(float v) {
  float s = v * 256.0f;
  s = s > -1.0e9f ? s : -1.0e9f;
  s = s < 1.0e9f ? s : 1.0e9f;
  return static_cast<int>(std::nearbyint(s));
}

// A neighbour moved onto the clip rectangle keeps the edge pixel's colour with alpha 0, so the picture
// fades out at its edges.
inline TColor32 EdgePixel(const TBitmap32& src, const TRect& clip, int x, int y) {
  int cx = std::clamp(x, clip.Left, clip.Right - 1), cy = std::clamp(y, clip.Top, clip.Bottom - 1);
  TColor32 c = src.GetPixel(cx, cy);
  return (cx != x || cy != y) ? (c & 0x00FFFFFFu) : c;
}

// Per channel (a * 256 + f * (b - a)) >> 8, computed as (a * (256 - f) + b * f) >> 8 two channels at
// a time (each 16-bit lane stays below 65,536).
inline TColor32 Lerp(TColor32 a, TColor32 b, std::uint32_t f) {
  std::uint32_t nf = 256 - f;
  // Red and blue sit in separate 16-bit lanes. Mixing 0 and 255 at f = 128 gives (255 x 128) >> 8
  // = 127.
  TColor32 rb = (((a & 0x00FF00FFu) * nf + (b & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
  // The lanes are already 8 bits up, so the shift right and shift back cancel and only the mask is
  // needed.
  TColor32 ag = (((a >> 8) & 0x00FF00FFu) * nf + ((b >> 8) & 0x00FF00FFu) * f) & 0xFF00FF00u;
  return rb | ag;
}
}  // namespace

TColor32 TLinearResampler::GetSampleFloat(const TBitmap32& src, float u, float v) const {
  const TRect& clip = src.ClipRect();
  if (clip.IsEmpty()) return 0;
  // Moving back half a pixel makes the integer part the left/upper neighbour. u = 2.75 gives 704 -
  // 128 = 576, so x = 2 and fx = 64: three quarters of pixel 2 and one quarter of pixel 3.
  int px = ToFixed8(u) - 128, py = ToFixed8(v) - 128;
  int x = px >> 8, y = py >> 8;
  auto fx = static_cast<std::uint32_t>(px & 255), fy = static_cast<std::uint32_t>(py & 255);
  // With all four neighbours inside the clip rectangle, they are read directly; q is Width()
  // pixels past p.
  if (x >= clip.Left && y >= clip.Top && x + 1 < clip.Right && y + 1 < clip.Bottom) {
    const TColor32* p = src.PixelPtr(x, y);
    const TColor32* q = p + src.Width();
    return Lerp(Lerp(p[0], p[1], fx), Lerp(q[0], q[1], fx), fy);
  }
  TColor32 top = Lerp(EdgePixel(src, clip, x, y), EdgePixel(src, clip, x + 1, y), fx);
  TColor32 bottom = Lerp(EdgePixel(src, clip, x, y + 1), EdgePixel(src, clip, x + 1, y + 1), fx);
  return Lerp(top, bottom, fy);
}

void TKernelTable::Build(const TCustomKernel& kernel) {
  constexpr int one = 1 << TMultiThreadedKernelScaler::kWeightBits;
  // Lanczos (width 3) gets radius 3 and 6 taps; the box kernel (width 0.5) gets radius 1 and 2
  // taps.
  Radius = std::clamp(static_cast<int>(std::ceil(kernel.Width())), 1, kMaxRadius);
  int taps = Taps();
  Weights.assign(static_cast<std::size_t>(kFractions * taps), 0);
  std::vector<double> dense(static_cast<std::size_t>(taps));
  for (int k = 0; k < kFractions; ++k) {
    double f = static_cast<double>(k) / kFractions;
    double sum = 0;
    for (int t = 0; t < taps; ++t) {
      // Tap t is pixel i - Radius + 1 + t, whose centre lies f - (t - Radius + 1) from the
      // position. With radius 2 and f = 0.25, the taps are at 1.25, 0.25, -0.75 and -1.75.
      dense[static_cast<std::size_t>(t)] = kernel.Filter(static_cast<float>(f - (t - Radius + 1)));
      sum += dense[static_cast<std::size_t>(t)];
    }
    std::int16_t* w = Weights.data() + static_cast<std::ptrdiff_t>(k) * taps;
    if (sum == 0) {
      // A kernel that is zero here: the pixel the position lies in.
      w[k < kFractions / 2 ? Radius - 1 : Radius] = one;
      continue;
    }
    int total = 0, largest = 0;
    for (int t = 0; t < taps; ++t) {
      // Weights are normalised to sum to `one`, rounded and held within int16.
      w[t] = static_cast<std::int16_t>(std::clamp<std::int64_t>(Round(dense[static_cast<std::size_t>(t)] / sum * one), -32768, 32767));
      total += w[t];
      if (std::abs(w[t]) > std::abs(w[largest])) largest = t;
    }
    // Rounding must not change the brightness: the largest weight takes the remainder.
    w[largest] = static_cast<std::int16_t>(w[largest] + (one - total));
  }
  // Taps() is even, so weights pair up exactly: weight 2j in the low 16 bits, 2j + 1 in the high.
  Pairs.resize(Weights.size() / 2);
  for (std::size_t j = 0; j < Pairs.size(); ++j)
    Pairs[j] = static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(Weights[2 * j + 1])) << 16) |
                                         static_cast<std::uint16_t>(Weights[2 * j]));
}

TColor32 SampleKernelTable(const TBitmap32& src, const TKernelTable& table, int px, int py) {
  constexpr int kMaxTaps = 2 * TKernelTable::kMaxRadius;
  const TRect& clip = src.ClipRect();
  if (clip.IsEmpty()) return 0;
  int taps = table.Taps();
  // x0 and y0 are the first tap column and row; the fractions px & 255 and py & 255 pick the table
  // rows.
  int x0 = (px >> 8) - table.Radius + 1, y0 = (py >> 8) - table.Radius + 1;
  const std::int16_t* wy = table.Weights.data() + static_cast<std::ptrdiff_t>(py & 255) * taps;
  const std::int32_t* pairs = table.Pairs.data() + static_cast<std::ptrdiff_t>(px & 255) * (taps / 2);
  const TColor32* rows[kMaxTaps];
  TColor32 window[kMaxTaps * kMaxTaps];
  int first = x0;
  // When the whole taps x taps block is inside the clip rectangle, source rows are used with
  // column offset x0. Otherwise the block is copied through EdgePixel into `window` and read from
  // column 0.
  if (x0 >= clip.Left && y0 >= clip.Top && x0 + taps <= clip.Right && y0 + taps <= clip.Bottom) {
    for (int t = 0; t < taps; ++t) rows[t] = src.ScanLine(y0 + t);
  } else {
    for (int j = 0; j < taps; ++j) {
      for (int i = 0; i < taps; ++i) window[j * taps + i] = EdgePixel(src, clip, x0 + i, y0 + j);
      rows[j] = window + j * taps;
    }
    first = 0;
  }
  std::int16_t buffer[kMaxTaps * 4];
  const TKernelTaps run{0, taps, 0};
  TColor32 result;
  // The vertical pass folds the rows into one row of columns, and the horizontal pass applies the
  // paired weights to produce the single result.
  GPixel.KernelVertical(rows, wy, taps, first, taps, buffer);
  GPixel.KernelHorizontal(buffer, pairs, &run, 0, 1, &result);
  return result;
}

TColor32 TKernelResampler::GetSampleFloat(const TBitmap32& src, float u, float v) const {
  // Same half-pixel shift as the linear sampler; the dynamic and table-linear modes both go
  // through GetSampleDynamic.
  if (kernelMode_ == kmTableNearest) return SampleKernelTable(src, Table(), ToFixed8(u) - 128, ToFixed8(v) - 128);
  return GetSampleDynamic(src, u, v);
}

TColor32 TKernelResampler::GetSampleTransformed(const TBitmap32& src, const TFloatMatrix& reverse, int x, int y) const {
  TFloatPoint p = TransformPoint(reverse, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
  return SampleKernelTable(src, Table(), ToFixed8(p.X) - 128, ToFixed8(p.Y) - 128);
}

TColor32 TKernelResampler::GetSampleDynamic(const TBitmap32& src, float u, float v) const {
  const TRect& clip = src.ClipRect();
  if (clip.IsEmpty()) return 0;
  constexpr int kMaxTaps = 16;
  float width = std::min(kernel_->Width(), 7.0f);
  // Positions become offsets from pixel centres and are clamped so that the integer conversions
  // stay in range.
  float cu = std::clamp(u - 0.5f, -1.0e6f, 1.0e6f), cv = std::clamp(v - 0.5f, -1.0e6f, 1.0e6f);
  // The first pixel whose centre lies within the kernel width. For the linear kernel at u = 2.75:
  // cu 2.25, x0 2, nx 3, and the weights of pixels 2 to 4 are 0.75, 0.25 and 0.
  int x0 = static_cast<int>(std::floor(cu - width)) + 1, y0 = static_cast<int>(std::floor(cv - width)) + 1;
  int nx = std::min(kMaxTaps, static_cast<int>(std::ceil(cu + width)) - x0 + 1);
  int ny = std::min(kMaxTaps, static_cast<int>(std::ceil(cv + width)) - y0 + 1);
  float wx[kMaxTaps], wy[kMaxTaps];
  float sx = 0, sy = 0;
  for (int i = 0; i < nx; ++i) sx += wx[i] = kernel_->Filter(cu - static_cast<float>(x0 + i));
  for (int j = 0; j < ny; ++j) sy += wy[j] = kernel_->Filter(cv - static_cast<float>(y0 + j));
  // Zero weight along either axis gives a transparent pixel.
  if (sx == 0 || sy == 0) return 0;
  float acc[4] = {0, 0, 0, 0};
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      float w = wx[i] * wy[j];
      if (w == 0) continue;
      TColor32 c = EdgePixel(src, clip, x0 + i, y0 + j);
      for (int ch = 0; ch < 4; ++ch) acc[ch] += w * static_cast<float>((c >> (8 * ch)) & 0xFF);
    }
  }
  // The 2D weight is the product of the axis weights, so the product of their sums normalises it.
  // Negative lobes can overshoot, which the clamp to 0..255 absorbs.
  float norm = 1.0f / (sx * sy);
  TColor32 result = 0;
  for (int ch = 0; ch < 4; ++ch) {
    int value = static_cast<int>(std::nearbyint(acc[ch] * norm));
    result |= static_cast<TColor32>(std::clamp(value, 0, 255)) << (8 * ch);
  }
  return result;
}

// --- numbering ---

void SetBitmap32ResamplerIndex(TBitmap32& bitmap, int number) {
  switch (number) {
    case 0: bitmap.SetResampler(std::make_unique<TNearestResampler>()); break;
    case 1: bitmap.SetResampler(std::make_unique<TDraftResampler>()); break;
    case 2: bitmap.SetResampler(std::make_unique<TLinearResampler>()); break;
    case 3:
    case 4:
    case 5:
    case 6: {
      std::unique_ptr<TCustomKernel> kernel;
      if (number == 3) kernel = std::make_unique<TCosineKernel>();
      if (number == 4) kernel = std::make_unique<TSplineKernel>();
      if (number == 5) kernel = std::make_unique<TLanczosKernel>();
      if (number == 6) kernel = std::make_unique<TMitchellKernel>();
      auto resampler = std::make_unique<TKernelResampler>(std::move(kernel));
      // Numbered kernels always sample from the table.
      resampler->SetKernelMode(kmTableNearest);
      bitmap.SetResampler(std::move(resampler));
      break;
    }
    default: break;
  }
}

std::uint8_t GetBitmap32ResamplerIndex(const TBitmap32& bitmap) {
  const TCustomResampler& r = bitmap.Resampler();
  // Names not listed, such as TFastNearestResampler, TSuperSamplerNearest or a kernel resampler
  // with the box kernel, give 0. The kernel mode is not encoded, and setting the number again
  // restores table-nearest.
  std::string_view name = r.ClassName();
  if (name == "TDraftResampler") return 1;
  if (name == "TLinearResampler") return 2;
  if (name == "TKernelResampler") {
    // The cast relies on only TKernelResampler reporting this name.
    std::string_view kernel = static_cast<const TKernelResampler&>(r).Kernel().ClassName();
    if (kernel == "TCosineKernel") return 3;
    if (kernel == "TSplineKernel") return 4;
    if (kernel == "TLanczosKernel") return 5;
    if (kernel == "TMitchellKernel") return 6;
  }
  return 0;
}

}  // namespace ost
