/*
 * Bitmap helpers on IBitmap32 and TBitmap32: matrix building and transformed bounds, copying,
 * scaling and conversion between the interface and the raw bitmap, text and ellipse drawing,
 * stippled lines, colour filters, convolution, channel copying, blur, silhouettes and fitted
 * rotation. Most routines get at the pixels through GetTBitmap32 and do nothing when it yields
 * null. Pixel loops write straight into Bits or ScanLine and then call Changed themselves, so
 * listeners hear of each change once. Text drawing measures through MeasureText's shared cache and
 * rasterizes TextContours' outlines into a temporary coverage bitmap.
 */
#include "imaging/Bitmap32Tools.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>

#include "imaging/ColorTools.h"
#include "imaging/RectTools.h"
#include "imaging/bitmap/Polygons.h"
#include "imaging/bitmap/Resamplers.h"

namespace ost {
namespace {

// Halves to the even neighbour, as the platform's Round.
int RoundInt(double v) { return static_cast<int>(std::nearbyint(v)); }

// Null when the bitmap is null or its object is not a TBitmap32Imp.
TBitmap32Imp* ImpOf(const Ref<IBitmap32>& bitmap) { return dynamic_cast<TBitmap32Imp*>(GetTBitmap32(bitmap)); }

// Takes the font straight from the implementation when it can, else copies it through IFont; a
// null bitmap gives a default TFont.
TFont FontOf(const Ref<IBitmap32>& bitmap) {
  if (TBitmap32Imp* imp = ImpOf(bitmap)) return imp->Font();
  TFont font;
  Ref<IFont> f;
  if (bitmap) bitmap->GetFont(f);
  if (f) AssignIFontToFont(*f, font);
  return font;
}

// Weight of a pixel in the histograms of AutoLevels and FindDarkestAndBrightest.
int PixelWeight(const TBitmap32& b, TColor32 p) {
  // Under dmBlend the weight is master alpha times pixel alpha over 255: 255 and 128 give 128.
  // Under other modes apart from dmTransparent every pixel weighs 255.
  switch (b.DrawMode()) {
    case dmBlend: return RoundInt(b.MasterAlpha() * AlphaComponent(p) / 255.0);
    case dmTransparent: return p == b.OuterColor() ? 255 : 0;
    default: return 255;
  }
}

template <class Fn>
void ForEachPixel(TBitmap32& b, Fn fn) {
  TColor32* p = b.Bits();
  const std::size_t n = static_cast<std::size_t>(b.Width()) * b.Height();
  for (std::size_t i = 0; i < n; ++i) p[i] = fn(p[i]);
}

// Keeps the pixel's alpha byte. r, g and b must already lie in 0..255, since they are shifted
// without masking.
TColor32 WithChannels(TColor32 p, int r, int g, int b) {
  return (p & 0xFF000000u) | (static_cast<TColor32>(r) << 16) | (static_cast<TColor32>(g) << 8) |
         static_cast<TColor32>(b);
}

}  // namespace

// DivTable[i] is i / 255 truncated, so the product of two bytes maps back to a byte: 255 * 255
// gives 255, and 128 * 255 gives 128.
const std::array<std::uint8_t, kDivTableSize> DivTable = [] {
  std::array<std::uint8_t, kDivTableSize> t{};
  for (std::size_t i = 0; i < kDivTableSize; ++i) t[i] = static_cast<std::uint8_t>(i / 255);
  return t;
}();

// --- matrix and rectangles ---

void TranslateMatrix(TFloatMatrix& m, float dx, float dy) {
  TFloatMatrix op = IdentityMatrix;
  // The translation sits in the third row of the matrix.
  op[2][0] = dx;
  op[2][1] = dy;
  m = Mult(op, m);
}

void ScaleMatrix(TFloatMatrix& m, float sx, float sy) {
  TFloatMatrix op = IdentityMatrix;
  op[0][0] = sx;
  op[1][1] = sy;
  m = Mult(op, m);
}

void SkewMatrix(TFloatMatrix& m, float fx, float fy) {
  TFloatMatrix op = IdentityMatrix;
  op[1][0] = fx;
  op[0][1] = fy;
  m = Mult(op, m);
}

void RotateMatrix(TFloatMatrix& m, float cx, float cy, float alpha) {
  const bool centred = cx != 0 || cy != 0;
  if (centred) TranslateMatrix(m, -cx, -cy);
  // alpha is in degrees. A centre other than (0, 0) is moved to the origin, rotated about it and
  // moved back.
  const double a = alpha * 3.14159265358979323846 / 180;
  TFloatMatrix op = IdentityMatrix;
  op[0][0] = static_cast<float>(std::cos(a));
  op[1][1] = op[0][0];
  op[1][0] = static_cast<float>(std::sin(a));
  op[0][1] = -op[1][0];
  m = Mult(op, m);
  if (centred) TranslateMatrix(m, cx, cy);
}

TFloatRect TransformFloatRectBounds(const TFloatRect& r, const TFloatMatrix& m) { return TransformFloatRect(r, m); }

TRect CalcTransformedRect(const TFloatRect& r, const TFloatMatrix& m, bool round) {
  const TFloatRect b = TransformFloatRect(r, m);
  // round picks the nearest integers. Otherwise the edges go outward with floor and ceil, so the
  // result holds the whole float rectangle.
  if (round) return {RoundInt(b.Left), RoundInt(b.Top), RoundInt(b.Right), RoundInt(b.Bottom)};
  return {static_cast<int>(std::floor(b.Left)), static_cast<int>(std::floor(b.Top)),
          static_cast<int>(std::ceil(b.Right)), static_cast<int>(std::ceil(b.Bottom))};
}

TRect CalcPixelBounds(const TFloatRect& r, const TFloatMatrix& m) {
  // The corners are taken at the centres of the last column and row (Right - 1, Bottom - 1), and
  // one is added back to the maxima. Example: (0, 0, 100, 50) under the identity gives corners up
  // to (99, 49) and bounds (0, 0, 100, 50).
  const TFloatPoint p[4] = {TransformPoint(m, r.Left, r.Top), TransformPoint(m, r.Right - 1, r.Top),
                            TransformPoint(m, r.Left, r.Bottom - 1), TransformPoint(m, r.Right - 1, r.Bottom - 1)};
  double minX = p[0].X, maxX = p[0].X, minY = p[0].Y, maxY = p[0].Y;
  for (const TFloatPoint& q : p) {
    minX = std::min<double>(minX, q.X);
    maxX = std::max<double>(maxX, q.X);
    minY = std::min<double>(minY, q.Y);
    maxY = std::max<double>(maxY, q.Y);
  }
  // Truncated to 4 decimals, then rounded to 3: 99.99999 counts as 100, 0.50001 stays 0.5.
  auto settle = [](double v) { return std::round(std::trunc(v * 10000) / 10) / 1000; };
  // A matrix from damaged settings may send corners beyond int or to NaN: the sides are held to
  // +-2^29 (NaN to 0), far beyond any bitmap, so that widths stay within int and a bitmap of that
  // size is refused as too large.
  auto side = [](double v) {
    constexpr double kLimit = 1 << 29;
    return std::isnan(v) ? 0 : static_cast<int>(std::clamp(v, -kLimit, kLimit));
  };
  return {side(std::floor(settle(minX))), side(std::floor(settle(minY))), side(std::ceil(settle(maxX)) + 1),
          side(std::ceil(settle(maxY)) + 1)};
}

// --- copies, sizes, conversions ---

void PlaceOnCanvas(Ref<IBitmap32>& bitmap, int newWidth, int newHeight, int x, int y, TColor32 fillColor) {
  // The caller's reference is replaced by a new bitmap of the new size, filled with fillColor,
  // with the old picture drawn at (x, y). The canvas takes over the old draw mode, and the old
  // bitmap is left in cmMerge.
  if (!bitmap) return;
  Ref<IBitmap32> canvas = NewBitmap32();
  canvas->SetSize(newWidth, newHeight);
  canvas->SetDrawMode(bitmap->GetDrawMode());
  canvas->Clear(fillColor);
  bitmap->SetCombineMode(cmMerge);
  canvas->Draw(x, y, bitmap);
  bitmap = canvas;
}

Ref<IBitmap32> LoadBitmap32FromResource(HINST instance, const std::string& resName, const std::string& ext,
                                        std::uint8_t drawMode) {
  Ref<IBitmap32> bitmap = NewBitmap32();
  bitmap->LoadFromResourceByExt(instance, resName, ext);
  // LoadFromResourceByExt does not raise and leaves the bitmap empty on failure, so a failed load
  // answers null.
  if (bitmap->Empty()) return nullptr;
  bitmap->SetDrawMode(drawMode);
  return bitmap;
}

void ScaleBitmap32Into(const Ref<IBitmap32>& source, const Ref<IBitmap32>& target, TColor32 fillColor,
                       bool proportional, bool center, int width, int height) {
  TBitmap32* src = GetTBitmap32(source);
  TBitmap32* dst = GetTBitmap32(target);
  if (!src || !dst) return;
  width = std::max(width, 0);
  height = std::max(height, 0);
  // At least 1, so an empty source never divides by zero.
  const double sw = std::max(src->Width(), 1), sh = std::max(src->Height(), 1);
  TRect dstRect;
  // A width or height of 0 follows from the other by the source's aspect: a 200 x 100 source at
  // width 0 and height 50 becomes 100 x 50. Both 0 empties the target.
  if (width == 0 && height == 0) {
    dst->SetSize(0, 0);
    return;
  }
  if (width == 0) {
    dst->SetSize(std::max(1, RoundInt(height * sw / sh)), height);
    dstRect = dst->BoundsRect();
  } else if (height == 0) {
    dst->SetSize(width, std::max(1, RoundInt(width * sh / sw)));
    dstRect = dst->BoundsRect();
  } else if (proportional) {
    dstRect = FitRectProportional({0, 0, static_cast<int>(sw), static_cast<int>(sh)}, {0, 0, width, height}, center);
    // With center the target keeps the full requested size and the picture sits centred within it;
    // without it the target shrinks to the fitted size and the picture fills it from (0, 0).
    if (center) {
      dst->SetSize(width, height);
    } else {
      dstRect = {0, 0, dstRect.Right - dstRect.Left, dstRect.Bottom - dstRect.Top};
      dst->SetSize(dstRect.Right, dstRect.Bottom);
    }
  } else {
    dst->SetSize(width, height);
    dstRect = dst->BoundsRect();
  }
  if (dst->Empty()) return;
  // A source that is not opaque is blended, so the whole target is cleared first. An opaque one
  // covers dstRect, so only the bands around it need the fill colour.
  if (src->DrawMode() != dmOpaque) {
    dst->Clear(fillColor);
  } else if (proportional) {
    const TRect b = dst->BoundsRect();
    if (dstRect.Top > b.Top) dst->FillRectS(b.Left, b.Top, b.Right, dstRect.Top, fillColor);
    if (dstRect.Bottom < b.Bottom) dst->FillRectS(b.Left, dstRect.Bottom, b.Right, b.Bottom, fillColor);
    if (dstRect.Left > b.Left) dst->FillRectS(b.Left, dstRect.Top, dstRect.Left, dstRect.Bottom, fillColor);
    if (dstRect.Right < b.Right) dst->FillRectS(dstRect.Right, dstRect.Top, b.Right, dstRect.Bottom, fillColor);
  }
  if (!src->Empty()) src->DrawTo(*dst, dstRect);
}

void ResizeBitmap32(const Ref<IBitmap32>& bitmap, int width, int height) {
  if (!bitmap || (bitmap->GetWidth() == width && bitmap->GetHeight() == height)) return;
  Ref<IBitmap32> copy;
  bitmap->Clone(copy);
  // dmOpaque makes the copy replace the target's pixels rather than blend onto them; the fill
  // colour is never used on this path.
  copy->SetDrawMode(dmOpaque);
  ScaleBitmap32Into(copy, bitmap, 0, false, false, width, height);
}

Ref<IBitmap32> CreateScaledBitmap32(const Ref<IBitmap32>& source, int width, int height) {
  Ref<IBitmap32> target = NewBitmap32();
  target->SetSize(width, height);
  // Clear first: a source that is not opaque is blended onto what the bitmap holds.
  target->Clear(0);
  if (source) source->DrawTo(target, TRect{0, 0, target->GetWidth(), target->GetHeight()});
  return target;
}

void CopyBitmap32OverColor(const Ref<IBitmap32>& source, const Ref<IBitmap32>& target, TColor32 color) {
  if (!source || !target) return;
  // A translucent source is flattened onto the colour, and the result is marked opaque; an opaque
  // source is copied whole by Assign.
  if (source->GetDrawMode() != dmOpaque) {
    target->SetSize(source->GetWidth(), source->GetHeight());
    target->Clear(color);
    target->Draw(0, 0, source);
    target->SetDrawMode(dmOpaque);
  } else {
    target->Assign(source);
  }
}

void AssignBitmap32ToTBitmap32(const Ref<IBitmap32>& bitmap, TBitmap32& target) {
  TBitmap32* src = GetTBitmap32(bitmap);
  if (!src) return;
  target.SetSize(src->Width(), src->Height());
  target.SetDrawMode(src->DrawMode());
  target.SetCombineMode(src->CombineMode());
  const std::uint8_t index = GetBitmap32ResamplerIndex(*src);
  // Only the nearest, draft and linear resamplers are carried over; any other index leaves the
  // target's resampler as it was.
  if (index <= kResamplerLinear) SetBitmap32ResamplerIndex(target, index);
  if (!src->Empty()) std::copy_n(src->Bits(), static_cast<std::size_t>(src->Width()) * src->Height(), target.Bits());
}

std::unique_ptr<TBitmap32> CreateTBitmap32FromBitmap32(const Ref<IBitmap32>& bitmap) {
  if (!bitmap) return nullptr;
  auto target = std::make_unique<TBitmap32>();
  AssignBitmap32ToTBitmap32(bitmap, *target);
  return target;
}

Ref<IBitmap32> CreateBitmap32FromTBitmap32(const TBitmap32* source) {
  if (!source) return nullptr;
  Ref<IBitmap32> bitmap = NewBitmap32();
  TBitmap32* dst = GetTBitmap32(bitmap);
  dst->SetSize(source->Width(), source->Height());
  dst->SetDrawMode(source->DrawMode());
  dst->SetCombineMode(source->CombineMode());
  if (!source->Empty())
    std::copy_n(source->Bits(), static_cast<std::size_t>(source->Width()) * source->Height(), dst->Bits());
  return bitmap;
}

Ref<IBitmap32> ApplyMasterAlpha(const Ref<IBitmap32>& source) {
  // At master alpha 255 the source itself is returned, not a copy.
  if (!source || source->GetMasterAlpha() == 255) return source;
  Ref<IBitmap32> target;
  source->Clone(target);
  target->Clear(0);
  // The clone, cleared to transparent black, receives the source blended once, so each pixel's
  // alpha is scaled by the master alpha; the result then draws at 255. The source is left in
  // dmBlend and cmMerge.
  source->SetDrawMode(dmBlend);
  source->SetCombineMode(cmMerge);
  target->Draw(0, 0, source);
  target->SetMasterAlpha(255);
  return target;
}

// --- text, shapes, lines ---

TSize MeasureText(const Ref<IBitmap32>& bitmap, const std::string& text, std::uint32_t flags, int wrapWidth) {
  return MeasureText(FontOf(bitmap), text, flags, wrapWidth);
}

void Bitmap32TextOut(const Ref<IBitmap32>& bitmap, int x, int y, TColor32 color, std::uint32_t flags,
                     const std::string& text) {
  if (!bitmap) return;
  // Measured without a wrap width, so nothing wraps, and the box is exactly as large as the text.
  const TSize size = MeasureText(bitmap, text, flags);
  Bitmap32DrawText(bitmap, {x, y, x + size.cx, y + size.cy}, text, color, flags);
}

void Bitmap32DrawText(const Ref<IBitmap32>& bitmap, const TRect& rect, const std::string& text, TColor32 color,
                      std::uint32_t flags) {
  TBitmap32* b = GetTBitmap32(bitmap);
  if (!b) return;
  DrawTextOnBitmap32(*b, FontOf(bitmap), rect, text, color, flags);
}

void DrawTextOnBitmap32(TBitmap32& bitmap, const TFont& font, const TRect& rect, const std::string& text,
                        TColor32 color, std::uint32_t flags) {
  if (bitmap.Empty() || text.empty()) return;
  const int boxWidth = rect.Right - rect.Left, boxHeight = rect.Bottom - rect.Top;
  // The box width serves as wrap width; MeasureText ignores it unless kDTWordBreak applies.
  const TSize measured = MeasureText(font, text, flags, boxWidth);
  // Where the text lies on the bitmap: the whole measured text, cut at the rectangle unless the caller
  // asks for no clipping.
  TRect area{rect.Left, rect.Top, rect.Left + std::max(measured.cx, boxWidth), rect.Top + std::max(measured.cy, boxHeight)};
  if (!(flags & kDTNoClip))
    area = IntersectRect(area, {rect.Left, rect.Top, rect.Left + std::max(boxWidth, 0), rect.Top + std::max(boxHeight, 0)});
  // Only the part the bitmap can show is rasterized. A long text broken into a narrow box (a missing
  // picture's message on a small frame) measures far more than the bitmap, and drawing it whole
  // would rasterize every line only to throw nearly all of them away.
  const TRect visible = IntersectRect(area, bitmap.ClipRect());
  if (visible.IsEmpty()) return;
  // The characters' coverage is drawn white on clear, then turned into alpha under Color.
  TBitmap32 glyphs(visible.Right - visible.Left, visible.Bottom - visible.Top);
  if (glyphs.Empty()) return;
  glyphs.Clear(0);
  TTextContours contours = TextContours(font, text, boxWidth, boxHeight, flags | kDTNoClip);
  // Into the canvas' place. An outline wholly outside the canvas is left out: a closed outline winds
  // around no point outside it, so it adds nothing to any pixel of the canvas.
  const TFixed dx = ToFixed(rect.Left - visible.Left), dy = ToFixed(rect.Top - visible.Top);
  const TFixed width = ToFixed(glyphs.Width()), height = ToFixed(glyphs.Height());
  std::erase_if(contours, [&](std::vector<TFixedPoint>& contour) {
    TFixed left = std::numeric_limits<TFixed>::max(), top = left;
    TFixed right = std::numeric_limits<TFixed>::min(), bottom = right;
    for (TFixedPoint& p : contour) {
      p.X += dx;
      p.Y += dy;
      left = std::min(left, p.X);
      right = std::max(right, p.X);
      top = std::min(top, p.Y);
      bottom = std::max(bottom, p.Y);
    }
    return right <= 0 || bottom <= 0 || left >= width || top >= height;
  });
  PolyPolygonXS(glyphs, contours, clWhite32, pfWinding);
  const TColor32 rgb = color & 0x00FFFFFFu;
  // The glyphs were drawn white onto zero, so the low byte of each touched pixel holds its
  // coverage; it becomes the alpha under the text colour. Untouched pixels stay 0.
  ForEachPixel(glyphs, [rgb](TColor32 p) { return p == 0 ? 0u : (p << 24) | rgb; });
  glyphs.SetDrawMode(dmBlend);
  glyphs.SetCombineMode(cmMerge);
  // The colour's own alpha goes in as master alpha, so translucent text fades as a whole.
  glyphs.SetMasterAlpha(AlphaComponent(color));
  bitmap.Draw(visible.Left, visible.Top, glyphs);
}

void DrawEllipseOnBitmap32(const Ref<IBitmap32>& bitmap, const TRect& rect, bool smooth, bool fill,
                           TColor32 fillColor, TColor32 lineColor) {
  TBitmap32* b = GetTBitmap32(bitmap);
  if (!b || b->Empty()) return;
  const TRect r = NormalizeRectCorners(rect);
  const int cx = (r.Left + r.Right) >> 1, cy = (r.Top + r.Bottom) >> 1;
  // 64-bit, because terms such as 2 * rx * rx pass the int range once a radius reaches about
  // 33000.
  const std::int64_t rx = (r.Right - r.Left) >> 1, ry = (r.Bottom - r.Top) >> 1;
  // Rectangles narrower or lower than two pixels draw nothing.
  if (std::min(rx, ry) <= 0) return;
  // When smooth, each filled row is one pixel shorter at both ends.
  const int s = smooth ? 1 : 0;
  const TRect clip = b->ClipRect();
  int lastFilledY = -1;
  auto fillRow = [&](int x, int y) {
    // The steep part can visit one y several times; each row is filled once, and row 0 is not
    // filled twice at the centre.
    if (!fill || y == lastFilledY) return;
    lastFilledY = y;
    b->HorzLineTS(cx - x + s, cy - y, cx + x - s, fillColor);
    if (y > 0) b->HorzLineTS(cx - x + s, cy + y, cx + x - s, fillColor);
  };
  auto plot = [&](double x, double y) {
    const double px[4] = {cx + x, cx - x, cx + x, cx - x};
    const double py[4] = {cy + y, cy + y, cy - y, cy - y};
    for (int i = 0; i < 4; ++i) {
      const long ix = std::lround(px[i]), iy = std::lround(py[i]);
      // SetPixelF does not clip, so points whose rounded position lies outside the clip rectangle
      // are skipped here.
      if (ix < clip.Left || ix >= clip.Right || iy < clip.Top || iy >= clip.Bottom) continue;
      if (smooth)
        b->SetPixelF(static_cast<float>(px[i]), static_cast<float>(py[i]), lineColor);
      else
        b->SetPixelF(static_cast<float>(ix), static_cast<float>(iy), lineColor);
    }
  };
  const std::int64_t twoA2 = 2 * rx * rx, twoB2 = 2 * ry * ry;
  // The flat part: y steps, x follows.
  std::int64_t x = rx, y = 0;
  std::int64_t xChange = ry * ry * (1 - 2 * rx), yChange = rx * rx, error = 0;
  std::int64_t stopX = twoB2 * rx, stopY = 0;
  while (stopX >= stopY) {
    fillRow(static_cast<int>(x), static_cast<int>(y));
    // Smooth outlines take x from the exact ellipse, rx * sqrt(1 - y^2 / ry^2), and draw at that
    // fractional place; otherwise they use the integer midpoint position.
    const double fx = smooth ? rx * std::sqrt(std::max(0.0, 1 - double(y) * y / (double(ry) * ry))) : double(x);
    plot(fx, double(y));
    ++y;
    stopY += twoA2;
    error += yChange;
    yChange += twoA2;
    // Midpoint step: x moves inward once the accumulated error shows the curve has passed the half
    // pixel. The loop ends where the slope reaches -1 (stopX < stopY).
    if (2 * error + xChange > 0) {
      --x;
      stopX -= twoB2;
      error += xChange;
      xChange += twoB2;
    }
  }
  // The steep part: x steps, y follows.
  x = 0;
  y = ry;
  xChange = ry * ry;
  yChange = rx * rx * (1 - 2 * ry);
  error = 0;
  stopX = 0;
  stopY = twoA2 * ry;
  while (stopX <= stopY) {
    fillRow(static_cast<int>(x), static_cast<int>(y));
    const double fy = smooth ? ry * std::sqrt(std::max(0.0, 1 - double(x) * x / (double(rx) * rx))) : double(y);
    plot(double(x), fy);
    ++x;
    stopX += twoB2;
    error += xChange;
    xChange += twoB2;
    if (2 * error + yChange > 0) {
      --y;
      stopY -= twoA2;
      error += yChange;
      yChange += twoA2;
    }
  }
  // The outline pixels drawn by SetPixelF send no notification, so the change is reported once
  // here.
  b->Changed();
}

namespace {

template <class Put>
void StippledRun(int from, int to, int limit, TBitmap32& b, Put put) {
  // Runs from from to to inclusive, in either direction. Positions outside 0..limit - 1 advance
  // the counter by one, so the pattern stays aligned as if the whole line were drawn. Example:
  // from -2 to 3 advances twice, then draws 0 to 3.
  const int step = from <= to ? 1 : -1;
  for (int i = from;; i += step) {
    if (i >= 0 && i < limit)
      put(i, b.GetStippleColor());
    else
      b.AdvanceStippleCounter(1);
    if (i == to) break;
  }
}

}  // namespace

void HorzLineStippled(int x1, int y, int x2, const Ref<IBitmap32>& bitmap) {
  TBitmap32* b = GetTBitmap32(bitmap);
  // A row outside the bitmap draws nothing and leaves the stipple counter where it was.
  if (!b || b->Empty() || y < 0 || y >= b->Height()) return;
  StippledRun(x1, x2, b->Width(), *b, [&](int x, TColor32 c) { b->SetPixel(x, y, c); });
}

void VertLineStippled(int x, int y1, int y2, const Ref<IBitmap32>& bitmap) {
  TBitmap32* b = GetTBitmap32(bitmap);
  if (!b || b->Empty() || x < 0 || x >= b->Width()) return;
  StippledRun(y1, y2, b->Height(), *b, [&](int y, TColor32 c) { b->SetPixel(x, y, c); });
}

// --- colour and filters ---

void AdjustBitmap32Saturation(const Ref<IBitmap32>& bitmap, int value, bool absolute) {
  TBitmap32* b = GetTBitmap32(bitmap);
  if (!b || b->Empty()) return;
  ForEachPixel(*b, [&](TColor32 p) {
    int h, s, v, r, g, bl;
    RGBToHSV(RedComponent(p), GreenComponent(p), BlueComponent(p), h, s, v);
    // absolute sets the saturation to value; otherwise value is added and the sum held to 0..255.
    s = absolute ? value : std::clamp(s + value, 0, 255);
    HSVToRGB(h, s, v, r, g, bl);
    return WithChannels(p, std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(bl, 0, 255));
  });
  b->Changed();
}

void GammaCorrectBitmap32(const Ref<IBitmap32>& bitmap, bool invert, double gammaR, double gammaG, double gammaB) {
  TBitmap32* b = GetTBitmap32(bitmap);
  if (!b || b->Empty()) return;
  auto build = [invert](double gamma) {
    TByteTable t{};
    // The curve maps i to (i / 255)^gamma * 255. invert mirrors it through the centre. Example at
    // gamma 2: 128 becomes 64; inverted, it becomes 255 - curve(127) = 255 - 63.25, rounded to
    // 192.
    auto curve = [gamma](int i) { return std::min(255.0, std::pow(i / 255.0, gamma) * 255); };
    for (int c = 0; c < 256; ++c)
      t[c] = static_cast<std::uint8_t>(invert ? RoundInt(255 - curve(255 - c)) : RoundInt(curve(c)));
    return t;
  };
  const TByteTable r = build(gammaR), g = build(gammaG), bl = build(gammaB);
  ForEachPixel(*b, [&](TColor32 p) { return WithChannels(p, r[RedComponent(p)], g[GreenComponent(p)], bl[BlueComponent(p)]); });
  b->Changed();
}

void BrightnessContrastBitmap32(const Ref<IBitmap32>& bitmap, int brightness, int contrast) {
  TBitmap32* b = GetTBitmap32(bitmap);
  if (!b || b->Empty()) return;
  TByteTable t;
  // One table serves all three colour channels; alpha is kept.
  BuildBrightnessContrastTable(t, brightness, contrast);
  ForEachPixel(*b, [&](TColor32 p) { return WithChannels(p, t[RedComponent(p)], t[GreenComponent(p)], t[BlueComponent(p)]); });
  b->Changed();
}

bool AutoLevelsBitmap32(const Ref<IBitmap32>& source, Ref<IBitmap32>& target, TColor32 lowPercent,
                        TColor32 highPercent, std::uint8_t channels, std::uint8_t linkMode) {
  // Raised before the try, so this error reaches the caller while other failures answer false.
  if (channels & (8 | 16)) throw Exception(kUnsupportedHistogramChannel);
  try {
    TBitmap32* src = GetTBitmap32(source);
    if (!src) return false;
    // A null target receives a clone of the source and is filled in place.
    if (!target) source->Clone(target);
    target->SetSize(src->Width(), src->Height());
    TBitmap32* dst = GetTBitmap32(target);
    if (!dst) return false;

    TNorvikHistogram hist[3];  // red, green, blue
    const std::size_t n = static_cast<std::size_t>(src->Width()) * src->Height();
    const TColor32* sp = src->Bits();
    for (std::size_t i = 0; i < n; ++i) {
      const int w = PixelWeight(*src, sp[i]);
      if (w == 0) continue;
      hist[0].Add(static_cast<std::uint8_t>(RoundInt(w * RedComponent(sp[i]) / 256.0)));
      hist[1].Add(static_cast<std::uint8_t>(RoundInt(w * GreenComponent(sp[i]) / 256.0)));
      hist[2].Add(static_cast<std::uint8_t>(RoundInt(w * BlueComponent(sp[i]) / 256.0)));
    }
    const int lowBytes[3] = {RedComponent(lowPercent), GreenComponent(lowPercent), BlueComponent(lowPercent)};
    const int highBytes[3] = {RedComponent(highPercent), GreenComponent(highPercent), BlueComponent(highPercent)};
    int low[3], high[3];
    for (int c = 0; c < 3; ++c) {
      // A percentile is given by a colour byte, with 255 meaning 100 %: a red byte of 13 asks for
      // about the 5.1th percentile of red.
      low[c] = std::max(0, int{hist[c].Percentile(lowBytes[c] / 255.0 * 100)});
      high[c] = std::min(255, int{hist[c].Percentile(highBytes[c] / 255.0 * 100)});
    }
    // linkMode 0 takes the widest range over the channels, 1 their average, and 2 the narrowest.
    // Higher values leave each channel its own range.
    if (linkMode <= 2) {
      int l, h;
      if (linkMode == 0) {
        l = std::min({low[0], low[1], low[2]});
        h = std::max({high[0], high[1], high[2]});
      } else if (linkMode == 1) {
        l = (low[0] + low[1] + low[2]) / 3;
        h = (high[0] + high[1] + high[2]) / 3;
      } else {
        l = std::max({low[0], low[1], low[2]});
        h = std::min({high[0], high[1], high[2]});
      }
      std::fill(low, low + 3, l);
      std::fill(high, high + 3, h);
    }
    TByteTable table[3];
    for (int c = 0; c < 3; ++c) {
      // The range is stretched onto 0..255. Example: low 20 and high 235 give a factor of 255 /
      // 215, so 20 maps to 0, 235 to 255 and 127 to 127. Equal ends keep factor 1 and only shift
      // by low.
      const double factor = high[c] == low[c] ? 1.0 : 255.0 / (high[c] - low[c]);
      for (int v = 0; v < 256; ++v) table[c][v] = static_cast<std::uint8_t>(std::clamp(RoundInt((v - low[c]) * factor), 0, 255));
    }
    TColor32* dp = dst->Bits();
    for (std::size_t i = 0; i < n; ++i) {
      const TColor32 p = sp[i];
      // Channels left out of channels pass through unchanged.
      const int r = (channels & kChannelRed) ? table[0][RedComponent(p)] : RedComponent(p);
      const int g = (channels & kChannelGreen) ? table[1][GreenComponent(p)] : GreenComponent(p);
      const int b = (channels & kChannelBlue) ? table[2][BlueComponent(p)] : BlueComponent(p);
      dp[i] = WithChannels(p, r, g, b);
    }
    dst->Changed();
    return true;
  } catch (...) {
    // Only memory can run out here: false leaves the target as it was.
    return false;
  }
}

void FindDarkestAndBrightest(const Ref<IBitmap32>& bitmap, TColor32& darkest, TColor32& brightest) {
  darkest = brightest = 0;
  TBitmap32* b = GetTBitmap32(bitmap);
  if (!b) return;
  int minL = 255, maxL = 0;
  const TColor32* p = b->Bits();
  const std::size_t n = static_cast<std::size_t>(b->Width()) * b->Height();
  for (std::size_t i = 0; i < n; ++i) {
    const int w = PixelWeight(*b, p[i]);
    if (w <= 0) continue;
    // Brightness is the mean of R, G and B scaled by the pixel's weight. The colour is reported
    // with that weight as its alpha.
    const int l = RoundInt((RedComponent(p[i]) + GreenComponent(p[i]) + BlueComponent(p[i])) * w / 255.0 / 3);
    const TColor32 c = (p[i] & 0x00FFFFFFu) | (static_cast<TColor32>(w) << 24);
    // Only a strictly darker or brighter pixel replaces the one found, so the first of equal
    // pixels wins.
    if (l < minL) minL = l, darkest = c;
    if (l > maxL) maxL = l, brightest = c;
  }
}

void ConvolveBitmap32(const Ref<IBitmap32>& source, const TConvolutionKernel& kernel, Ref<IBitmap32>& target) {
  TBitmap32* src = GetTBitmap32(source);
  if (!src) return;
  // target is always replaced by a fresh clone of the source, even when the source has no pixels.
  source->Clone(target);
  TBitmap32* dst = GetTBitmap32(target);
  const int w = src->Width(), h = src->Height();
  if (w == 0 || h == 0) return;
  // Even sizes are made odd and capped, so the kernel has a centre cell: a width of 4 becomes 5.
  const int kw = std::min(kernel.KernelWidth | 1, TConvolutionKernel::kMaxSize);
  const int kh = std::min(kernel.KernelHeight | 1, TConvolutionKernel::kMaxSize);
  std::int64_t sum = 0;
  for (int i = 0; i < kw; ++i)
    for (int j = 0; j < kh; ++j) sum += kernel.Weight(i, j);
  // A weight sum of zero or less cannot normalize the result, so the whole target turns black.
  if (sum <= 0) {
    dst->FillRect(0, 0, w, h, clBlack32);
    dst->Changed();
    return;
  }
  const int hx = kw / 2, hy = kh / 2;
  // Columns are clamped per pixel once, so edge pixels repeat outward; rows are clamped the same
  // way further down.
  std::vector<int> cols(static_cast<std::size_t>(w) * kw);  // clamped source column per (x, i)
  for (int x = 0; x < w; ++x)
    for (int i = 0; i < kw; ++i) cols[static_cast<std::size_t>(x) * kw + i] = std::clamp(x + i - hx, 0, w - 1);
  for (int y = 0; y < h; ++y) {
    const TColor32* rows[TConvolutionKernel::kMaxSize];
    for (int j = 0; j < kh; ++j) rows[j] = src->ScanLine(std::clamp(y + j - hy, 0, h - 1));
    TColor32* out = dst->ScanLine(y);
    for (int x = 0; x < w; ++x) {
      std::int64_t b = 0, g = 0, r = 0, a = 0;
      const int* cx = &cols[static_cast<std::size_t>(x) * kw];
      for (int i = 0; i < kw; ++i)
        for (int j = 0; j < kh; ++j) {
          const int wt = kernel.Weight(i, j);
          if (wt == 0) continue;
          const TColor32 p = rows[j][cx[i]];
          b += std::int64_t{wt} * BlueComponent(p);
          g += std::int64_t{wt} * GreenComponent(p);
          r += std::int64_t{wt} * RedComponent(p);
          a += std::int64_t{wt} * AlphaComponent(p);
        }
      // The weighted sum is divided by the total weight, then held to 0..255, alpha included.
      auto ch = [sum](std::int64_t v) { return static_cast<TColor32>(std::clamp<std::int64_t>(v / sum, 0, 255)); };
      out[x] = (ch(a) << 24) | (ch(r) << 16) | (ch(g) << 8) | ch(b);
    }
  }
  dst->Changed();
}

void SharpenBitmap32(const Ref<IBitmap32>& source, int strength, Ref<IBitmap32>& target) {
  TConvolutionKernel k;
  k.KernelWidth = k.KernelHeight = 5;
  // Only the inner 3 x 3 of the 5 x 5 kernel is set: -1 all round, strength at the centre. The
  // weight sum is strength - 8, so a strength of 8 or less makes ConvolveBitmap32 paint the bitmap
  // black.
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) k.Weight(i, j) = -1;
  k.Weight(2, 2) = strength;
  ConvolveBitmap32(source, k, target);
}

