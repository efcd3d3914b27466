/*
 * Plane-vector lengths, unit vectors, angles and circle constructions, plus 4x4 float matrix
 * helpers for translation, scaling, rotation about a pivot, product, determinant and inverse.
 * Every length goes through ScaledLengthSqr, which divides by the larger component before
 * squaring. Matrices act on row vectors: TransformVector3 multiplies the vector by the rows and
 * adds row 3 as the translation. So a product A·B applies A first. Determinant and inverse are
 * both built from Minor3 cofactors.
 */
#include "imaging/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ost {

namespace {

// Returns the squared length of (x, y) / m, where m is the larger magnitude, so the result stays
// in [1, 2] unless both are zero. For (3, 4): m = 4, a = 0.75, b = 1, result 1.5625, and 4 *
// sqrt(1.5625) = 5.
template <class T>
T ScaledLengthSqr(T x, T y, T& m) {
  m = std::max(std::fabs(x), std::fabs(y));
  if (m == 0) return 0;
  const T a = x / m, b = y / m;
  return a * a + b * b;
}

// Determinant of the 3x3 matrix left when row `row` and column `col` are struck out.
float Minor3(const TMatrix4& m, int row, int col) {
  float a[3][3];
  // i and j count only the kept rows and columns, so the 3x3 array fills densely.
  for (int r = 0, i = 0; r < 4; ++r) {
    if (r == row) continue;
    for (int c = 0, j = 0; c < 4; ++c) {
      if (c == col) continue;
      a[i][j++] = m.M[r][c];
    }
    ++i;
  }
  return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
         a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

TMatrix4 Product(const TMatrix4& a, const TMatrix4& b) {
  TMatrix4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a.M[i][k] * b.M[k][j];
      r.M[i][j] = sum;
    }
  return r;
}

// Rotation about an axis through pivot: move the pivot to the origin, rotate, move it back.
TMatrix4 AboutPivot(TVector3 pivot, const TMatrix4& rotation) {
  // A zero pivot returns the rotation unchanged and skips both products and the inversion.
  if (pivot.X == 0 && pivot.Y == 0 && pivot.Z == 0) return rotation;
  const TMatrix4 toOrigin = TranslationMatrix4(-pivot.X, -pivot.Y, -pivot.Z);
  TMatrix4 back;
  // back undoes toOrigin. Because row vectors apply the left factor first, the product moves,
  // rotates, then moves back.
  InvertMatrix4(toOrigin, back);
  return Product(Product(toOrigin, rotation), back);
}

}  // namespace

float FloatPointLength(TFloatPoint v) {
  float m;
  const float q = ScaledLengthSqr(v.X, v.Y, m);
  return m == 0 ? 0 : m * std::sqrt(q);
}

double DoublePointLength(TDoublePoint v) {
  double m;
  const double q = ScaledLengthSqr(v.X, v.Y, m);
  return m == 0 ? 0 : m * std::sqrt(q);
}

double DoublePointLengthSqr(TDoublePoint v) {
  double m;
  const double q = ScaledLengthSqr(v.X, v.Y, m);
  // Scales back to x² + y². For (3, 4): 16 * 1.5625 = 25.
  return m * m * q;
}

TFloatPoint NormalizeFloatPoint(TFloatPoint v) {
  const float len = FloatPointLength(v);
  // A zero vector yields the default point instead of dividing by zero.
  if (len == 0) return {};
  return {v.X / len, v.Y / len};
}

TDoublePoint NormalizeDoublePoint(TDoublePoint v) {
  const double len = DoublePointLength(v);
  if (len == 0) return {};
  return {v.X / len, v.Y / len};
}

// Angle in radians from the positive x-axis, in (-pi/2, 3pi/2) before positive maps negatives into
// [0, 2pi). For example, (-1, -1) gives atan(1) + pi = 5pi/4.
float VectorAngle(float dx, float dy, bool positive) {
  constexpr float pi = std::numbers::pi_v<float>;
  float angle;
  if (std::fabs(dx) >= std::fabs(dy)) {
    if (dx == 0)
      angle = 0;
    else
      angle = std::atan(dy / dx) + (dx < 0 ? pi : 0);
  } else if (dx > 1e-6f) {
    angle = std::atan(dy / dx);  // the cotangent form arccot(dx/dy) of the steep case
  } else if (dx < -1e-6f) {
    angle = std::atan(dy / dx) + pi;
  } else if (std::fabs(dy) <= 1e-6f) {
    angle = 0;
  } else {
    angle = dy > 0 ? pi / 2 : -pi / 2;
  }
  if (positive && angle < 0) angle += 2 * pi;
  return angle;
}

