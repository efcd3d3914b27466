// Resamplers and their kernels. A bitmap's resampler decides how the bitmap is sampled when it is
// drawn stretched (through the scalers) or transformed (through the rasterizer). The resampler
// numbers stored in documents are 0 nearest, 1 draft, 2 linear, 3 to 6 the kernel resampler with the
// cosine, spline, Lanczos and Mitchell kernels; a class is found by the name it reports.
//
// Sampling convention of transformations: source pixel i covers [i, i + 1) with its centre at i + 0.5.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "imaging/bitmap/Bitmap32.h"
#include "imaging/bitmap/Transforms.h"

namespace ost {

// A separable filter kernel: Filter(x) for |x| up to Width().
class TCustomKernel {
 public:
  virtual ~TCustomKernel() = default;
  virtual std::string_view ClassName() const = 0;
  virtual float Filter(float x) const = 0;
  virtual float Width() const = 0;
  virtual std::unique_ptr<TCustomKernel> Clone() const = 0;
};

template <class Self>
class TKernelBase : public TCustomKernel {
 public:
  std::unique_ptr<TCustomKernel> Clone() const override { return std::make_unique<Self>(static_cast<const Self&>(*this)); }
};

class TBoxKernel : public TKernelBase<TBoxKernel> {
 public:
  std::string_view ClassName() const override { return "TBoxKernel"; }
  float Filter(float x) const override;
  float Width() const override { return 0.5f; }
};

class TLinearKernel : public TKernelBase<TLinearKernel> {
 public:
  std::string_view ClassName() const override { return "TLinearKernel"; }
  float Filter(float x) const override;
  float Width() const override { return 1.0f; }
};

// Raised cosine (cos(pi x) + 1) / 2 over [-1, 1].
class TCosineKernel : public TKernelBase<TCosineKernel> {
 public:
  std::string_view ClassName() const override { return "TCosineKernel"; }
  float Filter(float x) const override;
  float Width() const override { return 1.0f; }
};

// Cubic B-spline over [-2, 2].
class TSplineKernel : public TKernelBase<TSplineKernel> {
 public:
  std::string_view ClassName() const override { return "TSplineKernel"; }
  float Filter(float x) const override;
  float Width() const override { return 2.0f; }
};

// Mitchell-Netravali cubic with B = C = 1/3 over [-2, 2].
class TMitchellKernel : public TKernelBase<TMitchellKernel> {
 public:
  std::string_view ClassName() const override { return "TMitchellKernel"; }
  float Filter(float x) const override;
  float Width() const override { return 2.0f; }
};

// Windowed sinc: sinc(x) * sinc(x / 3) over [-3, 3].
class TLanczosKernel : public TKernelBase<TLanczosKernel> {
 public:
  std::string_view ClassName() const override { return "TLanczosKernel"; }
  float Filter(float x) const override;
  float Width() const override { return 3.0f; }
};

enum TKernelMode : std::uint8_t { kmDynamic = 0, kmTableNearest = 1, kmTableLinear = 2 };

// A kernel tabulated at 256 fractions of a pixel for table-nearest sampling. For a position that lies
// the fraction k / 256 past the centre of source pixel i, entry k holds the weights of the 2 x Radius
// pixels i - Radius + 1 .. i + Radius as 14-bit fixed point summing to exactly 1, and the same weights
// as (w[2j], w[2j + 1]) pairs for the horizontal pass.
struct TKernelTable {
  static constexpr int kFractions = 256;
  static constexpr int kMaxRadius = 8;
  int Radius = 1;
  std::vector<std::int16_t> Weights;
  std::vector<std::int32_t> Pairs;

