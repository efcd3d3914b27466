/*
 * Implements a 32-bit pixel bitmap: storage and resizing, whole-image flips and rotations, pixel,
 * rectangle and line drawing, antialiased and stippled lines, a pen, and drawing one bitmap onto
 * another. The method names follow a suffix scheme. S variants test against clipRect_ and report
 * the area they touched through Changed and OnChange. T variants blend through CombineT with the
 * current combine mode, X and F variants take 16.16 fixed-point or float coordinates, and P
 * variants take their colours from the stipple pattern. Variants without S write with no bounds
 * check, so their callers must keep the coordinates inside the bitmap.
 */
#include "imaging/bitmap/Bitmap32.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "imaging/bitmap/BitmapSizeLimit.h"
#include "imaging/bitmap/Resamplers.h"
#include "imaging/bitmap/Transfer.h"
#include "platform/LargeBlocks.h"

namespace ost {

namespace {
// Mixes each of the four bytes from a toward b by f/256. For example, f 128 between channel values
// 0 and 200 gives (0*256 + 128*200) >> 8 = 100.
inline TColor32 LerpColor(TColor32 a, TColor32 b, std::int32_t f) {
  TColor32 result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    auto ca = static_cast<std::int32_t>((a >> shift) & 0xFF), cb = static_cast<std::int32_t>((b >> shift) & 0xFF);
    result |= static_cast<TColor32>((ca * 256 + f * (cb - ca)) >> 8) << shift;
  }
  return result;
}

// Scales only the alpha byte by coverage/255, with rounding, and leaves the colour bytes: alpha
// 200 at coverage 128 becomes (200*128+127)/255 = 100.
inline TColor32 ScaleAlpha(TColor32 value, std::uint32_t coverage) {
  return (value & 0x00FFFFFFu) | ((((value >> 24) * coverage + 127) / 255) << 24);
}

// Rounds to 16.16 fixed point and clamps to the int32 range, so large floats cannot overflow the
// cast.
inline TFixed FloatToFixedClamped(float v) {
  return static_cast<TFixed>(std::clamp(std::nearbyint(static_cast<double>(v) * FixedOne), -2147483648.0, 2147483647.0));
}

inline bool Inside(const TRect& r, int x, int y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }
}  // namespace

// Each bitmap starts with a nearest-neighbour resampler; SetResampler falls back to one when given
// null.
TBitmap32::TBitmap32() : resampler_(std::make_unique<TFastNearestResampler>()) {}

TBitmap32::TBitmap32(int width, int height) : TBitmap32() { SetSize(width, height); }

TBitmap32::~TBitmap32() { FreeBits(); }

void TBitmap32::FreeBits() {
  // The size passed must match the allocated block, so this runs before width_ and height_ change.
  FreePixelBlock(bits_, static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * sizeof(TColor32));
  bits_ = nullptr;
}

bool TBitmap32::SetSize(int width, int height) {
  // Negative sizes become 0. An unchanged size returns false and leaves the pixels, the clip and
  // the events untouched.
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return false;
  if (width > kMaxSide || height > kMaxSide || static_cast<std::int64_t>(width) * height > kMaxPixels)
    throw EBitmapException("Bitmap too large");
  TBitmapSizeLimitScope::Check(width, height);
  // The new block first: when it cannot be had, the bitmap stays as it was.
  std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // A zero-area bitmap holds no block. The old pixels are not carried over into the new block.
  TColor32* bits = count > 0 ? static_cast<TColor32*>(AllocatePixelBlock(count * sizeof(TColor32))) : nullptr;
  FreeBits();
  bits_ = bits;
  width_ = width;
  height_ = height;
  // The clip is reset to the new bounds, then OnChange fires and then OnResize.
  clipRect_ = BoundsRect();
  Changed();
  if (OnResize) OnResize(*this);
  return true;
}

void TBitmap32::Assign(const TBitmap32& source) {
  if (&source == this) return;
  // SetSize leaves the clip alone when the size is unchanged, so it is reset here in that case
  // too.
  if (!SetSize(source.width_, source.height_)) clipRect_ = BoundsRect();
  if (!Empty()) std::memcpy(bits_, source.bits_, static_cast<std::size_t>(width_) * height_ * sizeof(TColor32));
  drawMode_ = source.drawMode_;
  combineMode_ = source.combineMode_;
  wrapMode_ = source.wrapMode_;
  masterAlpha_ = source.masterAlpha_;
  outerColor_ = source.outerColor_;
  // The resampler is cloned, so each bitmap owns its own.
  resampler_ = source.resampler_->Clone();
  Changed();
}

// The clip is kept inside the bounds, so the S methods cannot reach outside the pixel block.
void TBitmap32::SetClipRect(const TRect& rect) { clipRect_ = IntersectRect(rect, BoundsRect()); }

void TBitmap32::SetDrawMode(TDrawMode mode) {
  if (mode == drawMode_) return;
  drawMode_ = mode;
  Changed();
}