void CopyChannelToBitmap32(const Ref<IBitmap32>& mask, const Ref<IBitmap32>& target, bool invert, const TRect* rect,
                           int targetChannel, int maskChannel) {
  TBitmap32* t = GetTBitmap32(target);
  if (!GetTBitmap32(mask) || !t || t->Empty()) return;
  if (targetChannel < 0 || targetChannel > 3 || maskChannel < 0 || maskChannel > 3) return;
  // Channel numbers count bytes from the low end: 0 is blue and 3 is alpha.
  const int ts = targetChannel * 8, ms = maskChannel * 8;
  auto maskValue = [&](TColor32 p) {
    const int v = static_cast<int>((p >> ms) & 0xFF);
    return invert ? 255 - v : v;
  };
  if (!rect) {
    // Without a rectangle the caller's mask is scaled in place to the target's size, and the
    // target channel is multiplied by the mask value through DivTable.
    ResizeBitmap32(mask, t->Width(), t->Height());
    TBitmap32* m = GetTBitmap32(mask);
    const std::size_t n = static_cast<std::size_t>(t->Width()) * t->Height();
    TColor32* tp = t->Bits();
    const TColor32* mp = m->Bits();
    for (std::size_t i = 0; i < n; ++i) {
      const int v = static_cast<int>((tp[i] >> ts) & 0xFF);
      tp[i] = (tp[i] & ~(0xFFu << ts)) | (static_cast<TColor32>(DivTable[maskValue(mp[i]) * v]) << ts);
    }
  } else {
    const int rw = rect->Right - rect->Left, rh = rect->Bottom - rect->Top;
    if (rw <= 0 || rh <= 0) return;
    const TRect part = IntersectRect(*rect, t->BoundsRect());
    if (part.IsEmpty()) return;
    // With a rectangle the mask is scaled to the rectangle's size, and only the part inside the
    // target is written. There the mask value replaces the channel instead of multiplying it.
    ResizeBitmap32(mask, rw, rh);
    TBitmap32* m = GetTBitmap32(mask);
    for (int y = part.Top; y < part.Bottom; ++y) {
      TColor32* tp = t->ScanLine(y);
      const TColor32* mp = m->ScanLine(y - rect->Top);
      for (int x = part.Left; x < part.Right; ++x)
        tp[x] = (tp[x] & ~(0xFFu << ts)) | (static_cast<TColor32>(maskValue(mp[x - rect->Left])) << ts);
    }
  }
  t->Changed();
}

