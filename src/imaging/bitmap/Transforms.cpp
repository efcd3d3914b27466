/*
 * Builds affine transformations as 3 x 3 float matrices and draws bitmaps through them. Mult
 * composes matrices and Invert reverses one. Translate, Scale, Rotate and Skew each multiply a new
 * matrix onto the left, so it applies after the current one. The bitmap Transform bounds the
 * transformed source rectangle and clips it to the destination. It then hands the inverted matrix,
 * the source's resampler and its combine settings to a rasterizer, which fills the destination.
 */
#include "imaging/bitmap/Transforms.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "imaging/bitmap/MultiThreadedRasterizer.h"

namespace ost {

TFloatMatrix Mult(const TFloatMatrix& a, const TFloatMatrix& b) {
  TFloatMatrix r{};
  for (int col = 0; col < 3; ++col)
    for (int row = 0; row < 3; ++row)
      r[col][row] = a[0][row] * b[col][0] + a[1][row] * b[col][1] + a[2][row] * b[col][2];
  return r;
}

TFloatMatrix Invert(const TFloatMatrix& m) {
  double a = m[0][0], b = m[1][0], c = m[2][0];
  double d = m[0][1], e = m[1][1], f = m[2][1];
  double det = a * e - b * d;
  // For a near-singular matrix the result is the value-initialized all-zero matrix, which maps
  // every point to (0, 0).
  if (std::fabs(det) < 1e-12) return {};
  // Inverts the 2 x 2 linear part; the translation becomes minus the inverse applied to (c, f).
  // Example: scale 2 and translate 10 give ia 0.5 and a new translation of -5.
  double ia = e / det, ib = -b / det, id = -d / det, ie = a / det;
  TFloatMatrix r = IdentityMatrix;
  r[0][0] = static_cast<float>(ia);
  r[1][0] = static_cast<float>(ib);
  r[2][0] = static_cast<float>(-(ia * c + ib * f));
  r[0][1] = static_cast<float>(id);
  r[1][1] = static_cast<float>(ie);
  r[2][1] = static_cast<float>(-(id * c + ie * f));
  return r;
}

TFloatPoint TransformPoint(const TFloatMatrix& m, float x, float y) {
  return {x * m[0][0] + y * m[1][0] + m[2][0], x * m[0][1] + y * m[1][1] + m[2][1]};
}

void TAffineTransformation::Translate(float dx, float dy) {
  TFloatMatrix t = IdentityMatrix;
  t[2][0] = dx;
  t[2][1] = dy;
  Matrix = Mult(t, Matrix);
}

void TAffineTransformation::Scale(float sx, float sy) {
  TFloatMatrix s = IdentityMatrix;
  s[0][0] = sx;
  s[1][1] = sy;
  Matrix = Mult(s, Matrix);
}

void TAffineTransformation::Rotate(float cx, float cy, float degrees) {
  // Moves (cx, cy) to the origin, rotates, then moves it back, so the centre stays fixed.
  if (cx != 0 || cy != 0) Translate(-cx, -cy);
  double radians = degrees * std::numbers::pi / 180.0;
  auto c = static_cast<float>(std::cos(radians)), s = static_cast<float>(std::sin(radians));
  TFloatMatrix r = IdentityMatrix;
  r[0][0] = c;
  r[1][1] = c;
  // This maps (x, y) to (x c + y s, -x s + y c). At 90 degrees, (1, 0) goes to (0, -1), which is
  // upward on a y-down screen.
  r[1][0] = s;
  r[0][1] = -s;
  Matrix = Mult(r, Matrix);
  if (cx != 0 || cy != 0) Translate(cx, cy);
}

void TAffineTransformation::Skew(float fx, float fy) {
  TFloatMatrix k = IdentityMatrix;
  k[1][0] = fx;
  k[0][1] = fy;
  Matrix = Mult(k, Matrix);
}

TRect TAffineTransformation::GetTransformedBounds() const {
  const TFloatRect& r = SrcRect;
  TFloatPoint p[4] = {Transform(r.Left, r.Top), Transform(r.Right, r.Top), Transform(r.Left, r.Bottom),
                      Transform(r.Right, r.Bottom)};
  float l = p[0].X, t = p[0].Y, rr = p[0].X, b = p[0].Y;
  for (const auto& q : p) {
    l = std::min(l, q.X);
    rr = std::max(rr, q.X);
    t = std::min(t, q.Y);
    b = std::max(b, q.Y);
  }
  // Rounds to nearest and clamps to plus or minus 1e9, so huge coordinates still fit a 32-bit
  // side.
  auto toInt = [](float v) { return static_cast<std::int32_t>(std::clamp<double>(std::nearbyint(v), -1e9, 1e9)); };
  return {toInt(l), toInt(t), toInt(rr), toInt(b)};
}

void Transform(TBitmap32& dst, const TBitmap32& src, const TAffineTransformation& transformation, const TRect& dstClip,
               int samplingX, int samplingY, TMultiThreadedRegularRasterizer* rasterizer) {
  if (dst.Empty() || src.Empty()) return;
  // A matrix with an infinite or undefined entry (from damaged settings) places no pixel anywhere.
  for (const auto& column : transformation.Matrix)
    for (const float v : column)
      if (!std::isfinite(v)) return;
  TAffineTransformation t = transformation;
  // The all-zero source rectangle becomes the whole source in this copy only; the caller's
  // transformation is not changed.
  if (t.SrcRect.Left == 0 && t.SrcRect.Top == 0 && t.SrcRect.Right == 0 && t.SrcRect.Bottom == 0)
    t.SrcRect = {0, 0, static_cast<float>(src.Width()), static_cast<float>(src.Height())};
  TRect bounds = t.GetTransformedBounds();
  // One pixel of margin: the edge pixels of the rounded bounds can still be partly covered.
  bounds = {bounds.Left - 1, bounds.Top - 1, bounds.Right + 1, bounds.Bottom + 1};
  TRect area = IntersectRect(IntersectRect(dstClip, dst.BoundsRect()), bounds);
  if (area.IsEmpty()) return;
  TTransformSampler sampler;
  sampler.Src = &src;
  sampler.Reverse = Invert(t.Matrix);
  sampler.Resampler = &src.Resampler();
  // Samples per pixel are kept between 1 and 16 in each direction.
  sampler.SamplingX = std::clamp(samplingX, 1, 16);
  sampler.SamplingY = std::clamp(samplingY, 1, 16);
  TCombineInfo combine;
  combine.DrawMode = src.DrawMode();
  combine.CombineMode = src.CombineMode();
  combine.MasterAlpha = src.MasterAlpha();
  combine.TransparentColor = src.OuterColor();
  combine.CombineCallBack = src.OnPixelCombine;
  // A blend at zero master alpha draws nothing, so rasterizing is skipped.
  if (combine.DrawMode == dmBlend && combine.MasterAlpha == 0) return;
  TMultiThreadedRegularRasterizer own;
  (rasterizer ? *rasterizer : own).Rasterize(dst, area, sampler, combine);
}

void Transform(TBitmap32& dst, const TBitmap32& src, const TAffineTransformation& transformation) {
  // Clips to dst's own clip rectangle with one sample per pixel.
  Transform(dst, src, transformation, dst.ClipRect());
}

}  // namespace ost