  int Taps() const { return 2 * Radius; }
  void Build(const TCustomKernel& kernel);
};

// The table-nearest kernel sample at the 24.8 fixed-point position (px, py), already moved back by
// half a pixel so that the integer part is the pixel left of and above the position. Neighbours
// outside the source's clip rectangle take the colour of the edge pixel with alpha 0. The row passes
// are the kernel scaler's, from the routine table.
TColor32 SampleKernelTable(const TBitmap32& src, const TKernelTable& table, int px, int py);

class TCustomResampler {
 public:
  virtual ~TCustomResampler() = default;
  virtual std::string_view ClassName() const = 0;
  virtual std::unique_ptr<TCustomResampler> Clone() const = 0;
  // The entry point of stretched transfers.
  virtual void Resample(TBitmap32& dst, const TRect& dstRect, const TRect& dstClip, const TBitmap32& src,
                        const TRect& srcRect, TDrawMode combineOp, const TPixelCombineEvent& combineCallBack) const = 0;
  // The sample of a transformation at source position (u, v), pixel centres at i + 0.5; positions
  // outside the source's clip rectangle give transparent pixels.
  virtual TColor32 GetSampleFloat(const TBitmap32& src, float u, float v) const = 0;
  // The sample of destination pixel (x, y) of a transformation whose matrix `reverse` maps destination
  // to source positions; by default the sample at the mapped pixel centre.
  virtual TColor32 GetSampleTransformed(const TBitmap32& src, const TFloatMatrix& reverse, int x, int y) const;
};

class TNearestResampler : public TCustomResampler {
 public:
  std::string_view ClassName() const override { return "TNearestResampler"; }
  std::unique_ptr<TCustomResampler> Clone() const override { return std::make_unique<TNearestResampler>(); }
  void Resample(TBitmap32& dst, const TRect& dstRect, const TRect& dstClip, const TBitmap32& src, const TRect& srcRect,
                TDrawMode combineOp, const TPixelCombineEvent& combineCallBack) const override;
  TColor32 GetSampleFloat(const TBitmap32& src, float u, float v) const override;
};

// The nearest resampler with the four-pixel sampling of transformations; every new bitmap's default.
class TFastNearestResampler : public TNearestResampler {
 public:
  std::string_view ClassName() const override { return "TFastNearestResampler"; }
  std::unique_ptr<TCustomResampler> Clone() const override { return std::make_unique<TFastNearestResampler>(); }
};

// The nearest resampler whose transformations take the mean of four nearest samples on a 2 x 2 grid
// inside every destination pixel (at its quarter and three-quarter points), each channel's sum shifted
// right by 2; stretched drawing is nearest neighbour.
class TSuperSamplerNearest : public TNearestResampler {
 public:
  std::string_view ClassName() const override { return "TSuperSamplerNearest"; }
  std::unique_ptr<TCustomResampler> Clone() const override { return std::make_unique<TSuperSamplerNearest>(); }
  TColor32 GetSampleTransformed(const TBitmap32& src, const TFloatMatrix& reverse, int x, int y) const override;
};

class TLinearResampler : public TCustomResampler {
 public:
  std::string_view ClassName() const override { return "TLinearResampler"; }
  std::unique_ptr<TCustomResampler> Clone() const override { return std::make_unique<TLinearResampler>(); }
  void Resample(TBitmap32& dst, const TRect& dstRect, const TRect& dstClip, const TBitmap32& src, const TRect& srcRect,
                TDrawMode combineOp, const TPixelCombineEvent& combineCallBack) const override;
  TColor32 GetSampleFloat(const TBitmap32& src, float u, float v) const override;
};

class TFastLinearResampler : public TLinearResampler {
 public:
  std::string_view ClassName() const override { return "TFastLinearResampler"; }
  std::unique_ptr<TCustomResampler> Clone() const override { return std::make_unique<TFastLinearResampler>(); }
};

// Block average for reductions, linear or kernel for enlargements.
class TDraftResampler : public TLinearResampler {
 public:
  std::string_view ClassName() const override { return "TDraftResampler"; }
  std::unique_ptr<TCustomResampler> Clone() const override { return std::make_unique<TDraftResampler>(); }
  void Resample(TBitmap32& dst, const TRect& dstRect, const TRect& dstClip, const TBitmap32& src, const TRect& srcRect,
                TDrawMode combineOp, const TPixelCombineEvent& combineCallBack) const override;
};

class TKernelResampler : public TCustomResampler {
 public:
  TKernelResampler();  // box kernel
  explicit TKernelResampler(std::unique_ptr<TCustomKernel> kernel);
  std::string_view ClassName() const override { return "TKernelResampler"; }
  std::unique_ptr<TCustomResampler> Clone() const override;
  void Resample(TBitmap32& dst, const TRect& dstRect, const TRect& dstClip, const TBitmap32& src, const TRect& srcRect,
                TDrawMode combineOp, const TPixelCombineEvent& combineCallBack) const override;
  // In kernel mode table-nearest the sample comes from the kernel's table; in the other modes from
  // the kernel itself.
  TColor32 GetSampleFloat(const TBitmap32& src, float u, float v) const override;
  // Transformations always sample from the table, whatever the kernel mode.
  TColor32 GetSampleTransformed(const TBitmap32& src, const TFloatMatrix& reverse, int x, int y) const override;

  const TCustomKernel& Kernel() const { return *kernel_; }
  void SetKernel(std::unique_ptr<TCustomKernel> kernel);
  TKernelMode KernelMode() const { return kernelMode_; }
  void SetKernelMode(TKernelMode mode) { kernelMode_ = mode; }
  // The kernel's table, built on first use (safe from several threads at once).
  const TKernelTable& Table() const;

 private:
  struct TLazyTable {
    std::once_flag Built;
    TKernelTable Table;
  };
  TColor32 GetSampleDynamic(const TBitmap32& src, float u, float v) const;

  std::unique_ptr<TCustomKernel> kernel_;
  TKernelMode kernelMode_ = kmDynamic;
  std::unique_ptr<TLazyTable> table_;
};

// Resampler numbers 0 to 6 of documents and settings; other numbers leave the resampler unchanged.
void SetBitmap32ResamplerIndex(TBitmap32& bitmap, int number);
std::uint8_t GetBitmap32ResamplerIndex(const TBitmap32& bitmap);

}  // namespace ost
