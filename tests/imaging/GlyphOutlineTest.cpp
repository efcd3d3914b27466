/*
 * Checks how glyph outline buffers become fixed-point polygons. Hand-built byte records drive
 * GlyphOutlineToPolygon through contour closing, dropped repeats, unknown records, offsets, spline
 * midpoints, unaligned input and malformed sizes. SubdivideQuadraticSpline is also tested on its
 * own for flattening and for the clip-rectangle shortcut. TOutlineBuilder leaves each contour's
 * size as a placeholder and patches it when the next contour starts or when Bytes is called, so
 * calls are chained as Contour, Curve..., Bytes. A last test converts outlines from a real font
 * and compares the polygon's extent with the glyph's metrics.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/GlyphOutline.h"
#include "platform/SysUtils.h"
#include "platform/fonts/GlyphSource.h"

namespace ost {
namespace {

// Builds a fixed-point point from real coordinates, so expected contours compare exactly with the
// converter's output.
TFixedPoint Px(double x, double y) { return {FloatToFixed(x), FloatToFixed(y)}; }

// Lays out contour records by hand, the way the glyph source delivers them.
class TOutlineBuilder {
 public:
  // Finishes any open contour, remembers where this head begins, and writes a 16-byte head of four
  // little-endian 32-bit words: a size placeholder, the polygon type and the start point.
  TOutlineBuilder& Contour(TFixedPoint start) {
    EndContour();
    head_ = bytes_.size();
    Put32(0);  // record size, patched later
    Put32(TT_POLYGON_TYPE);
    Put32(static_cast<std::uint32_t>(start.X));
    Put32(static_cast<std::uint32_t>(start.Y));
    open_ = true;
    return *this;
  }
  // Appends one curve record of 4 + 8n bytes for n points: 16-bit type, 16-bit count, then two
  // 32-bit words per point. Any type value is written unchecked, so a test can add a record the
  // converter does not know.
  TOutlineBuilder& Curve(std::uint16_t type, std::initializer_list<TFixedPoint> points) {
    Put16(type);
    Put16(static_cast<std::uint16_t>(points.size()));
    for (TFixedPoint p : points) {
      Put32(static_cast<std::uint32_t>(p.X));
      Put32(static_cast<std::uint32_t>(p.Y));
    }
    return *this;
  }
  // Patches the last contour's size and returns a copy; a second call changes nothing, since
  // EndContour acts only while a contour is open.
  std::vector<std::uint8_t> Bytes() {
    EndContour();
    return bytes_;
  }

 private:
  // The size is the byte count from the head to the current end, so it covers the head and every
  // curve record after it; for one contour with three line points that is 16 + 4 + 24 = 44.
  void EndContour() {
    if (!open_) return;
    const auto cb = static_cast<std::uint32_t>(bytes_.size() - head_);
    std::memcpy(bytes_.data() + head_, &cb, 4);
    open_ = false;
  }
  void Put16(std::uint16_t v) { bytes_.insert(bytes_.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); }
  void Put32(std::uint32_t v) {
    Put16(static_cast<std::uint16_t>(v));
    Put16(static_cast<std::uint16_t>(v >> 16));
  }
  // bytes_ holds every record, head_ is the offset of the open contour's head, and open_ tells
  // EndContour whether a size still has to be patched.
  std::vector<std::uint8_t> bytes_;
  std::size_t head_ = 0;
  bool open_ = false;
};

// Uses empty metrics and the default clip rectangle and tolerance. The offsets go in as Y then X;
// the offset test below expects offsetX on every X and offsetY on every Y.
TVectorTextPolygon32 Convert(const std::vector<std::uint8_t>& bytes, TFixed offsetX = 0, TFixed offsetY = 0) {
  TVectorTextPolygon32 polygon;
  polygon.Add({1, 1});  // left over from a previous glyph: must go
  GlyphOutlineToPolygon(polygon, bytes.data(), bytes.size(), kGlyphClipRect, GLYPHMETRICS{}, offsetY, offsetX,
                        kGlyphTolerance);
  return polygon;
}

using TContour = std::vector<TFixedPoint>;

TEST(GlyphOutlineTest, LineContoursRepeatTheStartOnlyWhenNeeded) {
  const struct {
    std::vector<std::uint8_t> bytes;
    TContour want;
    const char* what;
  } cases[] = {
      {TOutlineBuilder().Contour(Px(0, 0)).Curve(TT_PRIM_LINE, {Px(10, 0), Px(10, 10), Px(0, 10)}).Bytes(),
       {Px(0, 0), Px(10, 0), Px(10, 10), Px(0, 10), Px(0, 0)},
       "open end: the start closes the contour"},
      {TOutlineBuilder().Contour(Px(0, 0)).Curve(TT_PRIM_LINE, {Px(10, 0), Px(10, 10), Px(0, 0)}).Bytes(),
       {Px(0, 0), Px(10, 0), Px(10, 10), Px(0, 0)},
       "already closed: the start is not added again"},
      {TOutlineBuilder()
           .Contour(Px(0, 0))
           .Curve(TT_PRIM_LINE, {Px(10, 0), Px(10, 0), Px(10, 10)})
           .Curve(TT_PRIM_LINE, {Px(10, 10), Px(5, 10)})
           .Bytes(),
       {Px(0, 0), Px(10, 0), Px(10, 10), Px(5, 10), Px(0, 0)},
       "repeated points are dropped, across records too"},
      {TOutlineBuilder()
           .Contour(Px(0, 0))
           .Curve(7, {Px(50, 50)})
           .Curve(TT_PRIM_LINE, {Px(10, 0), Px(10, 10)})
           .Bytes(),
       {Px(0, 0), Px(10, 0), Px(10, 10), Px(0, 0)},
       "records of unknown type are skipped"},
  };
  // Exactly one contour per case shows that the stray contour Convert puts in first is gone and
  // that no empty contour was added.
  for (const auto& c : cases) {
    const TVectorTextPolygon32 polygon = Convert(c.bytes);
    ASSERT_EQ(polygon.Points.size(), 1u) << c.what;
    EXPECT_EQ(polygon.Points[0], c.want) << c.what;
  }
}

// Example of the offsets: the first start (0,0) becomes (100,-1) and (4,4) becomes (104,3); each
// contour is closed by its own start.
TEST(GlyphOutlineTest, EveryContourRecordOpensAContourAndOffsetsMoveAll) {
  auto bytes = TOutlineBuilder()
                   .Contour(Px(0, 0))
                   .Curve(TT_PRIM_LINE, {Px(4, 0), Px(4, 4)})
                   .Contour(Px(1, 1))
                   .Curve(TT_PRIM_LINE, {Px(2, 1), Px(2, 2)})
                   .Bytes();
  // A contour head is 16 bytes, so 15 zero bytes cannot start another record.
  bytes.resize(bytes.size() + 15);  // trailing bytes too short for another record are ignored
  const TVectorTextPolygon32 polygon = Convert(bytes, FloatToFixed(100), FloatToFixed(-1));
  ASSERT_EQ(polygon.Points.size(), 2u);
  EXPECT_EQ(polygon.Points[0], (TContour{Px(100, -1), Px(104, -1), Px(104, 3), Px(100, -1)}));
  EXPECT_EQ(polygon.Points[1], (TContour{Px(101, 0), Px(102, 0), Px(102, 1), Px(101, 0)}));
}

TEST(GlyphOutlineTest, SplineRecordsUseMidpointsBetweenControlPoints) {
  // Far right of the clip rectangle every segment is added as it is: control point, then end point.
  // The on-curve points between the control points are midpoints, truncated toward zero.
  const TFixed x = FloatToFixed(20000);
  // The first two spline points are both off-curve, so one on-curve point is implied between them;
  // x lies far past the clip rectangle, so no segment is subdivided.
  const TFixedPoint start{x, 0}, q0{x + 1, -3}, q1{x + 4, 0}, end{x + 8, 8};
  const auto bytes = TOutlineBuilder().Contour(start).Curve(TT_PRIM_QSPLINE, {q0, q1, end}).Bytes();
  const TVectorTextPolygon32 polygon = Convert(bytes);
  const TFixedPoint mid{x + 2, -1};  // ((2x+5)/2, -3/2) truncated: -1, not -2
  ASSERT_EQ(polygon.Points.size(), 1u);
  // Expected order: start, q0, the implied midpoint, q1, end, then start again, because end
  // differs from start.
  EXPECT_EQ(polygon.Points[0], (TContour{start, q0, mid, q1, end, start}));
}

// Clears the polygon before each call and returns its only contour, or an empty one. The expected
// lists never contain p0: each segment adds only its later points.
TEST(GlyphOutlineTest, Subdivision) {
  TVectorTextPolygon32 polygon;
  const auto subdivide = [&](TFixedPoint p0, TFixedPoint c, TFixedPoint p1) {
    polygon.Clear();
    SubdivideQuadraticSpline(polygon, p0, c, p1, kGlyphClipRect, kGlyphTolerance);
    return polygon.Points.empty() ? TContour{} : polygon.Points[0];
  };

  // Degenerate segments are added as they are.
  EXPECT_EQ(subdivide(Px(0, 0), Px(0, 0), Px(500, 0)), (TContour{Px(0, 0), Px(500, 0)}));
  // A control point on the end point is also degenerate, so the pair of control point and end
  // point is added unchanged.
  EXPECT_EQ(subdivide(Px(0, 0), Px(500, 0), Px(500, 0)), (TContour{Px(500, 0), Px(500, 0)}));

  // Wholly beyond one edge of the clip rectangle: no subdivision however long the segment is.
  EXPECT_EQ(subdivide(Px(-20000, 0), Px(-30000, 5000), Px(-20000, 9000)),
            (TContour{Px(-30000, 5000), Px(-20000, 9000)}));
  // The same shortcut on the other axis: all three points lie past one edge in y.
  EXPECT_EQ(subdivide(Px(0, 12000), Px(5000, 15000), Px(9000, 11000)),
            (TContour{Px(5000, 15000), Px(9000, 11000)}));
  // Beyond two different edges: it is subdivided.
  EXPECT_GT(subdivide(Px(-20000, 0), Px(0, -20000), Px(20000, 0)).size(), 2u);

  // A short segment is halved once: two points per half.
  EXPECT_EQ(subdivide(Px(0, 0), Px(2, 2), Px(4, 0)), (TContour{Px(1, 1), Px(2, 1), Px(3, 1), Px(4, 0)}));

  // A long one is flattened into segments within the tolerance, ending at its end point.
  const TContour curve = subdivide(Px(0, 0), Px(100, 200), Px(200, 0));
  // More than the four points of a single halving, so the curve was split more than once.
  ASSERT_GT(curve.size(), 4u);
  EXPECT_EQ(curve.back(), Px(200, 0));
  TFixedPoint prev = Px(0, 0);
  for (TFixedPoint p : curve) {
    // Each step, measured as |dx| + |dy| from the previous point (starting at p0, which is not in
    // the output), stays within the tolerance.
    EXPECT_LE(std::abs(p.X - prev.X) + std::abs(p.Y - prev.Y), kGlyphTolerance);
    EXPECT_GE(p.Y, 0);
    EXPECT_LE(p.Y, FloatToFixed(100));  // the curve's peak is half the control point's height
    prev = p;
  }
}

// The copy starts one byte past the vector's allocation, so its 32-bit fields do not sit at 4-byte
// boundaries; the converter must still give the same contour.
TEST(GlyphOutlineTest, ReadsRecordsAtAnyAlignment) {
  const auto bytes = TOutlineBuilder().Contour(Px(0, 0)).Curve(TT_PRIM_LINE, {Px(3, 0), Px(3, 3)}).Bytes();
  std::vector<std::uint8_t> shifted(bytes.size() + 1);
  std::memcpy(shifted.data() + 1, bytes.data(), bytes.size());
  TVectorTextPolygon32 polygon;
  GlyphOutlineToPolygon(polygon, shifted.data() + 1, bytes.size(), kGlyphClipRect, GLYPHMETRICS{}, 0, 0,
                        kGlyphTolerance);
  EXPECT_EQ(polygon.Points, (TArrayOfArrayOfFixedPoint{{Px(0, 0), Px(3, 0), Px(3, 3), Px(0, 0)}}));
}

TEST(GlyphOutlineTest, MalformedBuffersRaiseAndLeaveNothing) {
  const auto good = TOutlineBuilder().Contour(Px(0, 0)).Curve(TT_PRIM_LINE, {Px(3, 0), Px(3, 3)}).Bytes();
  // The good buffer is 36 bytes: a 16-byte head and one line record of 4 + 2·8 bytes. Offset 0
  // holds the contour's size.
  const auto withSize = [&](std::uint32_t cb) {
    auto b = good;
    std::memcpy(b.data(), &cb, 4);
    return b;
  };
  // Offset 18 is the first curve record's point count, after the 16-byte head and the 2-byte type.
  // Three points need 28 bytes, but the record holds 20.
  const auto withCount = [&](std::uint16_t count) {
    auto b = good;
    std::memcpy(b.data() + 18, &count, 2);
    return b;
  };
  const struct {
    std::vector<std::uint8_t> bytes;
    const char* what;
  } cases[] = {
      {withSize(0), "record size 0 would never advance"},
      {withSize(8), "record size below its own head"},
      {withSize(static_cast<std::uint32_t>(good.size() + 1)), "record longer than the buffer"},
      {withCount(3), "more points than the record holds"},
      {std::vector<std::uint8_t>(good.begin(), good.begin() + 10), "buffer shorter than one head"},
      {TOutlineBuilder().Contour(Px(0, 0)).Curve(TT_PRIM_QSPLINE, {Px(3, 0)}).Bytes(), "spline without end"},
  };
  // Each case must throw Exception and leave the polygon empty, so no contour read before the
  // fault survives.
  for (const auto& c : cases) {
    TVectorTextPolygon32 polygon;
    EXPECT_THROW(GlyphOutlineToPolygon(polygon, c.bytes.data(), c.bytes.size(), kGlyphClipRect, GLYPHMETRICS{}, 0,
                                       0, kGlyphTolerance),
                 Exception)
        << c.what;
    EXPECT_TRUE(polygon.Points.empty()) << c.what;
  }
  TVectorTextPolygon32 polygon;
  // A null buffer of size zero is not an error: nothing is thrown and nothing is added.
  GlyphOutlineToPolygon(polygon, nullptr, 0, kGlyphClipRect, GLYPHMETRICS{}, 0, 0, kGlyphTolerance);
  EXPECT_TRUE(polygon.Points.empty());
}

TEST(GlyphOutlineTest, RealGlyphsBecomePolygonsWithinTheirBlackBoxes) {
  TGlyphSource source(TFontDescription{"Liberation Sans", -48});
  // Keeps x and negates y.
  const MAT2 flipY{FixedOne, 0, 0, -FixedOne};
  const struct {
    char16_t code;
    std::size_t contours;
  } cases[] = {{u'M', 1}, {u'a', 2}, {u'i', 2}, {u'2', 1}, {u'0', 2}, {u'7', 1}, {u'B', 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    GLYPHMETRICS gm;
    // The first call, with no buffer, asks for the size needed. The second fills a buffer of
    // exactly that size and must report the same number.
    const std::uint32_t size = source.GetGlyphOutlineW(c.code, GGO_NATIVE | GGO_UNHINTED, gm, 0, nullptr, flipY);
    ASSERT_NE(size, GDI_ERROR);
    std::vector<std::uint8_t> buffer(size);
    ASSERT_EQ(source.GetGlyphOutlineW(c.code, GGO_NATIVE | GGO_UNHINTED, gm, size, buffer.data(), flipY), size);
    TVectorTextPolygon32 polygon;
    GlyphOutlineToPolygon(polygon, buffer.data(), size, kGlyphClipRect, gm, 0, 0, kGlyphTolerance);
    ASSERT_EQ(polygon.Points.size(), c.contours);

    // The extremes start at ±1e9 so the first point sets each one. With y flipped, top is the
    // smallest y.
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (const auto& contour : polygon.Points) {
      ASSERT_GE(contour.size(), 3u);
      EXPECT_EQ(contour.front(), contour.back());  // every contour ends where it started
      for (TFixedPoint p : contour) {
        left = std::min(left, FixedToFloat(p.X));
        right = std::max(right, FixedToFloat(p.X));
        top = std::min(top, FixedToFloat(p.Y));
        bottom = std::max(bottom, FixedToFloat(p.Y));
      }
    }
    // The metrics describe the transformed outline with y counted upwards: the origin's Y is the
    // largest coordinate, which with y flipped is the glyph's lowest point.
    EXPECT_NEAR(left, gm.gmptGlyphOrigin.X, 1);
    EXPECT_NEAR(right, gm.gmptGlyphOrigin.X + static_cast<double>(gm.gmBlackBoxX), 1);
    EXPECT_NEAR(bottom, gm.gmptGlyphOrigin.Y, 1);
    EXPECT_NEAR(top, gm.gmptGlyphOrigin.Y - static_cast<double>(gm.gmBlackBoxY), 1);
  }
}

}  // namespace
}  // namespace ost