void TBitmap32::SetCombineMode(TCombineMode mode) {
  if (mode == combineMode_) return;
  combineMode_ = mode;
  Changed();
}

void TBitmap32::SetMasterAlpha(TColor32 alpha) {
  // Alpha above 255 is capped; setting an equal value fires no change.
  alpha = std::min<TColor32>(alpha, 255);
  if (alpha == masterAlpha_) return;
  masterAlpha_ = alpha;
  Changed();
}

void TBitmap32::SetResampler(std::unique_ptr<TCustomResampler> resampler) {
  resampler_ = resampler ? std::move(resampler) : std::make_unique<TFastNearestResampler>();
  Changed();
}

void TBitmap32::Changed() { Changed(BoundsRect()); }

void TBitmap32::Changed(const TRect& area) {
  if (OnChange) OnChange(*this, area);
}

// combineMode_ indexes the blend table, so it picks the blend of every T method.
TColor32 TBitmap32::CombineT(TColor32 value, TColor32 under) const { return GPixel.BlendRegOf[combineMode_](value, under); }

// --- whole bitmap ---

void TBitmap32::Clear(TColor32 fillColor) {
  if (Empty()) return;
  // With a clip in force only the clip is filled, and FillRectS reports that area.
  if (Clipping()) {
    FillRectS(clipRect_.Left, clipRect_.Top, clipRect_.Right, clipRect_.Bottom, fillColor);
    return;
  }
  std::fill_n(bits_, static_cast<std::size_t>(width_) * height_, fillColor);
  Changed();
}

void TBitmap32::ResetAlpha(std::uint8_t alpha) {
  if (Empty()) return;
  TColor32 a = static_cast<TColor32>(alpha) << 24;
  std::size_t count = static_cast<std::size_t>(width_) * height_;
  for (std::size_t i = 0; i < count; ++i) bits_[i] = (bits_[i] & 0x00FFFFFFu) | a;
  Changed();
}

void TBitmap32::Roll(int dx, int dy, bool fillBack, TColor32 fillColor) {
  if (Empty() || (dx == 0 && dy == 0)) return;
  // Reads come from a full copy, so pixels already shifted cannot be read again. With dx = 2,
  // columns 0 and 1 have no source and keep their old value unless fillBack is set.
  std::vector<TColor32> copy(bits_, bits_ + static_cast<std::size_t>(width_) * height_);
  for (int y = 0; y < height_; ++y) {
    int sy = y - dy;
    TColor32* row = ScanLine(y);
    for (int x = 0; x < width_; ++x) {
      int sx = x - dx;
      if (sx >= 0 && sx < width_ && sy >= 0 && sy < height_)
        row[x] = copy[static_cast<std::size_t>(sy) * width_ + sx];
      else if (fillBack)
        row[x] = fillColor;
    }
  }
  Changed();
}

namespace {
// Writes a mapped copy of `src` into `dst` (sized width x height); map(x, y) gives the source pixel.
template <class Map>
void Remap(TBitmap32& self, TBitmap32* dst, int width, int height, Map map) {
  // The result is built in a separate buffer because map reads from self, and the target may be
  // self with swapped dimensions.
  std::vector<TColor32> result(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) result[static_cast<std::size_t>(y) * width + x] = map(x, y);
  TBitmap32& target = dst ? *dst : self;
  // A separate destination also takes the source's draw mode, combine mode, master alpha and outer
  // colour; drawing into self keeps them.
  if (dst && dst != &self) {
    target.SetSize(width, height);
    target.SetDrawMode(self.DrawMode());
    target.SetCombineMode(self.CombineMode());
    target.SetMasterAlpha(self.MasterAlpha());
    target.SetOuterColor(self.OuterColor());
  } else {
    target.SetSize(width, height);
  }
  if (!result.empty()) std::memcpy(target.Bits(), result.data(), result.size() * sizeof(TColor32));
  target.Changed();
}
}  // namespace

void TBitmap32::FlipHorz(TBitmap32* dst) {
  int w = width_;
  Remap(*this, dst, width_, height_, [this, w](int x, int y) { return GetPixel(w - 1 - x, y); });
}

void TBitmap32::FlipVert(TBitmap32* dst) {
  int h = height_;
  Remap(*this, dst, width_, height_, [this, h](int x, int y) { return GetPixel(x, h - 1 - y); });
}

void TBitmap32::Rotate90(TBitmap32* dst) {
  int h = height_;
  // Clockwise: the left column becomes the top row.
  Remap(*this, dst, height_, width_, [this, h](int x, int y) { return GetPixel(y, h - 1 - x); });
}

void TBitmap32::Rotate180(TBitmap32* dst) {
  int w = width_, h = height_;
  Remap(*this, dst, width_, height_, [this, w, h](int x, int y) { return GetPixel(w - 1 - x, h - 1 - y); });
}

void TBitmap32::Rotate270(TBitmap32* dst) {
  int w = width_;
  // Counter-clockwise: dst(x, y) = src(w-1-y, x), so the right column becomes the top row.
  Remap(*this, dst, height_, width_, [this, w](int x, int y) { return GetPixel(w - 1 - y, x); });
}

