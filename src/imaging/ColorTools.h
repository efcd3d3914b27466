// Small pieces of colour work shared by the bitmap tools and the effects: five per-channel blend
// modes for layering pictures, a 256-bin histogram, RGB <-> HSV in integers, the brightness-and-
// contrast lookup table, bounds of transformed rectangles and the shaded outline of vector text.
#pragma once

#include <array>
#include <cstdint>

#include "imaging/bitmap/Bitmap32.h"
#include "imaging/bitmap/Polygons.h"
#include "imaging/bitmap/Transforms.h"
#include "platform/Color32.h"

namespace ost {

// Each takes F (upper) and B (lower), computes red, green and blue per channel with F's alpha, then
// blends that over B by F's alpha.
TColor32 BlendAdd(TColor32 f, TColor32 b);       // min(F + B, 255)
TColor32 BlendSubtract(TColor32 f, TColor32 b);  // max(F - B, 0)
TColor32 BlendMultiply(TColor32 f, TColor32 b);  // F * B shr 8
TColor32 BlendLighten(TColor32 f, TColor32 b);   // max(F, B)
TColor32 BlendDarken(TColor32 f, TColor32 b);    // min(F, B)

class TNorvikHistogram {
 public:
  std::array<std::uint32_t, 256> Counts{};

  void Clear() { Counts.fill(0); }
  void Add(std::uint8_t value) { ++Counts[value]; }
  std::uint64_t Total() const;
  // The first value at which the running share of the total reaches Percent / 100; 254 when it is
  // not reached by then (255 is never answered). An empty histogram has no share at all: 0.
  std::uint8_t Percentile(double percent) const;
};

// H 1..360 for every colour with S > 0 (pure red 360), 0 for grey; S and V 0..255.
void RGBToHSV(int r, int g, int b, int& h, int& s, int& v);
void HSVToRGB(int h, int s, int v, int& r, int& g, int& b);

// Brightness and Contrast in percent; Contrast >= 100 is a threshold at 128.
using TByteTable = std::array<std::uint8_t, 256>;
void BuildBrightnessContrastTable(TByteTable& table, int brightness, int contrast);

// The smallest rectangle holding the four corners of R mapped by M.
TFloatRect TransformFloatRect(const TFloatRect& r, const TFloatMatrix& m);
// The same, Left and Top floored, Right and Bottom ceiled.
TRect TransformFloatRectOutward(const TFloatRect& r, const TFloatMatrix& m);

// The outline of every contour with more than two points, each edge in white (lit) or black
// (shaded) by how its normal faces the light from Angle degrees; Depth in percent scales the alpha.
void DrawEmbossedOutline(TBitmap32& bitmap, const TArrayOfArrayOfFixedPoint& polygon, bool closed, int depth,
                         float angle);

}  // namespace ost
