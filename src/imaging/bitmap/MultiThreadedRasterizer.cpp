/*
 * Draws a transformed source bitmap into a destination rectangle, one destination row per work
 * item, on the calling thread or over the worker pool. Rasterize builds a job that keeps
 * references to the caller's sampler and combine information, so both must stay alive until Run
 * returns. Each row is first cut by TransformedRowSpan. It is then sampled in groups of four,
 * through a four-pixel routine when one was chosen or through TTransformSampler::Sample otherwise.
 * Combine then merges each group with the destination according to the draw mode. Workers share
 * one row counter that starts one row above dstRect.Top.
 */
#include "imaging/bitmap/MultiThreadedRasterizer.h"

#include <algorithm>
#include <cmath>

#include "imaging/bitmap/SSECalibration.h"
#include "imaging/bitmap/Resamplers.h"

namespace ost {

// Channels are packed with blue in the low byte and alpha in the high byte. Each call adds at most
// 255 per channel.
void AccumulateColor(TColorAccumulator& acc, TColor32 c) {
  acc.B += c & 0xFF;
  acc.G += (c >> 8) & 0xFF;
  acc.R += (c >> 16) & 0xFF;
  acc.A += c >> 24;
}

void MultiplyAccumulator(TColorAccumulator& acc, std::uint32_t factor) {
  acc.B *= factor;
  acc.G *= factor;
  acc.R *= factor;
  acc.A *= factor;
}

// The shift divides each sum, and the mask keeps only the low 8 bits. Example: four samples
// summing to 1020 with shift 2 give 255.
TColor32 AccumulatorToColor(const TColorAccumulator& acc, int shift) {
  return ((acc.A >> shift) & 0xFF) << 24 | ((acc.R >> shift) & 0xFF) << 16 | ((acc.G >> shift) & 0xFF) << 8 |
         ((acc.B >> shift) & 0xFF);
}

TColor32 TTransformSampler::Sample(int x, int y) const {
  // With one sample per pixel the resampler does the whole job.
  if (SamplingX <= 1 && SamplingY <= 1) return Resampler->GetSampleTransformed(*Src, Reverse, x, y);
  TColorAccumulator acc;
  for (int j = 0; j < SamplingY; ++j) {
    // Sub-samples sit at the centres of equal cells. With SamplingY 2 they fall at y + 0.25 and y
    // + 0.75.
    float sy = static_cast<float>(y) + (static_cast<float>(j) + 0.5f) / static_cast<float>(SamplingY);
    for (int i = 0; i < SamplingX; ++i) {
      float sx = static_cast<float>(x) + (static_cast<float>(i) + 0.5f) / static_cast<float>(SamplingX);
      TFloatPoint p = TransformPoint(Reverse, sx, sy);
      AccumulateColor(acc, Resampler->GetSampleFloat(*Src, p.X, p.Y));
    }
  }
  auto n = static_cast<std::uint32_t>(SamplingX * SamplingY);
  // Rounded mean: with n = 4 a sum of 10 gives (10 + 2) / 4 = 3. Each sum is at most 255 n, so
  // each mean fits its byte.
  auto mean = [n](std::uint32_t sum) { return (sum + n / 2) / n; };
  return mean(acc.A) << 24 | mean(acc.R) << 16 | mean(acc.G) << 8 | mean(acc.B);
}

// Clips the row's segment, mapped into source space, against the clip rectangle with parameters t
// from 0 at the left edge to 1 at the right edge.
void TransformedRowSpan(const TTransformSampler& sampler, const TRect& dstRect, int y, int& xs, int& xe) {
  const TRect& clip = sampler.Src->ClipRect();
  xs = xe = dstRect.Left;
  // An empty clip gives the empty span xs = xe = dstRect.Left.
  if (clip.IsEmpty()) return;
  float cy = static_cast<float>(y) + 0.5f;
  TFloatPoint p0 = TransformPoint(sampler.Reverse, static_cast<float>(dstRect.Left), cy);
  TFloatPoint p1 = TransformPoint(sampler.Reverse, static_cast<float>(dstRect.Right), cy);
  double du = static_cast<double>(p1.X) - p0.X, dv = static_cast<double>(p1.Y) - p0.Y;
  // A near-zero delta becomes plus or minus 0.00001 with its sign kept, so the divisions stay
  // finite. A segment parallel to an axis then gives huge t values, which the 0 and 1 limits
  // bound.
  if (std::fabs(du) < 0.00001) du = std::copysign(0.00001, du);
  if (std::fabs(dv) < 0.00001) dv = std::copysign(0.00001, dv);
  double tx0 = (clip.Left - p0.X) / du, tx1 = (clip.Right - p0.X) / du;
  double ty0 = (clip.Top - p0.Y) / dv, ty1 = (clip.Bottom - p0.Y) / dv;
  // tmin is the latest entry into both slabs and tmax the earliest exit, both kept within the row.
  double tmin = std::max({std::min(tx0, tx1), std::min(ty0, ty1), 0.0});
  double tmax = std::min({std::max(tx0, tx1), std::max(ty0, ty1), 1.0});
  // The segment misses the clip rectangle: the span stays empty.
  if (tmin > tmax) return;
  double width = dstRect.Right - dstRect.Left;
  double s = std::clamp(dstRect.Left + width * tmin, static_cast<double>(dstRect.Left), static_cast<double>(dstRect.Right));
  double e = std::clamp(dstRect.Left + width * tmax, static_cast<double>(dstRect.Left), static_cast<double>(dstRect.Right));
  // Each end is widened by half a pixel and then rounded. Example: Left 0, width 100, tmin 0.203
  // and tmax 0.703 give s 20.3 and e 70.3, so xs is 20 and xe is 71.
  xs = static_cast<int>(std::nearbyint(std::max(s - 0.5, static_cast<double>(dstRect.Left))));
  xe = static_cast<int>(std::nearbyint(std::min(e + 0.5, static_cast<double>(dstRect.Right))));
  if (xe < xs) xe = xs;
}

namespace {

class TMultithreadedRegularRasterizerInternal : public TCustomMultiThread {
 public:
  TMultithreadedRegularRasterizerInternal(TBitmap32& dst, const TRect& dstRect, const TTransformSampler& sampler,
                                          const TCombineInfo& combine)
      : dst_(dst), dstRect_(dstRect), sampler_(sampler), combine_(combine), rowCounter_(dstRect.Top - 1) {
    context_.Src = sampler.Src;
    context_.Matrix = sampler.Reverse;
    // The kernel's table is built here, before the workers read it.
    if (const auto* kernel = dynamic_cast<const TKernelResampler*>(sampler.Resampler)) context_.Kernel = &kernel->Table();
    // The four-pixel sampling routine of the resampler, when the routine table has one; without it
    // (the plain table, resamplers without one, several samples per pixel) pixels are sampled one by one.
    if (sampler.SamplingX <= 1 && sampler.SamplingY <= 1) {
      // The first matching test wins, so the super-sampled nearest check runs before the kernel,
      // linear and nearest ones.
      if (dynamic_cast<const TSuperSamplerNearest*>(sampler.Resampler))
        sample4_ = GPixel.SampleSuperNearest4;
      else if (context_.Kernel)
        sample4_ = GPixel.SampleKernel4;
      else if (dynamic_cast<const TLinearResampler*>(sampler.Resampler))
        sample4_ = GPixel.SampleLinear4;
      else if (dynamic_cast<const TNearestResampler*>(sampler.Resampler))
        sample4_ = GPixel.SampleNearest4;
    }
  }
  bool CanRunDirect() override { return true; }