// --- pixels ---

TColor32 TBitmap32::GetPixelS(int x, int y) const { return Inside(clipRect_, x, y) ? GetPixel(x, y) : outerColor_; }

// Bilinear read in which the integer part picks the pixel and the top 8 bits of the fraction
// weight it: 1.5 (0x18000) gives X 1 and fx 128. Only the right and bottom neighbours are clamped
// to the edge, and X and Y themselves are not checked.
TColor32 TBitmap32::GetPixelX(TFixed x, TFixed y) const {
  int X = x >> 16, Y = y >> 16;
  std::int32_t fx = (x >> 8) & 255, fy = (y >> 8) & 255;
  int X1 = std::min(X + 1, width_ - 1), Y1 = std::min(Y + 1, height_ - 1);
  TColor32 top = LerpColor(GetPixel(X, Y), GetPixel(X1, Y), fx);
  TColor32 bottom = LerpColor(GetPixel(X, Y1), GetPixel(X1, Y1), fx);
  return LerpColor(top, bottom, fy);
}

// Each of the four samples goes through the clip test, so samples outside the clip blend in
// outerColor_.
TColor32 TBitmap32::GetPixelXS(TFixed x, TFixed y) const {
  int X = x >> 16, Y = y >> 16;
  std::int32_t fx = (x >> 8) & 255, fy = (y >> 8) & 255;
  TColor32 top = LerpColor(GetPixelS(X, Y), GetPixelS(X + 1, Y), fx);
  TColor32 bottom = LerpColor(GetPixelS(X, Y + 1), GetPixelS(X + 1, Y + 1), fx);
  return LerpColor(top, bottom, fy);
}

TColor32 TBitmap32::GetPixelF(float x, float y) const { return GetPixelX(FloatToFixedClamped(x), FloatToFixedClamped(y)); }
TColor32 TBitmap32::GetPixelFS(float x, float y) const { return GetPixelXS(FloatToFixedClamped(x), FloatToFixedClamped(y)); }

void TBitmap32::SetPixelS(int x, int y, TColor32 value) {
  if (!Inside(clipRect_, x, y)) return;
  SetPixel(x, y, value);
  Changed({x, y, x + 1, y + 1});
}

void TBitmap32::SetPixelT(int x, int y, TColor32 value) {
  TColor32* p = PixelPtr(x, y);
  *p = CombineT(value, *p);
}

void TBitmap32::SetPixelT(TColor32*& ptr, TColor32 value) {
  *ptr = CombineT(value, *ptr);
  ++ptr;
}

void TBitmap32::SetPixelTS(int x, int y, TColor32 value) {
  if (!Inside(clipRect_, x, y)) return;
  SetPixelT(x, y, value);
  Changed({x, y, x + 1, y + 1});
}

void TBitmap32::PutCoverage(int x, int y, TColor32 value, std::uint32_t coverage, bool clip) {
  if (coverage == 0) return;
  // clip selects the clip rectangle or the bitmap bounds as the limit; points outside are dropped.
  if (clip ? !Inside(clipRect_, x, y) : (x < 0 || y < 0 || x >= width_ || y >= height_)) return;
  TColor32* p = PixelPtr(x, y);
  *p = CombineT(ScaleAlpha(value, coverage), *p);
}

// Spreads one point over four pixels by bilinear weights. At fraction (0.5, 0.5), fx = fy = 128
// gives coverages 127*127/255 = 63, 63, 63 and 128*128/255 = 64. No change is reported.
void TBitmap32::SetPixelX(TFixed x, TFixed y, TColor32 value) {
  int X = x >> 16, Y = y >> 16;
  std::uint32_t fx = (x >> 8) & 255, fy = (y >> 8) & 255;
  PutCoverage(X, Y, value, (255 - fx) * (255 - fy) / 255, false);
  PutCoverage(X + 1, Y, value, fx * (255 - fy) / 255, false);
  PutCoverage(X, Y + 1, value, (255 - fx) * fy / 255, false);
  PutCoverage(X + 1, Y + 1, value, fx * fy / 255, false);
}

void TBitmap32::SetPixelXS(TFixed x, TFixed y, TColor32 value) {
  int X = x >> 16, Y = y >> 16;
  std::uint32_t fx = (x >> 8) & 255, fy = (y >> 8) & 255;
  PutCoverage(X, Y, value, (255 - fx) * (255 - fy) / 255, true);
  PutCoverage(X + 1, Y, value, fx * (255 - fy) / 255, true);
  PutCoverage(X, Y + 1, value, (255 - fx) * fy / 255, true);
  PutCoverage(X + 1, Y + 1, value, fx * fy / 255, true);
  // The reported area is the 2x2 block this call touched.
  Changed({X, Y, X + 2, Y + 2});
}

