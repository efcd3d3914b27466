/*
 * Builds and evaluates a cubic Hermite curve through keyframes. Recalculate fills each key's Gap
 * and Secant, derives tangents from the neighbouring secants, and then has BuildSegments turn
 * every pair of keys into one cubic in local time. GetValue, GetDerivative and the extreme
 * searches read Keys and Segments, so a Recalculate must follow any change to the keys; otherwise
 * they fall back to key values or zero. Outside the keys the curve either holds the end values or
 * continues along StartSlope and EndSlope. Scalar helpers for rounding, clamping, angles and
 * quadratic roots follow.
 */
#include "imaging/Interpolation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ost {

namespace {
// Smallest gap between keys; keys closer than this, or out of order, are treated as this far apart
// so secants stay finite.
constexpr float kMinGap = 1e-6f;
}

// Meets value p0 with slope m0 at t=0 and value p1 with slope m1 at t=h, where g is the mean
// slope. Example p0=0, p1=2, m0=m1=1, h=2: g=1, A=0, B=0, C=1, D=0, which is the straight line t.
TCubicSegment MakeCubicSegment(float p0, float p1, float m0, float m1, float h) {
  const float g = (p1 - p0) / h;
  TCubicSegment s;
  s.A = (m0 + m1 - 2 * g) / (h * h);
  s.B = (3 * g - 2 * m0 - m1) / h;
  s.C = m0;
  s.D = p0;
  return s;
}

void TInterpolation::Recalculate() {
  const int n = static_cast<int>(Keys.size());
  if (n == 0) {
    Segments.clear();
    return;
  }
  for (int i = 0; i + 1 < n; ++i) {
    TBasicValue& k = Keys[i];
    double gap = Keys[i + 1].Time - k.Time;
    if (!(gap > kMinGap)) gap = kMinGap;  // equal times (or NaN) must not divide by zero
    k.Gap = static_cast<float>(gap);
    k.Secant = (Keys[i + 1].Value - k.Value) / k.Gap;
  }
  // Weighted harmonic mean of the neighbouring secants where both have the same sign, which keeps
  // the curve monotone between monotone keys; a local extreme or a flat neighbour gets a flat tangent.
  for (int k = 1; k + 1 < n; ++k) {
    const float s0 = Keys[k - 1].Secant, s1 = Keys[k].Secant;
    const float h0 = Keys[k - 1].Gap, h1 = Keys[k].Gap;
    if (s0 * s1 > 0) {
      const float w1 = 2 * h1 + h0, w2 = h1 + 2 * h0;
      // Example s0=1, s1=3, h0=h1=1: w1=w2=3, so the tangent is 6/(3+1)=1.5, which lies between
      // the two secants.
      Keys[k].Tangent = (w1 + w2) / (w1 / s0 + w2 / s1);
    } else {
      Keys[k].Tangent = 0;
    }
  }
  // End keys take the extrapolation slopes so the curve joins its straight continuation without a
  // kink; in clamp mode they are flat.
  const bool extrapolate = Mode == imExtrapolate;
  Keys[0].Tangent = extrapolate ? StartSlope : 0;
  Keys[n - 1].Tangent = extrapolate ? EndSlope : 0;
  BuildSegments();
}

void TInterpolation::BuildSegments() {
  const std::size_t n = Keys.size();
  Segments.resize(n - 1);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const TBasicValue& a = Keys[i];
    const TBasicValue& b = Keys[i + 1];
    // At a hard edge each neighbouring segment takes the slope of its own secant: a corner.
    const float m0 = a.HardEdge ? a.Secant : a.Tangent;
    const float m1 = b.HardEdge ? a.Secant : b.Tangent;
    Segments[i] = MakeCubicSegment(a.Value, b.Value, m0, m1, a.Gap);
  }
}