bool CircleIntersection(TFloatPoint c1, TFloatPoint c2, float r1, float r2, TFloatPoint& p1, TFloatPoint& p2) {
  const float dx = c2.X - c1.X, dy = c2.Y - c1.Y;
  const float d = FloatPointLength({dx, dy});
  // Fails when the circles lie apart, when one lies inside the other, or when the centres
  // coincide.
  if (r1 + r2 < d || d < std::fabs(r1 - r2) || d == 0) return false;
  // a is the distance from c1 to the chord's midpoint along the centre line, and h is half the
  // chord. The clamp absorbs rounding when the circles just touch. For c1 = (0,0), c2 = (2,0), r1
  // = r2 = 2: a = 1, h ≈ 1.732, p1 = (1, -1.732), p2 = (1, 1.732).
  const float a = (r1 * r1 - r2 * r2 + d * d) / (2 * d);
  const float h = std::sqrt(std::max(r1 * r1 - a * a, 0.0f));
  const float mx = c1.X + dx * a / d, my = c1.Y + dy * a / d;
  p1 = {mx + dy * h / d, my - dx * h / d};
  p2 = {mx - dy * h / d, my + dx * h / d};
  return true;
}

bool CircleTangentPoints(TFloatPoint c, TFloatPoint p, float r, TFloatPoint& t1, TFloatPoint& t2) {
  // The tangent points see C and P at a right angle, so they lie on the circle with diameter CP.
  const TFloatPoint mid{(c.X + p.X) / 2, (c.Y + p.Y) / 2};
  const float radius = FloatPointLength({p.X - c.X, p.Y - c.Y}) / 2;
  return CircleIntersection(c, mid, r, radius, t1, t2);
}

TVector3 TransformVector3(const TMatrix4& m, TVector3 v) {
  const auto& a = m.M;
  return {v.X * a[0][0] + v.Y * a[1][0] + v.Z * a[2][0] + a[3][0],
          v.X * a[0][1] + v.Y * a[1][1] + v.Z * a[2][1] + a[3][1],
          v.X * a[0][2] + v.Y * a[1][2] + v.Z * a[2][2] + a[3][2]};
}

// The factors are swapped, so r = m2·m1 and m2 acts first on a row vector.
void MultiplyMatrix4(const TMatrix4& m1, const TMatrix4& m2, TMatrix4& r) { r = Product(m2, m1); }

void MultiplyMatrix4Scalar(const TMatrix4& m, float s, TMatrix4& r) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.M[i][j] = m.M[i][j] * s;
}

float Determinant4(const TMatrix4& m) {
  float det = 0;
  // Laplace expansion down column 0 with alternating signs.
  for (int i = 0; i < 4; ++i) det += (i % 2 == 0 ? 1 : -1) * m.M[i][0] * Minor3(m, i, 0);
  return det;
}

void InvertMatrix4(const TMatrix4& m, TMatrix4& r) {
  const float f = 1 / Determinant4(m);
  TMatrix4 adj;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) adj.M[i][j] = ((i + j) % 2 == 0 ? 1 : -1) * Minor3(m, j, i) * f;
  r = adj;
}

TMatrix4 TranslationMatrix4(float x, float y, float z) {
  TMatrix4 m;
  // Row 3 holds the translation, matching TransformVector3.
  m.M[3][0] = x;
  m.M[3][1] = y;
  m.M[3][2] = z;
  return m;
}

TMatrix4 ScalingMatrix4(float sx, float sy, float sz) {
  TMatrix4 m;
  m.M[0][0] = sx;
  m.M[1][1] = sy;
  m.M[2][2] = sz;
  return m;
}

TMatrix4 RotationXMatrix4(TVector3 pivot, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  TMatrix4 m;
  m.M[1][1] = c;
  m.M[1][2] = s;
  m.M[2][1] = -s;
  m.M[2][2] = c;
  return AboutPivot(pivot, m);
}

TMatrix4 RotationYMatrix4(TVector3 pivot, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  TMatrix4 m;
  m.M[0][0] = c;
  m.M[0][2] = -s;
  m.M[2][0] = s;
  m.M[2][2] = c;
  return AboutPivot(pivot, m);
}

TMatrix4 RotationZMatrix4(TVector3 pivot, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  TMatrix4 m;
  m.M[0][0] = c;
  m.M[0][1] = s;
  m.M[1][0] = -s;
  m.M[1][1] = c;
  return AboutPivot(pivot, m);
}

void RotationMatrix4(TVector3 pivot, float angleX, float angleY, float angleZ, TMatrix4& r) {
  // With row vectors, the Z rotation applies first, then Y, then X, each about the same pivot.
  r = Product(Product(RotationZMatrix4(pivot, angleZ), RotationYMatrix4(pivot, angleY)),
              RotationXMatrix4(pivot, angleX));
}

}  // namespace ost