void TBitmap32::SetPixelF(float x, float y, TColor32 value) { SetPixelX(FloatToFixedClamped(x), FloatToFixedClamped(y), value); }
void TBitmap32::SetPixelFS(float x, float y, TColor32 value) { SetPixelXS(FloatToFixedClamped(x), FloatToFixedClamped(y), value); }

// --- rectangles ---

void TBitmap32::FillRect(int x1, int y1, int x2, int y2, TColor32 value) {
  // No bounds checks are made; the right and bottom edges are exclusive.
  if (x2 <= x1) return;
  for (int y = y1; y < y2; ++y) std::fill(PixelPtr(x1, y), PixelPtr(x2, y), value);
}

void TBitmap32::FillRectS(int x1, int y1, int x2, int y2, TColor32 value) {
  // The corners may come in any order; they are sorted and then cut to the clip.
  TRect r = IntersectRect({std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)}, clipRect_);
  if (r.IsEmpty() || Empty()) return;
  FillRect(r.Left, r.Top, r.Right, r.Bottom, value);
  Changed(r);
}

void TBitmap32::FillRectT(int x1, int y1, int x2, int y2, TColor32 value) {
  // Fully transparent fills are skipped, and fully opaque ones are written directly as in
  // FillRect.
  TColor32 a = value >> 24;
  if (a == 0) return;
  if (a == 255) {
    FillRect(x1, y1, x2, y2, value);
    return;
  }
  for (int y = y1; y < y2; ++y) {
    TColor32* p = PixelPtr(x1, y);
    for (int x = x1; x < x2; ++x, ++p) *p = CombineT(value, *p);
  }
}

void TBitmap32::FillRectTS(int x1, int y1, int x2, int y2, TColor32 value) {
  TRect r = IntersectRect({std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)}, clipRect_);
  if (r.IsEmpty() || Empty()) return;
  FillRectT(r.Left, r.Top, r.Right, r.Bottom, value);
  Changed(r);
}

void TBitmap32::FrameRectS(int x1, int y1, int x2, int y2, TColor32 value) {
  // x2 and y2 are exclusive. The sides never share a corner pixel, and a rectangle one row or
  // column thin draws only the lines it needs, so no pixel is blended twice.
  if (x2 <= x1 || y2 <= y1) return;
  HorzLineS(x1, y1, x2 - 1, value);
  if (y2 - 1 > y1) HorzLineS(x1, y2 - 1, x2 - 1, value);
  if (y2 - 2 > y1) {
    VertLineS(x1, y1 + 1, y2 - 2, value);
    if (x2 - 1 > x1) VertLineS(x2 - 1, y1 + 1, y2 - 2, value);
  }
}

void TBitmap32::FrameRectTS(int x1, int y1, int x2, int y2, TColor32 value) {
  if (x2 <= x1 || y2 <= y1) return;
  HorzLineTS(x1, y1, x2 - 1, value);
  if (y2 - 1 > y1) HorzLineTS(x1, y2 - 1, x2 - 1, value);
  if (y2 - 2 > y1) {
    VertLineTS(x1, y1 + 1, y2 - 2, value);
    if (x2 - 1 > x1) VertLineTS(x2 - 1, y1 + 1, y2 - 2, value);
  }
}

void TBitmap32::FrameRectTSP(int x1, int y1, int x2, int y2) {
  if (x2 <= x1 || y2 <= y1) return;
  // The stippled frame is drawn in one clockwise pass: top left to right, right side down, bottom
  // right to left, left side up. The pattern therefore runs on unbroken around the corners.
  HorzLineTSP(x1, y1, x2 - 1);
  if (y2 - 2 > y1) VertLineTSP(x2 - 1, y1 + 1, y2 - 2);
  if (y2 - 1 > y1) HorzLineTSP(x2 - 1, y2 - 1, x1);
  if (y2 - 2 > y1 && x2 - 1 > x1) VertLineTSP(x1, y2 - 2, y1 + 1);
}

void TBitmap32::RaiseRectTS(int x1, int y1, int x2, int y2, int contrast) {
  if (x2 <= x1 || y2 <= y1) return;
  // contrast is read as a percentage of full alpha, so 40 gives 102. Positive contrast puts white
  // on the top and left edges and black on the bottom and right; negative contrast swaps them.
  int c = std::clamp(std::abs(contrast), 0, 100) * 255 / 100;
  TColor32 light = (static_cast<TColor32>(c) << 24) | 0x00FFFFFFu;
  TColor32 dark = static_cast<TColor32>(c) << 24;
  if (contrast < 0) std::swap(light, dark);
  HorzLineTS(x1, y1, x2 - 2, light);
  if (y2 - 2 > y1) VertLineTS(x1, y1 + 1, y2 - 2, light);
  HorzLineTS(x1, y2 - 1, x2 - 1, dark);
  if (y2 - 2 >= y1) VertLineTS(x2 - 1, y1, y2 - 2, dark);
}

// --- straight lines ---

void TBitmap32::HorzLine(int x1, int y, int x2, TColor32 value) {
  if (x1 > x2) std::swap(x1, x2);
  // Both ends are inclusive, and nothing is clipped.
  std::fill(PixelPtr(x1, y), PixelPtr(x2, y) + 1, value);
}