void BlurBitmap32ByScaling(const Ref<IBitmap32>& bitmap, int alpha, bool silhouette, bool fast, double factor) {
  // !(factor > 0) also turns away a NaN factor.
  if (!bitmap || bitmap->Empty() || !(factor > 0)) return;
  const TKeepResamplerAndDrawMode keep(bitmap);
  Ref<IBitmap32> small = NewBitmap32();
  // Example: factor 4 on a 100 x 60 bitmap gives a 25 x 15 step; the blur comes from scaling back
  // up through the resampler.
  small->SetSize(std::max(1, RoundInt(bitmap->GetWidth() / factor)), std::max(1, RoundInt(bitmap->GetHeight() / factor)));
  small->Clear(0);
  bitmap->SetResamplerIndex(fast ? kResamplerNearest : kResamplerSpline);
  bitmap->SetDrawMode(dmOpaque);
  bitmap->DrawTo(small, TRect{0, 0, small->GetWidth(), small->GetHeight()});
  if (silhouette) MakeSilhouette(small, small);
  // The bitmap is cleared before the small copy is drawn back blended, so the master alpha leaves
  // transparent black where it thins the picture.
  bitmap->Clear(0);
  small->SetResamplerIndex(fast ? kResamplerDraft : kResamplerSpline);
  small->SetDrawMode(dmBlend);
  small->SetMasterAlpha(static_cast<std::uint32_t>(std::clamp(alpha, 0, 255)));
  small->DrawTo(bitmap, TRect{0, 0, bitmap->GetWidth(), bitmap->GetHeight()});
}

