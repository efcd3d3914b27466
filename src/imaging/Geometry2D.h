// 2-D geometry beside vector text: building affine float matrices, their 16.16 fixed-point form and
// the transformation of fixed-point polygons, a point-in-rectangle test, and length and size queries
// on keyframed paths.
#pragma once

#include <functional>
#include <vector>

#include "imaging/Interpolation.h"
#include "imaging/TimeToValue.h"
#include "imaging/VectorMath.h"
#include "imaging/bitmap/Polygons.h"
#include "imaging/bitmap/Transforms.h"
#include "platform/Geometry.h"

namespace ost {

// TFloatMatrix, the affine matrix of Singles, is the bitmap layer's (imaging/bitmap/Transforms.h):
// a point (x, y) maps to (x*M[0][0] + y*M[1][0] + M[2][0], x*M[0][1] + y*M[1][1] + M[2][1]).

// The same in 16.16 fixed point.
struct TFixedMatrix {
  TFixed M[3][3] = {{FixedOne, 0, 0}, {0, FixedOne, 0}, {0, 0, FixedOne}};
};


// Every operation is applied after what M already does.
void MatrixTranslate(TFloatMatrix& m, float dx, float dy);
void MatrixScale(TFloatMatrix& m, float sx, float sy);
void MatrixSkew(TFloatMatrix& m, float fx, float fy);
// Rotation by alpha degrees about (cx, cy).
void MatrixRotate(TFloatMatrix& m, float cx, float cy, float alpha);
// The inverse of m; the identity when m is (nearly) singular.
void GetInverseMatrix(const TFloatMatrix& m, TFloatMatrix& r);
// The point applied to m.
TFloatPoint TransformFloatPoint(const TFloatMatrix& m, TFloatPoint p);

// Right and bottom edges excluded.
bool PointInFloatRect(const TFloatRect& r, TFloatPoint p);

// (a * b) >> 16 in 64 bits, truncated to 32.
inline TFixed FixedMul(TFixed a, TFixed b) {
  return static_cast<TFixed>(static_cast<std::uint32_t>((static_cast<std::int64_t>(a) * b) >> 16));
}
// Each used entry clamped to [-32768, 32767] and rounded (halves to even) to 16.16.
TFixedMatrix FloatToFixedMatrix(const TFloatMatrix& m);
void TransformFixedPoints(const TArrayOfFixedPoint& src, TArrayOfFixedPoint& dst, const TFixedMatrix& f);
void TransformFixedPolygon(const TArrayOfFixedPoint& src, TArrayOfFixedPoint& dst, const TFloatMatrix& m);
void CopyFixedPolygon(const TArrayOfArrayOfFixedPoint& src, TArrayOfArrayOfFixedPoint& dst);

// Position (components X and Y) of a keyframed path at a time.
using TPathPosition = std::function<TDoublePoint(double time)>;
// Arc length of the path between two times by chord sums refined until they settle; 0 when
// endTime <= startTime.
float PathArcLength(const TPathPosition& position, double startTime, double endTime);
// True when a path with at least two keys changes its width or its height: the interpolated
// curve's maximum differs from its minimum. The interpolations must be recalculated.
bool PathChangesSize(const TInterpolation& width, const TInterpolation& height);

// The same on movement paths (components 0 X, 1 Y, 2 angle, 3 width, 4 height); each prepares the
// path's interpolations first when a key changed.
void EnsurePathPrepared(TMovementPath& path);
float PathArcLength(TMovementPath& path, double startTime, double endTime);
bool PathChangesSize(TMovementPath& path);
double GetPathComponentMax(TMovementPath& path, int index, double& time);
double GetPathComponentMin(TMovementPath& path, int index, double& time);

}  // namespace ost