void TBitmap32::HorzLineS(int x1, int y, int x2, TColor32 value) {
  if (x1 > x2) std::swap(x1, x2);
  // x2 is inclusive, so the right limit is Right - 1; a row outside the clip draws nothing.
  if (y < clipRect_.Top || y >= clipRect_.Bottom) return;
  x1 = std::max(x1, clipRect_.Left);
  x2 = std::min(x2, clipRect_.Right - 1);
  if (x1 > x2) return;
  HorzLine(x1, y, x2, value);
  Changed({x1, y, x2 + 1, y + 1});
}

void TBitmap32::HorzLineT(int x1, int y, int x2, TColor32 value) {
  if (x1 > x2) std::swap(x1, x2);
  TColor32* p = PixelPtr(x1, y);
  for (int x = x1; x <= x2; ++x, ++p) *p = CombineT(value, *p);
}

void TBitmap32::HorzLineTS(int x1, int y, int x2, TColor32 value) {
  if (x1 > x2) std::swap(x1, x2);
  if (y < clipRect_.Top || y >= clipRect_.Bottom) return;
  x1 = std::max(x1, clipRect_.Left);
  x2 = std::min(x2, clipRect_.Right - 1);
  if (x1 > x2) return;
  HorzLineT(x1, y, x2, value);
  Changed({x1, y, x2 + 1, y + 1});
}

void TBitmap32::HorzLineTSP(int x1, int y, int x2) {
  // Walks from x1 to x2, both inclusive, in either direction. It takes one stipple colour per
  // pixel even where the pixel is clipped, so the pattern stays tied to the line.
  int step = x1 <= x2 ? 1 : -1;
  bool rowInside = y >= clipRect_.Top && y < clipRect_.Bottom;
  for (int x = x1;; x += step) {
    TColor32 c = GetStippleColor();
    if (rowInside && x >= clipRect_.Left && x < clipRect_.Right) SetPixelT(x, y, c);
    if (x == x2) break;
  }
  Changed({std::min(x1, x2), y, std::max(x1, x2) + 1, y + 1});
}

void TBitmap32::VertLine(int x, int y1, int y2, TColor32 value) {
  if (y1 > y2) std::swap(y1, y2);
  for (int y = y1; y <= y2; ++y) SetPixel(x, y, value);
}

void TBitmap32::VertLineS(int x, int y1, int y2, TColor32 value) {
  if (y1 > y2) std::swap(y1, y2);
  if (x < clipRect_.Left || x >= clipRect_.Right) return;
  y1 = std::max(y1, clipRect_.Top);
  y2 = std::min(y2, clipRect_.Bottom - 1);
  if (y1 > y2) return;
  VertLine(x, y1, y2, value);
  Changed({x, y1, x + 1, y2 + 1});
}

void TBitmap32::VertLineT(int x, int y1, int y2, TColor32 value) {
  if (y1 > y2) std::swap(y1, y2);
  for (int y = y1; y <= y2; ++y) SetPixelT(x, y, value);
}

void TBitmap32::VertLineTS(int x, int y1, int y2, TColor32 value) {
  if (y1 > y2) std::swap(y1, y2);
  if (x < clipRect_.Left || x >= clipRect_.Right) return;
  y1 = std::max(y1, clipRect_.Top);
  y2 = std::min(y2, clipRect_.Bottom - 1);
  if (y1 > y2) return;
  VertLineT(x, y1, y2, value);
  Changed({x, y1, x + 1, y2 + 1});
}

void TBitmap32::VertLineTSP(int x, int y1, int y2) {
  int step = y1 <= y2 ? 1 : -1;
  bool columnInside = x >= clipRect_.Left && x < clipRect_.Right;
  for (int y = y1;; y += step) {
    TColor32 c = GetStippleColor();
    if (columnInside && y >= clipRect_.Top && y < clipRect_.Bottom) SetPixelT(x, y, c);
    if (y == y2) break;
  }
  Changed({x, std::min(y1, y2), x + 1, std::max(y1, y2) + 1});
}

template <class Plot>
void TBitmap32::Bresenham(int x1, int y1, int x2, int y2, bool l, Plot plot) {
  // Integer Bresenham with one combined error term. The last pixel is plotted only when l is set;
  // otherwise the line stops one step before x2,y2.
  int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int err = dx - dy;
  int x = x1, y = y1;
  for (;;) {
    if (x == x2 && y == y2) {
      if (l) plot(x, y);
      break;
    }
    plot(x, y);
    int e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x += sx;
    }
    if (e2 < dx) {
      err += dx;
      y += sy;
    }
  }
}

