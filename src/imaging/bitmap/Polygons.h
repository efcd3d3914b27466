// Antialiased polygons: filled with the even-odd or the non-zero rule, or outlined with antialiased
// lines. Every pixel gets the share of its area that the polygon covers (measured exactly along
// each of 16 sub-scanlines), and the colour is combined with that share of its alpha under the
// bitmap's combine mode. Drawing is clipped to the bitmap's clip rectangle.
#pragma once

#include <vector>

#include "imaging/bitmap/Bitmap32.h"

namespace ost {

enum TPolyFillMode : std::uint8_t { pfAlternate = 0, pfWinding = 1 };  // even-odd, non-zero

using TArrayOfFloatPoint = std::vector<TFloatPoint>;
using TArrayOfArrayOfFloatPoint = std::vector<TArrayOfFloatPoint>;
using TArrayOfFixedPoint = std::vector<TFixedPoint>;
using TArrayOfArrayOfFixedPoint = std::vector<TArrayOfFixedPoint>;

// Every contour is closed implicitly. Contours with fewer than three points cover nothing.
void PolyPolygonFS(TBitmap32& bitmap, const TArrayOfArrayOfFloatPoint& contours, TColor32 color,
                   TPolyFillMode mode = pfAlternate);
void PolygonFS(TBitmap32& bitmap, const TArrayOfFloatPoint& points, TColor32 color, TPolyFillMode mode = pfAlternate);
void PolyPolygonXS(TBitmap32& bitmap, const TArrayOfArrayOfFixedPoint& contours, TColor32 color,
                   TPolyFillMode mode = pfAlternate);
void PolygonXS(TBitmap32& bitmap, const TArrayOfFixedPoint& points, TColor32 color, TPolyFillMode mode = pfAlternate);

// Antialiased outline; `closed` adds the edge from the last point back to the first.
void PolylineFS(TBitmap32& bitmap, const TArrayOfFloatPoint& points, TColor32 color, bool closed = false);
void PolylineXS(TBitmap32& bitmap, const TArrayOfFixedPoint& points, TColor32 color, bool closed = false);

}  // namespace ost
