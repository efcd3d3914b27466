// Keyframe interpolation: a sorted list of (time, value) keys turned into a smooth curve of cubic
// Hermite segments that never overshoots between monotone keys, plus the scalar helpers the tracks
// and the vector code share. Values are Single; times are Double.
#pragma once

#include <cstdint>
#include <vector>

namespace ost {

// One key of an interpolation. The owner fills Time, Value and HardEdge; Recalculate writes the rest.
struct TBasicValue {
  double Time = 0;
  float Value = 0;
  float Gap = 0;      // time to the next key, never below 1e-6
  float Secant = 0;   // (next value - value) / Gap
  float Tangent = 0;  // slope of the curve at this key
  bool HardEdge = false;  // the curve has a corner here
};
using TArrayOfBasicValues = std::vector<TBasicValue>;

// ((A*t + B)*t + C)*t + D for the local time t of a segment (0 at its first key, Gap at its second).
struct TCubicSegment {
  float A = 0, B = 0, C = 0, D = 0;
};

// Hermite segment from value p0 with slope m0 to p1 with slope m1 over the length h.
TCubicSegment MakeCubicSegment(float p0, float p1, float m0, float m1, float h);
// Horner evaluation in Single precision; runs for every component of every evaluated track value.
inline float EvalCubicSegment(const TCubicSegment& s, float t) { return ((s.A * t + s.B) * t + s.C) * t + s.D; }

inline constexpr std::uint8_t imClamp = 0;        // outside the keys the curve holds the end values
inline constexpr std::uint8_t imExtrapolate = 1;  // outside the keys it continues with the end slopes

class TInterpolation {
 public:
  TArrayOfBasicValues Keys;
  std::uint8_t Mode = imClamp;
  std::vector<TCubicSegment> Segments;
  float StartSlope = 0;  // slope before the first key in extrapolate mode
  float EndSlope = 0;    // slope after the last key in extrapolate mode

  // Computes gaps, secants, tangents and segments from Keys (sorted by time by the owner).
  void Recalculate();
  // The curve value at Time; SegmentIndex -1 searches the segment.
  double GetValue(int segmentIndex, double time) const;
  // First (order 1) or second (order 2) derivative; any other order gives 0.
  float GetDerivative(int order, int segmentIndex, double time) const;
  // Largest and smallest value the curve takes between the first and the last key, and when.
  float GetMaxValue(float& time) const;
  float GetMinValue(float& time) const;
  // Index i of the segment with Time(i) <= time < Time(i+1); 0 before the keys, count-1 after them.
  int FindSegment(double time) const;

 private:
  void BuildSegments();
  double ClampTime(double time) const;
};

// Extremes of one segment over its local time [0, h]: value and local time of the extreme.
float CubicSegmentMax(const TCubicSegment& s, float h, float& localTime);
float CubicSegmentMin(const TCubicSegment& s, float h, float& localTime);

// 1 when value > tolerance, -1 when value < -tolerance, else 0.
int SignWithTolerance(double value, double tolerance);
// Value clamped into [min, max]; max when min > max.
float ClampSingle(float value, float min, float max);
// Rounds halves to even, saturating at +-2147483647 (NaN gives 0).
std::int32_t SafeRound(double value);
// Angle in degrees brought into [0, 360).
float NormalizeDegrees(float angle);
// Roots of x^2 + p*x + q, smaller first; false when there are none.
bool SolveMonicQuadratic(float p, float q, float& x1, float& x2);
// Roots of a*t^2 + b*t + c, smaller first (one root twice when the equation is linear).
bool SolveQuadratic(float& x1, float& x2, float a, float b, float c);

}  // namespace ost