namespace {
TRect LineBounds(int x1, int y1, int x2, int y2) {
  // The bounds are exclusive on the right and bottom; INT32_MAX stays as it is so that adding 1
  // cannot overflow.
  auto after = [](int v) { return v == INT32_MAX ? v : v + 1; };
  return {std::min(x1, x2), std::min(y1, y2), after(std::max(x1, x2)), after(std::max(y1, y2))};
}

// Cuts a line to the rectangle (Liang-Barsky); False when nothing of it is inside.
bool ClipSegment(double& x1, double& y1, double& x2, double& y2, double left, double top, double right, double bottom) {
  // t0 and t1 narrow the kept part of the segment. Cutting (-10,5)-(10,5) to left 0 and right 4
  // keeps t from 0.5 to 0.7, which gives (0,5)-(4,5). A segment parallel to an edge and outside it
  // is rejected.
  double t0 = 0, t1 = 1, dx = x2 - x1, dy = y2 - y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - left, right - x1, y1 - top, bottom - y1};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  double ox = x1, oy = y1;
  x1 = ox + t0 * dx;
  y1 = oy + t0 * dy;
  x2 = ox + t1 * dx;
  y2 = oy + t1 * dy;
  return true;
}
}  // namespace

void TBitmap32::Line(int x1, int y1, int x2, int y2, TColor32 value, bool l) {
  Bresenham(x1, y1, x2, y2, l, [&](int x, int y) { SetPixel(x, y, value); });
}

// A line with an end outside the clip rectangle is first cut to it, so that far-away ends cost no
// time; lines inside keep their exact pixels.
bool TBitmap32::CutLine(int& x1, int& y1, int& x2, int& y2, bool& l) const {
  if (Inside(clipRect_, x1, y1) && Inside(clipRect_, x2, y2)) return true;
  double fx1 = x1, fy1 = y1, fx2 = x2, fy2 = y2;
  const TRect& c = clipRect_;
  // The box reaches one pixel beyond the clip on the left and top and up to the exclusive Right
  // and Bottom. Rounded ends that land just outside are caught by the per-pixel test of the
  // caller.
  if (!ClipSegment(fx1, fy1, fx2, fy2, c.Left - 1.0, c.Top - 1.0, c.Right + 0.0, c.Bottom + 0.0)) return false;
  int nx2 = static_cast<int>(std::lround(fx2)), ny2 = static_cast<int>(std::lround(fy2));
  if (nx2 != x2 || ny2 != y2) l = true;  // the cut end lies outside anyway; its neighbour is drawn
  x1 = static_cast<int>(std::lround(fx1));
  y1 = static_cast<int>(std::lround(fy1));
  x2 = nx2;
  y2 = ny2;
  return true;
}

void TBitmap32::LineS(int x1, int y1, int x2, int y2, TColor32 value, bool l) {
  if (Empty()) return;
  // The changed area comes from the uncut end points and is limited to the clip.
  TRect bounds = LineBounds(x1, y1, x2, y2);
  if (!CutLine(x1, y1, x2, y2, l)) return;
  Bresenham(x1, y1, x2, y2, l, [&](int x, int y) {
    if (Inside(clipRect_, x, y)) SetPixel(x, y, value);
  });
  Changed(IntersectRect(bounds, clipRect_));
}

void TBitmap32::LineT(int x1, int y1, int x2, int y2, TColor32 value, bool l) {
  Bresenham(x1, y1, x2, y2, l, [&](int x, int y) { SetPixelT(x, y, value); });
}

void TBitmap32::LineTS(int x1, int y1, int x2, int y2, TColor32 value, bool l) {
  if (Empty()) return;
  TRect bounds = LineBounds(x1, y1, x2, y2);
  if (!CutLine(x1, y1, x2, y2, l)) return;
  Bresenham(x1, y1, x2, y2, l, [&](int x, int y) {
    if (Inside(clipRect_, x, y)) SetPixelT(x, y, value);
  });
  Changed(IntersectRect(bounds, clipRect_));
}

// --- antialiased lines: the minor coordinate's fraction splits each step between two pixels ---

