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

// Without antialiasing a pixel is covered when its centre lies inside.
void PolyPolygonXS(TBitmap32& bitmap, const TArrayOfArrayOfFixedPoint& contours, TColor32 color, TPolyFillMode mode,
                   bool antialiased);

// Antialiased outline; `closed` adds the edge from the last point back to the first.
void PolylineFS(TBitmap32& bitmap, const TArrayOfFloatPoint& points, TColor32 color, bool closed = false);
void PolylineXS(TBitmap32& bitmap, const TArrayOfFixedPoint& points, TColor32 color, bool closed = false);
// The same without antialiasing (integer lines between the rounded points).
void PolylineXSNotAntialiased(TBitmap32& bitmap, const TArrayOfFixedPoint& points, TColor32 color, bool closed);

// A polygon of several contours in 16.16 fixed point, with its drawing settings. Points are added to
// the last contour; NewLine starts another.
class TPolygon32 {
 public:
  bool Antialiased = true;
  bool Closed = true;
  TPolyFillMode FillMode = pfAlternate;
  // Kept for callers that choose a quality; every antialiased fill measures coverage exactly.
  int AntialiasMode = 2;
  TArrayOfArrayOfFixedPoint Points{TArrayOfFixedPoint{}};
  // One unit normal (16.16) per point, for the edge from that point to the next (the last one for
  // the edge back to the first); made by BuildNormals.
  TArrayOfArrayOfFixedPoint Normals;

  void Clear();
  void Add(const TFixedPoint& p) { Points.back().push_back(p); }
  void NewLine();
  void Offset(TFixed dx, TFixed dy);
  // The normal of an edge is its direction turned a quarter to the left on screen: an edge running
  // right has the normal (0, -1). A zero-length edge repeats the previous normal.
  void BuildNormals();
  // All zero for a polygon without points.
  TFixedRect GetBoundsRect() const;

  void Draw(TBitmap32& bitmap, TColor32 outlineColor, TColor32 fillColor) const;
  void DrawFill(TBitmap32& bitmap, TColor32 color) const;
  void DrawEdge(TBitmap32& bitmap, TColor32 color) const;
};

}  // namespace ost
