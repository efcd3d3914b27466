#include "imaging/bitmap/Polygons.h"

#include <gtest/gtest.h>

#include "imaging/PixelTestTools.h"

namespace ost {
namespace {

using test::Pixels;

TArrayOfFloatPoint Square(float l, float t, float r, float b, bool clockwise = true) {
  if (clockwise) return {{l, t}, {r, t}, {r, b}, {l, b}};
  return {{l, t}, {l, b}, {r, b}, {r, t}};
}

TEST(PolygonsTest, CoverageIsTheCoveredArea) {
  TBitmap32 b(10, 10);
  b.Clear(0);
  PolygonFS(b, Square(2, 2, 6.5f, 5), 0xFFFFFFFF);
  EXPECT_EQ(b.GetPixel(3, 3), 0xFFFFFFFFu);
  EXPECT_EQ(b.GetPixel(1, 3), 0u);
  EXPECT_EQ(b.GetPixel(6, 3), plain::BlendReg(0x80FFFFFF, 0)) << "half covered";
  EXPECT_EQ(b.GetPixel(3, 5), 0u);
  // A triangle over a whole pixel's diagonal covers half of it.
  b.Clear(clBlack32);
  PolygonFS(b, {{0, 0}, {1, 0}, {1, 1}}, 0xFFFFFFFF);
  EXPECT_NEAR(RedComponent(b.GetPixel(0, 0)), 128, 2);
}

TEST(PolygonsTest, FillRules) {
  // Two nested squares wound the same way: the inner one is a hole only under the even-odd rule;
  // wound the other way it is a hole under both.
  struct Case {
    TPolyFillMode mode;
    bool innerClockwise;
    bool innerFilled;
  };
  const Case cases[] = {{pfAlternate, true, false}, {pfWinding, true, true}, {pfWinding, false, false}, {pfAlternate, false, false}};
  for (const Case& c : cases) {
    TBitmap32 b(20, 20);
    b.Clear(0);
    PolyPolygonFS(b, {Square(2, 2, 18, 18), Square(6, 6, 14, 14, c.innerClockwise)}, 0xFF0000FF, c.mode);
    EXPECT_EQ(b.GetPixel(3, 3), 0xFF0000FFu);
    EXPECT_EQ(b.GetPixel(10, 10) != 0, c.innerFilled) << int(c.mode) << " " << c.innerClockwise;
  }
}

TEST(PolygonsTest, ClippedAndDegenerateInput) {
  TBitmap32 b(10, 10);
  b.Clear(0);
  b.SetClipRect({0, 0, 5, 10});
  PolygonFS(b, Square(-100, -100, 100, 100), 0xFFFFFFFF);
  EXPECT_EQ(b.GetPixel(4, 9), 0xFFFFFFFFu);
  EXPECT_EQ(b.GetPixel(5, 0), 0u);
  b.ResetClipRect();
  b.Clear(0);
  PolygonFS(b, {{1, 1}, {5, 5}}, 0xFFFFFFFF);                                   // two points
  PolygonFS(b, {{1, 1}, {5, 1}, {9, 1}}, 0xFFFFFFFF);                           // no area
  PolygonFS(b, {{1, 1}, {5, 1}, {std::nanf(""), 5}}, 0xFFFFFFFF);               // not a number
  PolygonXS(b, {{ToFixed(1), ToFixed(1)}, {ToFixed(3), ToFixed(1)}}, 0xFFFFFFFF);
  PolygonFS(b, Square(-1e30f, 20, 1e30f, 1e30f), 0xFFFFFFFF);                     // huge, below the bitmap
  EXPECT_EQ(Pixels(b), std::vector<TColor32>(100, 0));
  PolygonFS(b, Square(-1e30f, -1e30f, 1e30f, 1e30f), 0xFFFFFFFF);
  EXPECT_EQ(Pixels(b), std::vector<TColor32>(100, 0xFFFFFFFF));
}

TEST(PolygonsTest, PolygonObject) {
  TPolygon32 polygon;
  for (auto [x, y] : {std::pair{2, 2}, {8, 2}, {8, 6}, {2, 6}}) polygon.Add({ToFixed(x), ToFixed(y)});
  polygon.NewLine();
  polygon.NewLine();  // an empty contour is not doubled
  EXPECT_EQ(polygon.Points.size(), 2u);
  polygon.Offset(ToFixed(1), 0);
  EXPECT_EQ(polygon.GetBoundsRect(), (TFixedRect{ToFixed(3), ToFixed(2), ToFixed(9), ToFixed(6)}));
  polygon.BuildNormals();
  ASSERT_EQ(polygon.Normals.size(), 2u);
  ASSERT_EQ(polygon.Normals[0].size(), 4u);
  EXPECT_EQ(polygon.Normals[0][0], (TFixedPoint{0, -FixedOne})) << "edge to the right";
  EXPECT_EQ(polygon.Normals[0][1], (TFixedPoint{FixedOne, 0})) << "edge downwards";
  EXPECT_EQ(polygon.Normals[0][3], (TFixedPoint{-FixedOne, 0})) << "closing edge upwards";

  TBitmap32 b(12, 10);
  b.Clear(0);
  polygon.Antialiased = false;
  polygon.DrawFill(b, 0xFFFFFFFF);
  EXPECT_EQ(b.GetPixel(3, 2), 0xFFFFFFFFu);
  EXPECT_EQ(b.GetPixel(8, 5), 0xFFFFFFFFu);
  EXPECT_EQ(b.GetPixel(9, 5), 0u);
  EXPECT_EQ(b.GetPixel(8, 6), 0u);
  // Without antialiasing only whole pixels are set: every pixel is either untouched or white.
  polygon.Offset(FixedHalf / 2, FixedHalf / 2);
  b.Clear(0);
  polygon.DrawFill(b, 0xFFFFFFFF);
  for (TColor32 c : Pixels(b)) EXPECT_TRUE(c == 0 || c == 0xFFFFFFFF);
  b.Clear(0);
  polygon.Draw(b, 0xFF0000FF, 0);
  EXPECT_EQ(b.GetPixel(3, 2), 0xFF0000FFu) << "outline";
  EXPECT_EQ(b.GetPixel(5, 4), 0u) << "no fill";
  TPolygon32 empty;
  EXPECT_EQ(empty.GetBoundsRect(), TFixedRect{});
  empty.Draw(b, 0xFFFFFFFF, 0xFFFFFFFF);
}

TEST(PolygonsTest, OutlineDrawsEveryPointOnce) {
  TBitmap32 b(10, 10);
  b.Clear(0);
  PolylineFS(b, {{1, 1}, {8, 1}, {8, 8}}, 0x80FFFFFF, false);
  // The corner belongs to one segment only, so it is blended once.
  EXPECT_EQ(b.GetPixel(8, 1), plain::BlendReg(0x80FFFFFF, 0));
  EXPECT_EQ(b.GetPixel(8, 8), plain::BlendReg(0x80FFFFFF, 0));
}

}  // namespace
}  // namespace ost