// Keeps Keys[lo].Time <= time < Keys[hi].Time. Example with times 0, 1, 2 and time 1.5: mid=1, lo
// becomes 1, and the result is 1. A time equal to the last key gives n-2.
int TInterpolation::FindSegment(double time) const {
  const int n = static_cast<int>(Keys.size());
  if (n < 2 || time < Keys[0].Time) return 0;
  if (time > Keys[n - 1].Time) return n - 1;
  int lo = 0, hi = n - 1;
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (time < Keys[mid].Time)
      hi = mid;
    else
      lo = mid;
  }
  return lo;
}

// Needs at least one key; both callers have already checked for two.
double TInterpolation::ClampTime(double time) const {
  return std::clamp(time, Keys.front().Time, Keys.back().Time);
}

double TInterpolation::GetValue(int segmentIndex, double time) const {
  const int n = static_cast<int>(Keys.size());
  if (n == 0) return 0;
  if (n == 1) return Keys[0].Value;
  if (Mode == imExtrapolate) {
    // Straight lines through the end keys. Example StartSlope 2 and first key (1, 5): time 0 gives
    // 5 - 1*2 = 3.
    if (time < Keys[0].Time) return Keys[0].Value - (Keys[0].Time - time) * StartSlope;
    if (time > Keys[n - 1].Time) return Keys[n - 1].Value + (time - Keys[n - 1].Time) * EndSlope;
  } else {
    time = ClampTime(time);
  }
  // An explicit index skips the search; it is capped at the last key, and the segment is capped at
  // the last segment.
  const int i = segmentIndex < 0 ? FindSegment(time) : std::min(segmentIndex, n - 1);
  const int s = std::min(i, n - 2);
  if (static_cast<std::size_t>(s) >= Segments.size()) return Keys[s].Value;  // keys changed without Recalculate
  const float t = static_cast<float>(time - Keys[i].Time);
  return EvalCubicSegment(Segments[s], t);
}

float TInterpolation::GetDerivative(int order, int segmentIndex, double time) const {
  const int n = static_cast<int>(Keys.size());
  if (n < 2 || (order != 1 && order != 2)) return 0;
  if (Mode == imExtrapolate) {
    if (time < Keys[0].Time) return order == 1 ? StartSlope : 0;
    if (time > Keys[n - 1].Time) return order == 1 ? EndSlope : 0;
  } else {
    time = ClampTime(time);
  }
  const int i = segmentIndex < 0 ? FindSegment(time) : std::min(segmentIndex, n - 1);
  const int s = std::min(i, n - 2);
  if (static_cast<std::size_t>(s) >= Segments.size()) return 0;
  const TCubicSegment& g = Segments[s];
  const float d = static_cast<float>(time - Keys[i].Time);
  // Derivatives of the Horner form: 3A d^2 + 2B d + C, and 6A d + 2B.
  return order == 1 ? (3 * g.A * d + 2 * g.B) * d + g.C : 6 * g.A * d + 2 * g.B;
}

namespace {

// Candidates in a fixed order (start, end, then the roots of the derivative inside [0, h], smaller
// first); a later candidate wins on equal values.
template <class Better>
float CubicSegmentExtreme(const TCubicSegment& s, float h, float& localTime, Better better) {
  // The start value D at local time 0 is the first candidate.
  float best = s.D;
  localTime = 0;
  const auto consider = [&](float t) {
    const float v = EvalCubicSegment(s, t);
    if (better(v, best)) {
      best = v;
      localTime = t;
    }
  };
  consider(h);
  float x1, x2;
  // Roots of the derivative 3A t^2 + 2B t + C are the turning points; only roots inside the
  // segment are considered.
  if (SolveQuadratic(x1, x2, 3 * s.A, 2 * s.B, s.C)) {
    if (x1 >= 0 && x1 <= h) consider(x1);
    if (x2 >= 0 && x2 <= h) consider(x2);
  }
  return best;
}

template <class Better>
float InterpolationExtreme(const TInterpolation& ip, float& time, float start, Better better) {
  const std::size_t n = ip.Keys.size();
  if (n == 0) {
    time = 0;
    return 0;
  }
  // A single key, or segments out of step with the keys, answers the first key.
  if (n == 1 || ip.Segments.size() + 1 != n) {
    time = static_cast<float>(ip.Keys[0].Time);
    return ip.Keys[0].Value;
  }
  // Starting from an infinity means the first segment's result always wins.
  float best = start;
  time = static_cast<float>(ip.Keys[0].Time);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    float local;
    const float v = CubicSegmentExtreme(ip.Segments[i], ip.Keys[i].Gap, local, better);
    if (better(v, best)) {
      best = v;
      time = static_cast<float>(ip.Keys[i].Time + local);
    }
  }
  return best;
}

}  // namespace

