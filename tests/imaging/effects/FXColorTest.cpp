/*
 * Tests for the transparency, colour fill and colorize effects. Each test adds one effect to the
 * fixture's tree_, sets that effect's Settings, runs a small uniform or hand-filled picture
 * through After, and checks the master alpha or the pixels. The effect pointer stays the same
 * across a test's cases, so each case only overwrites the settings it needs before the next run.
 * Toward supplies the expected colour fill channel as a rounded linear blend.
 */
#include "imaging/effects/FXColor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "FXTestTools.h"

namespace ost {
namespace {

using test::Picture;

class FXColorTest : public test::TEffectTreeTest {
 protected:
  // Picture after the tree (its effects are added by each test).
  Ref<IBitmap32> After(Ref<IBitmap32> bitmap) {
    // The matrix is local and reset to identity on every call, so no case inherits a transform
    // from an earlier one; only the bitmap is handed back.
    TFloatMatrix matrix = IdentityMatrix;
    test::ApplyTree(tree_, bitmap, matrix);
    return bitmap;
  }
};

TEST_F(FXColorTest, TransparencyScalesTheMasterAlpha) {
  struct Case {
    std::uint32_t masterAlpha, opacity, expected;
  };
  // Expected master alpha is masterAlpha * opacity / 255 in integer arithmetic, e.g. 200 x 128 =
  // 25600 / 255 = 100. An opacity above 255 gives the same result as 255.
  const Case cases[] = {
      {255, 255, 255}, {200, 255, 200}, {255, 0, 0}, {200, 128, 200 * 128 / 255}, {255, 128, 128},
      {255, 0xFFFFFFFF, 255},  // a damaged opacity does not wrap around
  };
  // The effect is added once, and each case changes only Opacity before running the tree again.
  TFXTransparency* effect = AddEffect<TFXTransparency>(tree_->GetItems());
  for (const Case& c : cases) {
    effect->Settings()->Opacity = c.opacity;
    // A fresh picture per case, because After changes the bitmap's master alpha.
    Ref<IBitmap32> bitmap = Picture(2, 2, 0xFF102030);
    bitmap->SetMasterAlpha(c.masterAlpha);
    bitmap = After(bitmap);
    EXPECT_EQ(bitmap->GetMasterAlpha(), c.expected) << c.masterAlpha << " x " << c.opacity;
    // Only the master alpha may change; the pixel bits themselves must come out as they went in.
    EXPECT_EQ(bitmap->GetPixel(1, 1), 0xFF102030u) << "the pixels stay";
  }
}

// Channel C of Pixel moved toward Colour's by Weight / 255.
int Toward(TColor32 pixel, TColor32 colour, int shift, int weight) {
  // Extracts the 8-bit channel at the given shift from both colours and blends linearly. For
  // example, p = 0x20 = 32, c = 255 and weight 100 give 32 + 223 * 100 / 255 = 119.45, rounded to
  // 119.
  const int p = static_cast<int>((pixel >> shift) & 0xFF), c = static_cast<int>((colour >> shift) & 0xFF);
  return static_cast<int>(std::lround(p + (c - p) * weight / 255.0));
}

TEST_F(FXColorTest, ColourFillMovesChannelsTowardTheColourByItsAlpha) {
  struct Case {
    const char* why;
    TColor32 pixel, colour;
    bool keepAlpha;
  };
  // The colour's top byte is the fill strength, so 0x64 means strength 100 and 0x00 means none.
  // KeepAlpha decides whether the pixel's own alpha survives.
  const Case cases[] = {
      {"full strength keeping alpha", 0x80204060, 0xFFFF0000, true},
      {"no strength", 0x80204060, 0x00FF0000, true},
      {"the default, strength 100", 0xFF204060, 0x64FFFFFF, true},
      {"keeping a transparent pixel transparent", 0x00204060, 0xC0102030, true},
      {"full strength over the picture", 0x80204060, 0xFF00FF00, false},
      {"no strength over the picture", 0x80204060, 0x0000FF00, false},
  };
  TFXColorFill* effect = AddEffect<TFXColorFill>(tree_->GetItems());
  for (const Case& c : cases) {
    effect->Settings()->Color = c.colour;
    effect->Settings()->KeepAlpha = c.keepAlpha;
    // The picture is uniform, so any pixel stands for all; the far corner of a 3 x 2 picture is
    // read.
    const TColor32 got = After(Picture(3, 2, c.pixel))->GetPixel(2, 1);
    const int weight = static_cast<int>(c.colour >> 24);
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), Toward(c.pixel, c.colour, shift, weight), 1) << c.why;
    // Alpha is compared only when KeepAlpha is set; without it the alpha is blended too, which the
    // final check covers for an opaque colour.
    if (c.keepAlpha) {
      EXPECT_EQ(got >> 24, c.pixel >> 24) << c.why;
    }
  }
  // Blending an opaque colour over the picture makes it the colour, alpha included.
  effect->Settings()->KeepAlpha = false;
  effect->Settings()->Color = 0xFF00FF00;
  // With KeepAlpha off and an opaque colour, the result equals the colour exactly, including alpha
  // 0xFF, although the picture's alpha was 0x80.
  EXPECT_EQ(After(Picture(3, 2, 0x80204060))->GetPixel(0, 0), 0xFF00FF00u);
}

