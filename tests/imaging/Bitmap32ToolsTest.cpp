/*
 * Tests the bitmap helpers through their public calls: scaling into a box and onto a new bitmap,
 * pixel bounds of transformed rectangles, matrix order, auto levels, channel copying, convolution,
 * ellipses and stippled lines, colour corrections, silhouettes, blur, placement, rotation and
 * master alpha, with one word-wrap test for text measuring at the end. Each test builds its own
 * bitmaps, mostly uniform blocks from NewSolid, so no state passes between tests. Because the
 * sources are uniform, most expected pixels equal the fill colour, and expected sizes follow from
 * the requested box and the source's proportions.
 */
#include "imaging/Bitmap32Tools.h"

#include <gtest/gtest.h>

#include <limits>

#include "PixelTestTools.h"
#include "imaging/bitmap/Resamplers.h"

namespace ost {
namespace {

// Returns a w by h bitmap cleared to one colour, so expected pixels follow from that colour alone.
Ref<IBitmap32> NewSolid(int w, int h, TColor32 c) {
  Ref<IBitmap32> b = NewBitmap32();
  b->SetSize(w, h);
  b->Clear(c);
  return b;
}

// DivTable is indexed by a product of two bytes. The cases fit that product divided by 255 and
// rounded down: 65025 = 255 * 255 gives 255, 254 gives 0, 255 gives 1, and 128 * 255 gives 128.
TEST(Bitmap32ToolsTest, DivisionTable) {
  EXPECT_EQ(DivTable[65025], 255);
  EXPECT_EQ(DivTable[254], 0);
  EXPECT_EQ(DivTable[255], 1);
  EXPECT_EQ(DivTable[128 * 255], 128);
}

// The 400 x 200 source has a 2:1 shape, and a zero width or height means that side follows the
// shape. A height of 100 gives 200 x 100, a width of 100 gives 100 x 50, and fitting into 100 x
// 100 gives a 100 x 50 picture.
TEST(Bitmap32ToolsTest, ScaleBitmap32IntoSizes) {
  const TColor32 fill = 0xFF102030, picture = 0xFFC0C0C0;
  Ref<IBitmap32> source = NewSolid(400, 200, picture);
  struct Case {
    bool proportional, center;
    int width, height, expectW, expectH;
  } cases[] = {
      {true, true, 0, 100, 200, 100},     // height given: width follows the proportions
      {true, true, 100, 0, 100, 50},      // width given
      {true, true, 100, 100, 100, 100},   // centred: the box, with margins
      {true, false, 100, 100, 100, 50},   // not centred: the fitted picture only
      {false, false, 100, 100, 100, 100}, // stretched
  };
  // The loop checks only the target's size; the pixels of the centred case are checked below.
  for (const Case& c : cases) {
    Ref<IBitmap32> target = NewBitmap32();
    ScaleBitmap32Into(source, target, fill, c.proportional, c.center, c.width, c.height);
    EXPECT_EQ(target->GetWidth(), c.expectW) << c.width << "x" << c.height;
    EXPECT_EQ(target->GetHeight(), c.expectH) << c.width << "x" << c.height;
  }

  Ref<IBitmap32> centred = NewBitmap32();
  ScaleBitmap32Into(source, centred, fill, true, true, 100, 100);
  // Centred in 100 x 100, the 100 x 50 picture leaves (100 - 50) / 2 = 25 rows of fill above and
  // below it. Rows 25 to 74 therefore show the picture in both the first and the last column.
  for (int y = 0; y < 100; ++y) {
    const TColor32 expected = (y >= 25 && y < 75) ? picture : fill;
    EXPECT_EQ(centred->GetPixel(0, y), expected) << y;
    EXPECT_EQ(centred->GetPixel(99, y), expected) << y;
  }

  // A blended source is drawn over the fill colour everywhere.
  Ref<IBitmap32> clear = NewSolid(4, 2, 0);
  // The source is fully clear and drawn in blend mode, so it adds nothing and the 8 x 4 target
  // shows only the fill.
  clear->SetDrawMode(dmBlend);
  Ref<IBitmap32> over = NewBitmap32();
  ScaleBitmap32Into(clear, over, fill, false, false, 8, 4);
  EXPECT_EQ(over->GetPixel(3, 3), fill);

  Ref<IBitmap32> none = NewBitmap32();
  // With both sizes zero and proportions kept, there is nothing to fit, and the target comes back
  // empty.
  ScaleBitmap32Into(source, none, fill, true, true, 0, 0);
  EXPECT_TRUE(none->Empty());
}

// The new bitmap starts clear, so what a source that is not opaque leaves uncovered is clear too,
// never what the memory held before.
TEST(Bitmap32ToolsTest, CreateScaledBitmap32DrawsOntoAClearBitmap) {
  // 'what' names the case in the failure trace, and 'expected' is the value every one of the 48
  // target pixels must hold.
  struct Case {
    const char* what;
    TDrawMode drawMode;
    TCombineMode combineMode;
    TColor32 source, expected;
  } cases[] = {
      {"clear source in blend mode", dmBlend, cmBlend, 0x00123456, 0},
      {"half transparent source merged", dmBlend, cmMerge, 0x80445566, 0x80445566},
      {"opaque source copied", dmOpaque, cmBlend, 0xFF445566, 0xFF445566},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Memory of the same size full of white, freed just before: a new block is likely to reuse it.
    { NewSolid(8, 6, 0xFFFFFFFF); }
    // The source is 4 x 3 and the result is 8 x 6, twice as large each way. Every target pixel
    // therefore comes only from the uniform source colour, whatever the memory held before.
    Ref<IBitmap32> source = NewSolid(4, 3, c.source);
    source->SetDrawMode(c.drawMode);
    source->SetCombineMode(c.combineMode);
    const Ref<IBitmap32> scaled = CreateScaledBitmap32(source, 8, 6);
    ASSERT_EQ(scaled->GetWidth(), 8);
    ASSERT_EQ(scaled->GetHeight(), 6);
    // ASSERT stops at the first wrong pixel, so a failure reports one position instead of up to
    // 48.
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) ASSERT_EQ(scaled->GetPixel(x, y), c.expected) << x << "," << y;
  }
}

// With proportions kept, 97 x 61 is fitted into 40 x 40 and the width is the limit. 61 * 40 / 97
// is about 25.15, which gives 40 x 25.
TEST(Bitmap32ToolsTest, ScaleKeepsAnEvenPictureEvenWithEveryResampler) {
  Ref<IBitmap32> source = NewSolid(97, 61, 0xFF336699);
  // Resampler indices 0 to 6 are tried in turn. Whatever a filter's weights, a uniform source must
  // come out uniform at every pixel, edges included.
  for (std::uint8_t n = 0; n <= 6; ++n) {
    source->SetResamplerIndex(n);
    Ref<IBitmap32> target = NewBitmap32();
    ScaleBitmap32Into(source, target, 0, true, false, 40, 40);
    ASSERT_EQ(target->GetWidth(), 40);
    ASSERT_EQ(target->GetHeight(), 25);
    for (int y = 0; y < 25; ++y)
      for (int x = 0; x < 40; ++x) ASSERT_EQ(target->GetPixel(x, y), 0xFF336699u) << int{n};
  }
}

TEST(Bitmap32ToolsTest, PixelBounds) {
  // With the identity matrix the bounds equal the rectangle. After a half-pixel shift, the edges
  // at 0.5 and 10.5 widen outward to 0 and 11.
  EXPECT_EQ(CalcPixelBounds({0, 0, 10, 10}, IdentityMatrix), (TRect{0, 0, 10, 10}));
  TFloatMatrix m = IdentityMatrix;
  TranslateMatrix(m, 0.5f, 0.5f);
  EXPECT_EQ(CalcPixelBounds({0, 0, 10, 10}, m), (TRect{0, 0, 11, 11}));
  // Float noise below a whole number counts as that number.
  TFloatMatrix s = IdentityMatrix;
  // In float, 0.1f times 10.0f is not exactly 1, so the corner 101 maps to a value beside 101
  // rather than exactly onto it.
  ScaleMatrix(s, 0.1f, 0.1f);
  ScaleMatrix(s, 10.0f, 10.0f);
  EXPECT_EQ(CalcPixelBounds({0, 0, 101, 101}, s), (TRect{0, 0, 101, 101}));
}

// Scaling by 1e30 sends the far corner far past the int range. The expected rectangle shows it is
// clamped to 1 << 29 = 536870912.
TEST(Bitmap32ToolsTest, PixelBoundsOfAnUnboundedMatrixStayWithinInt) {
  constexpr int kLimit = 1 << 29;
  EXPECT_EQ(CalcPixelBounds({0, 0, 10, 10}, [] {
              TFloatMatrix m = IdentityMatrix;
              ScaleMatrix(m, 1e30f, 1e30f);
              return m;
            }()),
            (TRect{0, 0, kLimit, kLimit}));
  // Infinite or undefined corners (0 times infinity is NaN): any sides, but within the limit.
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  // Infinity, minus infinity and NaN are each used as both scale and x shift. Only the range of
  // the resulting sides is checked, not their values.
  for (const float v : {inf, -inf, nan}) {
    TFloatMatrix m = IdentityMatrix;
    ScaleMatrix(m, v, v);
    TranslateMatrix(m, v, 1);
    const TRect r = CalcPixelBounds({0, 0, 10, 10}, m);
    for (const int side : {r.Left, r.Top, r.Right, r.Bottom}) {
      EXPECT_LE(side, kLimit) << v;
      EXPECT_GE(side, -kLimit) << v;
    }
  }
}

TEST(Bitmap32ToolsTest, MatrixOperationsApplyAfterTheCurrentOne) {
  TFloatMatrix m = IdentityMatrix;
  ScaleMatrix(m, 2, 3);
  TranslateMatrix(m, 10, 20);
  // The point (1, 1) is first scaled to (2, 3) and then moved by (10, 20) to (12, 23). This shows
  // that each call applies after what the matrix already holds.
  const TFloatPoint p = TransformPoint(m, 1, 1);
  EXPECT_FLOAT_EQ(p.X, 12);
  EXPECT_FLOAT_EQ(p.Y, 23);
  TFloatMatrix r = IdentityMatrix;
  RotateMatrix(r, 5, 5, 90);
  // A 90-degree turn about (5, 5) leaves that pivot in place, up to float error.
  const TFloatPoint q = TransformPoint(r, 5, 5);
  EXPECT_NEAR(q.X, 5, 1e-4);
  EXPECT_NEAR(q.Y, 5, 1e-4);
  // With false, the rectangle is rounded outward: 0.2 goes down to 0, and 9.6 and 9.4 go up to 10.
  // With true, 9.4 becomes 9 while 9.6 still becomes 10, which fits rounding to the nearest whole
  // number.
  EXPECT_EQ(CalcTransformedRect({0.2f, 0.2f, 9.6f, 9.4f}, IdentityMatrix, false), (TRect{0, 0, 10, 10}));
  EXPECT_EQ(CalcTransformedRect({0.2f, 0.2f, 9.6f, 9.4f}, IdentityMatrix, true), (TRect{0, 0, 10, 9}));
}

TEST(Bitmap32ToolsTest, AutoLevelsStretchesToTheHighestOccupiedBin) {
  Ref<IBitmap32> source = NewBitmap32();
  source->SetSize(201, 1);
  // Red runs from 0 to 200 along the 201-pixel row, while green and blue are 50 everywhere.
  for (int x = 0; x <= 200; ++x) source->SetPixel(x, 0, Color32(static_cast<std::uint8_t>(x), 50, 50));
  Ref<IBitmap32> target;
  // With the last argument 255, green reaches 255 on its own range below, unlike the linked mode 0
  // further down.
  ASSERT_TRUE(AutoLevelsBitmap32(source, target, 0, 0xFFFFFFFF, kChannelRed | kChannelGreen | kChannelBlue, 255));
  ASSERT_TRUE(target);
  // Red's highest bin is Round(255 * 200 / 256) = 199: red is stretched by 255 / 199.
  EXPECT_EQ(RedComponent(target->GetPixel(100, 0)), static_cast<int>(std::nearbyint(100 * 255.0 / 199)));
  EXPECT_EQ(RedComponent(target->GetPixel(200, 0)), 255);
  // The low point at 0 percent is the first bin, 0; green's only bin is Round(255 * 50 / 256) = 50.
  EXPECT_EQ(GreenComponent(target->GetPixel(0, 0)), 255);
  // Alpha is not among the selected channels and comes out as 255.
  EXPECT_EQ(AlphaComponent(target->GetPixel(0, 0)), 255);
  // Linked (mode 0) the channels share red's wide range, so green stays nearly where it was.
  Ref<IBitmap32> linked;
  ASSERT_TRUE(AutoLevelsBitmap32(source, linked, 0, 0xFFFFFFFF, kChannelRed | kChannelGreen, 0));
  // Linked, green uses red's factor of 255 / 199, so 50 becomes round(64.07) = 64.
  EXPECT_EQ(GreenComponent(linked->GetPixel(0, 0)), static_cast<int>(std::nearbyint(50 * 255.0 / 199)));
  EXPECT_EQ(BlueComponent(linked->GetPixel(0, 0)), 50);  // not selected: copied
  // A channel mask of 8 is outside the red, green and blue flags, and the call throws Exception.
  EXPECT_THROW(AutoLevelsBitmap32(source, target, 0, 0xFFFFFFFF, 8, 0), Exception);
  // Low and high points equal: factor 1.0, the channel is only shifted by the low point.
  Ref<IBitmap32> dark = NewSolid(3, 3, Color32(0, 0, 7));
  Ref<IBitmap32> same;
  // Red and green are 0 at every pixel, so each selected channel's low and high points coincide.
  ASSERT_TRUE(AutoLevelsBitmap32(dark, same, 0, 0xFFFFFFFF, kChannelRed | kChannelGreen, 255));
  EXPECT_EQ(same->GetPixel(1, 1), Color32(0, 0, 7));
}

// The target's alpha is 0xC8 = 200. A white mask leaves it at 200, a black mask gives 0, and
// invert swaps the two, which fits multiplying alpha by the mask. The colour bits 0x112233 stay
// the same in every case.
TEST(Bitmap32ToolsTest, CopyChannelMultipliesOrReplaces) {
  struct Case {
    TColor32 mask;
    bool invert;
    int alpha;
  } cases[] = {{clWhite32, false, 200}, {clBlack32, false, 0}, {clWhite32, true, 0}, {clBlack32, true, 200}};
  for (const Case& c : cases) {
    Ref<IBitmap32> target = NewSolid(6, 4, 0xC8112233);
    Ref<IBitmap32> mask = NewSolid(3, 2, c.mask);  // resized to the target
    CopyChannelToBitmap32(mask, target, c.invert, nullptr, 3, 0);
    EXPECT_EQ(AlphaComponent(target->GetPixel(5, 3)), c.alpha);
    EXPECT_EQ(target->GetPixel(5, 3) & 0xFFFFFF, 0x112233u);
  }
  Ref<IBitmap32> target = NewSolid(6, 4, 0xFF112233);
  Ref<IBitmap32> mask = NewSolid(2, 2, 0xFF000040);
  const TRect rect{4, 2, 8, 6};  // reaches past the target: that part is skipped
  // Only the part of the rectangle that overlaps the target is written. Pixel (5, 3) takes 0x40,
  // the mask's low byte, in place of the target's opaque alpha, while (3, 3), left of the
  // rectangle, keeps 255.
  CopyChannelToBitmap32(mask, target, false, &rect, 3, 0);
  EXPECT_EQ(AlphaComponent(target->GetPixel(5, 3)), 0x40);
  EXPECT_EQ(AlphaComponent(target->GetPixel(3, 3)), 255);
}

TEST(Bitmap32ToolsTest, Convolution) {
  Ref<IBitmap32> source = NewBitmap32();
  source->SetSize(9, 7);
  // A random fill makes the picture uneven, so the identity kernel, a single 1 at the centre (1,
  // 1), must reproduce every pixel exactly.
  test::FillRandom(*GetTBitmap32(source), 5);
  TConvolutionKernel identity;
  identity.Weight(1, 1) = 1;
  Ref<IBitmap32> out;
  ConvolveBitmap32(source, identity, out);
  EXPECT_EQ(test::Pixels(*GetTBitmap32(out)), test::Pixels(*GetTBitmap32(source)));

  TConvolutionKernel box;  // 3 x 3 average; edges repeat the nearest pixel
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) box.Weight(i, j) = 1;
  Ref<IBitmap32> flat = NewSolid(5, 5, 0x80402010);
  // Nine weights of 1 on a uniform bitmap give back the same colour, alpha 0x80 included, even at
  // the corner (0, 0). This shows the sum is divided by the total weight.
  ConvolveBitmap32(flat, box, out);
  EXPECT_EQ(out->GetPixel(0, 0), 0x80402010u);

