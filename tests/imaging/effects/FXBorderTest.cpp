/*
 * Runs a solid picture through a tree holding one border effect and checks the bitmap that comes
 * out: its grown size, the translation the border adds to the matrix, and the colour of every
 * border and inside pixel. Each test sets the effect's settings through S() and applies the tree
 * through After, which resets the matrix first. The tests cover widths rounded to whole pixels,
 * the default unit, styles 1 to 3 (gradient, raised and pattern), how the inside is drawn for each
 * draw mode, and stored widths too large to lay out.
 */
#include "imaging/effects/FXBorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FXTestTools.h"

namespace ost {
namespace {

using test::Picture;

constexpr TColor32 kPixel = 0xFF336699;
constexpr TColor32 kRed = 0xFFFF0000, kBlack = 0xFF000000;

class FXBorderTest : public test::TOneEffectTest<TFXBorder> {
 protected:
  // The matrix is reset to identity here, so the translation read afterwards is only what the
  // border added.
  Ref<IBitmap32> After(int w, int h, TFloatMatrix& matrix) {
    Ref<IBitmap32> bitmap = Picture(w, h, kPixel);
    matrix = IdentityMatrix;
    test::ApplyTree(tree_, bitmap, matrix);
    return bitmap;
  }
  TFXBorderProperty& S() { return *effect_->Settings(); }
};

// l, t, r and b are the expected border widths in pixels; sides are read only when separate is
// set.
TEST_F(FXBorderTest, WidthsBecomeWholePixelsOfAtLeastOne) {
  struct Case {
    const char* why;
    bool separate;
    float width;
    double sides[4];
    int l, t, r, b;
  };
  // Lengths in pixels.
  const Case cases[] = {
      {"any positive length is a pixel", false, 0.001f, {}, 1, 1, 1, 1},
      {"no width, no border", false, 0, {}, 0, 0, 0, 0},
      {"rounded", false, 2.6f, {}, 3, 3, 3, 3},
      {"halves round to even", false, 2.5f, {}, 2, 2, 2, 2},
      {"separate sides", true, 9, {1, 2, 0, 3.4}, 1, 2, 0, 3},
      {"a tiny side", true, 9, {0.2, 0, 0, 0}, 1, 0, 0, 0},
  };
  constexpr int kW = 5, kH = 4;
  for (const Case& c : cases) {
    S().SeparateSides = c.separate;
    S().Width = c.width;
    // Every case copies all four sides, so zeros from a case written with {} overwrite the sides
    // left over from the case before it.
    std::copy(std::begin(c.sides), std::end(c.sides), S().SideWidths);
    TFloatMatrix matrix;
    const Ref<IBitmap32> bitmap = After(kW, kH, matrix);
    ASSERT_EQ(bitmap->GetWidth(), kW + c.l + c.r) << c.why;
    ASSERT_EQ(bitmap->GetHeight(), kH + c.t + c.b) << c.why;
    // The border grows the canvas left and up, so the translation moves the origin back by those
    // widths. For example, a left width of 3 gives -3.
    EXPECT_FLOAT_EQ(matrix[2][0], static_cast<float>(-c.l)) << c.why;
    EXPECT_FLOAT_EQ(matrix[2][1], static_cast<float>(-c.t)) << c.why;
    // Solid red around the picture.
    for (int y = 0; y < bitmap->GetHeight(); ++y)
      for (int x = 0; x < bitmap->GetWidth(); ++x) {
        // The original picture sits offset by the left and top widths; every other pixel must be
        // the border colour.
        const bool inside = x >= c.l && x < c.l + kW && y >= c.t && y < c.t + kH;
        ASSERT_EQ(bitmap->GetPixel(x, y), inside ? kPixel : kRed) << c.why << " at " << x << "," << y;
      }
  }
}

TEST_F(FXBorderTest, DefaultWidthIsInCentimetres) {
  tree_->Clear();
  TFXBorder* border = AddEffect<TFXBorder>(tree_->GetItems());
  // Unit 0 is the unit this test relies on as centimetres; the effect here is new and keeps its
  // defaults.
  EXPECT_EQ(border->Settings()->Unit, 0);
  TFloatMatrix matrix;
  // 0.02 cm at 72 dpi is 0.57 pixels: one pixel.
  EXPECT_EQ(After(5, 4, matrix)->GetWidth(), 7);
}

TEST_F(FXBorderTest, RaisedStyleIsLightTopLeftAndDarkBottomRight) {
  S().Width = 2;
  S().Style = 2;
  S().Color1 = kRed;
  S().Color2 = kBlack;
  TFloatMatrix matrix;
  const Ref<IBitmap32> bitmap = After(4, 3, matrix);
  // A width of 2 on each side: 4 + 2 + 2 = 8 wide and 3 + 2 + 2 = 7 high.
  ASSERT_EQ(bitmap->GetWidth(), 8);
  ASSERT_EQ(bitmap->GetHeight(), 7);
  struct Probe {
    int x, y;
    TColor32 colour;
  };
  const Probe probes[] = {
      {0, 3, kRed},   {1, 3, kRed},   {3, 0, kRed},   {3, 1, kRed},  // left columns, top rows
      {7, 3, kBlack}, {6, 3, kBlack}, {3, 6, kBlack}, {3, 5, kBlack},  // right columns, bottom rows
      {0, 0, kRed},   {7, 6, kBlack}, {0, 6, kBlack},  // corners: the bottom row is drawn last
      {2, 2, kPixel},
  };
  for (const Probe& p : probes) EXPECT_EQ(bitmap->GetPixel(p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST_F(FXBorderTest, GradientRunsFromTheFirstColourTowardTheSecond) {
  S().Width = 2;
  S().Style = 1;
  S().Color1 = 0xFF0000FF;
  S().Color2 = 0xFFFF0000;
  struct Case {
    std::uint8_t direction;
    int x, y;
    double p;  // the position from Color1 (0) toward Color2 (1)
  };
  // kWr and kHr are the bordered canvas, 10 by 8. Direction 0 runs p along x over kWr: column 9
  // gives 0.9. Direction 1 runs p along y over kHr. Direction 2 runs p from the outer edge inward
  // over the border width: row 1 of a two-pixel border gives 0.5.
  constexpr int kW = 6, kH = 4, kWr = kW + 4, kHr = kH + 4;
  const Case cases[] = {
      {0, 0, 3, 0.0}, {0, 9, 3, 9.0 / kWr}, {0, 5, 0, 5.0 / kWr}, {0, 5, 7, 5.0 / kWr},
      {1, 4, 0, 0.0}, {1, 4, 7, 7.0 / kHr}, {1, 0, 3, 3.0 / kHr},
      {2, 0, 0, 0.0}, {2, 4, 1, 0.5}, {2, 9, 7, 0.0},
  };
  for (const Case& c : cases) {
    S().GradientDirection = c.direction;
    TFloatMatrix matrix;
    const TColor32 got = After(kW, kH, matrix)->GetPixel(c.x, c.y);
    EXPECT_EQ(got >> 24, 0xFFu);
    // Color1 is pure blue and Color2 pure red, so red must be 255p and blue 255(1 - p), each
    // within one level.
    EXPECT_NEAR(static_cast<int>((got >> 16) & 0xFF), std::lround(255 * c.p), 1) << int{c.direction} << " " << c.x << "," << c.y;
    EXPECT_NEAR(static_cast<int>(got & 0xFF), std::lround(255 * (1 - c.p)), 1) << int{c.direction} << " " << c.x << "," << c.y;
  }
}

TEST_F(FXBorderTest, PatternDensityIsAnEvenNumberOfColourChanges) {
  S().Width = 1;
  S().Style = 3;
  S().Color1 = kRed;
  S().Color2 = kBlack;
  struct Case {
    int count;
    bool onlyFirstColour;
  };
  // On a square canvas k = Round(count / 4), made even: 2 gives Round(0.5) = 0, so a step of 0.
  const Case cases[] = {{2, true}, {8, false}, {0, true}};
  for (const Case& c : cases) {
    S().PatternCount = c.count;
    TFloatMatrix matrix;
    // With a border of 1, the 8 by 8 picture becomes 10 by 10; the loop reads the whole left
    // column and the whole top row.
    const Ref<IBitmap32> bitmap = After(8, 8, matrix);
    int second = 0;
    for (int i = 0; i < 10; ++i) {
      second += bitmap->GetPixel(0, i) != kRed;
      second += bitmap->GetPixel(i, 0) != kRed;
    }
    // A case expects only the first colour exactly when no probed pixel differs from red; a count
    // of 0 must behave like 2.
    EXPECT_EQ(second == 0, c.onlyFirstColour) << c.count;
  }
}

TEST_F(FXBorderTest, PatternDensityTwoPassesOnceThroughTheSecondColour) {
  S().Width = 1;
  S().Style = 3;
  S().Color1 = kRed;
  S().Color2 = kBlack;
  S().PatternCount = 8;  // k = 2 on a square: two colour changes along each edge
  TFloatMatrix matrix;
  const Ref<IBitmap32> bitmap = After(8, 8, matrix);
  // The left column runs rows 0 .. 10 with step 2 / 10: counter 1 (the second colour) at row 5.
  EXPECT_EQ(bitmap->GetPixel(0, 0), kRed);
  const TColor32 middle = bitmap->GetPixel(0, 5);
  EXPECT_LE((middle >> 16) & 0xFF, 2u) << "the second colour, up to the float sum of five steps";
}

// The inside is cleared only when the picture is copied over it; a picture that is blended or has
// a master alpha below full lands on a clear canvas, as the bitmap layer draws it onto one.
TEST_F(FXBorderTest, PictureInsideIsAsDrawnOntoAClearCanvas) {
  struct Case {
    const char* why;
    std::uint8_t drawMode;
    TColor32 colour;
  };
  const Case cases[] = {
      {"copied", dmOpaque, 0x80336699},
      {"blended", dmBlend, 0x80336699},
      {"blended opaque", dmBlend, kPixel},
  };
  // kB is the border width on every side, so the inside starts at (kB, kB).
  constexpr int kW = 6, kH = 5, kB = 2;
  S().Width = kB;
  for (const Case& c : cases) {
    Ref<IBitmap32> bitmap = Picture(kW, kH, c.colour);
    bitmap->SetDrawMode(c.drawMode);
    // Drawing the picture with its own draw mode onto a transparent 1 by 1 canvas gives the colour
    // the inside must have after the border.
    Ref<IBitmap32> clear = Picture(1, 1, 0);
    bitmap->DrawTo(clear, 0, 0);
    const TColor32 expected = clear->GetPixel(0, 0);
    TFloatMatrix matrix = IdentityMatrix;
    test::ApplyTree(tree_, bitmap, matrix);
    ASSERT_EQ(bitmap->GetWidth(), kW + 2 * kB) << c.why;
    for (int y = 0; y < bitmap->GetHeight(); ++y)
      for (int x = 0; x < bitmap->GetWidth(); ++x) {
        const bool inside = x >= kB && x < kB + kW && y >= kB && y < kB + kH;
        ASSERT_EQ(bitmap->GetPixel(x, y), inside ? expected : kRed) << c.why << " at " << x << "," << y;
      }
  }
}

TEST_F(FXBorderTest, DamagedWidthsAreRefusedAsTooLarge) {
  S().SeparateSides = true;
  for (const double side : {1e300, std::numeric_limits<double>::infinity(), -1e300}) {
    S().SideWidths[0] = side;
    TFloatMatrix matrix;
    // A negative length counts as a length too: at least one pixel.
    if (side < 0) {
      EXPECT_EQ(After(4, 4, matrix)->GetWidth(), 4 + 1 + 1);
    } else {
      // A finite but huge width and an infinite width must both end in EBitmapException rather
      // than a bitmap.
      EXPECT_THROW(After(4, 4, matrix), EBitmapException) << side;
    }
  }
}

}  // namespace
}  // namespace ost
