/*
 * Tests the shadow effect run through a one-effect tree whose fixture sets lengths to pixels. The
 * effect hands back a new, larger canvas. The picture sits at its old place, with a black
 * silhouette beneath it, offset by angle and distance and blurred by the rounded-up radius at full
 * quality. The matrix translation follows only the negative part of the offset and the blur
 * margin, so the picture stays where it was on the page. The tests cover canvas sizes, every
 * pixel, kept drawing settings, broken lengths and the centimetre default.
 */
#include "imaging/effects/FXShadow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "FXTestTools.h"

namespace ost {
namespace {

using test::Picture;

// Opaque, so the picture fully covers the shadow wherever both fall on one pixel.
constexpr TColor32 kPixel = 0xFF336699;
constexpr TColor32 kShadow = 0xFF000000;  // the silhouette of an opaque pixel

using FXShadowTest = test::TOneEffectTest<TFXShadow>;

TEST_F(FXShadowTest, UnblurredShadowGrowsTheCanvasByTheOffsetOnly) {
  struct Case {
    const char* why;
    float angle, distance;
    std::uint8_t quality;
  };
  const Case cases[] = {
      {"right", 0, 3, 1},
      {"down", 90, 2, 1},
      {"left and up", 225, 2.9f, 1},
      {"the default angle goes right and down", 45, 4.3f, 1},
      {"no distance", 45, 0, 1},
      {"draft quality", 300, 6, 0},
  };
  constexpr int kW = 4, kH = 3;
  for (const Case& c : cases) {
    effect_->Settings()->Angle = c.angle;
    effect_->Settings()->Distance = c.distance;
    effect_->Settings()->Blur = 0;
    // Each axis is rounded on its own. At 225 degrees and 2.9, cos and sin times 2.9 are about
    // -2.05, so dx = dy = -2 and the canvas is 6 x 5. At 300 degrees and 6 the offset is (3, -5).
    const double a = c.angle * M_PI / 180;
    const int dx = static_cast<int>(std::lround(std::cos(a) * c.distance));
    const int dy = static_cast<int>(std::lround(std::sin(a) * c.distance));
    Ref<IBitmap32> bitmap = Picture(kW, kH, kPixel);
    TFloatMatrix matrix = IdentityMatrix;
    test::ApplyTree(tree_, bitmap, matrix, c.quality);

    ASSERT_EQ(bitmap->GetWidth(), kW + std::abs(dx)) << c.why;
    ASSERT_EQ(bitmap->GetHeight(), kH + std::abs(dy)) << c.why;
    // Only a negative offset moves the origin: (3, -5) gives the translation (0, -5).
    EXPECT_FLOAT_EQ(matrix[2][0], static_cast<float>(std::min(dx, 0))) << c.why;
    EXPECT_FLOAT_EQ(matrix[2][1], static_cast<float>(std::min(dy, 0))) << c.why;
    // The picture where it was, its shadow offset by (dx, dy) beneath it, transparent elsewhere.
    const int px = std::max(-dx, 0), py = std::max(-dy, 0), sx = std::max(dx, 0), sy = std::max(dy, 0);
    for (int y = 0; y < bitmap->GetHeight(); ++y) {
      for (int x = 0; x < bitmap->GetWidth(); ++x) {
        TColor32 expected = 0;
        if (x >= sx && x < sx + kW && y >= sy && y < sy + kH) expected = kShadow;
        // The picture is checked after the shadow, so it wins where both overlap.
        if (x >= px && x < px + kW && y >= py && y < py + kH) expected = kPixel;
        EXPECT_EQ(bitmap->GetPixel(x, y), expected) << c.why << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(FXShadowTest, TheShadowedPictureKeepsThePicturesSettings) {
  effect_->Settings()->Distance = 2;
  effect_->Settings()->Blur = 1;
  Ref<IBitmap32> bitmap = Picture(4, 3, kPixel);
  bitmap->SetResamplerIndex(kResamplerLanczos);
  bitmap->SetOuterColor(0xFF102030);
  bitmap->SetCombineMode(cmMerge);
  // This second reference keeps the original bitmap, because ApplyTree replaces the one it is
  // given.
  const Ref<IBitmap32> source = bitmap;
  TFloatMatrix matrix = IdentityMatrix;
  test::ApplyTree(tree_, bitmap, matrix, 1);
  EXPECT_GT(bitmap->GetWidth(), 4);
  EXPECT_EQ(bitmap->GetResamplerIndex(), kResamplerLanczos);
  EXPECT_EQ(bitmap->GetOuterColor(), 0xFF102030u);
  EXPECT_EQ(bitmap->GetCombineMode(), cmMerge);
  EXPECT_EQ(bitmap->GetDrawMode(), dmBlend);
  EXPECT_EQ(source->GetWidth(), 4) << "the picture passed in is left as it was";
  EXPECT_EQ(source->GetPixel(0, 0), kPixel);
}

TEST_F(FXShadowTest, BlurAddsItsRadiusOnEverySide) {
  struct Case {
    const char* why;
    float blur;
    std::uint8_t quality;
    int r;
  };
  // The margin is the blur rounded up, so 1.2 gives 2. Draft quality still adds it.
  const Case cases[] = {
      {"a fraction rounds up", 1.2f, 1, 2},
      {"a whole radius stays", 3, 1, 3},
      {"draft quality keeps the margin but does not blur", 2, 0, 2},
  };
  // With r 2 the canvas is 12 + 8 + 4 = 24 wide. The silhouette then spans x 10 to 21 and the
  // picture 2 to 13, so the sampled pixel at (18, 7) is shadow only.
  constexpr int kW = 12, kH = 10, kDx = 8;
  for (const Case& c : cases) {
    effect_->Settings()->Angle = 0;
    effect_->Settings()->Distance = kDx;
    effect_->Settings()->Blur = c.blur;
    Ref<IBitmap32> bitmap = Picture(kW, kH, kPixel);
    TFloatMatrix matrix = IdentityMatrix;
    test::ApplyTree(tree_, bitmap, matrix, c.quality);
    ASSERT_EQ(bitmap->GetWidth(), kW + kDx + 2 * c.r) << c.why;
    ASSERT_EQ(bitmap->GetHeight(), kH + 2 * c.r) << c.why;
    EXPECT_FLOAT_EQ(matrix[2][0], static_cast<float>(-c.r)) << c.why;
    EXPECT_FLOAT_EQ(matrix[2][1], static_cast<float>(-c.r)) << c.why;
    // The picture sits at (r, r), unchanged.
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) ASSERT_EQ(bitmap->GetPixel(c.r + x, c.r + y), kPixel) << c.why;
    // Right of the picture, in the middle row: the shadow.
    const TColor32 beside = bitmap->GetPixel(c.r + kW + 4, c.r + kH / 2);
    if (c.quality == 0) {
      EXPECT_EQ(beside, kShadow) << c.why;
    } else {
      EXPECT_GT(beside >> 24, 0u) << c.why;
      EXPECT_LE(beside >> 24, 170u) << c.why << ": at most the shadow's opacity";
      // Black, but the resampling mixes in some of the white of the silhouette's transparent edge.
      for (int shift : {0, 8, 16}) EXPECT_LT((beside >> shift) & 0xFF, 0x40u) << c.why << ": dark";
    }
  }
}

// The new canvases are cleared only where the copies drawn into them leave room: a wrong strip
// would leave the heap's old bytes (the sanitizer fills new blocks with 0xBE) in the margins.
TEST_F(FXShadowTest, BlurredShadowLeavesNothingButPictureAndShadow) {
  struct Case {
    const char* why;
    float angle, distance, blur;
  };
  const Case cases[] = {
      {"right and down", 45, 6, 2}, {"left and up", 225, 6, 3}, {"up", 270, 5, 2},
      {"distance below the blur", 0, 1, 3}, {"no distance", 0, 0, 2},
  };
  constexpr int kW = 12, kH = 10;
  constexpr std::uint8_t kOpacity = 170;
  for (const Case& c : cases) {
    effect_->Settings()->Angle = c.angle;
    effect_->Settings()->Distance = c.distance;
    effect_->Settings()->Blur = c.blur;
    effect_->Settings()->Opacity = kOpacity;
    const double a = c.angle * M_PI / 180;
    const int dx = static_cast<int>(std::lround(std::cos(a) * c.distance));
    const int dy = static_cast<int>(std::lround(std::sin(a) * c.distance));
    const int r = static_cast<int>(std::ceil(c.blur));
    Ref<IBitmap32> bitmap = Picture(kW, kH, kPixel);
    TFloatMatrix matrix = IdentityMatrix;
    test::ApplyTree(tree_, bitmap, matrix);
    ASSERT_EQ(bitmap->GetWidth(), kW + std::abs(dx) + 2 * r) << c.why;
    ASSERT_EQ(bitmap->GetHeight(), kH + std::abs(dy) + 2 * r) << c.why;
    // The picture at (px, py); its shadow's silhouette at (sx, sy), blurred by at most 2r around it.
    const int px = r + std::max(-dx, 0), py = r + std::max(-dy, 0);
    const int sx = r + std::max(dx, 0), sy = r + std::max(dy, 0);
    for (int y = 0; y < bitmap->GetHeight(); ++y) {
      for (int x = 0; x < bitmap->GetWidth(); ++x) {
        const TColor32 p = bitmap->GetPixel(x, y);
        if (x >= px && x < px + kW && y >= py && y < py + kH) {
          ASSERT_EQ(p, kPixel) << c.why << " at " << x << "," << y;
        } else if (x < sx - 2 * r || x >= sx + kW + 2 * r || y < sy - 2 * r || y >= sy + kH + 2 * r) {
          ASSERT_EQ(p, 0u) << c.why << " at " << x << "," << y;
        } else {
          ASSERT_LE(p >> 24, kOpacity) << c.why << " at " << x << "," << y;
          // Only pixels with alpha above 16 have their colour checked. Fainter edge pixels are
          // exempt.
          if (p >> 24 > 16) {
            for (int shift : {0, 8, 16}) ASSERT_LT((p >> shift) & 0xFF, 0x40u) << c.why << " at " << x << "," << y;
          }
        }
      }
    }
  }
}

TEST_F(FXShadowTest, DamagedLengthsAreRefusedOrIgnored) {
  struct Case {
    const char* why;
    float distance, blur;
    bool refused;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // Too large lengths must throw EBitmapException. NaN lengths and a negative blur must leave the
  // 4 x 3 picture and its first pixel as they came.
  const Case cases[] = {
      {"huge distance", 1e30f, 0, true}, {"infinite blur", 0, inf, true},
      {"undefined lengths", nan, nan, false}, {"negative blur is none", 0, -3, false},
  };
  for (const Case& c : cases) {
    effect_->Settings()->Distance = c.distance;
    effect_->Settings()->Blur = c.blur;
    Ref<IBitmap32> bitmap = Picture(4, 3, kPixel);
    TFloatMatrix matrix = IdentityMatrix;
    if (c.refused) {
      EXPECT_THROW(test::ApplyTree(tree_, bitmap, matrix), EBitmapException) << c.why;
    } else {
      test::ApplyTree(tree_, bitmap, matrix);
      EXPECT_EQ(bitmap->GetWidth(), 4) << c.why;
      EXPECT_EQ(bitmap->GetPixel(0, 0), kPixel) << c.why;
    }
  }
}

TEST_F(FXShadowTest, LengthsAreCentimetresByDefault) {
  // Added directly, this second shadow keeps the Unit it was made with, not the 4 the fixture set.
  TFXShadow* shadow = AddEffect<TFXShadow>(tree_->GetItems());  // as made, not as the fixture set it
  EXPECT_EQ(shadow->Settings()->Unit, 0);
  // 254 pixels per inch over 2.54 centimetres per inch is 100 per centimetre, so 0.2 cm becomes 20
  // pixels.
  shadow->SetResolution(254);  // 100 pixels per centimetre
  EXPECT_NEAR(shadow->ToPixels(0.2f), 20.0f, 1e-4);
}

}  // namespace
}  // namespace ost