  TConvolutionKernel zero;
  // The weights 1 and -1 sum to zero, and on a uniform picture the centre then comes out as
  // clBlack32.
  zero.Weight(0, 0) = 1;
  zero.Weight(2, 2) = -1;
  ConvolveBitmap32(flat, zero, out);
  EXPECT_EQ(out->GetPixel(2, 2), clBlack32);

  SharpenBitmap32(flat, 9, out);  // sum 1: an even picture stays as it is
  EXPECT_EQ(out->GetPixel(2, 2), 0x80402010u);
}

TEST(Bitmap32ToolsTest, EllipsesAndStippledLines) {
  Ref<IBitmap32> b = NewSolid(20, 20, 0);
  // The box {2, 5, 18, 6} is one pixel high, and the loop below shows that nothing at all is
  // drawn.
  DrawEllipseOnBitmap32(b, {2, 5, 18, 6}, false, true, clWhite32, clWhite32);  // one pixel high
  for (TColor32 p : test::Pixels(*GetTBitmap32(b))) ASSERT_EQ(p, 0u);
  DrawEllipseOnBitmap32(b, {2, 2, 18, 14}, true, true, clWhite32, clWhite32);
  EXPECT_EQ(b->GetPixel(10, 8), clWhite32);  // centre filled
  EXPECT_EQ(b->GetPixel(0, 0), 0u);          // corner outside

  Ref<IBitmap32> s = NewSolid(4, 2, 0);
  s->SetStipple({0xFF0000FF, 0xFF00FF00});
  HorzLineStippled(-2, 0, 3, s);  // two pixels outside advance the pattern first
  EXPECT_EQ(s->GetPixel(0, 0), 0xFF0000FFu);
  EXPECT_EQ(s->GetPixel(1, 0), 0xFF00FF00u);
  // y = 5 lies below the two-row bitmap, so the call writes nothing.
  HorzLineStippled(0, 5, 3, s);  // row outside: nothing
}

