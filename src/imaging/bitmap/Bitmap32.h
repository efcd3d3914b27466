// Our 32-bit bitmap: Width x Height TColor32 pixels in one 64-byte aligned block, rows top-down with a
// stride of Width pixels, plus the state that decides how it is drawn onto others (draw mode, combine
// mode, master alpha, outer colour, resampler) and a change notification.
//
// Operation suffixes: no suffix writes as given (the caller keeps to the bounds, no notification);
// "S" clips to ClipRect and notifies; "T" combines the colour with the pixel by its alpha under
// CombineMode; "X" takes 16.16 fixed-point, "F" float coordinates (sub-pixel, spread or antialiased);
// "A" antialiased; "P" stipple colours.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "imaging/bitmap/Blend.h"
#include "platform/Color32.h"
#include "platform/Geometry.h"
#include "platform/SysUtils.h"

namespace ost {

class TBitmap32;
class TCustomResampler;

class EBitmapException : public Exception {
 public:
  using Exception::Exception;
};

// The combiner of draw mode custom: F is the pixel drawn, B the pixel under it, M the master alpha.
using TPixelCombineEvent = std::function<void(TColor32 f, TColor32& b, TColor32 m)>;
using TAreaChangedEvent = std::function<void(TBitmap32& sender, const TRect& area)>;
using TBitmapNotifyEvent = std::function<void(TBitmap32& sender)>;

enum TWrapMode : std::uint8_t { wmClamp = 0, wmRepeat = 1, wmMirror = 2 };

class TBitmap32 {
 public:
  // Limits checked before allocating: a side of at most 65,535 pixels and at most 2^28 pixels.
  static constexpr int kMaxSide = 65535;
  static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;

  TBitmap32();
  TBitmap32(int width, int height);
  virtual ~TBitmap32();
  TBitmap32(const TBitmap32&) = delete;
  TBitmap32& operator=(const TBitmap32&) = delete;

  // Size, pixels, draw mode, combine mode, wrap mode, master alpha, outer colour and resampler.
  void Assign(const TBitmap32& source);