float CubicSegmentMax(const TCubicSegment& s, float h, float& localTime) {
  return CubicSegmentExtreme(s, h, localTime, [](float v, float best) { return v >= best; });
}

float CubicSegmentMin(const TCubicSegment& s, float h, float& localTime) {
  return CubicSegmentExtreme(s, h, localTime, [](float v, float best) { return v <= best; });
}

float TInterpolation::GetMaxValue(float& time) const {
  return InterpolationExtreme(*this, time, -std::numeric_limits<float>::infinity(),
                              [](float v, float best) { return v >= best; });
}

float TInterpolation::GetMinValue(float& time) const {
  return InterpolationExtreme(*this, time, std::numeric_limits<float>::infinity(),
                              [](float v, float best) { return v <= best; });
}

int SignWithTolerance(double value, double tolerance) {
  if (value > tolerance) return 1;
  if (value < -tolerance) return -1;
  return 0;
}

float ClampSingle(float value, float min, float max) { return std::min(max, std::max(value, min)); }

// Out-of-range values are clamped before converting, because converting them would be undefined.
// The negative limit mirrors the positive one. Under the default rounding mode halves go to even:
// 2.5 gives 2.
std::int32_t SafeRound(double value) {
  constexpr double kLimit = 2147483647.0;
  if (value > kLimit) return 2147483647;
  if (value < -kLimit) return -2147483647;
  if (std::isnan(value)) return 0;  // no integer stands for NaN; converting it would be undefined
  return static_cast<std::int32_t>(std::nearbyint(value));
}

// Example -90: floor(-0.25) is -1, so the result is -90 + 360 = 270.
float NormalizeDegrees(float angle) { return angle - std::floor(angle / 360) * 360; }

// Uses x = -p/2 +- sqrt(p^2/4 - q). Example p=-3, q=2 gives 1 and 2. A double root comes back in
// both outputs.
bool SolveMonicQuadratic(float p, float q, float& x1, float& x2) {
  const float a = p / 2;
  const float disc = a * a - q;
  if (disc < 0) return false;
  const float root = std::sqrt(disc);
  x1 = -a - root;
  x2 = root - a;
  return true;
}

bool SolveQuadratic(float& x1, float& x2, float a, float b, float c) {
  x1 = x2 = 0;
  // Scaling by the largest coefficient keeps the test for a vanishing quadratic term meaningful.
  const float s = std::max({std::fabs(a), std::fabs(b), std::fabs(c)});
  if (s == 0) return false;
  const float u = a / s;
  // Divides by the scaled quadratic coefficient to reach the monic form. Below 1e-12 of the
  // largest coefficient the equation is treated as linear. Example a=0, b=2, c=-4: s=4, bs=0.5,
  // and the root 2 goes into both outputs.
  if (std::fabs(u) >= 1e-12f) return SolveMonicQuadratic((b / s) / u, (c / s) / u, x1, x2);
  const float bs = b / s;
  if (bs == 0) return false;
  x1 = x2 = -(c / s) / bs;
  return true;
}

}  // namespace ost
