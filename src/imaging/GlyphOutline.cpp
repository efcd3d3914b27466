/*
 * Turns a glyph outline buffer into a vector text polygon in 16.16 fixed point. Each contour head
 * gives the contour's byte size and its start point, followed by records of straight points or
 * quadratic spline points. Every contour after the first starts a new polygon line, and each
 * contour is closed back to its start. Splines are flattened by recursive halving, which stops
 * early where a piece lies wholly to one side of the clip rectangle. A buffer that overruns its
 * own sizes throws and leaves the polygon empty.
 */
#include "imaging/GlyphOutline.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/SysUtils.h"

namespace ost {

namespace {

// A tolerance below 1/16 pixel would split a long curve into millions of points; below it the
// flattening is no longer visible anyway.
constexpr std::int64_t kMinTolerance = FixedOne / 16;
// Halving stops here even when the segments are still long: the points have coincided long before.
constexpr int kMaxDepth = 48;

TFixed Wrap(std::int64_t v) { return static_cast<TFixed>(static_cast<std::uint32_t>(v)); }

// Per coordinate (a + b) / 2, truncated toward zero, without overflowing.
TFixedPoint Midpoint(TFixedPoint a, TFixedPoint b) {
  // Summed in 64 bits; the division truncates toward zero, so -3 and 0 give -1.
  return {static_cast<TFixed>((std::int64_t{a.X} + b.X) / 2), static_cast<TFixed>((std::int64_t{a.Y} + b.Y) / 2)};
}

std::int64_t L1(TFixedPoint a, TFixedPoint b) {
  return std::llabs(std::int64_t{a.X} - b.X) + std::llabs(std::int64_t{a.Y} - b.Y);
}

enum TZone { zLeft = 0, zRight = 1, zTop = 2, zBottom = 3, zInside = 4 };

// Right and bottom are tested first, so a point past both the right and the top edge counts as
// zRight.
TZone ZoneOf(TFixedPoint p, const TFixedRect& r) {
  if (p.X > r.Right) return zRight;
  if (p.Y > r.Bottom) return zBottom;
  if (p.X < r.Left) return zLeft;
  if (p.Y < r.Top) return zTop;
  return zInside;
}

struct TFlattener {
  TVectorTextPolygon32& Polygon;
  const TFixedRect& ClipRect;
  std::int64_t Tolerance;

