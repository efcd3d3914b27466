/*
 * Checks TInterpolation, a curve built from timed keys, and the scalar helpers that come with it.
 * Make sets a curve's mode, end slopes and keys and always calls Recalculate; the tests then read
 * each key's Tangent and Gap and query values, derivatives and extremes. Sample walks evenly
 * spaced times from the first key to the last. The tests cover tangents that avoid overshoot,
 * repeated times, hard edges, clamp and extrapolate modes, extremes, segment lookup, and curves
 * with no key or one key.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>

#include "imaging/Interpolation.h"

namespace ost {
namespace {

// hard marks the key as a hard edge; keys are smooth unless it is set.
struct TKey {
  double time;
  float value;
  bool hard = false;
};

// Keys are pushed in the order given and are not sorted here, so each test passes them in time
// order.
TInterpolation Make(std::initializer_list<TKey> keys, std::uint8_t mode = imClamp, float startSlope = 0,
                    float endSlope = 0) {
  TInterpolation ip;
  ip.Mode = mode;
  ip.StartSlope = startSlope;
  ip.EndSlope = endSlope;
  for (const TKey& k : keys) {
    TBasicValue v;
    v.Time = k.time;
    v.Value = k.value;
    v.HardEdge = k.hard;
    ip.Keys.push_back(v);
  }
  ip.Recalculate();
  return ip;
}

// Samples the curve densely between its first and last key.
template <class F>
void Sample(const TInterpolation& ip, int steps, F check) {
  // Needs at least one key. For keys at 0 and 2 with 400 steps, times advance by 0.005 and hit
  // both ends exactly at i = 0 and i = steps.
  const double t0 = ip.Keys.front().Time, t1 = ip.Keys.back().Time;
  for (int i = 0; i <= steps; ++i) {
    const double t = t0 + (t1 - t0) * i / steps;
    check(t, ip.GetValue(-1, t));
  }
}

// The secants on either side of the middle key have opposite signs (+10, -10), so its tangent is 0
// and the curve peaks at the key itself.
TEST(InterpolationTest, SignChangeGetsAFlatTangentAndNoOvershoot) {
  const TInterpolation ip = Make({{0, 0}, {1, 10}, {2, 0}});
  EXPECT_EQ(ip.Keys[1].Tangent, 0);
  float t;
  EXPECT_FLOAT_EQ(ip.GetMaxValue(t), 10);
  EXPECT_FLOAT_EQ(t, 1);
  Sample(ip, 400, [](double time, double v) {
    EXPECT_LE(v, 10.0) << time;
    EXPECT_GE(v, 0.0) << time;
  });
}

// Both secants are 1 (0 to 1 over 1, then 1 to 3 over 2), so the middle tangent is 1.
TEST(InterpolationTest, EqualSecantsGiveTheirSlopeAndAMonotoneCurve) {
  const TInterpolation ip = Make({{0, 0}, {1, 1}, {3, 3}});
  EXPECT_FLOAT_EQ(ip.Keys[1].Tangent, 1);
  double prev = -1;
  Sample(ip, 600, [&](double time, double v) {
    EXPECT_GE(v, prev) << time;
    EXPECT_LE(v, 3.0) << time;
    prev = v;
  });
}

TEST(InterpolationTest, UnequalSecantsStayMonotoneBetweenMonotoneKeys) {
  // A steep rise after a slow one: a plain cubic spline would dip or overshoot here.
  const TInterpolation ip = Make({{0, 0}, {10, 1}, {11, 100}, {20, 101}});
  double prev = -1;
  Sample(ip, 2000, [&](double time, double v) {
    // The 1e-4 slack absorbs float rounding in the sampled values.
    EXPECT_GE(v, prev - 1e-4) << time;
    EXPECT_LE(v, 101.0 + 1e-4) << time;
    prev = v;
  });
}

// Two keys at time 1 form a zero-width segment, and Recalculate gives that key a Gap of 1e-6
// instead of zero. Values, slopes and the maximum must stay finite all around it, including just
// 1e-7 past the repeated time.
TEST(InterpolationTest, DuplicateTimesStayFinite) {
  const TInterpolation ip = Make({{0, 0}, {1, 5}, {1, 10}, {2, 20}});
  EXPECT_FLOAT_EQ(ip.Keys[1].Gap, 1e-6f);
  for (double t : {-1.0, 0.0, 0.5, 1.0, 1.0 + 1e-7, 1.5, 2.0, 3.0}) {
    EXPECT_TRUE(std::isfinite(ip.GetValue(-1, t))) << t;
    EXPECT_TRUE(std::isfinite(ip.GetDerivative(1, -1, t))) << t;
  }
  float when;
  EXPECT_TRUE(std::isfinite(ip.GetMaxValue(when)));
}

// Two hard keys give a straight line: value 10t, slope 10 and second derivative 0.
TEST(InterpolationTest, HardEdgesMakeStraightLinesAndCorners) {
  const TInterpolation line = Make({{0, 0, true}, {1, 10, true}});
  for (double t : {0.0, 0.25, 0.5, 0.9, 1.0}) EXPECT_NEAR(line.GetValue(-1, t), 10 * t, 1e-5) << t;
  EXPECT_NEAR(line.GetDerivative(1, -1, 0.5), 10, 1e-4);
  EXPECT_NEAR(line.GetDerivative(2, -1, 0.5), 0, 1e-3);

  // A corner at the middle key: each side leaves and arrives with its own secant.
  const TInterpolation corner = Make({{0, 0}, {1, 10, true}, {2, 0}});
  // The second argument picks the segment. At t = 1, segment 0 arrives with the first secant (+10)
  // and segment 1 leaves with the second (-10).
  EXPECT_NEAR(corner.GetDerivative(1, 0, 1.0), 10, 1e-4);
  EXPECT_NEAR(corner.GetDerivative(1, 1, 1.0), -10, 1e-4);
}

TEST(InterpolationTest, ExtremesOfNegativeValues) {
  // All values are negative, so the maximum must be -2 at time 1, not 0.
  const TInterpolation ip = Make({{0, -5}, {1, -2}, {2, -7}});
  float t;
  EXPECT_FLOAT_EQ(ip.GetMaxValue(t), -2);
  EXPECT_FLOAT_EQ(t, 1);
  EXPECT_FLOAT_EQ(ip.GetMinValue(t), -7);
  EXPECT_FLOAT_EQ(t, 2);
}

TEST(InterpolationTest, ExtremeInsideASegmentIsFound) {
  // A steep start slope makes the curve rise above its last key before it settles there.
  const TInterpolation ip = Make({{0, 0}, {1, 10}}, imExtrapolate, 50, 0);
  float t;
  const float max = ip.GetMaxValue(t);
  EXPECT_NEAR(t, 5.0 / 9, 1e-4);  // root of the derivative 90t^2 - 140t + 50
  EXPECT_GT(max, 11);
  EXPECT_NEAR(ip.GetValue(-1, t), max, 1e-4);
  EXPECT_FLOAT_EQ(ip.GetMinValue(t), 0);
  EXPECT_FLOAT_EQ(t, 0);
}

TEST(InterpolationTest, NoKeyAndOneKey) {
  const TInterpolation none = Make({});
  // t is preset to 99 so the test sees that the call writes it.
  float t = 99;
  EXPECT_EQ(none.GetValue(-1, 5), 0);
  EXPECT_EQ(none.GetMaxValue(t), 0);
  EXPECT_EQ(t, 0);

  for (std::uint8_t mode : {imClamp, imExtrapolate}) {
    // One key gives the constant 3 with slope 0 in both modes, even though end slopes of 2 are
    // given.
    const TInterpolation one = Make({{7, 3}}, mode, 2, 2);
    for (double time : {-100.0, 7.0, 100.0}) EXPECT_EQ(one.GetValue(-1, time), 3);
    EXPECT_EQ(one.GetDerivative(1, -1, 7), 0);
    EXPECT_EQ(one.GetMaxValue(t), 3);
    EXPECT_EQ(t, 7);
    EXPECT_EQ(one.GetMinValue(t), 3);
    EXPECT_EQ(t, 7);
  }
}

TEST(InterpolationTest, ClampModeHoldsTheEndValues) {
  const TInterpolation ip = Make({{0, 1}, {1, 4}, {2, 9}});
  EXPECT_FLOAT_EQ(ip.GetValue(-1, 50), 9);
  EXPECT_FLOAT_EQ(ip.GetValue(-1, -50), 1);
  EXPECT_FLOAT_EQ(ip.GetDerivative(1, -1, 50), 0);  // slope at the last key

  // A hard last key makes the last segment straight, so the slope past the end is its secant 9 - 4
  // = 5, and the third derivative inside it is 0.
  const TInterpolation hard = Make({{0, 1}, {1, 4}, {2, 9, true}});
  EXPECT_NEAR(hard.GetDerivative(1, -1, 50), 5, 1e-4);  // the last secant
  EXPECT_EQ(hard.GetDerivative(3, -1, 1), 0);
}

TEST(InterpolationTest, ExtrapolateModeContinuesWithTheEndSlopes) {
  const TInterpolation ip = Make({{0, 1}, {1, 4}}, imExtrapolate, 2, -3);
  // Past the keys the value goes on linearly with the end slope: at -2, 1 + 2·(-2) = -3; at 3, 4 -
  // 3·(3 - 1) = -2.
  EXPECT_DOUBLE_EQ(ip.GetValue(-1, -2), 1 - 2 * 2);
  EXPECT_DOUBLE_EQ(ip.GetValue(-1, 3), 4 - 2 * 3);
  EXPECT_FLOAT_EQ(ip.GetDerivative(1, -1, -2), 2);
  EXPECT_FLOAT_EQ(ip.GetDerivative(1, -1, 3), -3);
  EXPECT_FLOAT_EQ(ip.GetDerivative(2, -1, 3), 0);
  // Inside, the curve meets the end slopes at the keys.
  EXPECT_NEAR(ip.GetDerivative(1, -1, 0), 2, 1e-4);
  EXPECT_NEAR(ip.GetDerivative(1, -1, 1), -3, 1e-4);
}

TEST(InterpolationTest, FindSegment) {
  const TInterpolation ip = Make({{0, 0}, {10, 0}, {20, 0}, {30, 0}});
  const struct {
    double time;
    int segment;
  } cases[] = {{-5, 0}, {0, 0}, {9.99, 0}, {10, 1}, {25, 2}, {30, 2}, {31, 3}};
  for (const auto& c : cases) EXPECT_EQ(ip.FindSegment(c.time), c.segment) << c.time;
  EXPECT_EQ(Make({{5, 1}}).FindSegment(100), 0);
}

TEST(InterpolationTest, ScalarHelpers) {
  const struct {
    double value;
    std::int32_t rounded;
  } rounds[] = {{3e9, 2147483647},  {-3e9, -2147483647}, {2.5, 2},  {3.5, 4},
                {-2.5, -2},         {0.49999, 0},        {2147483647.0, 2147483647},
                {std::numeric_limits<double>::quiet_NaN(), 0}};
  // Halves round to even (2.5 to 2, 3.5 to 4, -2.5 to -2), out-of-range values clamp to
  // ±2147483647, and NaN gives 0.
  for (const auto& c : rounds) EXPECT_EQ(SafeRound(c.value), c.rounded) << c.value;

  const struct {
    float angle, normalized;
  } degrees[] = {{-90, 270}, {360, 0}, {725, 5}, {0, 0}, {-720, 0}};
  // Angles are brought into 0 up to but not including 360.
  for (const auto& c : degrees) EXPECT_FLOAT_EQ(NormalizeDegrees(c.angle), c.normalized) << c.angle;

  EXPECT_EQ(SignWithTolerance(0.5, 0.1), 1);
  EXPECT_EQ(SignWithTolerance(-0.5, 0.1), -1);
  EXPECT_EQ(SignWithTolerance(0.05, 0.1), 0);
  EXPECT_EQ(SignWithTolerance(0, 0), 0);
  EXPECT_EQ(ClampSingle(5, 0, 10), 5);
  EXPECT_EQ(ClampSingle(-5, 0, 10), 0);
  EXPECT_EQ(ClampSingle(5, 10, 0), 0);  // min above max: max
}

TEST(InterpolationTest, SolveQuadratic) {
  float x1, x2;
  // For x^2 - 3x + 2 the roots come back as 1, then 2. A zero or negligible square term falls back
  // to the linear root, and an equation with no real root, or no equation at all, returns false.
  ASSERT_TRUE(SolveQuadratic(x1, x2, 1, -3, 2));
  EXPECT_FLOAT_EQ(x1, 1);
  EXPECT_FLOAT_EQ(x2, 2);
  ASSERT_TRUE(SolveQuadratic(x1, x2, 0, 2, -4));  // linear
  EXPECT_FLOAT_EQ(x1, 2);
  EXPECT_FLOAT_EQ(x2, 2);
  ASSERT_TRUE(SolveQuadratic(x1, x2, 1e-20f, 2, -4));  // negligible square term counts as linear
  EXPECT_FLOAT_EQ(x1, 2);
  EXPECT_FALSE(SolveQuadratic(x1, x2, 1, 0, 1));
  EXPECT_FALSE(SolveQuadratic(x1, x2, 0, 0, 1));
  EXPECT_FALSE(SolveQuadratic(x1, x2, 0, 0, 0));
}

}  // namespace
}  // namespace ost
