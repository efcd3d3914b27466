/*
 * Tests the 2D geometry helpers: float matrix composition, inversion, the half-open
 * point-in-rectangle test, conversion to fixed-point matrices, transforming fixed points and
 * polygons, path arc length, and detecting paths that change size. Each matrix call applies after
 * what the matrix already holds, and the expected points in the first tests trace that order step
 * by step.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>

#include "imaging/Geometry2D.h"

namespace ost {
namespace {

void ExpectNear(TFloatPoint got, TFloatPoint want) {
  EXPECT_NEAR(got.X, want.X, 1e-5);
  EXPECT_NEAR(got.Y, want.Y, 1e-5);
}

TEST(Geometry2DTest, MatrixOperationsApplyAfterWhatIsThere) {
  TFloatMatrix m = IdentityMatrix;
  MatrixTranslate(m, 10, 0);
  MatrixScale(m, 2, 3);
  // Translate, then scale: (1, 1) moves to (11, 1) and is then scaled to (22, 3).
  ExpectNear(TransformFloatPoint(m, {1, 1}), {22, 3});

  TFloatMatrix r = IdentityMatrix;
  MatrixRotate(r, 0, 0, 90);
  // Here a turn of 90 degrees takes (1, 0) to (0, -1).
  ExpectNear(TransformFloatPoint(r, {1, 0}), {0, -1});
  TFloatMatrix pivot = IdentityMatrix;
  MatrixRotate(pivot, 1, 1, 90);
  ExpectNear(TransformFloatPoint(pivot, {1, 1}), {1, 1});
  // About the pivot (1, 1), the point one unit to its right goes to one unit above it, at (1, 0).
  ExpectNear(TransformFloatPoint(pivot, {2, 1}), {1, 0});

  TFloatMatrix skew = IdentityMatrix;
  MatrixSkew(skew, 0.5f, 0);
  // A skew of 0.5 adds half of y to x, so (0, 2) becomes (1, 2).
  ExpectNear(TransformFloatPoint(skew, {0, 2}), {1, 2});
}

TEST(Geometry2DTest, InverseMatrix) {
  TFloatMatrix m = IdentityMatrix;
  MatrixRotate(m, 3, 4, 33);
  MatrixScale(m, 2, 0.5f);
  MatrixTranslate(m, -7, 11);
  TFloatMatrix inv = IdentityMatrix;
  GetInverseMatrix(m, inv);
  ExpectNear(TransformFloatPoint(inv, TransformFloatPoint(m, {5, -6})), {5, -6});

  TFloatMatrix singular = IdentityMatrix;
  MatrixScale(singular, 0, 1);
  // Scaling x by 0 makes the matrix singular. The expectation shows that inv is overwritten with
  // the identity rather than kept as the earlier inverse.
  GetInverseMatrix(singular, inv);
  ExpectNear(TransformFloatPoint(inv, {5, -6}), {5, -6});  // the identity
}

TEST(Geometry2DTest, PointInFloatRectExcludesRightAndBottom) {
  const TFloatRect r{10, 10, 20, 20};
  EXPECT_TRUE(PointInFloatRect(r, {10, 10}));
  EXPECT_TRUE(PointInFloatRect(r, {19.99f, 19.99f}));
  // The rectangle is half-open: the left and top edges belong to it, the right and bottom edges do
  // not.
  EXPECT_FALSE(PointInFloatRect(r, {20, 15}));
  EXPECT_FALSE(PointInFloatRect(r, {15, 20}));
  EXPECT_FALSE(PointInFloatRect(r, {9.99f, 15}));
}

TEST(Geometry2DTest, FixedMatrixClampsAndRoundsHalvesToEven) {
  TFloatMatrix m = IdentityMatrix;
  m[0][0] = 40000;
  m[1][1] = -40000;
  m[2][0] = -0.5f / 65536;
  m[2][1] = 1.5f / 65536;
  m[0][1] = 2.5f / 65536;
  m[1][0] = 0.25f;
  m[2][2] = std::numeric_limits<float>::quiet_NaN();  // not converted: the third column is unused
  TFixedMatrix f = FloatToFixedMatrix(m);
  // 40000 does not fit the 16-bit whole part, so it clamps to 32767 * 65536, and -40000 clamps to
  // -32768 * 65536. Values given in steps of 1/65536 are rounded half to even: -0.5 gives 0, while
  // 1.5 and 2.5 both give 2.
  EXPECT_EQ(f.M[0][0], 32767 * 65536);
  EXPECT_EQ(f.M[1][1], -32768 * 65536);
  EXPECT_EQ(f.M[2][0], 0);
  EXPECT_EQ(f.M[2][1], 2);
  EXPECT_EQ(f.M[0][1], 2);
  EXPECT_EQ(f.M[1][0], FixedOne / 4);
  m[0][0] = std::numeric_limits<float>::quiet_NaN();
  f = FloatToFixedMatrix(m);
  // A NaN in a cell that is converted becomes 0.
  EXPECT_EQ(f.M[0][0], 0);
}

TEST(Geometry2DTest, TransformFixedPoints) {
  TFloatMatrix m = IdentityMatrix;
  MatrixScale(m, 2, 0.5f);
  MatrixTranslate(m, 1, -1);
  const TArrayOfFixedPoint src{{ToFixed(3), ToFixed(4)}, {-FixedHalf, FixedOne}};
  TArrayOfFixedPoint dst{{1, 1}, {2, 2}, {3, 3}};
  TransformFixedPolygon(src, dst, m);
  // Scale (2, 0.5), then shift (1, -1): (3, 4) becomes (6, 2) and then (7, 1), and (-0.5, 1)
  // becomes (-1, 0.5) and then (0, -0.5). dst held three points and is cut down to the two in src.
  ASSERT_EQ(dst.size(), 2u);
  EXPECT_EQ(dst[0], (TFixedPoint{ToFixed(7), ToFixed(1)}));
  EXPECT_EQ(dst[1], (TFixedPoint{0, -FixedHalf}));

  // Sums past the 32-bit range wrap instead of overflowing.
  TFixedMatrix big;
  big.M[2][0] = 0x7FFF0000;
  TArrayOfFixedPoint wrapped;
  TransformFixedPoints({{ToFixed(2), 0}}, wrapped, big);
  // The shift 0x7FFF0000 plus 2.0, which is 0x20000, gives 0x80010000, a negative value in 32
  // bits.
  EXPECT_EQ(wrapped[0].X, static_cast<TFixed>(0x80010000u));

  TArrayOfArrayOfFixedPoint polygon{{{1, 2}, {3, 4}}, {{5, 6}}}, copy;
  CopyFixedPolygon(polygon, copy);
  EXPECT_EQ(copy, polygon);
}

TEST(Geometry2DTest, ArcLength) {
  // Straight, evenly moving 3-4-5 path.
  const TPathPosition straight = [](double t) { return DoublePoint(3 * t / 1000, 4 * t / 1000); };
  EXPECT_FLOAT_EQ(PathArcLength(straight, 0, 1000), 5);
  // An empty range and a reversed range both measure 0.
  EXPECT_EQ(PathArcLength(straight, 500, 500), 0);
  EXPECT_EQ(PathArcLength(straight, 600, 500), 0);

  // The same path built from two hard-edged keys per axis.
  TInterpolation x, y;
  for (auto* ip : {&x, &y}) ip->Keys.resize(2);
  // Keys going from 0 to 3 and from 0 to 4 over times 0 to 1000 trace the same straight path as
  // above, so its length must also be 5.
  x.Keys[0] = {0, 0, 0, 0, 0, true};
  x.Keys[1] = {1000, 3, 0, 0, 0, true};
  y.Keys[0] = {0, 0, 0, 0, 0, true};
  y.Keys[1] = {1000, 4, 0, 0, 0, true};
  x.Recalculate();
  y.Recalculate();
  const TPathPosition keyed = [&](double t) { return DoublePoint(x.GetValue(-1, t), y.GetValue(-1, t)); };
  EXPECT_NEAR(PathArcLength(keyed, 0, 1000), 5, 1e-5);

  // A quarter of the unit circle: the chord sums converge on pi/2.
  const TPathPosition arc = [](double t) { return DoublePoint(std::cos(t), std::sin(t)); };
  EXPECT_NEAR(PathArcLength(arc, 0, std::numbers::pi / 2), std::numbers::pi / 2, 1e-5);
}

TEST(Geometry2DTest, ArcLengthOfAPathThatNeverSettlesEnds) {
  const TPathPosition broken = [](double) {
    return DoublePoint(std::numeric_limits<double>::quiet_NaN(), 0);
  };
  const auto start = std::chrono::steady_clock::now();
  // Every point is NaN, so the chord sums never settle. The call must still return, here within 20
  // seconds.
  PathArcLength(broken, 0, 100000);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// Builds a track with one key per value, placed 100 time units apart.
TInterpolation Track(std::initializer_list<float> values) {
  TInterpolation ip;
  double t = 0;
  for (float v : values) {
    TBasicValue k;
    k.Time = t;
    k.Value = v;
    ip.Keys.push_back(k);
    t += 100;
  }
  ip.Recalculate();
  return ip;
}

TEST(Geometry2DTest, PathChangesSize) {
  // A single key, or equal keys on both tracks, keep the size fixed; a change on either track
  // counts as a change.
  EXPECT_FALSE(PathChangesSize(Track({0.5f}), Track({0.2f})));
  EXPECT_FALSE(PathChangesSize(Track({0.5f, 0.5f, 0.5f}), Track({0.2f, 0.2f, 0.2f})));
  EXPECT_TRUE(PathChangesSize(Track({0.5f, 0.6f}), Track({0.2f, 0.2f})));
  EXPECT_TRUE(PathChangesSize(Track({0.5f, 0.5f}), Track({0.2f, 0.1f})));
}

}  // namespace
}  // namespace ost
