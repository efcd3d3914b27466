/*
 * Tests free functions for 2D and 3D geometry: the direction angle of a vector in radians, point
 * lengths and normalising, circle intersections and tangent points, and 4 by 4 matrices. The
 * matrices cover scaling, translation, rotation, products and inverses. Most results are checked
 * against worked values. The inverse is checked by a round trip through the matrix and back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "imaging/VectorMath.h"

namespace ost {
namespace {

// Pi as a float, matching the float angles in the cases below.
constexpr float kPi = std::numbers::pi_v<float>;

TEST(VectorMathTest, VectorAngleInAllQuadrants) {
  const struct {
    float dx, dy;
    bool positive;
    float angle;
    const char* what;
  } cases[] = {
      {1, 0, false, 0, "east"},
      {1, 1, false, kPi / 4, "first quadrant, flat branch"},
      {0.5f, 2, false, std::atan(4.0f), "first quadrant, steep branch"},
      {0, 1, false, kPi / 2, "north"},
      {-0.5f, 2, false, std::atan(-4.0f) + kPi, "second quadrant, steep"},
      {-1, 1, false, 3 * kPi / 4, "second quadrant"},
      {-1, 0, false, kPi, "west"},
      {-1, -1, false, 5 * kPi / 4, "third quadrant"},
      {-0.5f, -2, false, std::atan(4.0f) + kPi, "third quadrant, steep"},
      {0, -1, false, -kPi / 2, "south, raw"},
      {0, -1, true, 3 * kPi / 2, "south, positive"},
      {1, -1, false, -kPi / 4, "fourth quadrant, raw"},
      {1, -1, true, 7 * kPi / 4, "fourth quadrant, positive"},
      {0.5f, -2, true, std::atan(-4.0f) + 2 * kPi, "fourth quadrant, steep, positive"},
      {0, 0, false, 0, "no direction"},
      {0, 5e-7f, false, 0, "too short to have a direction"},
  };
  // Without positive, angles below the X axis are negative, so south is -π/2. With positive they
  // are raised by 2π, so south is 3π/2. A zero vector, or one as short as 5e-7, answers 0.
  for (const auto& c : cases) EXPECT_NEAR(VectorAngle(c.dx, c.dy, c.positive), c.angle, 1e-6) << c.what;
}

TEST(VectorMathTest, LengthsAndNormalising) {
  EXPECT_FLOAT_EQ(FloatPointLength({3, 4}), 5);
  EXPECT_FLOAT_EQ(FloatPointLength({3e30f, -4e30f}), 5e30f);  // the squares alone would overflow
  EXPECT_DOUBLE_EQ(DoublePointLength({-3, 4}), 5);
  EXPECT_DOUBLE_EQ(DoublePointLengthSqr({3, 4}), 25);
  // A zero vector has length 0 and normalises to itself instead of dividing by zero.
  EXPECT_EQ(FloatPointLength({0, 0}), 0);
  EXPECT_EQ(NormalizeFloatPoint({0, 0}), (TFloatPoint{0, 0}));
  EXPECT_EQ(NormalizeDoublePoint({0, 0}), (TDoublePoint{0, 0}));
  const TDoublePoint n = NormalizeDoublePoint({3, 4});
  EXPECT_DOUBLE_EQ(n.X, 0.6);
  EXPECT_DOUBLE_EQ(n.Y, 0.8);
}

TEST(VectorMathTest, Circles) {
  TFloatPoint p1, p2;
  // Circles of radius 5 about (0, 0) and (8, 0) meet at X 4, 3 above and below the axis (a 3-4-5
  // triangle). p1 is the point with negative Y.
  ASSERT_TRUE(CircleIntersection({0, 0}, {8, 0}, 5, 5, p1, p2));
  EXPECT_NEAR(p1.X, 4, 1e-5);
  EXPECT_NEAR(p1.Y, -3, 1e-5);
  EXPECT_NEAR(p2.X, 4, 1e-5);
  EXPECT_NEAR(p2.Y, 3, 1e-5);

  ASSERT_TRUE(CircleIntersection({0, 0}, {2, 0}, 1, 1, p1, p2));  // touching from outside
  EXPECT_EQ(p1, p2);
  EXPECT_NEAR(p1.X, 1, 1e-6);
  EXPECT_NEAR(p1.Y, 0, 1e-6);

  EXPECT_FALSE(CircleIntersection({0, 0}, {0, 0}, 1, 2, p1, p2));  // concentric
  EXPECT_FALSE(CircleIntersection({0, 0}, {10, 0}, 1, 2, p1, p2));  // apart
  // A circle of radius 1 whose centre is 0.5 from the centre of a radius 5 circle lies wholly
  // inside it.
  EXPECT_FALSE(CircleIntersection({0, 0}, {0.5f, 0}, 5, 1, p1, p2));  // one inside the other

  // From (10, 0), twice the radius away, both tangent points lie on the circle at X 25 / 10 = 2.5.
  ASSERT_TRUE(CircleTangentPoints({0, 0}, {10, 0}, 5, p1, p2));
  for (TFloatPoint t : {p1, p2}) {
    EXPECT_NEAR(FloatPointLength(t), 5, 1e-4);  // on the circle
    // The radius to the tangent point is perpendicular to the tangent.
    EXPECT_NEAR(t.X * (10 - t.X) + t.Y * (0 - t.Y), 0, 1e-3);
  }
  EXPECT_NE(p1, p2);
  // A point inside the circle has no tangent.
  EXPECT_FALSE(CircleTangentPoints({0, 0}, {1, 0}, 5, p1, p2));  // from inside
}

void ExpectNear(TVector3 got, TVector3 want) {
  EXPECT_NEAR(got.X, want.X, 1e-5);
  EXPECT_NEAR(got.Y, want.Y, 1e-5);
  EXPECT_NEAR(got.Z, want.Z, 1e-5);
}

TEST(VectorMathTest, MatrixProductOrderAndInverse) {
  // R = M2 x M1 applies M2 first: scale, then translate.
  TMatrix4 r;
  // (1, 0, 0) scaled by 2 gives (2, 0, 0), and moving it by 1 gives (3, 0, 0).
  MultiplyMatrix4(TranslationMatrix4(1, 0, 0), ScalingMatrix4(2, 2, 2), r);
  ExpectNear(TransformVector3(r, {1, 0, 0}), {3, 0, 0});

  // The determinant of a scaling matrix is 2 × 3 × 4. A translation's determinant is 1.
  EXPECT_FLOAT_EQ(Determinant4(ScalingMatrix4(2, 3, 4)), 24);
  EXPECT_FLOAT_EQ(Determinant4(TranslationMatrix4(5, 6, 7)), 1);

  TMatrix4 m;
  RotationMatrix4({1, 2, 3}, 0.3f, -0.7f, 1.1f, m);
  // Output and input are the same matrix here, so the product has to come out right when they
  // alias.
  MultiplyMatrix4(TranslationMatrix4(4, -2, 9), m, m);
  TMatrix4 inv;
  InvertMatrix4(m, inv);
  const TVector3 v{0.5f, -1.5f, 2};
  ExpectNear(TransformVector3(inv, TransformVector3(m, v)), v);

  // Every element is multiplied, including the 1 at M[3][3].
  MultiplyMatrix4Scalar(ScalingMatrix4(1, 2, 3), 2, r);
  EXPECT_FLOAT_EQ(r.M[2][2], 6);
  EXPECT_FLOAT_EQ(r.M[3][3], 2);
}

TEST(VectorMathTest, Rotations) {
  TMatrix4 r;
  RotationMatrix4({0.5f, 0.5f, 0}, 0, 0, kPi / 2, r);
  // The point lies 0.5 along +X from the centre (0.5, 0.5, 0). The quarter turn about Z carries
  // that offset to +Y, ending at (0.5, 1, 0).
  ExpectNear(TransformVector3(r, {1, 0.5f, 0}), {0.5f, 1, 0});
  // Each quarter turn maps one axis to the next: Z takes X to Y, X takes Y to Z, and Y takes Z to
  // X.
  ExpectNear(TransformVector3(RotationZMatrix4({0, 0, 0}, kPi / 2), {1, 0, 0}), {0, 1, 0});
  ExpectNear(TransformVector3(RotationXMatrix4({0, 0, 0}, kPi / 2), {0, 1, 0}), {0, 0, 1});
  ExpectNear(TransformVector3(RotationYMatrix4({0, 0, 0}, kPi / 2), {0, 0, 1}), {1, 0, 0});
  // Z is turned first: (1, 0, 0) goes to (0, 1, 0), which X then turns to (0, 0, 1). The other order
  // would leave it at (0, 1, 0).
  RotationMatrix4({0, 0, 0}, kPi / 2, 0, kPi / 2, r);
  ExpectNear(TransformVector3(r, {1, 0, 0}), {0, 0, 1});
}

}  // namespace
}  // namespace ost
