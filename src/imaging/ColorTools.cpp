/*
 * Colour helpers for the bitmap tools and effects. The five blend modes share one combiner. It
 * applies a per-channel operation to red, green and blue, keeps the upper colour's alpha and hands
 * the result, with the lower colour, to GPixel.BlendReg. The HSV pair keeps hue 0 for grey. The
 * embossed outline colours each edge by how its normal faces the light angle.
 */
#include "imaging/ColorTools.h"

#include <algorithm>
#include <cmath>

#include "imaging/bitmap/Blend.h"

namespace ost {
namespace {

template <class Op>
TColor32 BlendChannels(TColor32 f, TColor32 b, Op op) {
  // Each op gets channels 0..255 and must answer 0..255, because its result is shifted into its
  // byte without a mask.
  const TColor32 mixed = (f & 0xFF000000u) | (static_cast<TColor32>(op(RedComponent(f), RedComponent(b))) << 16) |
                         (static_cast<TColor32>(op(GreenComponent(f), GreenComponent(b))) << 8) |
                         static_cast<TColor32>(op(BlueComponent(f), BlueComponent(b)));
  return GPixel.BlendReg(mixed, b);
}

}  // namespace

TColor32 BlendAdd(TColor32 f, TColor32 b) {
  return BlendChannels(f, b, [](int x, int y) { return std::min(x + y, 255); });
}
TColor32 BlendSubtract(TColor32 f, TColor32 b) {
  return BlendChannels(f, b, [](int x, int y) { return std::max(x - y, 0); });
}
TColor32 BlendMultiply(TColor32 f, TColor32 b) {
  // Shifting by 8 divides by 256, not 255: 128 * 128 gives 64, and 255 * 255 gives 254.
  return BlendChannels(f, b, [](int x, int y) { return (x * y) >> 8; });
}
TColor32 BlendLighten(TColor32 f, TColor32 b) {
  return BlendChannels(f, b, [](int x, int y) { return std::max(x, y); });
}
TColor32 BlendDarken(TColor32 f, TColor32 b) {
  return BlendChannels(f, b, [](int x, int y) { return std::min(x, y); });
}

std::uint64_t TNorvikHistogram::Total() const {
  std::uint64_t sum = 0;
  for (std::uint32_t c : Counts) sum += c;
  return sum;
}

std::uint8_t TNorvikHistogram::Percentile(double percent) const {
  const std::uint64_t total = Total();
  if (total == 0) return 0;
  std::uint64_t running = 0;
  // The walk stops before 255, so Counts[255] never adds to the running share. With 10 counts at 0
  // and 10 at 200, 50 percent answers 0 (10 / 20 reaches 0.5) and 60 percent answers 200.
  for (int value = 0; value < 255; ++value) {
    running += Counts[value];
    if (static_cast<double>(running) / static_cast<double>(total) >= percent / 100) return static_cast<std::uint8_t>(value);
  }
  return 254;
}

void RGBToHSV(int r, int g, int b, int& h, int& s, int& v) {
  v = std::max({r, g, b});
  const int m = std::min({r, g, b});
  const int d = v - m;
  // Integer division truncates: r 255, g 128, b 0 gives v 255, d 255 and s 255, and below it h =
  // 128 * 60 / 255 = 30.
  s = v == 0 ? 0 : d * 255 / v;
  if (s == 0) {
    h = 0;
    return;
  }
  if (r == v)
    h = (g - b) * 60 / d;
  else if (g == v)
    h = (b - r) * 60 / d + 120;
  else
    h = (r - g) * 60 / d + 240;
  // Red with g equal to b gives 0 here and becomes 360, which keeps 0 for grey; negative hues,
  // from b above g, wrap the same way.
  if (h <= 0) h += 360;
}

void HSVToRGB(int h, int s, int v, int& r, int& g, int& b) {
  if (h == 0 || s == 0 || v == 0) {
    r = g = b = v;
    return;
  }
  if (h == 360) h = 0;
  const int m = v - s * v / 255;
  // 15300 is 255 * 60, which folds the saturation scale and the sector width into one division. At
  // h 30, s 255, v 255 this gives m 0 and rise 255 - 127 = 128, so sector 0 yields 255, 128, 0,
  // the colour traced in RGBToHSV.
  const int rise = v - s * v * (60 - h % 60) / 15300;
  const int fall = v - s * v * (h % 60) / 15300;
  switch (h / 60) {
    case 0: r = v, g = rise, b = m; break;
    case 1: r = fall, g = v, b = m; break;
    case 2: r = m, g = v, b = rise; break;
    case 3: r = m, g = fall, b = v; break;
    case 4: r = rise, g = m, b = v; break;
    case 5: r = v, g = m, b = fall; break;
    default: r = g = b = 0; break;
  }
}

void BuildBrightnessContrastTable(TByteTable& table, int brightness, int contrast) {
  for (int i = 0; i < 256; ++i) {
    int e;
    // Contrast above 0 stretches values around 128 by 100 / (100 - contrast), and contrast below 0
    // pulls them toward 128. At contrast 50, i 200 gives 100 * 72 / 50 + 128 = 272, which is
    // clamped to 255.
    if (contrast >= 100)
      e = i > 127 ? 255 : 0;
    else if (contrast > 0)
      e = 100 * (i - 128) / (100 - contrast) + 128;
    else
      e = (contrast + 100) * (i - 128) / 100 + 128;
    e = std::clamp(e, 0, 255);
    // Brightness is added after the contrast clamp, at 255 per 100 percent: brightness 10 adds 25.
    e = std::clamp(e + brightness * 255 / 100, 0, 255);
    table[i] = static_cast<std::uint8_t>(e);
  }
}

TFloatRect TransformFloatRect(const TFloatRect& r, const TFloatMatrix& m) {
  const TFloatPoint p[4] = {TransformPoint(m, r.Left, r.Top), TransformPoint(m, r.Right, r.Top),
                            TransformPoint(m, r.Left, r.Bottom), TransformPoint(m, r.Right, r.Bottom)};
  TFloatRect out{p[0].X, p[0].Y, p[0].X, p[0].Y};
  for (const TFloatPoint& q : p) {
    out.Left = std::min(out.Left, q.X);
    out.Top = std::min(out.Top, q.Y);
    out.Right = std::max(out.Right, q.X);
    out.Bottom = std::max(out.Bottom, q.Y);
  }
  return out;
}

TRect TransformFloatRectOutward(const TFloatRect& r, const TFloatMatrix& m) {
  const TFloatRect f = TransformFloatRect(r, m);
  // Floor and ceil make the integer rectangle cover every pixel the float box touches: 1.2 to 3.4
  // becomes 1 to 4.
  return {static_cast<int>(std::floor(f.Left)), static_cast<int>(std::floor(f.Top)),
          static_cast<int>(std::ceil(f.Right)), static_cast<int>(std::ceil(f.Bottom))};
}

void DrawEmbossedOutline(TBitmap32& bitmap, const TArrayOfArrayOfFixedPoint& polygon, bool closed, int depth,
                         float angle) {
  const int c = static_cast<int>(std::lround(std::cos(angle * 3.1415926535897 / 180) * 256));
  const int s = -static_cast<int>(std::lround(std::sin(angle * 3.1415926535897 / 180) * 256));
  auto colorOf = [&](const TFixedPoint& a, const TFixedPoint& b) -> TColor32 {
    // The unit normal of the edge a -> b in 16.16 fixed point.
    const double dx = FixedToFloat(b.X) - FixedToFloat(a.X), dy = FixedToFloat(b.Y) - FixedToFloat(a.Y);
    const double len = std::hypot(dx, dy);
    const std::int64_t nx = len > 0 ? static_cast<std::int64_t>(dy / len * FixedOne) : 0;
    const std::int64_t ny = len > 0 ? static_cast<std::int64_t>(-dx / len * FixedOne) : 0;
    // The 16.16 normal is dotted with the light direction, where 256 stands for 1, and brought
    // back to about -256..256 before depth scales it. A normal (1, 0) at angle 0 and depth 100
    // gives 65536 / 256 = 256, so alpha 255 black; depth 50 gives 128.
    const std::int64_t v = ((nx * c) / 256 + (ny * s) / 256) / 256 * depth / 100;
    if (v < 0) return (static_cast<TColor32>(std::min<std::int64_t>(-v, 255)) << 24) | 0x00FFFFFFu;
    return static_cast<TColor32>(std::min<std::int64_t>(v, 255)) << 24;
  };
  for (const TArrayOfFixedPoint& contour : polygon) {
    const std::size_t n = contour.size();
    if (n <= 2) continue;
    for (std::size_t i = 0; i + 1 < n; ++i)
      bitmap.LineXS(contour[i].X, contour[i].Y, contour[i + 1].X, contour[i + 1].Y, colorOf(contour[i], contour[i + 1]));
    // The last normal belongs to the closing edge.
    if (closed)
      bitmap.LineXS(contour[n - 1].X, contour[n - 1].Y, contour[0].X, contour[0].Y, colorOf(contour[n - 1], contour[0]));
  }
}

}  // namespace ost
