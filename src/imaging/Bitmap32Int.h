// IBitmap32: the one bitmap type the system passes around, a counted interface over our 32-bit
// bitmap (imaging/bitmap/Bitmap32.h). Every operation of the bitmap the system uses is reachable
// here; bitmaps given as arguments are IBitmap32 themselves, and a null bitmap argument makes a
// drawing operation do nothing.
//
// Suffixes: none writes as given (unclipped, no notification); "S" clipped to ClipRect and notifying;
// "T" combined by alpha under CombineMode; "X" 16.16 fixed point; "F" float; "A" antialiased; "P"
// stipple colours; "W" wide text (the same UTF-8 text here: strings are UTF-8 in memory).
//
// Device contexts and GDI handles have no meaning on this platform: the handle operations answer 0
// and the operations that draw to or from a device context do nothing. Text goes through our own
// glyph source and polygon rasterizer.
//
// Threads: a bitmap holds no lock. One thread changes it at a time; while nobody changes it,
// several threads may read it at once (copy it, draw it onto their own bitmaps), as they do with
// the cached instances of the picture cache. An operation may spread its rows over the worker pool
// and returns when all of them are done.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/FontInt.h"
#include "imaging/bitmap/Bitmap32.h"
#include "imaging/bitmap/Transforms.h"
#include "persistence/StreamInt.h"
#include "platform/Interface.h"

