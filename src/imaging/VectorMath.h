// 2-D vector helpers (angles, lengths, circle intersections) and the 4x4 matrix used to mirror and
// rotate movement paths. Single precision unless a type says Double.
#pragma once

#include "platform/Geometry.h"

namespace ost {

struct TDoublePoint {
  double X = 0, Y = 0;
  friend constexpr bool operator==(const TDoublePoint&, const TDoublePoint&) = default;
};

struct TVector3 {
  float X = 0, Y = 0, Z = 0;
  friend constexpr bool operator==(const TVector3&, const TVector3&) = default;
};

// Sixteen Singles, row-major, used with row vectors: (x, y, z) maps to
// (x*m00 + y*m10 + z*m20 + m30, ...), so the translation sits in row 3.
struct TMatrix4 {
  float M[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

inline constexpr TFloatPoint FloatPoint(float x, float y) { return {x, y}; }
inline constexpr TDoublePoint DoublePoint(double x, double y) { return {x, y}; }

// Lengths are taken relative to the larger component, so large and tiny vectors neither overflow
// nor lose all precision.
float FloatPointLength(TFloatPoint v);
double DoublePointLength(TDoublePoint v);
double DoublePointLengthSqr(TDoublePoint v);
// The unit vector; a zero vector gives (0, 0).
TFloatPoint NormalizeFloatPoint(TFloatPoint v);
TDoublePoint NormalizeDoublePoint(TDoublePoint v);

// Direction of (dx, dy) in radians: in [-pi/2, 3pi/2), or in [0, 2pi) with positive.
float VectorAngle(float dx, float dy, bool positive);

// The two intersection points of the circles (c1, r1) and (c2, r2); false when they do not meet or
// are concentric. Circles touching in one point give that point twice.
bool CircleIntersection(TFloatPoint c1, TFloatPoint c2, float r1, float r2, TFloatPoint& p1, TFloatPoint& p2);
// The points where the two tangents from p touch the circle (c, r); false when p lies inside it.
bool CircleTangentPoints(TFloatPoint c, TFloatPoint p, float r, TFloatPoint& t1, TFloatPoint& t2);

inline constexpr TVector3 Vector3(float x, float y, float z) { return {x, y, z}; }
TVector3 TransformVector3(const TMatrix4& m, TVector3 v);
// r = m2 x m1: transforming by r applies m2 first, then m1.
void MultiplyMatrix4(const TMatrix4& m1, const TMatrix4& m2, TMatrix4& r);
void MultiplyMatrix4Scalar(const TMatrix4& m, float s, TMatrix4& r);
float Determinant4(const TMatrix4& m);
// The adjugate times 1 / determinant.
void InvertMatrix4(const TMatrix4& m, TMatrix4& r);
TMatrix4 TranslationMatrix4(float x, float y, float z);
TMatrix4 ScalingMatrix4(float sx, float sy, float sz);
// Rotation by angle (radians) about one axis through pivot.
TMatrix4 RotationXMatrix4(TVector3 pivot, float angle);
TMatrix4 RotationYMatrix4(TVector3 pivot, float angle);
TMatrix4 RotationZMatrix4(TVector3 pivot, float angle);
// Rotation about Z, then Y, then X, each through pivot.
void RotationMatrix4(TVector3 pivot, float angleX, float angleY, float angleZ, TMatrix4& r);

}  // namespace ost
