// Resamplers and their kernels. A bitmap's resampler decides how the bitmap is sampled when it is
// drawn stretched (through the scalers) or transformed (through the rasterizer). The resampler
// numbers stored in documents are 0 nearest, 1 draft, 2 linear, 3 to 6 the kernel resampler with the
// cosine, spline, Lanczos and Mitchell kernels; a class is found by the name it reports.
//
// Sampling convention of transformations: source pixel i covers [i, i + 1) with its centre at i + 0.5.
#pragma once

#include <memory>
#include <string_view>

#include "imaging/bitmap/Bitmap32.h"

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
  TColor32 GetSampleFloat(const TBitmap32& src, float u, float v) const override;

  const TCustomKernel& Kernel() const { return *kernel_; }
  void SetKernel(std::unique_ptr<TCustomKernel> kernel) { kernel_ = std::move(kernel); }
  TKernelMode KernelMode() const { return kernelMode_; }
  void SetKernelMode(TKernelMode mode) { kernelMode_ = mode; }

 private:
  std::unique_ptr<TCustomKernel> kernel_;
  TKernelMode kernelMode_ = kmDynamic;
};

// Resampler numbers 0 to 6 of documents and settings; other numbers leave the resampler unchanged.
void SetBitmap32ResamplerIndex(TBitmap32& bitmap, int number);
std::uint8_t GetBitmap32ResamplerIndex(const TBitmap32& bitmap);

}  // namespace ost