namespace ost {

using HDC = std::uintptr_t;
using HBITMAP = std::uintptr_t;
using HINST = HMODULE;

// The 44-byte bitmap information of a 32-bit top-down bitmap: the 40-byte header and one colour entry.
struct TBitmapInfo {
  std::uint32_t biSize = 40;
  std::int32_t biWidth = 0;
  std::int32_t biHeight = 0;  // negative: rows top-down
  std::uint16_t biPlanes = 1;
  std::uint16_t biBitCount = 32;
  std::uint32_t biCompression = 0;
  std::uint32_t biSizeImage = 0;
  std::int32_t biXPelsPerMeter = 0, biYPelsPerMeter = 0;
  std::uint32_t biClrUsed = 0, biClrImportant = 0;
  std::uint32_t bmiColors[1] = {0};
};
static_assert(sizeof(TBitmapInfo) == 44);

// Resampler numbers of documents and settings.
inline constexpr std::uint8_t kResamplerNearest = 0, kResamplerDraft = 1, kResamplerLinear = 2,
                              kResamplerCosine = 3, kResamplerSpline = 4, kResamplerLanczos = 5,
                              kResamplerMitchell = 6;

class IBitmap32 : public IInterface {
  OST_INTERFACE(IInterface, "{80E9A2DD-9D90-49DA-AD77-343238EBBD13}")
  virtual void SetPixelF(float x, float y, TColor32 value) = 0;
  // Size, pixels, draw mode, combine mode, wrap mode, master alpha, outer colour, resampler and font.
  virtual void Assign(const Ref<IBitmap32>& source) = 0;
  virtual void GetBoundsRect(TRect& rect) = 0;
  virtual bool Empty() = 0;
  virtual void Clear() = 0;  // opaque black
  virtual void Clear(TColor32 fillColor) = 0;
  virtual void Delete() = 0;
  // A counted, independent copy with the same size, pixels, modes and resampler.
  virtual void Clone(Ref<IBitmap32>& bitmap) = 0;
  // Windows BMP data.
  virtual void LoadFromStream(const Ref<IStream>& stream) = 0;
  // Any registered picture format, chosen by Ext (an extension with or without its point, or a file
  // name). An unknown extension raises EInvalidGraphic "Unbekanntes Dateiformat \"%s\"" and leaves the
  // bitmap as it was; data that cannot be decoded leaves the bitmap empty (the caller sees the failure
  // by Empty), never with the pixels of an earlier picture.
  virtual void LoadFromStreamByExt(const Ref<IStream>& stream, const std::string& ext) = 0;
  virtual void SaveToStream(const Ref<IStream>& stream) = 0;  // Windows BMP, 32 bits per pixel
  // Any registered picture format by the file's extension; a failure empties the bitmap and raises.
  virtual void LoadFromFile(const std::string& fileName) = 0;
  virtual void SaveToFile(const std::string& fileName) = 0;  // Windows BMP
  virtual void LoadFromResourceID(HINST instance, std::int32_t resId) = 0;
  virtual void LoadFromResourceName(HINST instance, const std::string& resName) = 0;
  // Never raises; False when an exception occurred.
  virtual bool LoadFromResourceByExt(HINST instance, const std::string& resName, const std::string& ext) = 0;
  virtual void SetWidth(std::int32_t value) = 0;
  virtual std::int32_t GetWidth() = 0;
  virtual void SetHeight(std::int32_t value) = 0;
  virtual std::int32_t GetHeight() = 0;
  // Negative sizes become 0; True when the size changed.
  virtual bool SetSize(std::int32_t newWidth, std::int32_t newHeight) = 0;
  virtual void ResetAlpha() = 0;
  virtual void ResetAlpha(std::uint8_t alphaValue) = 0;
  virtual void Draw(std::int32_t dstX, std::int32_t dstY, const Ref<IBitmap32>& src) = 0;
  virtual void Draw(std::int32_t dstX, std::int32_t dstY, const TRect& srcRect, const Ref<IBitmap32>& src) = 0;
  virtual void Draw(const TRect& dstRect, const TRect& srcRect, const Ref<IBitmap32>& src) = 0;
  virtual void Draw(const TRect& dstRect, const TRect& srcRect, HDC hSrc) = 0;
  virtual void SetPixelT(std::int32_t x, std::int32_t y, TColor32 value) = 0;
  virtual void SetPixelT(TColor32*& ptr, TColor32 value) = 0;
  virtual void SetPixelTS(std::int32_t x, std::int32_t y, TColor32 value) = 0;
  virtual void DrawTo(const Ref<IBitmap32>& dst) = 0;
  virtual void DrawTo(const Ref<IBitmap32>& dst, std::int32_t dstX, std::int32_t dstY, const TRect& srcRect) = 0;
  virtual void DrawTo(const Ref<IBitmap32>& dst, std::int32_t dstX, std::int32_t dstY) = 0;
  virtual void DrawTo(const Ref<IBitmap32>& dst, const TRect& dstRect) = 0;
  virtual void DrawTo(const Ref<IBitmap32>& dst, const TRect& dstRect, const TRect& srcRect) = 0;
  virtual void DrawTo(HDC hDst, std::int32_t dstX, std::int32_t dstY) = 0;
  virtual void DrawTo(HDC hDst, const TRect& dstRect, const TRect& srcRect) = 0;
  virtual void TileTo(HDC hDst, const TRect& dstRect, const TRect& srcRect) = 0;
  virtual void SetStipple(const std::vector<TColor32>& newStipple) = 0;
  virtual void AdvanceStippleCounter(float lengthPixels) = 0;
  virtual TColor32 GetStippleColor() = 0;
  virtual void HorzLine(std::int32_t x1, std::int32_t y, std::int32_t x2, TColor32 value) = 0;
  virtual void HorzLineS(std::int32_t x1, std::int32_t y, std::int32_t x2, TColor32 value) = 0;
  virtual void HorzLineT(std::int32_t x1, std::int32_t y, std::int32_t x2, TColor32 value) = 0;
  virtual void HorzLineTS(std::int32_t x1, std::int32_t y, std::int32_t x2, TColor32 value) = 0;
  virtual void HorzLineTSP(std::int32_t x1, std::int32_t y, std::int32_t x2) = 0;
  virtual void VertLine(std::int32_t x, std::int32_t y1, std::int32_t y2, TColor32 value) = 0;
  virtual void VertLineS(std::int32_t x, std::int32_t y1, std::int32_t y2, TColor32 value) = 0;
  virtual void VertLineT(std::int32_t x, std::int32_t y1, std::int32_t y2, TColor32 value) = 0;
  virtual void VertLineTS(std::int32_t x, std::int32_t y1, std::int32_t y2, TColor32 value) = 0;
  virtual void VertLineTSP(std::int32_t x, std::int32_t y1, std::int32_t y2) = 0;
  virtual void Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value, bool l) = 0;
  virtual void LineS(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value, bool l) = 0;
  virtual void LineT(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value, bool l) = 0;
  virtual void LineTS(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value, bool l) = 0;
  virtual void LineA(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value, bool l) = 0;
  virtual void LineAS(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value, bool l) = 0;
  virtual void LineX(TFixed x1, TFixed y1, TFixed x2, TFixed y2, TColor32 value, bool l) = 0;
  virtual void LineF(float x1, float y1, float x2, float y2, TColor32 value, bool l) = 0;
  virtual void LineXS(TFixed x1, TFixed y1, TFixed x2, TFixed y2, TColor32 value, bool l) = 0;
  virtual void LineFS(float x1, float y1, float x2, float y2, TColor32 value, bool l) = 0;
  virtual void LineXP(TFixed x1, TFixed y1, TFixed x2, TFixed y2, bool l) = 0;
  virtual void LineFP(float x1, float y1, float x2, float y2, bool l) = 0;
  virtual void LineXSP(TFixed x1, TFixed y1, TFixed x2, TFixed y2, bool l) = 0;
  virtual void LineFSP(float x1, float y1, float x2, float y2, bool l) = 0;
  virtual TColor32 GetPenColor() = 0;
  virtual void SetPenColor(TColor32 value) = 0;
  virtual void MoveTo(std::int32_t x, std::int32_t y) = 0;
  virtual void LineToS(std::int32_t x, std::int32_t y) = 0;
  virtual void LineToTS(std::int32_t x, std::int32_t y) = 0;
  virtual void LineToAS(std::int32_t x, std::int32_t y) = 0;
  virtual void MoveToX(TFixed x, TFixed y) = 0;
  virtual void MoveToF(float x, float y) = 0;
  virtual void LineToXS(TFixed x, TFixed y) = 0;
  virtual void LineToFS(float x, float y) = 0;
  virtual void LineToXSP(TFixed x, TFixed y) = 0;
  virtual void LineToFSP(float x, float y) = 0;
  virtual void FillRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value) = 0;
  virtual void FillRectS(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value) = 0;
  virtual void FillRectT(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value) = 0;
  virtual void FillRectTS(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value) = 0;
  virtual void FillRectS(const TRect& rect, TColor32 value) = 0;
  virtual void FillRectTS(const TRect& rect, TColor32 value) = 0;
  virtual void FrameRectS(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value) = 0;
  virtual void FrameRectTS(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value) = 0;
  virtual void FrameRectTSP(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) = 0;
  virtual void FrameRectS(const TRect& rect, TColor32 value) = 0;
  virtual void FrameRectTS(const TRect& rect, TColor32 value) = 0;
  virtual void RaiseRectTS(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t contrast) = 0;
  virtual void RaiseRectTS(const TRect& rect, std::int32_t contrast) = 0;
  // Nothing to select without a device context.
  virtual void UpdateFont() = 0;
  // Text in the font's colour, opaque, antialiased (our renderer has no other kind).
  virtual void Textout(std::int32_t x, std::int32_t y, const std::string& text) = 0;
  virtual void Textout(std::int32_t x, std::int32_t y, const TRect& clipRect, const std::string& text) = 0;
  virtual void Textout(const TRect& dstRect, std::uint32_t flags, const std::string& text) = 0;
  virtual TSize TextExtent(const std::string& text) = 0;
  virtual std::int32_t TextHeight(const std::string& text) = 0;
  virtual std::int32_t TextWidth(const std::string& text) = 0;
  virtual void RenderText(std::int32_t x, std::int32_t y, const std::string& text, std::int32_t aaLevel,
                          TColor32 color) = 0;
  virtual void TextoutW(std::int32_t x, std::int32_t y, const std::string& text) = 0;
  virtual void TextoutW(std::int32_t x, std::int32_t y, const TRect& clipRect, const std::string& text) = 0;
  virtual void TextoutW(const TRect& dstRect, std::uint32_t flags, const std::string& text) = 0;
  virtual TSize TextExtentW(const std::string& text) = 0;
  virtual std::int32_t TextHeightW(const std::string& text) = 0;
  virtual std::int32_t TextWidthW(const std::string& text) = 0;
  virtual void RenderTextW(std::int32_t x, std::int32_t y, const std::string& text, std::int32_t aaLevel,
                           TColor32 color) = 0;
  virtual void Roll(std::int32_t dx, std::int32_t dy, bool fillBack, TColor32 fillColor) = 0;
  // Result into Dst; a null Dst works in place.
  virtual void FlipHorz(const Ref<IBitmap32>& dst) = 0;
  virtual void FlipVert(const Ref<IBitmap32>& dst) = 0;
  virtual void Rotate90(const Ref<IBitmap32>& dst) = 0;
  virtual void Rotate180(const Ref<IBitmap32>& dst) = 0;
  virtual void Rotate270(const Ref<IBitmap32>& dst) = 0;
  virtual void ResetClipRect() = 0;
  virtual HDC GetCanvasHandle() = 0;
  virtual bool CanvasAllocated() = 0;
  virtual void DeleteCanvas() = 0;
  virtual TColor32 GetPixel(std::int32_t x, std::int32_t y) = 0;
  virtual TColor32 GetPixelS(std::int32_t x, std::int32_t y) = 0;
  virtual TColor32 GetPixelF(float x, float y) = 0;
  virtual TColor32 GetPixelFS(float x, float y) = 0;
  virtual TColor32 GetPixelX(TFixed x, TFixed y) = 0;
  virtual TColor32 GetPixelXS(TFixed x, TFixed y) = 0;
  virtual TColor32* GetPixelPtr(std::int32_t x, std::int32_t y) = 0;
  virtual void SetPixel(std::int32_t x, std::int32_t y, TColor32 value) = 0;
  virtual void SetPixelS(std::int32_t x, std::int32_t y, TColor32 value) = 0;
  virtual void SetPixelFS(float x, float y, TColor32 value) = 0;
  virtual void SetPixelXS(TFixed x, TFixed y, TColor32 value) = 0;
  virtual void SetPixelX(TFixed x, TFixed y, TColor32 value) = 0;
  virtual HBITMAP GetBitmapHandle() = 0;
  virtual void GetBitmapInfo(TBitmapInfo& info) = 0;
  virtual TColor32* GetBits() = 0;
  virtual HDC GetHandle() = 0;
  virtual TRect GetClipRect() = 0;
  virtual void SetClipRect(const TRect& value) = 0;
  virtual bool GetClipping() = 0;
  virtual TColor32* GetScanLine(std::int32_t y) = 0;
  virtual float GetStippleCounter() = 0;
  virtual void SetStippleCounter(float value) = 0;
  virtual float GetStippleStep() = 0;
  virtual void SetStippleStep(float value) = 0;
  virtual std::uint8_t GetDrawMode() = 0;
  virtual void SetDrawMode(std::uint8_t value) = 0;
  virtual std::uint8_t GetCombineMode() = 0;
  virtual void SetCombineMode(std::uint8_t value) = 0;
  virtual std::uint32_t GetMasterAlpha() = 0;
  virtual void SetMasterAlpha(std::uint32_t value) = 0;
  virtual TColor32 GetOuterColor() = 0;
  virtual void SetOuterColor(TColor32 value) = 0;
  virtual std::uint8_t GetResamplerIndex() = 0;
  virtual void SetResamplerIndex(std::uint8_t value) = 0;
  virtual TBitmapNotifyEvent GetOnHandleChanged() = 0;
  virtual void SetOnHandleChanged(TBitmapNotifyEvent value) = 0;
  virtual TPixelCombineEvent GetOnPixelCombine() = 0;
  virtual void SetOnPixelCombine(TPixelCombineEvent value) = 0;
  virtual TBitmapNotifyEvent GetOnResize() = 0;
  virtual void SetOnResize(TBitmapNotifyEvent value) = 0;
  virtual TAreaChangedEvent GetOnChange() = 0;
  virtual void SetOnChange(TAreaChangedEvent value) = 0;
  virtual void GetFont(Ref<IFont>& font) = 0;
  virtual void SetTag(std::int32_t value) = 0;
  virtual std::int32_t GetTag() = 0;
};