 protected:
  void ExecuteDirect() override {
    for (int y = dstRect_.Top; y < dstRect_.Bottom; ++y) Row(y);
  }
  void StartWorker(TWorkThread& worker) override { worker.StartEvent.Set(); }
  // Rows are taken one at a time until the counter passes Bottom.
  void ExecuteWorker(TWorkThread&) override {
    int y;
    while (NextRow(rowCounter_, dstRect_.Bottom, y)) Row(y);
  }
  void FinishWorker(TWorkThread&) override {}

 private:
  // Combines n samples with the destination pixels under the combine information.
  void Combine(const TColor32* samples, TColor32* d, int n) const {
    // An alpha above 254, that is 255, counts as fully opaque in both the opaque and the blend
    // modes.
    TColor32 alpha = combine_.MasterAlpha;
    switch (combine_.DrawMode) {
      case dmOpaque:
        if (alpha > 254)
          std::copy_n(samples, n, d);
        else
          GPixel.CombineLine(samples, d, n, alpha);
        break;
      case dmBlend:
        if (alpha > 254)
          GPixel.BlendLineOf[combine_.CombineMode](samples, d, n);
        else
          GPixel.BlendLineExOf[combine_.CombineMode](samples, d, n, alpha);
        break;
      // Samples equal to TransparentColor leave the destination pixel as it was.
      case dmTransparent:
        for (int i = 0; i < n; ++i)
          if (samples[i] != combine_.TransparentColor) d[i] = samples[i];
        break;
      // The callback receives the sample, the destination pixel and the master alpha. Without a
      // callback the sample is copied.
      case dmCustom:
        for (int i = 0; i < n; ++i) {
          if (combine_.CombineCallBack)
            combine_.CombineCallBack(samples[i], d[i], alpha);
          else
            d[i] = samples[i];
        }
        break;
    }
  }

