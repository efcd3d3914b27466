/*
 * Checks how TRaster snaps a value to the nearest listed line. The tolerance comes from the gap on
 * the value's side of that line, and a nonzero AbsoluteTolerance limits it further. For a set of
 * points the lesser signed offset is taken. SnapRange gates snapping but not SnapToList. Build and
 * BuildForAspect lay out grids from pixel sizes.
 */
#include <gtest/gtest.h>

#include "editing/Raster.h"

namespace ost {
namespace {

// Adds the values in the order given; no values give an empty list.
TExtendedList ListOf(std::initializer_list<long double> values) {
  TExtendedList list;
  for (long double v : values) list.Add(v);
  return list;
}

TEST(Raster, SnapValueUsesTheSpacingOnTheValuesSide) {
  const struct {
    std::initializer_list<long double> list;
    long double absolute;
    long double value;
    bool snaps;
    long double expected;
    const char* why;
  } cases[] = {
      {{0, 0.5, 1}, 0, 0.2, true, 0, "nearest is the first: spacing 0.5, tolerance 0.25"},
      {{0, 0.5, 1}, 0, 0.3, true, 0.5, "nearer to 0.5"},
      {{0, 0.1, 1}, 0, 0.16, true, 0.1, "above 0.1 the gap is 0.9, not the 0.1 below"},
      {{0, 0.9, 1}, 0, 0.96, true, 1, "nearest is the last: the gap below it (0.1) gives 0.05"},
      {{0, 0.9, 1}, 0, 0.94, true, 0.9, "above 0.9 the gap is 0.1: 0.04 is inside 0.05"},
      {{0, 0.5, 1}, 0.1, 0.2, false, 0.2, "the absolute tolerance also limits"},
      {{0.4}, 0, 0.449, true, 0.4, "one value: 0.1 x 0.5"},
      {{0.4}, 0, 0.451, false, 0.451, "one value: just outside"},
      {{}, 0, 0.5, false, 0.5, "empty list"},
  };
  for (const auto& c : cases) {
    TRaster raster;
    raster.AbsoluteTolerance = c.absolute;
    // Starting at -1 shows that SnapValue writes a result either way: the line on success, the
    // unchanged value on failure.
    long double snapped = -1;
    EXPECT_EQ(raster.SnapValue(ListOf(c.list), snapped, c.value), c.snaps) << c.why;
    EXPECT_DOUBLE_EQ(static_cast<double>(snapped), static_cast<double>(c.expected)) << c.why;
  }
}

TEST(Raster, SnapPointsTakesTheSignedMinimum) {
  TRaster raster;
  raster.XValues = ListOf({0.2, 0.6});
  const TExtendedPoint points[] = {{0.19, 0.9}, {0.63, 0.9}};  // +0.01 and -0.03 to their lines
  TExtendedPoint offset;
  ASSERT_TRUE(raster.SnapPoints(points, offset));
  // Of the offsets +0.01 and -0.03 the lesser, -0.03, is taken.
  EXPECT_NEAR(static_cast<double>(offset.X), -0.03, 1e-12);

  // Disabled, both calls return false: SnapPoints sets a zero offset and SnapPoint copies the
  // point unchanged.
  raster.Enabled = false;
  EXPECT_FALSE(raster.SnapPoints(points, offset));
  EXPECT_EQ(offset.X, 0);
  TExtendedPoint snapped;
  EXPECT_FALSE(raster.SnapPoint(points[0], snapped));
  EXPECT_EQ(snapped.X, points[0].X);
}

TEST(Raster, RangeLimitsSnappingButNotSnapToList) {
  TRaster raster;
  raster.XValues = ListOf({0, 45, 90});
  // With gaps of 45, a relative tolerance of 0.2 gives 9. So 44, lying 1 from 45, would snap but
  // for the range, while 30, lying 15 from 45, stays as it is.
  raster.RelativeTolerance = 0.2;
  long double snapped;
  EXPECT_FALSE(raster.SnapX(snapped, 44));  // outside 0..1
  EXPECT_EQ(raster.SnapToList(44), 45);
  EXPECT_EQ(raster.SnapToList(30), 30);
}

TEST(Raster, BuildMakesASquareGrid) {
  TRaster raster;
  // At 1000 x 500 the cells of 1000/24 and 500/12 pixels are both about 41.7, so square. Only
  // inner lines are listed, and SnapRange reaches one cell past the left and right edges and two
  // cells past the top and bottom.
  raster.Build(1000, 500, false, false);
  ASSERT_EQ(raster.XValues.GetCount(), 23);
  ASSERT_EQ(raster.YValues.GetCount(), 11);
  for (int i = 0; i < 23; ++i) EXPECT_NEAR(static_cast<double>(raster.XValues.GetItem(i)), (i + 1) / 24.0, 1e-12);
  for (int i = 0; i < 11; ++i) EXPECT_NEAR(static_cast<double>(raster.YValues.GetItem(i)), (i + 1) / 12.0, 1e-12);
  EXPECT_NEAR(static_cast<double>(raster.SnapRange.Left), -1 / 24.0, 1e-12);
  EXPECT_NEAR(static_cast<double>(raster.SnapRange.Top), -1 / 6.0, 1e-12);
  EXPECT_NEAR(static_cast<double>(raster.SnapRange.Right), 1 + 1 / 24.0, 1e-12);
  EXPECT_NEAR(static_cast<double>(raster.SnapRange.Bottom), 1 + 1 / 6.0, 1e-12);
}

TEST(Raster, BuildCentredAndForAspect) {
  TRaster raster;
  raster.Divisions = 4;
  raster.Build(400, 400, false, true);
  // 0.5, then 0.5 +- 0.25 (0.5 +- 0.5 is not below 0.5).
  ASSERT_EQ(raster.XValues.GetCount(), 3);
  EXPECT_EQ(raster.XValues.GetItem(0), 0.25L);
  EXPECT_EQ(raster.XValues.GetItem(2), 0.75L);

  TRaster aspect;
  aspect.Divisions = 4;
  aspect.BuildForAspect(0, 200, 2, 1, true, false);  // width becomes 400
  EXPECT_EQ(aspect.EffectiveDivisions, 4);
  // Edges 0, 0.5, 1 and the lines 0.25, 0.5, 0.75 along X; 0.5 along Y (cells of 100 pixels).
  EXPECT_EQ(aspect.XValues.GetCount(), 6);
  EXPECT_EQ(aspect.YValues.GetCount(), 4);
  // Only has to finish; nothing about the result is checked.
  aspect.BuildForAspect(0, 200, 1e300L, 1e-300L, false, false);  // a side beyond the Integer range
}

}  // namespace
}  // namespace ost