// Absolute chooses between setting the hue and saturation outright and shifting them by the given
// amounts. Alpha must come through unchanged, and each colour channel must be within 1 of the
// expected value.
TEST_F(FXColorTest, ColorizeSetsOrShiftsHueAndSaturation) {
  struct Case {
    const char* why;
    bool absolute;
    int hue, saturation;
    TColor32 pixel, expected;
  };
  // Pure colours have lightness 0.5 and saturation 1; grey 128 has lightness 128 / 255.
  const Case cases[] = {
      {"red shifted by 120 degrees is green", false, 120, 0, 0x80FF0000, 0x8000FF00},
      {"red shifted by -120 degrees is blue", false, -120, 0, 0xFFFF0000, 0xFF0000FF},
      {"a shift by a whole turn and more wraps", false, 360 + 240, 0, 0xFF00FF00, 0xFFFF0000},
      {"all saturation taken away leaves grey of the same lightness", false, 0, -255, 0xFFFF0000, 0xFF808080},
      {"absolute hue 240 at full saturation", true, 240, 257, 0x40808080, 0x400000FF},
      {"absolute saturation -255 is grey", true, 60, -255, 0xFF00FF00, 0xFF808080},
      {"black has no colour to shift", false, 90, 100, 0xFF000000, 0xFF000000},
  };
  TFXColorize* effect = AddEffect<TFXColorize>(tree_->GetItems());
  for (const Case& c : cases) {
    effect->Settings()->Absolute = c.absolute;
    effect->Settings()->Hue = c.hue;
    effect->Settings()->Saturation = c.saturation;
    // The single row is uniform, so the second pixel of a 2 x 1 picture stands for the whole
    // picture.
    const TColor32 got = After(Picture(2, 1, c.pixel))->GetPixel(1, 0);
    EXPECT_EQ(got >> 24, c.expected >> 24) << c.why;
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((c.expected >> shift) & 0xFF), 1) << c.why;
  }
}

// No settings are written, so this relies on the effect's defaults changing nothing, including
// colour kept in transparent pixels.
TEST_F(FXColorTest, ColorizeByNothingLeavesEveryPixelUntouched) {
  // Colours of every kind: opaque, half and fully transparent.
  const TColor32 pixels[] = {0xFF123457, 0x7F9A0B33, 0x00FFFFFE, 0xFF010203};
  // The picture starts cleared to 0, and each of the four pixels is then set to one of the listed
  // colours.
  Ref<IBitmap32> bitmap = Picture(4, 1, 0);
  for (int x = 0; x < 4; ++x) bitmap->SetPixel(x, 0, pixels[x]);
  AddEffect<TFXColorize>(tree_->GetItems());
  bitmap = After(bitmap);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(bitmap->GetPixel(x, 0), pixels[x]) << x;
}

}  // namespace
}  // namespace ost
