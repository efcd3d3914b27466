/*
 * Builds affine float matrices by appending translation, scale, skew and rotation to a running
 * matrix, and inverts them. It also converts them to 16.16 fixed point, where polygon points are
 * transformed with wrapping integer arithmetic. Path length comes from sampling a position
 * function with ever finer chords until the sum settles. Size changes are read from the width and
 * height interpolations of a movement path.
 */
#include "imaging/Geometry2D.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace ost {

namespace {

// m followed by t: a point goes through m first.
void Append(TFloatMatrix& m, const TFloatMatrix& t) {
  // The product goes into r first, because every entry of m is read again for each column j.
  TFloatMatrix r = IdentityMatrix;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float sum = 0;
      // Points are row vectors multiplied on the left, so m * t applies m before t.
      for (int k = 0; k < 3; ++k) sum += m[i][k] * t[k][j];
      r[i][j] = sum;
    }
  m = r;
}

TFixed ToFixedClamped(float v) {
  // 32767 * 65536 still fits; the clamp keeps larger entries from wrapping around. NaN has no
  // fixed-point value; it becomes 0 rather than an undefined conversion.
  if (std::isnan(v)) return 0;
  const double clamped = std::clamp(static_cast<double>(v), -32768.0, 32767.0);
  // nearbyint rounds by the current rounding mode, which is halves to even by default; an entry
  // such as 40000.0 is first clamped to 32767.
  return static_cast<TFixed>(std::nearbyint(clamped * 65536.0));
}

TFixed WrapToFixed(std::int64_t v) { return static_cast<TFixed>(static_cast<std::uint32_t>(v)); }

// Paths are sampled at most this often per chord sum, so a path whose sums never settle (NaN
// positions, a huge time span) ends instead of sampling for hours.
constexpr double kMaxChordSamples = 1 << 20;

double ChordSum(const TPathPosition& position, double start, double span, double h) {
  double sum = 0;
  TDoublePoint prev = position(start);
  // Steps are counted in multiples of h, so a span that h divides exactly reaches its end time
  // without rounding drift.
  for (double k = 1; k * h <= span; ++k) {
    const TDoublePoint next = position(start + k * h);
    sum += DoublePointLength({next.X - prev.X, next.Y - prev.Y});
    prev = next;
  }
  return sum;
}

}  // namespace

void MatrixTranslate(TFloatMatrix& m, float dx, float dy) {
  TFloatMatrix t = IdentityMatrix;
  t[2][0] = dx;
  t[2][1] = dy;
  Append(m, t);
}

void MatrixScale(TFloatMatrix& m, float sx, float sy) {
  TFloatMatrix t = IdentityMatrix;
  t[0][0] = sx;
  t[1][1] = sy;
  Append(m, t);
}

void MatrixSkew(TFloatMatrix& m, float fx, float fy) {
  TFloatMatrix t = IdentityMatrix;
  t[1][0] = fx;
  t[0][1] = fy;
  Append(m, t);
}

void MatrixRotate(TFloatMatrix& m, float cx, float cy, float alpha) {
  // For a non-zero centre the point is moved to the origin, rotated and moved back; about the
  // origin both translations are skipped.
  const bool pivot = cx != 0 || cy != 0;
  if (pivot) MatrixTranslate(m, -cx, -cy);
  const float a = alpha * std::numbers::pi_v<float> / 180;
  const float c = std::cos(a), s = std::sin(a);
  TFloatMatrix t = IdentityMatrix;
  // With row vectors this maps (x, y) to (x c + y s, -x s + y c), so at 90 degrees (1, 0) goes to
  // (0, -1).
  t[0][0] = c;
  t[1][0] = s;
  t[0][1] = -s;
  t[1][1] = c;
  Append(m, t);
  if (pivot) MatrixTranslate(m, cx, cy);
}

