// TBitmap32Imp, the IBitmap32 on our bitmap: counted (freed with its last reference) or owned (freed
// by its owner, which may still hand out references that must all be gone by then); the creator the
// interface factory makes bitmaps with; and the transformer service.
#pragma once

#include <string>

#include "framework/InterfaceImp.h"
#include "imaging/Bitmap32Int.h"
#include "imaging/FontImp.h"
#include "platform/codecs/PictureFormats.h"

namespace ost {

// Resource types of the loaders.
inline constexpr const char* kResourceTypeBitmap = "BITMAP";
// RCDATA resources are raw picture files decoded by extension in LoadFromResourceByExt; BITMAP is
// used by LoadFromResourceName.
inline constexpr const char* kResourceTypeRCData = "RCDATA";

// A picture target that decodes straight into a bitmap's own pixel block.
class TBitmap32PictureTarget : public TPictureTarget {
 public:
  // Keeps only a reference, so the bitmap must outlive the target.
  explicit TBitmap32PictureTarget(TBitmap32& bitmap) : bitmap_(bitmap) {}
  // Resizes the bitmap and returns its pixel block, or nullptr when it comes out empty.
  TColor32* Allocate(int width, int height) override;

 private:
  TBitmap32& bitmap_;
};

// Decodes Source as a picture of the extension of ExtOrFileName into Bitmap. An unknown extension
// raises EInvalidGraphic "Unbekanntes Dateiformat \"%s\"" and leaves Bitmap as it was; data that
// cannot be decoded empties Bitmap and raises, so a reused bitmap never looks loaded.
void LoadGraphicByExtension(const TPictureSource& source, std::string_view extOrFileName, TBitmap32& bitmap);
// The same from the current position of Stream to its end.
void LoadGraphicByExtension(const Ref<IStream>& stream, std::string_view extOrFileName, TBitmap32& bitmap);

// Is both the interface object and the bitmap. Forwarders qualify calls as TBitmap32::, because
// many interface methods share names with the base (Empty, Assign, Delete, SetSize), and an
// unqualified call would resolve to the override itself.
class TBitmap32Imp : public Implements<TSwitchableReference, IBitmap32, IGetTBitmap32, IBitmapHandles>,
                     public TBitmap32 {
  // Registers the class under TSwitchableReference, which ClassType()->Create() in CreateCopy
  // relies on.
  OST_CLASS(TBitmap32Imp, TSwitchableReference)
 public:
  // Counted, as the virtual constructor and the creator make it.
  TBitmap32Imp() : TBitmap32Imp(true) {}
  // Passing false makes an owned bitmap, which is freed by its owner rather than by its last
  // reference.
  explicit TBitmap32Imp(bool refCounted);

  // New instances of this class default to counted, matching the no-argument constructor.
  bool DefaultRefCounted() const override { return true; }

  // A new bitmap of this class with the same counting, pixels, modes and resampler.
  virtual TBitmap32Imp* CreateCopy();
  // A counted copy: SwitchToInterface of CreateCopy.
  void Clone(Ref<IBitmap32>& bitmap) override;
  // Turns counting on and returns a counted reference; from then on, releasing the last reference
  // frees the object.
  Ref<IBitmap32> SwitchToInterface();
  // Turns counting off and returns the object for direct ownership.
  TBitmap32Imp* SwitchToObject();

  // A free integer for callers, reached through SetTag and GetTag; the class itself does not read
  // it.
  std::int32_t Tag = 0;
  // The same TFont that the IFont from GetFont works on.
  TFont& Font() { return *font_; }
  const TFont& Font() const { return *font_; }

  // --- IGetTBitmap32, IBitmapHandles ---
  TBitmap32* GetTBitmap32() override { return this; }
  // No device context exists for this bitmap, so both handle getters give 0.
  HDC GetCanvasHandle() override { return 0; }
  HBITMAP GetBitmapHandle() override { return 0; }

  // --- IBitmap32 ---
  void SetPixelF(float x, float y, TColor32 value) override { TBitmap32::SetPixelF(x, y, value); }
  void Assign(const Ref<IBitmap32>& source) override;
  // Reports the full bitmap bounds through the out parameter.
  void GetBoundsRect(TRect& rect) override { rect = BoundsRect(); }
  // Qualified, because an unqualified Empty() here would call this override again.
  bool Empty() override { return TBitmap32::Empty(); }
  void Clear() override { TBitmap32::Clear(); }
  void Clear(TColor32 fillColor) override { TBitmap32::Clear(fillColor); }
  void Delete() override { TBitmap32::Delete(); }
  void LoadFromStream(const Ref<IStream>& stream) override;
  void LoadFromStreamByExt(const Ref<IStream>& stream, const std::string& ext) override;
  void SaveToStream(const Ref<IStream>& stream) override;
  void LoadFromFile(const std::string& fileName) override;
  void SaveToFile(const std::string& fileName) override;
  void LoadFromResourceID(HINST instance, std::int32_t resId) override;
  void LoadFromResourceName(HINST instance, const std::string& resName) override;
  bool LoadFromResourceByExt(HINST instance, const std::string& resName, const std::string& ext) override;
  // Keeps the current height; the success result of SetSize is dropped, unlike in SetSize below.
  void SetWidth(std::int32_t value) override { TBitmap32::SetSize(value, Height()); }
  std::int32_t GetWidth() override { return Width(); }
  // Keeps the current width; the success result of SetSize is dropped.
  void SetHeight(std::int32_t value) override { TBitmap32::SetSize(Width(), value); }
  std::int32_t GetHeight() override { return Height(); }
  // Passes on whether the base could resize.
  bool SetSize(std::int32_t newWidth, std::int32_t newHeight) override { return TBitmap32::SetSize(newWidth, newHeight); }
  void ResetAlpha() override { TBitmap32::ResetAlpha(); }
  void ResetAlpha(std::uint8_t alphaValue) override { TBitmap32::ResetAlpha(alphaValue); }
  void Draw(std::int32_t dstX, std::int32_t dstY, const Ref<IBitmap32>& src) override;
  void Draw(std::int32_t dstX, std::int32_t dstY, const TRect& srcRect, const Ref<IBitmap32>& src) override;
  void Draw(const TRect& dstRect, const TRect& srcRect, const Ref<IBitmap32>& src) override;
  // The device-context forms of Draw, DrawTo and TileTo do nothing.
  void Draw(const TRect&, const TRect&, HDC) override {}
  void SetPixelT(std::int32_t x, std::int32_t y, TColor32 value) override { TBitmap32::SetPixelT(x, y, value); }
  void SetPixelT(TColor32*& ptr, TColor32 value) override { TBitmap32::SetPixelT(ptr, value); }
  void SetPixelTS(std::int32_t x, std::int32_t y, TColor32 value) override { TBitmap32::SetPixelTS(x, y, value); }
  void DrawTo(const Ref<IBitmap32>& dst) override;
  void DrawTo(const Ref<IBitmap32>& dst, std::int32_t dstX, std::int32_t dstY, const TRect& srcRect) override;
  void DrawTo(const Ref<IBitmap32>& dst, std::int32_t dstX, std::int32_t dstY) override;
  void DrawTo(const Ref<IBitmap32>& dst, const TRect& dstRect) override;
  void DrawTo(const Ref<IBitmap32>& dst, const TRect& dstRect, const TRect& srcRect) override;
  void DrawTo(HDC, std::int32_t, std::int32_t) override {}
  void DrawTo(HDC, const TRect&, const TRect&) override {}
  void TileTo(HDC, const TRect&, const TRect&) override {}
  // The stipple pattern, counter and step are kept by the base and are used by the P-suffixed line
  // calls.
  void SetStipple(const std::vector<TColor32>& newStipple) override { TBitmap32::SetStipple(newStipple); }
  void AdvanceStippleCounter(float lengthPixels) override { TBitmap32::AdvanceStippleCounter(lengthPixels); }
  TColor32 GetStippleColor() override { return TBitmap32::GetStippleColor(); }
  void HorzLine(std::int32_t x1, std::int32_t y, std::int32_t x2, TColor32 v) override { TBitmap32::HorzLine(x1, y, x2, v); }
  void HorzLineS(std::int32_t x1, std::int32_t y, std::int32_t x2, TColor32 v) override { TBitmap32::HorzLineS(x1, y, x2, v); }
  void HorzLineT(std::int32_t x1, std::int32_t y, std::int32_t x2, TColor32 v) override { TBitmap32::HorzLineT(x1, y, x2, v); }
  void HorzLineTS(std::int32_t x1, std::int32_t y, std::int32_t x2, TColor32 v) override { TBitmap32::HorzLineTS(x1, y, x2, v); }
  void HorzLineTSP(std::int32_t x1, std::int32_t y, std::int32_t x2) override { TBitmap32::HorzLineTSP(x1, y, x2); }
  void VertLine(std::int32_t x, std::int32_t y1, std::int32_t y2, TColor32 v) override { TBitmap32::VertLine(x, y1, y2, v); }
  void VertLineS(std::int32_t x, std::int32_t y1, std::int32_t y2, TColor32 v) override { TBitmap32::VertLineS(x, y1, y2, v); }
  void VertLineT(std::int32_t x, std::int32_t y1, std::int32_t y2, TColor32 v) override { TBitmap32::VertLineT(x, y1, y2, v); }
  void VertLineTS(std::int32_t x, std::int32_t y1, std::int32_t y2, TColor32 v) override { TBitmap32::VertLineTS(x, y1, y2, v); }
  void VertLineTSP(std::int32_t x, std::int32_t y1, std::int32_t y2) override { TBitmap32::VertLineTSP(x, y1, y2); }
  void Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 v, bool l) override { TBitmap32::Line(x1, y1, x2, y2, v, l); }
  void LineS(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 v, bool l) override { TBitmap32::LineS(x1, y1, x2, y2, v, l); }
  void LineT(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 v, bool l) override { TBitmap32::LineT(x1, y1, x2, y2, v, l); }
  void LineTS(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 v, bool l) override { TBitmap32::LineTS(x1, y1, x2, y2, v, l); }
  void LineA(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 v, bool l) override { TBitmap32::LineA(x1, y1, x2, y2, v, l); }
  void LineAS(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 v, bool l) override { TBitmap32::LineAS(x1, y1, x2, y2, v, l); }
  // The X forms take TFixed coordinates and the F forms take floats; both reach the base
  // unchanged.
  void LineX(TFixed x1, TFixed y1, TFixed x2, TFixed y2, TColor32 v, bool l) override { TBitmap32::LineX(x1, y1, x2, y2, v, l); }
  void LineF(float x1, float y1, float x2, float y2, TColor32 v, bool l) override { TBitmap32::LineF(x1, y1, x2, y2, v, l); }
  void LineXS(TFixed x1, TFixed y1, TFixed x2, TFixed y2, TColor32 v, bool l) override { TBitmap32::LineXS(x1, y1, x2, y2, v, l); }
  void LineFS(float x1, float y1, float x2, float y2, TColor32 v, bool l) override { TBitmap32::LineFS(x1, y1, x2, y2, v, l); }
  void LineXP(TFixed x1, TFixed y1, TFixed x2, TFixed y2, bool l) override { TBitmap32::LineXP(x1, y1, x2, y2, l); }
  void LineFP(float x1, float y1, float x2, float y2, bool l) override { TBitmap32::LineFP(x1, y1, x2, y2, l); }
  void LineXSP(TFixed x1, TFixed y1, TFixed x2, TFixed y2, bool l) override { TBitmap32::LineXSP(x1, y1, x2, y2, l); }
  void LineFSP(float x1, float y1, float x2, float y2, bool l) override { TBitmap32::LineFSP(x1, y1, x2, y2, l); }
  // Reads the base's pen colour, which MoveTo and the LineTo calls below draw with.
  TColor32 GetPenColor() override { return PenColor(); }
  void SetPenColor(TColor32 value) override { TBitmap32::SetPenColor(value); }
  // MoveTo sets the start point for the following LineTo calls, so it must come first.
  void MoveTo(std::int32_t x, std::int32_t y) override { TBitmap32::MoveTo(x, y); }
  void LineToS(std::int32_t x, std::int32_t y) override { TBitmap32::LineToS(x, y); }
  void LineToTS(std::int32_t x, std::int32_t y) override { TBitmap32::LineToTS(x, y); }
  void LineToAS(std::int32_t x, std::int32_t y) override { TBitmap32::LineToAS(x, y); }
  void MoveToX(TFixed x, TFixed y) override { TBitmap32::MoveToX(x, y); }
  void MoveToF(float x, float y) override { TBitmap32::MoveToF(x, y); }
  void LineToXS(TFixed x, TFixed y) override { TBitmap32::LineToXS(x, y); }
  void LineToFS(float x, float y) override { TBitmap32::LineToFS(x, y); }
  void LineToXSP(TFixed x, TFixed y) override { TBitmap32::LineToXSP(x, y); }
  void LineToFSP(float x, float y) override { TBitmap32::LineToFSP(x, y); }
  void FillRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 v) override { TBitmap32::FillRect(x1, y1, x2, y2, v); }
  void FillRectS(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 v) override { TBitmap32::FillRectS(x1, y1, x2, y2, v); }
  void FillRectT(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 v) override { TBitmap32::FillRectT(x1, y1, x2, y2, v); }
  void FillRectTS(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 v) override { TBitmap32::FillRectTS(x1, y1, x2, y2, v); }
  void FillRectS(const TRect& r, TColor32 v) override { TBitmap32::FillRectS(r, v); }
  void FillRectTS(const TRect& r, TColor32 v) override { TBitmap32::FillRectTS(r, v); }
  void FrameRectS(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 v) override { TBitmap32::FrameRectS(x1, y1, x2, y2, v); }
  void FrameRectTS(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 v) override { TBitmap32::FrameRectTS(x1, y1, x2, y2, v); }
  void FrameRectTSP(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override { TBitmap32::FrameRectTSP(x1, y1, x2, y2); }
  void FrameRectS(const TRect& r, TColor32 v) override { TBitmap32::FrameRectS(r, v); }
  void FrameRectTS(const TRect& r, TColor32 v) override { TBitmap32::FrameRectTS(r, v); }
  // The last argument is an integer passed unchanged to the base's RaiseRectTS.
  void RaiseRectTS(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t c) override { TBitmap32::RaiseRectTS(x1, y1, x2, y2, c); }
  void RaiseRectTS(const TRect& r, std::int32_t c) override { TBitmap32::RaiseRectTS(r, c); }
  // Does nothing: each text call reads font_ at the moment it draws.
  void UpdateFont() override {}
  void Textout(std::int32_t x, std::int32_t y, const std::string& text) override;
  void Textout(std::int32_t x, std::int32_t y, const TRect& clipRect, const std::string& text) override;
  void Textout(const TRect& dstRect, std::uint32_t flags, const std::string& text) override;
  TSize TextExtent(const std::string& text) override;
  // Height and width each come from one single-line measurement of the text.
  std::int32_t TextHeight(const std::string& text) override { return TextExtent(text).cy; }
  std::int32_t TextWidth(const std::string& text) override { return TextExtent(text).cx; }
  // Draws with a given colour rather than the font's colour; aaLevel is accepted but not used by
  // the definition.
  void RenderText(std::int32_t x, std::int32_t y, const std::string& text, std::int32_t aaLevel, TColor32 color) override;
  // The W forms take the same std::string and forward to the plain text routines, so both behave
  // the same.
  void TextoutW(std::int32_t x, std::int32_t y, const std::string& text) override { Textout(x, y, text); }
  void TextoutW(std::int32_t x, std::int32_t y, const TRect& clip, const std::string& text) override { Textout(x, y, clip, text); }
  void TextoutW(const TRect& dstRect, std::uint32_t flags, const std::string& text) override { Textout(dstRect, flags, text); }
  TSize TextExtentW(const std::string& text) override { return TextExtent(text); }
  std::int32_t TextHeightW(const std::string& text) override { return TextHeight(text); }
  std::int32_t TextWidthW(const std::string& text) override { return TextWidth(text); }
  void RenderTextW(std::int32_t x, std::int32_t y, const std::string& text, std::int32_t aaLevel, TColor32 color) override {
    RenderText(x, y, text, aaLevel, color);
  }
  // Shifts the pixels by dx, dy; fillBack and fillColor are passed unchanged to the base.
  void Roll(std::int32_t dx, std::int32_t dy, bool fillBack, TColor32 fillColor) override { TBitmap32::Roll(dx, dy, fillBack, fillColor); }
  // Each flip and rotation reaches the base with dst unwrapped, or nullptr when dst has no
  // TBitmap32 behind it.
  void FlipHorz(const Ref<IBitmap32>& dst) override;
  void FlipVert(const Ref<IBitmap32>& dst) override;
  void Rotate90(const Ref<IBitmap32>& dst) override;
  void Rotate180(const Ref<IBitmap32>& dst) override;
  void Rotate270(const Ref<IBitmap32>& dst) override;
  void ResetClipRect() override { TBitmap32::ResetClipRect(); }
  // No canvas is ever allocated, so this reports false and DeleteCanvas has nothing to free.
  bool CanvasAllocated() override { return false; }
  void DeleteCanvas() override {}
  TColor32 GetPixel(std::int32_t x, std::int32_t y) override { return TBitmap32::GetPixel(x, y); }
  TColor32 GetPixelS(std::int32_t x, std::int32_t y) override { return TBitmap32::GetPixelS(x, y); }
  TColor32 GetPixelF(float x, float y) override { return TBitmap32::GetPixelF(x, y); }
  TColor32 GetPixelFS(float x, float y) override { return TBitmap32::GetPixelFS(x, y); }
  TColor32 GetPixelX(TFixed x, TFixed y) override { return TBitmap32::GetPixelX(x, y); }
  TColor32 GetPixelXS(TFixed x, TFixed y) override { return TBitmap32::GetPixelXS(x, y); }
  // A direct pointer into the pixel block; it stays valid only until the bitmap is resized or
  // deleted.
  TColor32* GetPixelPtr(std::int32_t x, std::int32_t y) override { return PixelPtr(x, y); }
  void SetPixel(std::int32_t x, std::int32_t y, TColor32 v) override { TBitmap32::SetPixel(x, y, v); }
  void SetPixelS(std::int32_t x, std::int32_t y, TColor32 v) override { TBitmap32::SetPixelS(x, y, v); }
  void SetPixelFS(float x, float y, TColor32 v) override { TBitmap32::SetPixelFS(x, y, v); }
  void SetPixelXS(TFixed x, TFixed y, TColor32 v) override { TBitmap32::SetPixelXS(x, y, v); }
  void SetPixelX(TFixed x, TFixed y, TColor32 v) override { TBitmap32::SetPixelX(x, y, v); }
  // Describes the pixels as a 32-bit top-down block with no handle.
  void GetBitmapInfo(TBitmapInfo& info) override;
  // The same block that Allocate returns while decoding.
  TColor32* GetBits() override { return Bits(); }
  // No device context exists, so 0.
  HDC GetHandle() override { return 0; }
  TRect GetClipRect() override { return ClipRect(); }
  void SetClipRect(const TRect& value) override { TBitmap32::SetClipRect(value); }
  bool GetClipping() override { return Clipping(); }
  // A pointer to the first pixel of row y in the base's block.
  TColor32* GetScanLine(std::int32_t y) override { return ScanLine(y); }
  float GetStippleCounter() override { return StippleCounter(); }
  void SetStippleCounter(float value) override { TBitmap32::SetStippleCounter(value); }
  float GetStippleStep() override { return StippleStep(); }
  void SetStippleStep(float value) override { TBitmap32::SetStippleStep(value); }
  // The base's mode value returned as a byte.
  std::uint8_t GetDrawMode() override { return DrawMode(); }
  // Masks the value to 0..3 before storing it.
  void SetDrawMode(std::uint8_t value) override;
  std::uint8_t GetCombineMode() override { return CombineMode(); }
  // Masks the value to 0..1 before storing it.
  void SetCombineMode(std::uint8_t value) override;
  std::uint32_t GetMasterAlpha() override { return MasterAlpha(); }
  void SetMasterAlpha(std::uint32_t value) override { TBitmap32::SetMasterAlpha(value); }
  TColor32 GetOuterColor() override { return OuterColor(); }
  void SetOuterColor(TColor32 value) override { TBitmap32::SetOuterColor(value); }
  // Reads and writes the index stored with the bitmap, the same one that CreateCopy and Assign
  // copy.
  std::uint8_t GetResamplerIndex() override;
  void SetResamplerIndex(std::uint8_t value) override;
  // Kept in this class's own field, unlike the other events below, which are TBitmap32 members.
  TBitmapNotifyEvent GetOnHandleChanged() override { return onHandleChanged_; }
  void SetOnHandleChanged(TBitmapNotifyEvent value) override { onHandleChanged_ = std::move(value); }
  // The pixel-combine callback is also what the super-sampler in TransformBitmap combines with.
  TPixelCombineEvent GetOnPixelCombine() override { return OnPixelCombine; }
  void SetOnPixelCombine(TPixelCombineEvent value) override { OnPixelCombine = std::move(value); }
  TBitmapNotifyEvent GetOnResize() override { return OnResize; }
  void SetOnResize(TBitmapNotifyEvent value) override { OnResize = std::move(value); }
  TAreaChangedEvent GetOnChange() override { return OnChange; }
  void SetOnChange(TAreaChangedEvent value) override { OnChange = std::move(value); }
  // Returns the same IFont object on every call, built once in the constructor.
  void GetFont(Ref<IFont>& font) override { font = fontIntf_; }
  void SetTag(std::int32_t value) override { Tag = value; }
  std::int32_t GetTag() override { return Tag; }

 private:
  // Initialised before the constructor body runs, which is where fontIntf_ is built from it.
  std::shared_ptr<TFont> font_ = std::make_shared<TFont>();
  // The interface form of font_, handed out by GetFont.
  Ref<IFont> fontIntf_;
  // Stored and returned by the handle-changed accessors.
  TBitmapNotifyEvent onHandleChanged_;
};