TEST(Bitmap32ToolsTest, ColourCorrectionsKeepAlpha) {
  Ref<IBitmap32> b = NewSolid(3, 3, Color32(200, 100, 50, 77));
  // Contrast 100 pushes each channel to an end: 200 becomes 255, while 100 and 50 become 0. Alpha
  // 77 stays as it was.
  BrightnessContrastBitmap32(b, 0, 100);
  EXPECT_EQ(b->GetPixel(1, 1), Color32(255, 0, 0, 77));
  Ref<IBitmap32> g = NewSolid(2, 2, Color32(255, 128, 0, 10));
  // The values 1, 2, 1 leave red and blue alone and square green's fraction: 255 * (128 / 255)^2 =
  // 64.25, which gives 64. Alpha 10 is kept.
  GammaCorrectBitmap32(g, false, 1, 2, 1);
  EXPECT_EQ(g->GetPixel(0, 0), Color32(255, 64, 0, 10));
  Ref<IBitmap32> s = NewSolid(2, 2, Color32(255, 0, 0, 33));
  // Saturation 0 turns pure red into 255 in every colour channel, which equals red's HSV value
  // rather than its mean. Alpha 33 is kept.
  AdjustBitmap32Saturation(s, 0, true);
  EXPECT_EQ(s->GetPixel(0, 0), Color32(255, 255, 255, 33));
}