  // The caller has already added p0, and each call adds only the points after it. A piece stops
  // when a control point coincides with an end, at depth 48, or when all three points lie in the
  // same outside zone, because the curve stays inside their hull. In those cases the control point
  // and p1 are added as they are.
  void Subdivide(TFixedPoint p0, TFixedPoint c, TFixedPoint p1, int depth) {
    const TZone zone = ZoneOf(p0, ClipRect);
    if (p0 == c || c == p1 || depth >= kMaxDepth ||
        (zone != zInside && zone == ZoneOf(c, ClipRect) && zone == ZoneOf(p1, ClipRect))) {
      Polygon.Add(c);
      Polygon.Add(p1);
      return;
    }
    const TFixedPoint l = Midpoint(c, p0);
    const TFixedPoint r = Midpoint(p1, c);
    // l and r are the control points of the two halves split at t = 1/2; m, their midpoint, lies
    // on the curve.
    const TFixedPoint m = Midpoint(l, r);  // the curve point at the middle
    // Flatness is the L1 length of the half's control polygon. A short half adds its control point
    // and its end without recursing.
    if (L1(p0, l) + L1(l, m) > Tolerance) {
      Subdivide(p0, l, m, depth + 1);
    } else {
      Polygon.Add(l);
      Polygon.Add(m);
    }
    if (L1(m, r) + L1(r, p1) > Tolerance) {
      Subdivide(m, r, p1, depth + 1);
    } else {
      Polygon.Add(r);
      Polygon.Add(p1);
    }
  }
};

[[noreturn]] void Malformed() { throw Exception("Ungültiger Glyphenumriss."); }

template <class T>
T ReadAt(const std::uint8_t* data, std::size_t offset) {
  T v;
  std::memcpy(&v, data + offset, sizeof v);
  return v;
}

TFixedPoint ReadPoint(const std::uint8_t* data, std::size_t offset, TFixed offsetX, TFixed offsetY) {
  const auto x = ReadAt<std::int32_t>(data, offset);
  const auto y = ReadAt<std::int32_t>(data, offset + 4);
  return {Wrap(std::int64_t{x} + offsetX), Wrap(std::int64_t{y} + offsetY)};
}

void ConvertOutline(TFlattener& flat, const std::uint8_t* data, std::size_t size, TFixed offsetX, TFixed offsetY) {
  TVectorTextPolygon32& polygon = flat.Polygon;
  std::size_t consumed = 0;
  bool first = true;
  // Trailing bytes too short for another contour head end the walk.
  while (first || consumed + kPolygonHeaderSize < size) {
    if (size - consumed < kPolygonHeaderSize) Malformed();
    const auto cb = ReadAt<std::uint32_t>(data, consumed);
    // cb includes the head itself and must fit in the bytes left.
    if (cb < kPolygonHeaderSize || cb > size - consumed) Malformed();
    const TFixedPoint start = ReadPoint(data, consumed + 8, offsetX, offsetY);
    if (!first) polygon.NewLine();
    first = false;
    polygon.Add(start);
    TFixedPoint current = start;

    const std::size_t end = consumed + cb;
    std::size_t pos = consumed + kPolygonHeaderSize;
    while (pos < end) {
      if (end - pos < kCurveHeaderSize) Malformed();
      const auto type = ReadAt<std::uint16_t>(data, pos);
      const std::size_t count = ReadAt<std::uint16_t>(data, pos + 2);
      const std::size_t points = pos + kCurveHeaderSize;
      // count comes from 16 bits, so the product cannot overflow, and all its points must fit
      // before the record's end.
      if (count * kPointFXSize > end - points) Malformed();
      if (type == TT_PRIM_LINE) {
        for (std::size_t i = 0; i < count; ++i) {
          const TFixedPoint p = ReadPoint(data, points + i * kPointFXSize, offsetX, offsetY);
          if (p != current) polygon.Add(p);
          current = p;
        }
      } else if (type == TT_PRIM_QSPLINE) {
        if (count < 2) Malformed();
        // The on-curve points between two control points are their midpoints; the last point of the
        // record is on the curve.
        TFixedPoint a = current;
        TFixedPoint q = ReadPoint(data, points, offsetX, offsetY);
        for (std::size_t i = 0; i + 1 < count; ++i) {
          const TFixedPoint next = ReadPoint(data, points + (i + 1) * kPointFXSize, offsetX, offsetY);
          // For points q0, q1, q2 the pieces are (a, q0, mid(q0, q1)) and (mid(q0, q1), q1, q2).
          // The last piece ends on the record's last point, which becomes current.
          const TFixedPoint c = i + 2 < count ? Midpoint(q, next) : next;
          flat.Subdivide(a, q, c, 0);
          a = c;
          q = next;
        }
        current = a;
      }
      pos = points + count * kPointFXSize;
    }
    if (current != start) polygon.Add(start);
    consumed = end;
  }
}

}  // namespace

void SubdivideQuadraticSpline(TVectorTextPolygon32& polygon, TFixedPoint p0, TFixedPoint c, TFixedPoint p1,
                              const TFixedRect& clipRect, TFixed tolerance) {
  // The tolerance is raised to at least FixedOne / 16.
  TFlattener flat{polygon, clipRect, std::max<std::int64_t>(tolerance, kMinTolerance)};
  flat.Subdivide(p0, c, p1, 0);
}

void GlyphOutlineToPolygon(TVectorTextPolygon32& polygon, const void* buffer, std::size_t size,
                           const TFixedRect& clipRect, const GLYPHMETRICS& /*metrics*/, TFixed offsetY, TFixed offsetX,
                           TFixed tolerance) {
  polygon.Clear();
  if (buffer == nullptr || size == 0) return;
  TFlattener flat{polygon, clipRect, std::max<std::int64_t>(tolerance, kMinTolerance)};
  try {
    // offsetY arrives before offsetX in this signature, while ConvertOutline takes X first.
    ConvertOutline(flat, static_cast<const std::uint8_t*>(buffer), size, offsetX, offsetY);
  } catch (...) {
    // A partly built polygon is cleared before the exception is passed on.
    polygon.Clear();
    throw;
  }
}

}  // namespace ost