void GetInverseMatrix(const TFloatMatrix& m, TFloatMatrix& r) {
  const auto& a = m;
  const float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
  const float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
  const float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
  const float det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
  if (std::fabs(det) < 1e-5f) {
    r = IdentityMatrix;
    return;
  }
  // The inverse is the transposed cofactor matrix divided by the determinant; determinants under
  // 1e-5 were answered with the identity instead.
  const float f = 1 / det;
  TFloatMatrix inv = IdentityMatrix;
  inv[0][0] = c00 * f;
  inv[1][0] = c01 * f;
  inv[2][0] = c02 * f;
  inv[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * f;
  inv[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * f;
  inv[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * f;
  inv[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * f;
  inv[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * f;
  inv[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * f;
  r = inv;
}

TFloatPoint TransformFloatPoint(const TFloatMatrix& m, TFloatPoint p) {
  return {p.X * m[0][0] + p.Y * m[1][0] + m[2][0], p.X * m[0][1] + p.Y * m[1][1] + m[2][1]};
}

bool PointInFloatRect(const TFloatRect& r, TFloatPoint p) {
  return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
}

TFixedMatrix FloatToFixedMatrix(const TFloatMatrix& m) {
  TFixedMatrix f;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) f.M[i][j] = ToFixedClamped(m[i][j]);
  return f;
}

void TransformFixedPoints(const TArrayOfFixedPoint& src, TArrayOfFixedPoint& dst, const TFixedMatrix& f) {
  const auto& a = f.M;
  dst.resize(src.size());
  for (std::size_t i = 0; i < src.size(); ++i) {
    const TFixedPoint p = src[i];
    // Summed in 64 bits and wrapped to 32 like the products, never a signed overflow.
    dst[i].X = WrapToFixed(std::int64_t{FixedMul(a[0][0], p.X)} + FixedMul(a[1][0], p.Y) + a[2][0]);
    dst[i].Y = WrapToFixed(std::int64_t{FixedMul(a[0][1], p.X)} + FixedMul(a[1][1], p.Y) + a[2][1]);
  }
}

void TransformFixedPolygon(const TArrayOfFixedPoint& src, TArrayOfFixedPoint& dst, const TFloatMatrix& m) {
  TransformFixedPoints(src, dst, FloatToFixedMatrix(m));
}

void CopyFixedPolygon(const TArrayOfArrayOfFixedPoint& src, TArrayOfArrayOfFixedPoint& dst) { dst = src; }

float PathArcLength(const TPathPosition& position, double startTime, double endTime) {
  const double span = endTime - startTime;
  // The negated test also rejects a NaN span.
  if (!(span > 0)) return 0;
  double sum = ChordSum(position, startTime, span, span);
  // The first sum is the single chord from start to end. Each round halves h, and the loop stops
  // once two sums differ by under 1e-6, when h falls below 1e-5, or when the span would need more
  // than 2^20 chords.
  for (double h = span / 2; h >= 1e-5 && span / h <= kMaxChordSamples; h /= 2) {
    const double next = ChordSum(position, startTime, span, h);
    const bool settled = std::fabs(next - sum) < 1e-6;
    sum = next;
    if (settled) break;
  }
  return static_cast<float>(sum);
}

bool PathChangesSize(const TInterpolation& width, const TInterpolation& height) {
  // Only the width keys are counted. t receives the time of each extreme and is not used.
  if (width.Keys.size() < 2) return false;
  float t;
  return width.GetMaxValue(t) != width.GetMinValue(t) || height.GetMaxValue(t) != height.GetMinValue(t);
}

void EnsurePathPrepared(TMovementPath& path) { path.EnsurePrepared(); }

float PathArcLength(TMovementPath& path, double startTime, double endTime) {
  EnsurePathPrepared(path);
  const auto& ips = path.GetInterpolations();
  if (ips.size() < 2) return 0;
  return PathArcLength([&](double t) { return DoublePoint(ips[0].GetValue(-1, t), ips[1].GetValue(-1, t)); },
                       startTime, endTime);
}

bool PathChangesSize(TMovementPath& path) {
  EnsurePathPrepared(path);
  const auto& ips = path.GetInterpolations();
  // Width and height are components 3 and 4, so five interpolations are needed.
  return path.GetKeyCount() >= 2 && ips.size() >= 5 && PathChangesSize(ips[3], ips[4]);
}

double GetPathComponentMax(TMovementPath& path, int index, double& time) { return path.GetComponentMax(index, time); }
double GetPathComponentMin(TMovementPath& path, int index, double& time) { return path.GetComponentMin(index, time); }

}  // namespace ost