template <class ColorFn>
void TBitmap32::WuLine(TFixed x1, TFixed y1, TFixed x2, TFixed y2, bool l, bool clip, ColorFn colorAt) {
  if (Empty()) return;
  // The differences are taken in 64 bits, since two 16.16 values can differ by more than an int32
  // holds.
  std::int64_t dx = static_cast<std::int64_t>(x2) - x1, dy = static_cast<std::int64_t>(y2) - y1;
  auto roundFixed = [](std::int64_t v) { return static_cast<int>((v + FixedHalf) >> 16); };
  // A zero-length line plots one full-coverage pixel, and only when l is set.
  if (dx == 0 && dy == 0) {
    if (l) PutCoverage(roundFixed(x1), roundFixed(y1), colorAt(), 255, clip);
    return;
  }
  bool xMajor = std::llabs(dx) >= std::llabs(dy);
  std::int64_t a1 = xMajor ? x1 : y1, a2 = xMajor ? x2 : y2;  // major axis
  std::int64_t b1 = xMajor ? y1 : x1;
  std::int64_t da = xMajor ? dx : dy, db = xMajor ? dy : dx;
  // The major axis advances one whole pixel per step from the rounded start. The minor coordinate
  // is computed from the slope at every step rather than summed, so rounding errors do not build
  // up along the line.
  int start = roundFixed(a1), end = roundFixed(a2);
  int step = da > 0 ? 1 : -1;
  int count = std::abs(end - start) + (l ? 1 : 0);
  // Steps outside the bitmap are skipped without drawing (stipple colours still advance).
  double slope = static_cast<double>(db) / static_cast<double>(da);
  for (int k = 0; k < count; ++k) {
    int a = start + k * step;
    auto b = b1 + static_cast<std::int64_t>(std::llround(static_cast<double>(static_cast<std::int64_t>(a) * FixedOne - a1) * slope));
    int bi = static_cast<int>(b >> 16);
    // The top 8 bits of the minor fraction split coverage between pixel bi and pixel bi+1: a minor
    // coordinate of 2.25 gives 191 and 64.
    auto frac = static_cast<std::uint32_t>((b >> 8) & 255);
    TColor32 c = colorAt();
    if (xMajor) {
      PutCoverage(a, bi, c, 255 - frac, clip);
      PutCoverage(a, bi + 1, c, frac, clip);
    } else {
      PutCoverage(bi, a, c, 255 - frac, clip);
      PutCoverage(bi + 1, a, c, frac, clip);
    }
  }
}

void TBitmap32::LineX(TFixed x1, TFixed y1, TFixed x2, TFixed y2, TColor32 value, bool l) {
  WuLine(x1, y1, x2, y2, l, false, [value] { return value; });
}

void TBitmap32::LineXS(TFixed x1, TFixed y1, TFixed x2, TFixed y2, TColor32 value, bool l) {
  // Lines far outside are cut to the clip rectangle first, so their length does not cost time.
  double fx1 = FixedToFloat(x1), fy1 = FixedToFloat(y1), fx2 = FixedToFloat(x2), fy2 = FixedToFloat(y2);
  const TRect& c = clipRect_;
  // The cut box extends two pixels before the clip and one past its exclusive edge, so ends near
  // the clip still cover their partial pixels.
  if (!ClipSegment(fx1, fy1, fx2, fy2, c.Left - 2.0, c.Top - 2.0, c.Right + 1.0, c.Bottom + 1.0)) return;
  WuLine(FloatToFixed(fx1), FloatToFixed(fy1), FloatToFixed(fx2), FloatToFixed(fy2), l, true, [value] { return value; });
  // The reported area comes from the uncut end points, with one more pixel on the right and bottom
  // for the second pixel of each step.
  Changed(LineBounds(x1 >> 16, y1 >> 16, (x2 >> 16) + 1, (y2 >> 16) + 1));
}

void TBitmap32::LineF(float x1, float y1, float x2, float y2, TColor32 value, bool l) {
  LineX(FloatToFixedClamped(x1), FloatToFixedClamped(y1), FloatToFixedClamped(x2), FloatToFixedClamped(y2), value, l);
}

void TBitmap32::LineFS(float x1, float y1, float x2, float y2, TColor32 value, bool l) {
  LineXS(FloatToFixedClamped(x1), FloatToFixedClamped(y1), FloatToFixedClamped(x2), FloatToFixedClamped(y2), value, l);
}

void TBitmap32::LineA(int x1, int y1, int x2, int y2, TColor32 value, bool l) {
  LineX(ToFixed(x1), ToFixed(y1), ToFixed(x2), ToFixed(y2), value, l);
}

void TBitmap32::LineAS(int x1, int y1, int x2, int y2, TColor32 value, bool l) {
  LineXS(ToFixed(x1), ToFixed(y1), ToFixed(x2), ToFixed(y2), value, l);
}

void TBitmap32::LineXP(TFixed x1, TFixed y1, TFixed x2, TFixed y2, bool l) {
  // colorAt runs once per major-axis step, so a stippled line moves one pattern step per pixel
  // along that axis.
  WuLine(x1, y1, x2, y2, l, false, [this] { return GetStippleColor(); });
}

void TBitmap32::LineXSP(TFixed x1, TFixed y1, TFixed x2, TFixed y2, bool l) {
  WuLine(x1, y1, x2, y2, l, true, [this] { return GetStippleColor(); });
  Changed(LineBounds(x1 >> 16, y1 >> 16, (x2 >> 16) + 1, (y2 >> 16) + 1));
}

void TBitmap32::LineFP(float x1, float y1, float x2, float y2, bool l) {
  LineXP(FloatToFixedClamped(x1), FloatToFixedClamped(y1), FloatToFixedClamped(x2), FloatToFixedClamped(y2), l);
}

void TBitmap32::LineFSP(float x1, float y1, float x2, float y2, bool l) {
  LineXSP(FloatToFixedClamped(x1), FloatToFixedClamped(y1), FloatToFixedClamped(x2), FloatToFixedClamped(y2), l);
}

// --- pen ---

