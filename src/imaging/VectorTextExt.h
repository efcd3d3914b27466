// Vector text along a keyframed path: one path per line, spread symmetrically across the text's
// path 1.5 font sizes apart, re-timed to uniform speed, with the characters spaced along it by their
// glyph widths and sized and turned by the path.
//
// Path positions are relative to the target bitmap (X in widths, Y in heights); internally Y is
// converted to width units so that one unit is the bitmap width on both axes. Sizes are relative to
// the width of the path's first key. Times are in milliseconds.
#pragma once

#include <string>
#include <vector>

#include "imaging/VectorText.h"

namespace ost {

class TVectorTextExt : public TVectorText {
 public:
  explicit TVectorTextExt(TGlyphSourceFactory glyphSources = DefaultGlyphSourceFactory());
  ~TVectorTextExt() override;

  double Time = 0;  // the time at which the characters are placed
  // First and last character time of the last placement.
  double MinCharTime = 2147483647.0, MaxCharTime = -2147483647.0;

  // Path modes 0 and 2 draw plain text; 1 and 3 need a path (nullptr without one) and draw along it,
  // adding the whole bitmap's rectangle to the answer.
  std::unique_ptr<TRectList> DrawTo(TBitmap32* bitmap, bool boundsOnly, float x, float y, float wrapWidth) override;

  // The matrix that places a visible character on its line path at Time; the identity without
  // path, line paths or visibility.
  void GetCharPathPlacement(int index, TFloatMatrix& m);
  // Positions each line's characters along its line path at time T (sets their PathTime).
  void PlaceCharsOnPaths(double t);

  const TMovementPath* GetSmoothedPath() const { return smoothedPath_.get(); }
  int GetLinePathCount() const { return static_cast<int>(linePaths_.size()); }
  TMovementPath& GetLinePath(int line) { return *linePaths_.at(static_cast<std::size_t>(line)); }

 private:
  void BuildLineTexts();
  void BuildSmoothedPath();
  void BuildLinePaths();
  void RetimeLinePaths();
  double FirstWidth(double floor) const;
  int TargetWidth() const;
  int TargetHeight() const;

  TOwnedObject<TMovementPath> smoothedPath_;
  std::vector<TOwnedObject<TMovementPath>> linePaths_;
  std::vector<std::u16string> lineTexts_;
  std::vector<int> lineFirst_, lineLast_;
  std::vector<double> lineTimeOffsets_;
  TBitmap32* drawBitmap_ = nullptr;  // the bitmap of the running draw, when TargetBitmap is not set
};

// The distance test of the path placement: L = Q.Width * a1 is answered through `l`, and the answer
// is whether |P - Q|^2 <= ((L * a4 + a3) * a2)^2, for points (X, Y, Width).
struct TPathSample {
  double X = 0, Y = 0, Width = 0;
};
bool IsWithinPathDistance(const TPathSample& p, const TPathSample& q, double a1, double a2, double a3, double a4,
                          double& l);

}  // namespace ost
