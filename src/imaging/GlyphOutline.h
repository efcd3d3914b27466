// Turns a native glyph outline (contour records of lines and quadratic splines, 16.16 fixed point)
// into a multi-contour fixed-point polygon, flattening the splines.
#pragma once

#include <cstddef>

#include "imaging/Geometry2D.h"
#include "platform/Geometry.h"
#include "platform/fonts/GlyphRecords.h"

namespace ost {


// The outline of one character: one point array per closed contour, in 16.16 fixed point. The
// rasterizer that fills it reads the flags.
class TVectorTextPolygon32 {
 public:
  TArrayOfArrayOfFixedPoint Points;
  bool Antialiased = false;
  bool Closed = true;
  TPolyFillMode FillMode = pfAlternate;

  // No contours at all.
  void Clear() { Points.clear(); }
  // Begins a new contour; the next Add goes there.
  void NewLine() { Points.emplace_back(); }
  // Adds a point to the current contour, opening the first one when there is none.
  void Add(TFixedPoint p) {
    if (Points.empty()) Points.emplace_back();
    Points.back().push_back(p);
  }
};

// The clip rectangle, flattening tolerance and offsets with which vector text converts its glyphs:
// +-10000 pixels, 8 pixels, no offset.
inline constexpr TFixedRect kGlyphClipRect{-10000 * FixedOne, -10000 * FixedOne, 10000 * FixedOne, 10000 * FixedOne};
inline constexpr TFixed kGlyphTolerance = 8 * FixedOne;

// Clears the polygon and fills it from the outline buffer of `size` bytes: one contour per contour
// record, starting at its start point plus the offsets, lines added where they move, splines
// flattened by SubdivideQuadraticSpline, and the start point repeated at the end only when the
// contour does not already end there. The metrics are not used. A buffer whose records do not fit
// their sizes raises an Exception and leaves the polygon empty.
void GlyphOutlineToPolygon(TVectorTextPolygon32& polygon, const void* buffer, std::size_t size,
                           const TFixedRect& clipRect, const GLYPHMETRICS& metrics, TFixed offsetY, TFixed offsetX,
                           TFixed tolerance);

// Flattens the quadratic segment (p0, c, p1) into the polygon. The segment is added as it is (c, then p1)
// when it is degenerate or lies wholly beyond one edge of clipRect; otherwise it is halved at its
// middle point, and each half whose control polygon is longer than the tolerance (sum of absolute
// coordinate differences) is flattened again.
void SubdivideQuadraticSpline(TVectorTextPolygon32& polygon, TFixedPoint p0, TFixedPoint c, TFixedPoint p1,
                              const TFixedRect& clipRect, TFixed tolerance);

}  // namespace ost