void TBitmap32::MoveTo(int x, int y) {
  penPos_ = {x, y};
  // The integer pen and the fixed-point pen are kept in step, so integer and fixed or float LineTo
  // calls can be mixed.
  penPosX_ = {ToFixed(x), ToFixed(y)};
}

void TBitmap32::LineToS(int x, int y) {
  LineS(penPos_.X, penPos_.Y, x, y, penColor_);
  MoveTo(x, y);
}

void TBitmap32::LineToTS(int x, int y) {
  LineTS(penPos_.X, penPos_.Y, x, y, penColor_);
  MoveTo(x, y);
}

void TBitmap32::LineToAS(int x, int y) {
  LineAS(penPos_.X, penPos_.Y, x, y, penColor_);
  MoveTo(x, y);
}

void TBitmap32::MoveToX(TFixed x, TFixed y) {
  penPosX_ = {x, y};
  // The integer pen is the floor of the fixed-point position: 1.5 (0x18000) gives 1.
  penPos_ = {x >> 16, y >> 16};
}

void TBitmap32::MoveToF(float x, float y) { MoveToX(FloatToFixedClamped(x), FloatToFixedClamped(y)); }

void TBitmap32::LineToXS(TFixed x, TFixed y) {
  LineXS(penPosX_.X, penPosX_.Y, x, y, penColor_);
  MoveToX(x, y);
}

void TBitmap32::LineToFS(float x, float y) { LineToXS(FloatToFixedClamped(x), FloatToFixedClamped(y)); }

void TBitmap32::LineToXSP(TFixed x, TFixed y) {
  LineXSP(penPosX_.X, penPosX_.Y, x, y);
  MoveToX(x, y);
}

void TBitmap32::LineToFSP(float x, float y) { LineToXSP(FloatToFixedClamped(x), FloatToFixedClamped(y)); }

// --- stipple ---

void TBitmap32::SetStipple(std::vector<TColor32> pattern) {
  stipple_ = std::move(pattern);
  // A new pattern restarts from its first entry.
  stippleCounter_ = 0;
}

void TBitmap32::AdvanceStippleCounter(float lengthPixels) {
  if (stipple_.empty()) return;
  auto n = static_cast<float>(stipple_.size());
  // The counter wraps into [0, n); stippleStep_ scales how far one pixel moves along the pattern.
  stippleCounter_ = std::fmod(stippleCounter_ + lengthPixels * stippleStep_, n);
  if (stippleCounter_ < 0) stippleCounter_ += n;
}

TColor32 TBitmap32::GetStippleColor() {
  if (stipple_.empty()) return clBlack32;
  auto n = static_cast<int>(stipple_.size());
  // The fractional part of the counter blends entry i with the next one, wrapping to the first.
  // Counter 1.25 in a 4-entry pattern mixes entries 2 and 1 with weight 63; the counter then moves
  // on by one pixel.
  float c = std::fmod(stippleCounter_, static_cast<float>(n));
  if (c < 0) c += static_cast<float>(n);
  int i = std::min(static_cast<int>(c), n - 1);
  auto weight = static_cast<TColor32>((c - static_cast<float>(i)) * 255.0f);
  TColor32 result = plain::CombineReg(stipple_[static_cast<std::size_t>((i + 1) % n)], stipple_[static_cast<std::size_t>(i)], weight);
  AdvanceStippleCounter(1.0f);
  return result;
}

// --- drawing between bitmaps ---

namespace {
// Drawing a bitmap onto itself reads pixels that the same call has already written (and, split over
// workers, races with them): such a draw works from a copy.
std::unique_ptr<TBitmap32> CopyIfSelf(const TBitmap32& self, const TBitmap32& src) {
  // Only a draw onto itself is copied. The copy also gets the source's OnPixelCombine handler,
  // which Assign does not copy.
  if (&self != &src) return nullptr;
  auto copy = std::make_unique<TBitmap32>();
  copy->Assign(src);
  copy->OnPixelCombine = src.OnPixelCombine;
  return copy;
}
}  // namespace

void TBitmap32::Draw(int dstX, int dstY, const TBitmap32& src) { Draw(dstX, dstY, src.BoundsRect(), src); }

void TBitmap32::Draw(int dstX, int dstY, const TRect& srcRect, const TBitmap32& src) {
  auto copy = CopyIfSelf(*this, src);
  const TBitmap32& from = copy ? *copy : src;
  // The source's draw mode and handler combine the pixels, cut to this bitmap's clip.
  BlockTransfer(this, dstX, dstY, clipRect_, &from, srcRect, from.DrawMode(), from.OnPixelCombine);
}

void TBitmap32::Draw(const TRect& dstRect, const TRect& srcRect, const TBitmap32& src) {
  auto copy = CopyIfSelf(*this, src);
  const TBitmap32& from = copy ? *copy : src;
  // Stretched draws resample through the source's resampler, cut to this bitmap's clip.
  StretchTransfer(this, dstRect, clipRect_, &from, srcRect, from.Resampler(), from.DrawMode(), from.OnPixelCombine);
}

}  // namespace ost
