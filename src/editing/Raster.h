// The snap raster of the layout designer: sorted X and Y coordinates in relative units (1.0 = the
// full content width or height) and the tolerance rule that pulls a nearby value onto them. The
// host builds the view's grid with Build or BuildForAspect; the point editors fill their own rasters
// from that grid, from the points that stay put, and from the multiples of 45 degrees for angles.
//
// Threads: main thread only, like the editors that own rasters.
#pragma once

#include <cstdint>
#include <span>

#include "framework/ListTools.h"
#include "platform/Object.h"

namespace ost {

struct TExtendedPoint {
  long double X = 0;
  long double Y = 0;
};

struct TExtendedRect {
  long double Left = 0;
  long double Top = 0;
  long double Right = 0;
  long double Bottom = 0;
};

class TRaster : public TObject {
  OST_CLASS(TRaster, TObject)
 public:
  // The divisions the last build used.
  std::int32_t EffectiveDivisions = 0;
  // A value snaps when it is nearer to a list value than this share of the spacing around it.
  long double RelativeTolerance = 0.5;
  bool Enabled = true;
  // Grid cells along the longer side.
  std::int32_t Divisions = 24;
  // Coordinates outside it are not snapped (bounds included).
  TExtendedRect SnapRange{0, 0, 1, 1};
  // When not 0, a value must also be nearer than this to snap.
  long double AbsoluteTolerance = 0;
  TExtendedList XValues;  // kept sorted
  TExtendedList YValues;

  void Clear();
  // Snapped is Value, or the list value it snaps to (True).
  bool SnapValue(const TExtendedList& list, long double& snapped, long double value) const;
  // SnapValue on the X or Y list when enabled and inside SnapRange.
  bool SnapX(long double& snapped, long double x) const;
  bool SnapY(long double& snapped, long double y) const;
  // Both axes; True when either snapped.
  bool SnapPoint(const TExtendedPoint& point, TExtendedPoint& snapped) const;
  // Over all Points, the signed smallest displacement per axis of the points that snapped on either
  // axis; (0, 0) and False when none snapped.
  bool SnapPoints(std::span<const TExtendedPoint> points, TExtendedPoint& offset) const;
  // SnapValue on the X list, without the range or the enable check.
  long double SnapToList(long double value) const;

  // A square grid of about Divisions cells along the longer side of Width x Height pixels, its lines
  // as relative coordinates; WithEdges adds 0, 0.5 and 1; Centred builds it out from the middle.
  virtual void Build(std::int32_t width, std::int32_t height, bool withEdges, bool centred);
  // Build, where a side of 0 is first derived from the other side and the aspect.
  virtual void BuildForAspect(std::int32_t width, std::int32_t height, long double aspectWidth,
                              long double aspectHeight, bool withEdges, bool centred);
};

}  // namespace ost