// The bitmap object behind an IBitmap32, for routines that work on the pixels directly.
class IGetTBitmap32 : public IInterface {
  OST_INTERFACE(IInterface, "{0C254EEE-FF18-4029-BA52-188AFA2900C9}")
  virtual TBitmap32* GetTBitmap32() = 0;
};

// Window-system handles of a bitmap; inert here (0).
class IBitmapHandles : public IInterface {
  OST_INTERFACE(IInterface, "{388831FF-7E33-441B-8DB6-9565821DA250}")
  virtual HDC GetCanvasHandle() = 0;
  virtual HBITMAP GetBitmapHandle() = 0;
};

// Hands out an affine transformation object.
class ITransformationObject : public IInterface {
  OST_INTERFACE(IInterface, "{0215169D-5805-4803-84DF-7142FF61BF88}")
  virtual TAffineTransformation* GetTransformation() = 0;
};

class TMultiThreadedRegularRasterizer;

// Hands out a rasterizer object, used instead of a new one and not freed.
class IRasterizerObject : public IInterface {
  OST_INTERFACE(IInterface, "{B8C4389E-CC67-45B6-B54E-507C1B493681}")
  virtual TMultiThreadedRegularRasterizer* GetRasterizer() = 0;
};

// Draws Source into Target under an affine transformation, super-sampling 3 x 3 (or 3 in one
// direction) when the picture is reduced to a third or less.
class IBitmap32Transformer1 : public IInterface {
  OST_INTERFACE(IInterface, "{72F97AC0-E915-42EB-9310-124CA816149B}")
  virtual void Transform(const Ref<IBitmap32>& source, const Ref<IBitmap32>& target,
                         const Ref<ITransformationObject>& transformation, const Ref<IRasterizerObject>& rasterizer) = 0;
  virtual void TransformMatrix(const Ref<IBitmap32>& source, const Ref<IBitmap32>& target, const TFloatMatrix& matrix,
                               const Ref<IRasterizerObject>& rasterizer) = 0;
};

class IBitmap32Transformer : public IBitmap32Transformer1 {
  OST_INTERFACE(IBitmap32Transformer1, "{A3501F28-A832-4517-875B-8F2DC8795CD2}")
  // The Boolean has no effect.
  virtual void Transform(const Ref<IBitmap32>& source, const Ref<IBitmap32>& target,
                         const Ref<ITransformationObject>& transformation, bool flag,
                         const Ref<IRasterizerObject>& rasterizer) = 0;
  virtual void TransformMatrix(const Ref<IBitmap32>& source, const Ref<IBitmap32>& target, const TFloatMatrix& matrix,
                               bool flag, const Ref<IRasterizerObject>& rasterizer) = 0;
  using IBitmap32Transformer1::Transform;
  using IBitmap32Transformer1::TransformMatrix;
};

}  // namespace ost