TEST(Bitmap32ToolsTest, SilhouetteBlurPlacementRotationAndMasterAlpha) {
  Ref<IBitmap32> a = NewSolid(2, 1, 0);
  a->SetPixel(0, 0, clBlack32);
  a->SetPixel(1, 0, 0x00123456);
  Ref<IBitmap32> sil = NewBitmap32();
  // The opaque black pixel stays as it is, and the clear pixel's colour 0x123456 becomes white
  // with alpha 0. The source colour therefore does not carry into the silhouette.
  MakeSilhouette(a, sil);
  EXPECT_EQ(sil->GetPixel(0, 0), clBlack32);
  EXPECT_EQ(sil->GetPixel(1, 0), 0x00FFFFFFu);

  Ref<IBitmap32> blur = NewSolid(40, 20, 0xFF808080);
  blur->SetResamplerIndex(kResamplerLanczos);
  // After the blur, the resampler chosen before is still set and the draw mode is opaque. A
  // uniform grey stays within 2 of 128 at the centre.
  BlurBitmap32ByScaling(blur, 255, false, false, 4);
  EXPECT_EQ(blur->GetResamplerIndex(), kResamplerLanczos);
  EXPECT_EQ(blur->GetDrawMode(), dmOpaque);
  EXPECT_NEAR(RedComponent(blur->GetPixel(20, 10)), 128, 2);

  Ref<IBitmap32> placed = NewSolid(2, 2, clWhite32);
  // The 2 x 2 white block goes into a 5 x 4 canvas at offset (1, 1), and the rest of the canvas is
  // filled black.
  PlaceOnCanvas(placed, 5, 4, 1, 1, clBlack32);
  EXPECT_EQ(placed->GetWidth(), 5);
  EXPECT_EQ(placed->GetPixel(1, 1), clWhite32);
  EXPECT_EQ(placed->GetPixel(0, 0), clBlack32);

  Ref<IBitmap32> src = NewSolid(30, 20, clWhite32);
  // With true, the 30 x 20 source turned by 30 degrees keeps a width of 30, and its corners are
  // covered by the picture. With false, the corners stay clear.
  Ref<IBitmap32> turned = RotateBitmap32Fit(src, true, 30);
  ASSERT_TRUE(turned);
  EXPECT_EQ(turned->GetWidth(), 30);
  EXPECT_EQ(turned->GetPixel(0, 0), clWhite32);  // filled: the corners are covered
  Ref<IBitmap32> fitted = RotateBitmap32Fit(src, false, 30);
  EXPECT_EQ(AlphaComponent(fitted->GetPixel(0, 0)), 0);  // fitted: the corners stay clear
  // An empty source gives no bitmap at all.
  EXPECT_FALSE(RotateBitmap32Fit(NewBitmap32(), true, 30));

  Ref<IBitmap32> half = NewSolid(2, 2, clWhite32);
  half->SetMasterAlpha(128);
  // Master alpha 128 is multiplied into each pixel's alpha and the master is reset to 255, so
  // opaque white ends near alpha 128.
  Ref<IBitmap32> baked = ApplyMasterAlpha(half);
  EXPECT_EQ(baked->GetMasterAlpha(), 255u);
  EXPECT_NEAR(AlphaComponent(baked->GetPixel(1, 1)), 128, 1);
}

}  // namespace
}  // namespace ost

