/*
 * Adapts the TBitmap32 raster to the IBitmap32 interface and adds picture loading, saving, text
 * and transformation services. TBitmap32Imp forwards most interface calls to its TBitmap32 base,
 * unwrapping bitmap arguments through GetTBitmap32. Loading reads a stream into one TPictureSource
 * and decodes it into a TBitmap32PictureTarget, which sizes the bitmap and hands out its own pixel
 * block. When decoding fails, the bitmap is emptied before the error goes on; LoadFromStreamByExt
 * instead keeps the empty bitmap and does not raise. TransformBitmap uses SuperSamplingFactors to
 * pick between a super-sampling rasterizer and the plain ost::Transform path.
 */
#include "imaging/Bitmap32Imp.h"

#include <cmath>
#include <limits>

#include "framework/ServiceLookup.h"
#include "imaging/Bitmap32Text.h"
#include "imaging/Bitmap32Tools.h"
#include "imaging/bitmap/MultiThreadedRasterizer.h"
#include "imaging/bitmap/Resamplers.h"
#include "platform/codecs/BmpCodec.h"

namespace ost {
namespace {

// The rest of the stream from its position, in one buffer made at the size the stream says is left
// (none when it cannot say).
TPictureSource ReadWholeStream(const Ref<IStream>& stream) {
  // Stays 0 when GetSize or GetPosition throws; a result of 0 or less gives no size hint (see the
  // last argument below).
  std::int64_t left = 0;
  try {
    left = stream->GetSize() - stream->GetPosition();
  } catch (const std::exception&) {
    // A stream that cannot say its size is read without a size hint.
  }
  // Each call of the reader lambda reads from the stream's current position, which it captures by
  // reference.
  return TPictureSource::FromReader(
      [&](void* buffer, std::size_t capacity) -> std::size_t {
        // Read takes an int32 count, so one request is capped at 1 << 30 bytes. For example, a
        // capacity of 3 GiB becomes a request of 1 GiB, and FromReader asks again for the rest.
        const auto count = static_cast<std::int32_t>(std::min<std::size_t>(capacity, 1 << 30));
        const std::int32_t read = stream->Read(buffer, count);
        // A negative result (an error) and 0 are both reported as 0 bytes read.
        return read > 0 ? static_cast<std::size_t>(read) : 0;
      },
      left > 0 ? static_cast<std::uint64_t>(left) : 0);
}

// The resource-stream service; raises like the factory when there is none (or no factory yet).
Ref<IResourceStream> NewResourceStream() {
  // Without an assigned factory, the same error is raised that a factory raises for a missing
  // interface, naming IResourceStream.
  Ref<IInterfaceFactory> factory = GetInterfaceFactory();
  if (!factory) throw Exception(Format(SInterfaceNotCreated, {GetInterfaceName(IResourceStream::IID)}));
  return factory->Get<IResourceStream>();
}

// Passes bytes 0, 1 and 2 of the colour to Color32 in that order. For example, 0x0000FF gives
// Color32(0xFF, 0, 0).
TColor32 FontColor32(TColor color) {
  // Negative TColor values are not split into bytes.
  if (color < 0) return clBlack32;  // a system colour: no theme here, text is black
  return Color32(static_cast<std::uint8_t>(color), static_cast<std::uint8_t>(color >> 8),
                 static_cast<std::uint8_t>(color >> 16));
}

}  // namespace

// Sizing first means the decoder writes into the bitmap's own pixels with no extra copy. If the
// bitmap is still empty after SetSize (for example, a width or height of 0), nullptr tells the
// decoder there is nowhere to write.
TColor32* TBitmap32PictureTarget::Allocate(int width, int height) {
  bitmap_.SetSize(width, height);
  return bitmap_.Empty() ? nullptr : bitmap_.Bits();
}

// The target refers to Bitmap; the cast picks the TPictureTarget& overload, which does the
// decoding.
void LoadGraphicByExtension(const TPictureSource& source, std::string_view extOrFileName, TBitmap32& bitmap) {
  TBitmap32PictureTarget target(bitmap);
  ost::LoadGraphicByExtension(source, extOrFileName, static_cast<TPictureTarget&>(target));
}

// Checking the extension first means an unknown format raises while Bitmap is still untouched.
// Reading and decoding share one try so that either failure empties Bitmap.
void LoadGraphicByExtension(const Ref<IStream>& stream, std::string_view extOrFileName, TBitmap32& bitmap) {
  // Unknown formats are refused before the stream is read.
  if (!FindPictureClass(extOrFileName)) CreateGraphicByExtension(extOrFileName);
  try {
    const TPictureSource source = ReadWholeStream(stream);
    LoadGraphicByExtension(source, extOrFileName, bitmap);
  } catch (...) {
    // Emptied before rethrowing, so a reused bitmap never keeps pixels from an earlier picture.
    bitmap.Delete();
    throw;
  }
}

// --- TBitmap32Imp ---

TBitmap32Imp::TBitmap32Imp(bool refCounted) : Implements(refCounted) {
  // The IFont handed out by GetFont is built from font_, so it works on the same TFont object that
  // Font() returns.
  fontIntf_ = Make<TFontImp>(font_);
}

// ClassType()->Create() is the virtual constructor, so a subclass copies as its own class. If the
// result is not a TBitmap32Imp, a counted TBitmap32Imp is made directly.
TBitmap32Imp* TBitmap32Imp::CreateCopy() {
  auto* copy = dynamic_cast<TBitmap32Imp*>(ClassType()->Create());
  if (!copy) copy = New<TBitmap32Imp>(true);
  // A copy of an owned bitmap is owned too. A new counted one stays counted.
  if (!GetRefCounted()) copy->DisableRefCounting();
  // After the base Assign, the font value, draw mode, combine mode and resampler index are copied
  // one by one.
  copy->TBitmap32::Assign(*this);
  *copy->font_ = *font_;
  copy->TBitmap32::SetDrawMode(DrawMode());
  copy->TBitmap32::SetCombineMode(CombineMode());
  SetBitmap32ResamplerIndex(*copy, GetBitmap32ResamplerIndex(*this));
  return copy;
}

// The copy is switched to counting, so the reference handed back frees it with its last reference,
// whatever the source's mode.
void TBitmap32Imp::Clone(Ref<IBitmap32>& bitmap) { bitmap = CreateCopy()->SwitchToInterface(); }

// EnableRefCounting yields an IInterface reference, which is then queried for IBitmap32.
Ref<IBitmap32> TBitmap32Imp::SwitchToInterface() {
  Ref<IInterface> counted = EnableRefCounting();
  return counted.As<IBitmap32>();
}

// Returns this, now owned, so the caller can keep using it as an object.
TBitmap32Imp* TBitmap32Imp::SwitchToObject() {
  DisableRefCounting();
  return this;
}

void TBitmap32Imp::Assign(const Ref<IBitmap32>& source) {
  // A null source leaves the bitmap unchanged.
  if (!source) return;
  if (TBitmap32* src = ost::GetTBitmap32(source)) {
    // Assigning a bitmap to itself does nothing, which also keeps it from copying its own pixels
    // over themselves.
    if (src == this) return;
    TBitmap32::Assign(*src);
    // The font is copied only from another TBitmap32Imp, because a plain TBitmap32 has no font.
    if (auto* imp = dynamic_cast<TBitmap32Imp*>(src)) *font_ = *imp->font_;
    return;
  }
  // A foreign implementation: what the interface shows.
  TBitmap32::SetSize(source->GetWidth(), source->GetHeight());
  if (!TBitmap32::Empty())
    std::copy_n(source->GetBits(), static_cast<std::size_t>(Width()) * Height(), Bits());
  // The masks keep the draw mode in 0..3 and the combine mode in 0..1. For example, a foreign draw
  // mode of 6 becomes 6 & 3 = 2.
  TBitmap32::SetDrawMode(static_cast<TDrawMode>(source->GetDrawMode() & 3));
  TBitmap32::SetCombineMode(static_cast<TCombineMode>(source->GetCombineMode() & 1));
  TBitmap32::SetMasterAlpha(source->GetMasterAlpha());
  TBitmap32::SetOuterColor(source->GetOuterColor());
  SetBitmap32ResamplerIndex(*this, source->GetResamplerIndex());
  // One change notification, sent after every property has been copied.
  Changed();
}

void TBitmap32Imp::LoadFromStream(const Ref<IStream>& stream) {
  if (!stream) return;
  // The target decodes straight into this bitmap's pixels.
  TBitmap32PictureTarget target(*this);
  try {
    const TPictureSource source = ReadWholeStream(stream);
    // Only BMP data is decoded here, whatever the stream holds.
    DecodeBmp(source.Bytes(), target);
  } catch (...) {
    // Emptied before rethrowing, so a failed load never leaves a partly written or older picture.
    TBitmap32::Delete();
    throw;
  }
  // Changed runs only after a successful load; the failure path leaves through the throw.
  Changed();
}

void TBitmap32Imp::LoadFromStreamByExt(const Ref<IStream>& stream, const std::string& ext) {
  if (!stream) return;
  if (!FindPictureClass(ext)) CreateGraphicByExtension(ext);  // raises "Unbekanntes Dateiformat"
  // Damaged data: the bitmap is left empty (never with an earlier picture's pixels), which is how
  // the callers of this operation see the failure.
  try {
    // The qualified name calls the free stream overload, which itself empties the bitmap on
    // failure.
    ost::LoadGraphicByExtension(stream, ext, static_cast<TBitmap32&>(*this));
  } catch (...) {
    // Left empty, which is how this operation's callers see damaged data (see above).
    TBitmap32::Delete();
  }
  // Runs after both success and failure, so listeners also see the bitmap emptied.
  Changed();
}

// A null stream writes nothing. Otherwise the BMP file's pieces are written in order, with each
// size cast to the int32 that WriteBuffer takes.
void TBitmap32Imp::SaveToStream(const Ref<IStream>& stream) {
  if (!stream) return;
  // The file is built from the live pixel pointer and size, without copying the pixels first.
  const TBmp32Pieces file({Bits(), Width(), Height()});
  for (const std::span<const std::uint8_t> piece : file.Pieces())
    stream->WriteBuffer(piece.data(), static_cast<std::int32_t>(piece.size()));
}

// An unknown extension raises here, before the bitmap is touched.
void TBitmap32Imp::LoadFromFile(const std::string& fileName) {
  TGraphicPtr graphic = CreateGraphicByExtension(fileName);
  TBitmap32PictureTarget target(*this);
  // Changed runs only when LoadFromFile returns normally.
  graphic->LoadFromFile(fileName, target);  // empties the bitmap and raises on failure
  Changed();
}

// Every piece is passed to the sink in order inside the callback that WriteFileAtomically runs.
void TBitmap32Imp::SaveToFile(const std::string& fileName) {
  const TBmp32Pieces file({Bits(), Width(), Height()});
  WriteFileAtomically(fileName, [&file](const TByteSink& sink) {
    for (const std::span<const std::uint8_t> piece : file.Pieces()) sink(piece);
  });
}

// The numeric ID is looked up as its decimal name, for example 101 becomes "101".
void TBitmap32Imp::LoadFromResourceID(HINST instance, std::int32_t resId) {
  LoadFromResourceName(instance, std::to_string(resId));
}

// Looks the resource up with type BITMAP and decodes it as BMP through LoadFromStream.
void TBitmap32Imp::LoadFromResourceName(HINST instance, const std::string& resName) {
  Ref<IResourceStream> stream = NewResourceStream();
  // A resource that is not found raises EInvalidGraphic naming it; a failed decode raises through
  // LoadFromStream.
  if (!stream->LoadFromResourceName(instance, resName, kResourceTypeBitmap))
    throw EInvalidGraphic(Format("Ressource \"%s\" nicht gefunden", {resName}));
  LoadFromStream(stream.As<IStream>());
}

// Returns true when the resource is missing (the bitmap is left as it was) and when its data is
// damaged (LoadFromStreamByExt leaves the bitmap empty without raising). Returns false only when
// something raises, such as no factory or an unknown extension.
bool TBitmap32Imp::LoadFromResourceByExt(HINST instance, const std::string& resName, const std::string& ext) {
  try {
    Ref<IResourceStream> stream = NewResourceStream();
    if (stream->LoadFromResourceName(instance, resName, kResourceTypeRCData))
      LoadFromStreamByExt(stream.As<IStream>(), ext);
    return true;
  } catch (...) {
    // A built-in picture that cannot be had: false, and its user draws without it.
    return false;
  }
}

// Each Draw form does nothing when the source has no TBitmap32 behind it.
void TBitmap32Imp::Draw(std::int32_t dstX, std::int32_t dstY, const Ref<IBitmap32>& src) {
  if (TBitmap32* s = ost::GetTBitmap32(src)) TBitmap32::Draw(dstX, dstY, *s);
}

void TBitmap32Imp::Draw(std::int32_t dstX, std::int32_t dstY, const TRect& srcRect, const Ref<IBitmap32>& src) {
  if (TBitmap32* s = ost::GetTBitmap32(src)) TBitmap32::Draw(dstX, dstY, srcRect, *s);
}

void TBitmap32Imp::Draw(const TRect& dstRect, const TRect& srcRect, const Ref<IBitmap32>& src) {
  if (TBitmap32* s = ost::GetTBitmap32(src)) TBitmap32::Draw(dstRect, srcRect, *s);
}

// Each DrawTo form does nothing when the destination has no TBitmap32 behind it.
void TBitmap32Imp::DrawTo(const Ref<IBitmap32>& dst) {
  if (TBitmap32* d = ost::GetTBitmap32(dst)) TBitmap32::DrawTo(*d);
}

void TBitmap32Imp::DrawTo(const Ref<IBitmap32>& dst, std::int32_t dstX, std::int32_t dstY, const TRect& srcRect) {
  if (TBitmap32* d = ost::GetTBitmap32(dst)) TBitmap32::DrawTo(*d, dstX, dstY, srcRect);
}

void TBitmap32Imp::DrawTo(const Ref<IBitmap32>& dst, std::int32_t dstX, std::int32_t dstY) {
  if (TBitmap32* d = ost::GetTBitmap32(dst)) TBitmap32::DrawTo(*d, dstX, dstY);
}

void TBitmap32Imp::DrawTo(const Ref<IBitmap32>& dst, const TRect& dstRect) {
  if (TBitmap32* d = ost::GetTBitmap32(dst)) TBitmap32::DrawTo(*d, dstRect);
}

void TBitmap32Imp::DrawTo(const Ref<IBitmap32>& dst, const TRect& dstRect, const TRect& srcRect) {
  if (TBitmap32* d = ost::GetTBitmap32(dst)) TBitmap32::DrawTo(*d, dstRect, srcRect);
}

// Draws with aaLevel 0 in the font's colour; the text box is sized by measuring in RenderText.
void TBitmap32Imp::Textout(std::int32_t x, std::int32_t y, const std::string& text) {
  RenderText(x, y, text, 0, FontColor32(font_->Color));
}

// For this one call, the clip is narrowed to the intersection of the current clip and clipRect.
void TBitmap32Imp::Textout(std::int32_t x, std::int32_t y, const TRect& clipRect, const std::string& text) {
  const TRect saved = ClipRect();
  TBitmap32::SetClipRect(IntersectRect(saved, clipRect));
  try {
    Textout(x, y, text);
  } catch (...) {
    // The saved clip is restored on the error path as well as after success.
    TBitmap32::SetClipRect(saved);
    throw;
  }
  TBitmap32::SetClipRect(saved);
}

void TBitmap32Imp::Textout(const TRect& dstRect, std::uint32_t flags, const std::string& text) {
  // The caller's flags decide line breaking and clipping inside dstRect.
  DrawTextOnBitmap32(*this, *font_, dstRect, text, FontColor32(font_->Color), flags);
}

// Measured as a single line, so line breaks in text do not add height.
TSize TBitmap32Imp::TextExtent(const std::string& text) { return MeasureText(*font_, text, kDTSingleLine); }

// The aaLevel parameter is unnamed and not used. The box is exactly the measured size, for example
// 40x12 at (5, 7) gives {5, 7, 45, 19}, and kDTNoClip stops the box from cutting the text.
void TBitmap32Imp::RenderText(std::int32_t x, std::int32_t y, const std::string& text, std::int32_t, TColor32 color) {
  const TSize size = MeasureText(*font_, text, kDTSingleLine);
  DrawTextOnBitmap32(*this, *font_, {x, y, x + size.cx, y + size.cy}, text, color, kDTSingleLine | kDTNoClip);
}

// When dst has no TBitmap32 behind it, nullptr is passed on as the destination.
void TBitmap32Imp::FlipHorz(const Ref<IBitmap32>& dst) { TBitmap32::FlipHorz(ost::GetTBitmap32(dst)); }
void TBitmap32Imp::FlipVert(const Ref<IBitmap32>& dst) { TBitmap32::FlipVert(ost::GetTBitmap32(dst)); }
void TBitmap32Imp::Rotate90(const Ref<IBitmap32>& dst) { TBitmap32::Rotate90(ost::GetTBitmap32(dst)); }
void TBitmap32Imp::Rotate180(const Ref<IBitmap32>& dst) { TBitmap32::Rotate180(ost::GetTBitmap32(dst)); }
void TBitmap32Imp::Rotate270(const Ref<IBitmap32>& dst) { TBitmap32::Rotate270(ost::GetTBitmap32(dst)); }

// All other fields are zeroed first.
void TBitmap32Imp::GetBitmapInfo(TBitmapInfo& info) {
  info = TBitmapInfo{};
  info.biWidth = Width();
  // A negative height is the BITMAPINFO convention for rows stored top-down.
  info.biHeight = -Height();
  // Four bytes per pixel, for example 100x50 gives 20000. The widths are multiplied as uint32.
  info.biSizeImage = static_cast<std::uint32_t>(Width()) * static_cast<std::uint32_t>(Height()) * 4;
}

// Out-of-range values are masked rather than rejected, for example 5 becomes 1.
void TBitmap32Imp::SetDrawMode(std::uint8_t value) { TBitmap32::SetDrawMode(static_cast<TDrawMode>(value & 3)); }

void TBitmap32Imp::SetCombineMode(std::uint8_t value) {
  TBitmap32::SetCombineMode(static_cast<TCombineMode>(value & 1));
}

std::uint8_t TBitmap32Imp::GetResamplerIndex() { return GetBitmap32ResamplerIndex(*this); }

void TBitmap32Imp::SetResamplerIndex(std::uint8_t value) { SetBitmap32ResamplerIndex(*this, value); }

// --- free routines ---

TBitmap32* GetTBitmap32(const Ref<IBitmap32>& bitmap) {
  if (!bitmap) return nullptr;
  Ref<IGetTBitmap32> get = bitmap.As<IGetTBitmap32>();
  return get ? get->GetTBitmap32() : nullptr;
}

Ref<IBitmap32> NewBitmap32() {
  // Every new bitmap is asked of the factory; without one (a unit test of the layers below) or when the
  // start-up registered no creator (reported once) it is made directly.
  if (InterfaceFactoryAssigned()) {
    try {
      // A registered creator that returns null falls through to direct construction.
      if (Ref<IBitmap32> bitmap = FindService<IBitmap32>()) return bitmap;
    } catch (const Exception&) {
      // The registered creator failed: make one directly.
    }
  }
  // Reached with no factory, with no bitmap from the factory, or after the creator raised an
  // Exception.
  return Make<TBitmap32Imp>(true);
}

Ref<IInterface> TIBitmap32Creator::CreateInstance() {
  // Always counted, so the factory's caller frees it through its references.
  return Make<TBitmap32Imp>(true).As<IInterface>();
}

void SuperSamplingFactors(const TAffineTransformation& transformation, int& samplingX, int& samplingY) {
  // These defaults stay in place when the transformation is degenerate.
  samplingX = samplingY = 1;
  const TFloatRect& r = transformation.SrcRect;
  // The source's top-left, top-right and bottom-left corners in target space.
  const TFloatPoint p1 = transformation.Transform(r.Left, r.Top);
  const TFloatPoint p2 = transformation.Transform(r.Right, r.Top);
  const TFloatPoint p3 = transformation.Transform(r.Left, r.Bottom);
  // The source's width against its mapped top edge, its height against its mapped left edge: a
  // reduction along one axis only is super-sampled along that axis only.
  const double top = std::hypot(double{p2.X} - p1.X, double{p2.Y} - p1.Y);
  // The length of the mapped left edge, which is the target distance covered by the source's
  // height.
  const double left = std::hypot(double{p3.X} - p1.X, double{p3.Y} - p1.Y);
  // The ratio of source length to target length. For example, a 300-pixel-wide source mapped onto
  // a 100-pixel top edge gives 3; onto 150 pixels it gives 2.
  const double fx = (double{r.Right} - r.Left) / top;
  const double fy = (double{r.Bottom} - r.Top) / left;
  // A degenerate transformation (an edge of length 0, or no finite ratio) samples once.
  if (!std::isfinite(fx) || !std::isfinite(fy) || top == 0 || left == 0) return;
  // Rounded up, then limited to 1..3. An enlargement with a ratio of 0.5 gives 1, and a ratio of
  // 2.2 gives 3.
  samplingX = static_cast<int>(std::clamp(std::ceil(fx), 1.0, 3.0));
  samplingY = static_cast<int>(std::clamp(std::ceil(fy), 1.0, 3.0));
}

void TBitmap32Transformer::TransformBitmap(const TBitmap32& source, TBitmap32& target,
                                           TAffineTransformation transformation,
                                           TMultiThreadedRegularRasterizer* rasterizer) {
  // The transformation is taken by value, so filling in SrcRect here does not change the caller's
  // copy.
  TFloatRect& r = transformation.SrcRect;
  // An all-zero source rectangle stands for the whole source, for example {0, 0, 640, 480} for a
  // 640x480 bitmap.
  if (r.Left == 0 && r.Top == 0 && r.Right == 0 && r.Bottom == 0)
    r = {0, 0, static_cast<float>(source.Width()), static_cast<float>(source.Height())};
  int sx = 1, sy = 1;
  SuperSamplingFactors(transformation, sx, sy);
  // Only a factor of 3 selects the super-sampler. A factor of 2 still takes the plain path below,
  // which samples 1x1.
  if (sx == 3 || sy == 3) {
    // The super-sampler fills the whole target; its transparent colour is opaque black, not the
    // source's outer colour.
    if (!target.Empty() && !source.Empty()) {
      // The sampler reads the source with its own resampler and takes combining from the source's
      // modes, master alpha and callback.
      TTransformSampler sampler;
      sampler.Src = &source;
      // The inverse matrix maps each target pixel back to its source position.
      sampler.Reverse = Invert(transformation.Matrix);
      sampler.Resampler = &source.Resampler();
      sampler.SamplingX = sx;
      sampler.SamplingY = sy;
      TCombineInfo combine;
      combine.DrawMode = source.DrawMode();
      combine.CombineMode = source.CombineMode();
      combine.MasterAlpha = source.MasterAlpha();
      combine.TransparentColor = clBlack32;
      combine.CombineCallBack = source.OnPixelCombine;
      // A local rasterizer is built on every call but used only when none was passed in.
      TMultiThreadedRegularRasterizer own;
      (rasterizer ? *rasterizer : own).Rasterize(target, target.BoundsRect(), sampler, combine);
    }
  } else {
    // The plain path samples 1x1 and writes over the target's full bounds.
    ost::Transform(target, source, transformation, target.BoundsRect(), 1, 1, rasterizer);
  }
  // Raised even when the super-sampling branch drew nothing because a bitmap was empty.
  target.Changed();
}

void TBitmap32Transformer::Transform(const Ref<IBitmap32>& source, const Ref<IBitmap32>& target,
                                     const Ref<ITransformationObject>& transformation,
                                     const Ref<IRasterizerObject>& rasterizer) {
  TBitmap32* src = ost::GetTBitmap32(source);
  TBitmap32* dst = ost::GetTBitmap32(target);
  // A missing bitmap, transformation object or transformation makes the call do nothing.
  if (!src || !dst || !transformation || !transformation->GetTransformation()) return;
  TransformBitmap(*src, *dst, *transformation->GetTransformation(), rasterizer ? rasterizer->GetRasterizer() : nullptr);
}

void TBitmap32Transformer::TransformMatrix(const Ref<IBitmap32>& source, const Ref<IBitmap32>& target,
                                           const TFloatMatrix& matrix, const Ref<IRasterizerObject>& rasterizer) {
  TBitmap32* src = ost::GetTBitmap32(source);
  TBitmap32* dst = ost::GetTBitmap32(target);
  if (!src || !dst) return;
  // The SrcRect is left as default-constructed; TransformBitmap replaces an all-zero one with the
  // whole source.
  TAffineTransformation t;
  t.Matrix = matrix;
  TransformBitmap(*src, *dst, t, rasterizer ? rasterizer->GetRasterizer() : nullptr);
}

}  // namespace ost
