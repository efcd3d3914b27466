// The rasterizer of transformations: every destination row is one work item for the worker pool.
// A row is first cut to the span where the transformed source's clip rectangle lies; pixels outside
// the span are not touched. Four samples are combined with the destination at once. With the SSE2
// routines in the routine table (Blend.h) the nearest, super-sampled nearest, linear and kernel
// resamplers also take the samples of four pixels at once; both forms give the same bytes.
#pragma once

#include <atomic>

#include "imaging/bitmap/MultiThreadImp.h"
#include "imaging/bitmap/Transforms.h"

namespace ost {

class TCustomResampler;
struct TKernelTable;

// What the rasterizer samples: the source, the matrix from destination to source positions and the
// resampler; with SamplingX or SamplingY above 1 that many samples per pixel are averaged, otherwise
// the resampler samples the pixel (GetSampleTransformed).
struct TTransformSampler {
  const TBitmap32* Src = nullptr;
  TFloatMatrix Reverse = IdentityMatrix;
  const TCustomResampler* Resampler = nullptr;
  int SamplingX = 1, SamplingY = 1;

  TColor32 Sample(int x, int y) const;
};

// What the four-pixel sampling routines read: the source, the matrix from destination to source
// positions and, for kernel resamplers, the kernel's table.
struct TFourPixelContext {
  const TBitmap32* Src = nullptr;
  TFloatMatrix Matrix = IdentityMatrix;
  const TKernelTable* Kernel = nullptr;
};

#if defined(__SSE2__)
// The SSE2 four-pixel sampling routines (TSampleFour), reached through the routine table.
namespace rastersse2 {
bool SampleNearest4(const TFourPixelContext& c, int x, int y, TColor32* out);
bool SampleSuperNearest4(const TFourPixelContext& c, int x, int y, TColor32* out);
bool SampleLinear4(const TFourPixelContext& c, int x, int y, TColor32* out);
bool SampleKernel4(const TFourPixelContext& c, int x, int y, TColor32* out);
}  // namespace rastersse2
#endif

// How a sample is combined with the destination.
struct TCombineInfo {
  TDrawMode DrawMode = dmOpaque;
  TCombineMode CombineMode = cmBlend;
  TColor32 MasterAlpha = 255;
  TColor32 TransparentColor = 0;
  TPixelCombineEvent CombineCallBack;
};

// Callers may hand in a rasterizer of a derived class; it is used as it is and stays theirs.
class TMultiThreadedRegularRasterizer {
 public:
  virtual ~TMultiThreadedRegularRasterizer() = default;
  virtual void Rasterize(TBitmap32& dst, const TRect& dstRect, const TTransformSampler& sampler,
                         const TCombineInfo& combine);
};

// The span [xs, xe) of destination row y inside which the transformed source can appear.
void TransformedRowSpan(const TTransformSampler& sampler, const TRect& dstRect, int y, int& xs, int& xe);

// Colour accumulators of the super-sampler.
struct TColorAccumulator {
  std::uint32_t B = 0, G = 0, R = 0, A = 0;
};
void AccumulateColor(TColorAccumulator& acc, TColor32 c);
void MultiplyAccumulator(TColorAccumulator& acc, std::uint32_t factor);
TColor32 AccumulatorToColor(const TColorAccumulator& acc, int shift);

}  // namespace ost
