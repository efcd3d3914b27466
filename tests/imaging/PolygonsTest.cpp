#include "imaging/bitmap/Polygons.h"

#include <gtest/gtest.h>

#include "PixelTestTools.h"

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