namespace ost {
namespace {

// The wrap widths come from sizes measured with the same font, so the cases do not depend on which
// face the default TFont uses. The number of lines is read from the height as a multiple of one
// line's height.
TEST(Bitmap32TextTest, WordBreakWrapsBetweenWordsAtTheBoxWidth) {
  TFont font;
  font.SetHeight(-20);
  const TSize oneLine = MeasureText(font, "Hallo Welt und mehr", kDTLeft);
  const TSize hallo = MeasureText(font, "Hallo", kDTLeft);
  const TSize longest = MeasureText(font, "Welt und", kDTLeft);
  const struct {
    const char* text;
    std::uint32_t flags;
    int wrapWidth;
    int lines;
    const char* why;
  } cases[] = {
      {"Hallo Welt und mehr", kDTLeft, oneLine.cx / 2, 1, "no kDTWordBreak: one line"},
      {"Hallo Welt und mehr", kDTWordBreak, 0, 1, "no wrap width: one line"},
      {"Hallo Welt und mehr", kDTWordBreak | kDTSingleLine, oneLine.cx / 2, 1, "single line wins"},
      {"Hallo Welt und mehr", kDTWordBreak, oneLine.cx, 1, "fits exactly"},
      {"Hallo Welt und mehr", kDTWordBreak, longest.cx, 3, "Hallo / Welt und / mehr"},
      {"Hallo", kDTWordBreak, hallo.cx / 2, 1, "a word wider than the box keeps its own line"},
      {"Hallo\nWelt", kDTWordBreak, oneLine.cx, 2, "hard breaks still count"},
  };
  for (const auto& c : cases) {
    const TSize size = MeasureText(font, c.text, c.flags, c.wrapWidth);
    EXPECT_EQ(size.cy, hallo.cy * c.lines) << c.why;
    // In the three-line case, the box is exactly as wide as "Welt und", the widest line, so the
    // blank before "mehr" must not add width.
    if (c.lines == 3) {
      EXPECT_EQ(size.cx, longest.cx) << "blanks at a break do not count";
    }
  }
}

}  // namespace
}  // namespace ost