  void Row(int y) {
    int xs, xe;
    TransformedRowSpan(sampler_, dstRect_, y, xs, xe);
    // An empty span leaves the whole destination row untouched.
    if (xs >= xe) return;
    TColor32* d = dst_.ScanLine(y);
    // Groups of four pixels: sampled together where there is a four-pixel routine, and combined with
    // the destination together either way.
    TColor32 samples[4];
    int x = xs;
    for (; x + 4 <= xe; x += 4) {
      // A four-pixel routine may return false, for example linear sampling when a pixel lacks its
      // neighbours inside the clip. The four pixels are then sampled one by one instead.
      if (!sample4_ || !sample4_(context_, x, y, samples))
        for (int k = 0; k < 4; ++k) samples[k] = sampler_.Sample(x + k, y);
      Combine(samples, d + x, 4);
    }
    // Example: xs 3 and xe 14 give groups at 3 and 7, leaving 3 pixels from x = 11.
    int rest = xe - x;
    for (int k = 0; k < rest; ++k) samples[k] = sampler_.Sample(x + k, y);
    if (rest > 0) Combine(samples, d + x, rest);
  }

  TBitmap32& dst_;
  TRect dstRect_;
  const TTransformSampler& sampler_;
  const TCombineInfo& combine_;
  std::atomic<int> rowCounter_;
  TFourPixelContext context_;
  TSampleFour sample4_ = nullptr;
};

}  // namespace

void TMultiThreadedRegularRasterizer::Rasterize(TBitmap32& dst, const TRect& dstRect, const TTransformSampler& sampler,
                                                const TCombineInfo& combine) {
  // With nothing to sample or draw, the destination is not marked changed either.
  if (!sampler.Src || !sampler.Resampler || sampler.Src->ClipRect().IsEmpty() || dstRect.IsEmpty()) return;
  TMultithreadedRegularRasterizerInternal work(dst, dstRect, sampler, combine);
  // Run gets true to run on the calling thread; SplitTransform judges from the size whether
  // splitting pays.
  work.Run(!SplitTransform(*sampler.Src, dstRect.Width(), dstRect.Height()));
  // The whole dstRect is reported changed, including rows whose span was empty.
  dst.Changed(dstRect);
}

}  // namespace ost