  // Negative sizes count as 0. True when the size changed: the pixels are then reallocated (content
  // undefined), OnChange and OnResize follow. Raises EBitmapException for sizes beyond the limits.
  bool SetSize(int width, int height);
  void Delete() { SetSize(0, 0); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  TRect BoundsRect() const { return {0, 0, width_, height_}; }

  TColor32* Bits() { return bits_; }
  const TColor32* Bits() const { return bits_; }
  TColor32* ScanLine(int y) { return bits_ + static_cast<std::ptrdiff_t>(y) * width_; }
  const TColor32* ScanLine(int y) const { return bits_ + static_cast<std::ptrdiff_t>(y) * width_; }
  TColor32* PixelPtr(int x, int y) { return ScanLine(y) + x; }
  const TColor32* PixelPtr(int x, int y) const { return ScanLine(y) + x; }

  const TRect& ClipRect() const { return clipRect_; }
  void SetClipRect(const TRect& rect);  // intersected with the bounds
  void ResetClipRect() { clipRect_ = BoundsRect(); }
  bool Clipping() const { return clipRect_ != BoundsRect(); }

  TDrawMode DrawMode() const { return drawMode_; }
  void SetDrawMode(TDrawMode mode);
  TCombineMode CombineMode() const { return combineMode_; }
  void SetCombineMode(TCombineMode mode);
  TColor32 MasterAlpha() const { return masterAlpha_; }
  void SetMasterAlpha(TColor32 alpha);  // limited to 255
  TColor32 OuterColor() const { return outerColor_; }
  void SetOuterColor(TColor32 color) { outerColor_ = color; }
  TWrapMode WrapMode() const { return wrapMode_; }
  void SetWrapMode(TWrapMode mode) { wrapMode_ = mode; }
  TColor32 PenColor() const { return penColor_; }
  void SetPenColor(TColor32 color) { penColor_ = color; }
  // While measuring, transfers onto this bitmap only report the area they would change.
  bool MeasuringMode() const { return measuringMode_; }
  void SetMeasuringMode(bool on) { measuringMode_ = on; }

  TCustomResampler& Resampler() const { return *resampler_; }
  void SetResampler(std::unique_ptr<TCustomResampler> resampler);

  TAreaChangedEvent OnChange;
  TBitmapNotifyEvent OnResize;
  TPixelCombineEvent OnPixelCombine;

  // Change notification of the whole bitmap or of an area.
  void Changed();
  void Changed(const TRect& area);

  // --- whole-bitmap operations ---
  void Clear() { Clear(clBlack32); }
  void Clear(TColor32 fillColor);  // within ClipRect when clipping
  void ResetAlpha(std::uint8_t alpha = 255);
  void Roll(int dx, int dy, bool fillBack, TColor32 fillColor);
  // Result into dst, or in place when dst is null (or this bitmap).
  void FlipHorz(TBitmap32* dst = nullptr);
  void FlipVert(TBitmap32* dst = nullptr);
  void Rotate90(TBitmap32* dst = nullptr);
  void Rotate180(TBitmap32* dst = nullptr);
  void Rotate270(TBitmap32* dst = nullptr);

  // --- pixels ---
  TColor32 GetPixel(int x, int y) const { return bits_[static_cast<std::ptrdiff_t>(y) * width_ + x]; }
  TColor32 GetPixelS(int x, int y) const;
  TColor32 GetPixelX(TFixed x, TFixed y) const;   // bilinear
  TColor32 GetPixelXS(TFixed x, TFixed y) const;  // bilinear, OuterColor outside
  TColor32 GetPixelF(float x, float y) const;
  TColor32 GetPixelFS(float x, float y) const;
  void SetPixel(int x, int y, TColor32 value) { bits_[static_cast<std::ptrdiff_t>(y) * width_ + x] = value; }
  void SetPixelS(int x, int y, TColor32 value);
  void SetPixelT(int x, int y, TColor32 value);
  void SetPixelT(TColor32*& ptr, TColor32 value);
  void SetPixelTS(int x, int y, TColor32 value);
  // Sub-pixel positions: the colour is spread over the four neighbours by their coverage.
  void SetPixelX(TFixed x, TFixed y, TColor32 value);
  void SetPixelXS(TFixed x, TFixed y, TColor32 value);
  void SetPixelF(float x, float y, TColor32 value);
  void SetPixelFS(float x, float y, TColor32 value);

  // --- rectangles (X2, Y2 excluded) ---
  void FillRect(int x1, int y1, int x2, int y2, TColor32 value);
  void FillRectS(int x1, int y1, int x2, int y2, TColor32 value);
  void FillRectS(const TRect& rect, TColor32 value) { FillRectS(rect.Left, rect.Top, rect.Right, rect.Bottom, value); }
  void FillRectT(int x1, int y1, int x2, int y2, TColor32 value);
  void FillRectTS(int x1, int y1, int x2, int y2, TColor32 value);
  void FillRectTS(const TRect& rect, TColor32 value) { FillRectTS(rect.Left, rect.Top, rect.Right, rect.Bottom, value); }
  void FrameRectS(int x1, int y1, int x2, int y2, TColor32 value);
  void FrameRectTS(int x1, int y1, int x2, int y2, TColor32 value);
  void FrameRectTSP(int x1, int y1, int x2, int y2);
  void FrameRectS(const TRect& r, TColor32 value) { FrameRectS(r.Left, r.Top, r.Right, r.Bottom, value); }
  void FrameRectTS(const TRect& r, TColor32 value) { FrameRectTS(r.Left, r.Top, r.Right, r.Bottom, value); }
  // A raised frame: a light upper-left and a dark lower-right line whose alpha is the contrast
  // (percent of 255); a negative contrast swaps the two colours (a sunken frame).
  void RaiseRectTS(int x1, int y1, int x2, int y2, int contrast);
  void RaiseRectTS(const TRect& r, int contrast) { RaiseRectTS(r.Left, r.Top, r.Right, r.Bottom, contrast); }

  // --- lines (X2 or Y2 included for the straight lines; L draws the last point) ---
  void HorzLine(int x1, int y, int x2, TColor32 value);
  void HorzLineS(int x1, int y, int x2, TColor32 value);
  void HorzLineT(int x1, int y, int x2, TColor32 value);
  void HorzLineTS(int x1, int y, int x2, TColor32 value);
  void HorzLineTSP(int x1, int y, int x2);
  void VertLine(int x, int y1, int y2, TColor32 value);
  void VertLineS(int x, int y1, int y2, TColor32 value);
  void VertLineT(int x, int y1, int y2, TColor32 value);
  void VertLineTS(int x, int y1, int y2, TColor32 value);
  void VertLineTSP(int x, int y1, int y2);
  void Line(int x1, int y1, int x2, int y2, TColor32 value, bool l = false);
  void LineS(int x1, int y1, int x2, int y2, TColor32 value, bool l = false);
  void LineT(int x1, int y1, int x2, int y2, TColor32 value, bool l = false);
  void LineTS(int x1, int y1, int x2, int y2, TColor32 value, bool l = false);
  void LineA(int x1, int y1, int x2, int y2, TColor32 value, bool l = false);
  void LineAS(int x1, int y1, int x2, int y2, TColor32 value, bool l = false);
  void LineX(TFixed x1, TFixed y1, TFixed x2, TFixed y2, TColor32 value, bool l = false);
  void LineXS(TFixed x1, TFixed y1, TFixed x2, TFixed y2, TColor32 value, bool l = false);
  void LineF(float x1, float y1, float x2, float y2, TColor32 value, bool l = false);
  void LineFS(float x1, float y1, float x2, float y2, TColor32 value, bool l = false);
  void LineXP(TFixed x1, TFixed y1, TFixed x2, TFixed y2, bool l = false);
  void LineXSP(TFixed x1, TFixed y1, TFixed x2, TFixed y2, bool l = false);
  void LineFP(float x1, float y1, float x2, float y2, bool l = false);
  void LineFSP(float x1, float y1, float x2, float y2, bool l = false);

  // --- pen ---
  void MoveTo(int x, int y);
  void LineToS(int x, int y);
  void LineToTS(int x, int y);
  void LineToAS(int x, int y);
  void MoveToX(TFixed x, TFixed y);
  void MoveToF(float x, float y);
  void LineToXS(TFixed x, TFixed y);
  void LineToFS(float x, float y);
  void LineToXSP(TFixed x, TFixed y);
  void LineToFSP(float x, float y);

  // --- stipple ---
  void SetStipple(std::vector<TColor32> pattern);
  void AdvanceStippleCounter(float lengthPixels);
  // The colour at the counter, interpolated between neighbouring entries; opaque black when the
  // pattern is empty. Advances the counter by StippleStep.
  TColor32 GetStippleColor();
  float StippleCounter() const { return stippleCounter_; }
  void SetStippleCounter(float value) { stippleCounter_ = value; }
  float StippleStep() const { return stippleStep_; }
  void SetStippleStep(float value) { stippleStep_ = value; }

  // --- drawing between bitmaps (through the transfer layer, with src's draw mode) ---
  void Draw(int dstX, int dstY, const TBitmap32& src);
  void Draw(int dstX, int dstY, const TRect& srcRect, const TBitmap32& src);
  void Draw(const TRect& dstRect, const TRect& srcRect, const TBitmap32& src);  // stretched
  void DrawTo(TBitmap32& dst) const { dst.Draw(0, 0, *this); }
  void DrawTo(TBitmap32& dst, int dstX, int dstY) const { dst.Draw(dstX, dstY, *this); }
  void DrawTo(TBitmap32& dst, int dstX, int dstY, const TRect& srcRect) const { dst.Draw(dstX, dstY, srcRect, *this); }
  void DrawTo(TBitmap32& dst, const TRect& dstRect) const { dst.Draw(dstRect, BoundsRect(), *this); }
  void DrawTo(TBitmap32& dst, const TRect& dstRect, const TRect& srcRect) const { dst.Draw(dstRect, srcRect, *this); }

 private:
  void FreeBits();
  TColor32 CombineT(TColor32 value, TColor32 under) const;
  // The antialiased line core: `colorAt` gives the colour of each step.
  template <class ColorFn>
  void WuLine(TFixed x1, TFixed y1, TFixed x2, TFixed y2, bool l, bool clip, ColorFn colorAt);
  template <class Plot>
  void Bresenham(int x1, int y1, int x2, int y2, bool l, Plot plot);
  void PutCoverage(int x, int y, TColor32 value, std::uint32_t coverage, bool clip);
  bool CutLine(int& x1, int& y1, int& x2, int& y2, bool& l) const;

  TColor32* bits_ = nullptr;
  int width_ = 0, height_ = 0;
  TRect clipRect_{};
  TDrawMode drawMode_ = dmOpaque;
  TCombineMode combineMode_ = cmBlend;
  TColor32 masterAlpha_ = 255;
  TColor32 outerColor_ = 0;
  TWrapMode wrapMode_ = wmClamp;
  TColor32 penColor_ = 0xFFFFFFFF;
  bool measuringMode_ = false;
  std::vector<TColor32> stipple_;
  float stippleCounter_ = 0, stippleStep_ = 1.0f;
  TPoint penPos_{};
  TFixedPoint penPosX_{};
  std::unique_ptr<TCustomResampler> resampler_;
};

}  // namespace ost