void MakeSilhouette(const Ref<IBitmap32>& source, const Ref<IBitmap32>& target) {
  TBitmap32* s = GetTBitmap32(source);
  TBitmap32* t = GetTBitmap32(target);
  if (!s || !t) return;
  // Source and target may be one bitmap; then no resize happens and the pixels are rewritten in
  // place.
  if (s != t) t->SetSize(s->Width(), s->Height());
  const std::size_t n = static_cast<std::size_t>(s->Width()) * s->Height();
  const TColor32* sp = s->Bits();
  TColor32* tp = t->Bits();
  for (std::size_t i = 0; i < n; ++i) {
    // Alpha is kept and the colour becomes the grey 255 - alpha: opaque pixels turn black and
    // clear ones white.
    const TColor32 a = sp[i] >> 24, grey = 255 - a;
    tp[i] = (a << 24) | (grey << 16) | (grey << 8) | grey;
  }
  t->Changed();
}

Ref<IBitmap32> RotateBitmap32Fit(const Ref<IBitmap32>& source, bool fill, float angle) {
  TBitmap32* src = GetTBitmap32(source);
  if (!src || std::min(src->Width(), src->Height()) < 1) return nullptr;
  const float w = static_cast<float>(src->Width()), h = static_cast<float>(src->Height());
  const float cx = w / 2, cy = h / 2;
  TAffineTransformation t;
  t.SrcRect = {0, 0, w, h};
  t.Rotate(cx, cy, angle);
  const TRect rotated = t.GetTransformedBounds();
  const float rw = static_cast<float>(std::max(1, rotated.Right - rotated.Left));
  const float rh = static_cast<float>(std::max(1, rotated.Bottom - rotated.Top));
  // fill enlarges the picture until its rotated form covers the frame; otherwise it shrinks until
  // that form fits. Example: a 100 x 100 square at 45 degrees has bounds about 142 wide, so fill
  // scales by about 1.42 and fit by about 0.70.
  const float scale = fill ? std::max(rw / w, rh / h) : std::min(w / rw, h / rh);
  t.Translate(-cx, -cy);
  t.Scale(scale, scale);
  t.Translate(cx, cy);
  Ref<IBitmap32> target = NewBitmap32();
  TBitmap32* dst = GetTBitmap32(target);
  // The result keeps the source's size; the scaling about the centre makes the rotated picture
  // fill or fit it.
  dst->SetSize(src->Width(), src->Height());
  dst->Clear(0);
  dst->SetDrawMode(src->DrawMode());
  dst->SetCombineMode(src->CombineMode());
  Transform(*dst, *src, t);
  dst->Changed();
  return target;
}

}  // namespace ost
