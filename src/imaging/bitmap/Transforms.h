// Affine transformations of bitmaps. A transformation maps source positions to destination
// positions; drawing samples the source at the reverse-mapped centre of every destination pixel with
// the source's resampler, row by row over the worker pool.
#pragma once

#include <array>

#include "imaging/bitmap/Bitmap32.h"

namespace ost {

// The 3 x 3 float matrix indexed [column][row]: a point (x, y) maps to
// (x * M[0][0] + y * M[1][0] + M[2][0], x * M[0][1] + y * M[1][1] + M[2][1]).
using TFloatMatrix = std::array<std::array<float, 3>, 3>;

inline constexpr TFloatMatrix IdentityMatrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

// a * b: the result maps a point first by b, then by a.
TFloatMatrix Mult(const TFloatMatrix& a, const TFloatMatrix& b);
// The inverse; the zero matrix for a singular one.
TFloatMatrix Invert(const TFloatMatrix& m);
TFloatPoint TransformPoint(const TFloatMatrix& m, float x, float y);

class TAffineTransformation {
 public:
  // The part of the source that is transformed; all zero means the whole source bitmap.
  TFloatRect SrcRect{};
  TFloatMatrix Matrix = IdentityMatrix;

  void Clear() { Matrix = IdentityMatrix; }
  // Each operation is applied after the current transformation.
  void Translate(float dx, float dy);
  void Scale(float sx, float sy);
  void Rotate(float cx, float cy, float degrees);  // about (cx, cy), counter-clockwise on screen
  void Skew(float fx, float fy);

  TFloatPoint Transform(float x, float y) const { return TransformPoint(Matrix, x, y); }
  TFloatPoint ReverseTransform(float x, float y) const { return TransformPoint(Invert(Matrix), x, y); }
  // The smallest rectangle holding the transformed source rectangle, sides rounded to nearest.
  TRect GetTransformedBounds() const;
};

class TMultiThreadedRegularRasterizer;

// Draws src transformed onto dst within dstClip (and dst's bounds), combined by src's draw mode,
// combine mode, master alpha and pixel combiner. samplingX/Y above 1 average that many samples per
// pixel in each direction (for strong reductions). A rasterizer given is used instead of a new one
// and stays the caller's.
void Transform(TBitmap32& dst, const TBitmap32& src, const TAffineTransformation& transformation, const TRect& dstClip,
               int samplingX = 1, int samplingY = 1, TMultiThreadedRegularRasterizer* rasterizer = nullptr);
void Transform(TBitmap32& dst, const TBitmap32& src, const TAffineTransformation& transformation);

}  // namespace ost
