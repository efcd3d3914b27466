/*
 * Tests the colour helpers at their edge values: HSV conversion both ways, the brightness-contrast
 * byte table, the blend modes, histogram percentiles, transformed rectangle bounds and embossed
 * outlines. Each test builds its own inputs, and the expected numbers follow from the arithmetic
 * of the cases.
 */
#include "imaging/ColorTools.h"

#include <gtest/gtest.h>

namespace ost {
namespace {

TEST(ColorToolsTest, HSVConversionsAtTheirEdges) {
  int h, s, v;
  RGBToHSV(255, 0, 0, h, s, v);
  EXPECT_EQ((std::array{h, s, v}), (std::array{360, 255, 255}));  // pure red is 360, never 0
  RGBToHSV(90, 90, 90, h, s, v);
  EXPECT_EQ((std::array{h, s, v}), (std::array{0, 0, 90}));  // grey has no hue
  RGBToHSV(0, 0, 0, h, s, v);
  EXPECT_EQ((std::array{h, s, v}), (std::array{0, 0, 0}));

  struct Case {
    int h, s, v, r, g, b;
  } cases[] = {
      {360, 255, 255, 255, 0, 0},    // 360 counts as 0
      {0, 255, 255, 255, 255, 255},  // hue 0 means no hue: grey at V
      {120, 255, 255, 0, 255, 0},
      {240, 255, 200, 0, 0, 200},
      {60, 255, 255, 255, 255, 0},
  };
  for (const Case& c : cases) {
    int r, g, b;
    HSVToRGB(c.h, c.s, c.v, r, g, b);
    EXPECT_EQ((std::array{r, g, b}), (std::array{c.r, c.g, c.b})) << c.h << "," << c.s << "," << c.v;
  }
}

TEST(ColorToolsTest, HSVRoundTripStaysClose) {
  // Steps of 51 cover 0, 51, ..., 255 in each channel, 216 colours in all. A round trip through
  // integer HSV may move each channel by at most 6.
  for (int r = 0; r < 256; r += 51)
    for (int g = 0; g < 256; g += 51)
      for (int b = 0; b < 256; b += 51) {
        int h, s, v, r2, g2, b2;
        RGBToHSV(r, g, b, h, s, v);
        HSVToRGB(h, s, v, r2, g2, b2);
        EXPECT_NEAR(r2, r, 6);
        EXPECT_NEAR(g2, g, 6);
        EXPECT_NEAR(b2, b, 6);
      }
}

TEST(ColorToolsTest, BrightnessContrastTable) {
  TByteTable t;
  BuildBrightnessContrastTable(t, 0, 0);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(t[i], i);
  BuildBrightnessContrastTable(t, 0, 100);
  // At contrast 100 the table is a step: 127 and below go to 0, and 128 and above go to 255.
  EXPECT_EQ(t[127], 0);
  EXPECT_EQ(t[128], 255);
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[255], 255);
  BuildBrightnessContrastTable(t, 100, 0);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(t[i], 255);
  BuildBrightnessContrastTable(t, 0, 50);  // steeper around 128, limited to 0..255
  EXPECT_EQ(t[128], 128);
  // At contrast 50, 138 lies 10 above 128 and comes out 20 above it, a slope of 2 at this point.
  EXPECT_EQ(t[138], 148);
  EXPECT_EQ(t[0], 0);
  BuildBrightnessContrastTable(t, 0, -100);  // no contrast: everything grey
  EXPECT_EQ(t[0], 128);
  EXPECT_EQ(t[255], 128);
}

TEST(ColorToolsTest, BlendModesTakeTheUpperAlpha) {
  EXPECT_EQ(BlendMultiply(clWhite32, clWhite32), 0xFFFEFEFEu);  // 255 * 255 shr 8
  EXPECT_EQ(BlendAdd(Color32(200, 100, 10), Color32(100, 100, 10)), Color32(255, 200, 20));
  // The result is the first argument minus the second, held at 0: 100 - 200 gives 0, 100 - 50
  // gives 50, and 10 - 10 gives 0.
  EXPECT_EQ(BlendSubtract(Color32(100, 100, 10), Color32(200, 50, 10)), Color32(0, 50, 0));
  EXPECT_EQ(BlendLighten(Color32(10, 200, 30), Color32(20, 100, 30)), Color32(20, 200, 30));
  EXPECT_EQ(BlendDarken(Color32(10, 200, 30), Color32(20, 100, 30)), Color32(10, 100, 30));
  // A clear upper pixel leaves the lower one.
  EXPECT_EQ(BlendAdd(0x00FFFFFFu, Color32(1, 2, 3)), Color32(1, 2, 3));
}

TEST(ColorToolsTest, HistogramPercentiles) {
  TNorvikHistogram h;
  EXPECT_EQ(h.Percentile(50), 0);  // empty: no share to reach, and no division by zero
  for (int i = 0; i < 10; ++i) h.Add(255);
  EXPECT_EQ(h.Total(), 10u);
  EXPECT_EQ(h.Percentile(100), 254);  // 255 is never answered
  h.Clear();
  for (int v = 0; v < 100; ++v) h.Add(static_cast<std::uint8_t>(v));
  EXPECT_EQ(h.Percentile(0), 0);
  // With one sample at each value from 0 to 99, half of the 100 samples are reached at 49.
  EXPECT_EQ(h.Percentile(50), 49);
  EXPECT_EQ(h.Percentile(100), 99);
}

TEST(ColorToolsTest, TransformedRectangleBounds) {
  TAffineTransformation t;
  t.Rotate(0, 0, 90);
  const TFloatRect r = TransformFloatRect({0, 0, 10, 4}, t.Matrix);
  // A 90-degree turn about the origin swaps the 10 x 4 extent to 4 x 10.
  EXPECT_NEAR(r.Right - r.Left, 4, 1e-4);
  EXPECT_NEAR(r.Bottom - r.Top, 10, 1e-4);
  TAffineTransformation s;
  s.Translate(0.25f, -0.5f);
  // After the shift, the rectangle spans 0.25 to 10.25 across and -0.5 to 9.5 down. Rounding
  // outward gives 0, -1, 11, 10.
  EXPECT_EQ(TransformFloatRectOutward({0, 0, 10, 10}, s.Matrix), (TRect{0, -1, 11, 10}));
}

TEST(ColorToolsTest, EmbossedOutlineShadesByEdgeDirection) {
  TBitmap32 b(20, 20);
  b.Clear(0);
  const TArrayOfArrayOfFixedPoint square{{{ToFixed(5), ToFixed(5)}, {ToFixed(15), ToFixed(5)},
                                          {ToFixed(15), ToFixed(15)}, {ToFixed(5), ToFixed(15)}}};
  DrawEmbossedOutline(b, square, true, 100, 90);
  // Light from above: the top and bottom edges get opposite shades, the vertical edges none.
  const TColor32 top = b.GetPixel(10, 5), bottom = b.GetPixel(10, 15);
  ASSERT_NE(AlphaComponent(top), 0);
  ASSERT_NE(AlphaComponent(bottom), 0);
  EXPECT_NE(top & 0xFFFFFF, bottom & 0xFFFFFF);
  // The vertical edge at x = 5 stays clear, so light at 90 degrees shades only the edges that face
  // up or down.
  EXPECT_EQ(AlphaComponent(b.GetPixel(5, 10)), 0);
  TBitmap32 line(20, 20);
  line.Clear(0);
  DrawEmbossedOutline(line, {{{0, 0}, {ToFixed(10), ToFixed(10)}}}, false, 100, 0);  // two points: nothing
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(line.GetPixel(x, y), 0u);
}

}  // namespace
}  // namespace ost
