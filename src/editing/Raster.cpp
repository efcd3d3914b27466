/*
 * Snaps coordinates to the sorted value lists XValues and YValues, which are fractions of the
 * view. SnapX and SnapY first check Enabled and SnapRange, and SnapValue snaps to the nearest
 * value when it lies within a share of the local spacing. Build fills both lists with an even grid
 * for a pixel size and a division count, and sorts them. Lists filled by hand must be sorted
 * before snapping.
 */
#include "editing/Raster.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/SysUtils.h"

namespace ost {
namespace {

// Rounded (halves to even) and held inside the Integer range, also for values that are no number.
std::int32_t RoundToInt32(long double value) {
  if (std::isnan(value)) return 0;
  const long double clamped = std::clamp<long double>(value, std::numeric_limits<std::int32_t>::min(),
                                                      std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(Round(static_cast<double>(clamped)));
}

}  // namespace

void TRaster::Clear() {
  XValues.Clear();
  YValues.Clear();
}

bool TRaster::SnapValue(const TExtendedList& list, long double& snapped, long double value) const {
  snapped = value;
  const int count = list.GetCount();
  // On an empty list the value is left unchanged and nothing snaps.
  if (count == 0) return false;
  int nearest = 0;
  long double best = std::fabs(value - list.GetItem(0));
  for (int i = 1; i < count; ++i) {
    const long double distance = std::fabs(value - list.GetItem(i));
    if (distance < best) {
      best = distance;
      nearest = i;
    }
  }
  // Take the list {0, 0.25, 0.5} with RelativeTolerance 0.1. For the value 0.27, the nearest item
  // is 0.25 and d = 0.02 > 0, so the spacing is 0.25 up to 0.5. Since 0.02 < 0.025, the value
  // snaps to 0.25. A single value uses AbsoluteTolerance as its spacing, or 0.1 when that is 0.
  const long double d = value - list.GetItem(nearest);
  long double spacing;
  if (count == 1)
    spacing = AbsoluteTolerance != 0 ? AbsoluteTolerance : 0.1L;
  else if (nearest == 0)
    spacing = list.GetItem(1) - list.GetItem(0);
  else if (d > 0 && nearest < count - 1)
    spacing = list.GetItem(nearest + 1) - list.GetItem(nearest);
  else
    spacing = list.GetItem(nearest) - list.GetItem(nearest - 1);
  // The negated test also rejects NaN distances.
  if (!(std::fabs(d) < spacing * RelativeTolerance)) return false;
  // An AbsoluteTolerance of 0 removes this second limit.
  if (AbsoluteTolerance != 0 && !(std::fabs(d) < AbsoluteTolerance)) return false;
  snapped = list.GetItem(nearest);
  return true;
}

bool TRaster::SnapX(long double& snapped, long double x) const {
  snapped = x;
  if (!Enabled || x < SnapRange.Left || x > SnapRange.Right) return false;
  return SnapValue(XValues, snapped, x);
}

bool TRaster::SnapY(long double& snapped, long double y) const {
  snapped = y;
  if (!Enabled || y < SnapRange.Top || y > SnapRange.Bottom) return false;
  return SnapValue(YValues, snapped, y);
}

bool TRaster::SnapPoint(const TExtendedPoint& point, TExtendedPoint& snapped) const {
  // Both axes are always tried, and an axis that does not snap keeps its input.
  const bool x = SnapX(snapped.X, point.X);
  const bool y = SnapY(snapped.Y, point.Y);
  return x || y;
}

bool TRaster::SnapPoints(std::span<const TExtendedPoint> points, TExtendedPoint& offset) const {
  constexpr long double kLargest = std::numeric_limits<long double>::max();
  offset = {kLargest, kLargest};
  bool any = false;
  for (const TExtendedPoint& point : points) {
    TExtendedPoint snapped;
    if (!SnapPoint(point, snapped)) continue;
    any = true;
    // Each snapping point adds both axes, and an axis it did not snap adds 0. The smallest shift
    // per axis wins.
    offset.X = std::min(offset.X, snapped.X - point.X);
    offset.Y = std::min(offset.Y, snapped.Y - point.Y);
  }
  if (!any) offset = {};
  return any;
}

// Only XValues is used, without the Enabled or SnapRange checks.
long double TRaster::SnapToList(long double value) const {
  long double snapped;
  SnapValue(XValues, snapped, value);
  return snapped;
}

void TRaster::Build(std::int32_t width, std::int32_t height, bool withEdges, bool centred) {
  // The size clamps below keep these divisions from dividing by zero.
  EffectiveDivisions = std::max(Divisions, 1);
  const long double w = std::max(width, 1);
  const long double h = std::max(height, 1);
  Clear();
  long double cell = w / EffectiveDivisions;
  if (cell == 0) cell = 1;
  // Take 800 x 450 pixels with 16 divisions. The cell is 50 pixels and rows is 9, so n = 16 along
  // the 800-pixel side.
  const auto rows = RoundToInt32(h / cell);
  std::int32_t n;
  long double longSide;
  if (EffectiveDivisions > rows) {
    n = EffectiveDivisions;
    longSide = w;
  } else {
    n = rows;
    longSide = h;
  }
  if (withEdges) {
    for (const long double v : {0.0L, 0.5L, 1.0L}) {
      XValues.Add(v);
      YValues.Add(v);
    }
  }
  std::int32_t cx, cy;
  if (centred) {
    XValues.Add(0.5L);
    YValues.Add(0.5L);
    cx = cy = 2;
    for (std::int32_t t = 1; t <= n / 2; ++t) {
      const long double v = static_cast<long double>(t) / n * longSide / w;
      const long double u = static_cast<long double>(t) / n * longSide / h;
      if (v < 0.5L) {
        XValues.Add(0.5L + v);
        XValues.Add(0.5L - v);
        cx += 2;
      }
      if (u < 0.5L) {
        YValues.Add(0.5L + u);
        YValues.Add(0.5L - u);
        cy += 2;
      }
    }
  } else {
    cx = cy = 1;
    // In the 800 x 450 example, X gets o/16 for o = 1 to 15 and Y gets o/9 for o = 1 to 8, since
    // 9/9 is not below 1.
    for (std::int32_t o = 1; o <= n - 1; ++o) {
      const long double v = longSide / w * o / n;
      const long double u = longSide / h * o / n;
      if (v < 1) {
        XValues.Add(v);
        ++cx;
      }
      if (u < 1) {
        YValues.Add(u);
        ++cy;
      }
    }
  }
  // The snap range reaches one count-th of the long side past each edge. In the 800 x 450 example,
  // X runs from -1/16 to 1 + 1/16 and Y from about -0.1975 to 1.1975.
  SnapRange = {-(longSide / cx / w), -(longSide / cy / h), 1 + longSide / cx / w, 1 + longSide / cy / h};
  XValues.Sort();
  YValues.Sort();
}

void TRaster::BuildForAspect(std::int32_t width, std::int32_t height, long double aspectWidth, long double aspectHeight,
                             bool withEdges, bool centred) {
  // A zero side comes from the aspect. For example, a width of 0 with a height of 450 and a 16:9
  // aspect gives a width of 800. Without an aspect, the side becomes a square's.
  if (width == 0 || height == 0) {
    if (aspectWidth != 0 && aspectHeight != 0) {
      if (width == 0)
        width = RoundToInt32(aspectWidth / aspectHeight * height);
      else
        height = RoundToInt32(aspectHeight / aspectWidth * width);
    } else if (width == 0) {
      width = height;
    } else {
      height = width;
    }
  }
  Build(width, height, withEdges, centred);
}

}  // namespace ost
