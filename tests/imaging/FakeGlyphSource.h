// A glyph source with fixed metrics for layout tests. At height h one unit is |h| / 10 pixels:
//   every character not listed below is a box from x = 1 to 9 and from 8 above the baseline to the
//   baseline, with an advance of 10;
//   "-" is the same box with an advance of 10;
//   " " (space), tab and no-break space have no outline; the space advances by 5, the others by 10;
//   the cell is 12 high with an ascent of 9.
#pragma once

#include <cstdint>
#include <cstring>
#include <cstdlib>

#include "platform/fonts/GlyphSource.h"

namespace ost::test {

class TFakeGlyphSource : public TCustomGlyphSource {
 public:
  explicit TFakeGlyphSource(int* outlineCalls = nullptr) : calls_(outlineCalls) {}

  void SetHeight(std::int32_t height) override { unit_ = height == 0 ? 1.6 : std::abs(height) / 10.0; }

  std::uint32_t GetGlyphOutlineW(std::uint32_t code, std::uint32_t format, GLYPHMETRICS& metrics,
                                 std::uint32_t bufferSize, void* buffer, const MAT2&) override {
    if (calls_) ++*calls_;
    const bool blank = code == u' ' || code == u'\t' || code == 0xA0;
    metrics = {};
    metrics.gmCellIncX = static_cast<std::int16_t>(Px(code == u' ' ? 5 : 10));
    if (!blank) {
      metrics.gmBlackBoxX = static_cast<std::uint32_t>(Px(8));
      metrics.gmBlackBoxY = static_cast<std::uint32_t>(Px(8));
      metrics.gmptGlyphOrigin = {Px(1), Px(8)};
    }
    if ((format & 0xFF) == GGO_METRICS) return 0;
    if (blank) return 0;
    constexpr std::uint32_t size = kPolygonHeaderSize + kCurveHeaderSize + 3 * kPointFXSize;
    if (buffer == nullptr) return size;
    if (bufferSize < size) return GDI_ERROR;
    // y downwards, as the caller's flipping matrix asks: the box from (1, -8) to (9, 0).
    const TTPOLYGONHEADER header{size, TT_POLYGON_TYPE, {Fx(1), Fx(-8)}};
    const TTPOLYCURVE curve{TT_PRIM_LINE, 3};
    const POINTFX points[3] = {{Fx(9), Fx(-8)}, {Fx(9), Fx(0)}, {Fx(1), Fx(0)}};
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::memcpy(out, &header, kPolygonHeaderSize);
    std::memcpy(out + kPolygonHeaderSize, &curve, kCurveHeaderSize);
    std::memcpy(out + kPolygonHeaderSize + kCurveHeaderSize, points, sizeof points);
    return size;
  }

  bool GetTextMetricsW(TEXTMETRICW& metrics) override {
    metrics = {};
    metrics.tmHeight = Px(12);
    metrics.tmAscent = Px(9);
    metrics.tmDescent = Px(3);
    return true;
  }

 private:
  std::int32_t Px(double units) const { return static_cast<std::int32_t>(units * unit_); }
  TFixed Fx(double units) const { return static_cast<TFixed>(units * unit_ * FixedOne); }

  double unit_ = 1;
  int* calls_;
};

}  // namespace ost::test