// The bitmap behind an IBitmap32; nullptr for nullptr and for bitmaps without IGetTBitmap32.
TBitmap32* GetTBitmap32(const Ref<IBitmap32>& bitmap);
// A new counted bitmap from the interface factory when it has one for IBitmap32, else made directly.
Ref<IBitmap32> NewBitmap32();

// Makes counted bitmaps for the interface factory.
class TIBitmap32Creator : public Implements<TInterfaceImp, ICreator> {
  // Registers the creator class under TInterfaceImp.
  OST_CLASS(TIBitmap32Creator, TInterfaceImp)
 public:
  // Returns a counted TBitmap32Imp as an IInterface.
  Ref<IInterface> CreateInstance() override;
};

// The super-sampling factors of drawing the source rectangle of Transformation: how many source
// pixels fall on one target pixel along x (the mapped top edge) and y (the mapped left edge), rounded
// up and limited to 3; 1, 1 for a degenerate transformation. Super-sampling is used when either
// factor is 3.
void SuperSamplingFactors(const TAffineTransformation& transformation, int& samplingX, int& samplingY);

// The transformer service; every form of the call ends in TransformBitmap.
class TBitmap32Transformer : public Implements<TInterfaceImp, IBitmap32Transformer> {
  OST_CLASS(TBitmap32Transformer, TInterfaceImp)
 public:
  // Does nothing when either bitmap has no TBitmap32 behind it or when no transformation is given.
  void Transform(const Ref<IBitmap32>& source, const Ref<IBitmap32>& target,
                 const Ref<ITransformationObject>& transformation, const Ref<IRasterizerObject>& rasterizer) override;
  // Builds a transformation from the matrix alone, over the whole source.
  void TransformMatrix(const Ref<IBitmap32>& source, const Ref<IBitmap32>& target, const TFloatMatrix& matrix,
                       const Ref<IRasterizerObject>& rasterizer) override;
  // The bool is not used; the call forwards to the form without it.
  void Transform(const Ref<IBitmap32>& source, const Ref<IBitmap32>& target,
                 const Ref<ITransformationObject>& transformation, bool,
                 const Ref<IRasterizerObject>& rasterizer) override {
    Transform(source, target, transformation, rasterizer);
  }
  // The bool is not used; the call forwards to the form without it.
  void TransformMatrix(const Ref<IBitmap32>& source, const Ref<IBitmap32>& target, const TFloatMatrix& matrix, bool,
                       const Ref<IRasterizerObject>& rasterizer) override {
    TransformMatrix(source, target, matrix, rasterizer);
  }

  // The work of both forms; Rasterizer, when not null, is used instead of a new one and not freed.
  static void TransformBitmap(const TBitmap32& source, TBitmap32& target, TAffineTransformation transformation,
                              TMultiThreadedRegularRasterizer* rasterizer);
};

}  // namespace ost
