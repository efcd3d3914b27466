/*
 * Tests the gamma correction effect, which runs each colour channel through its own power curve,
 * optionally mirrored; every output pixel is compared with what Curve predicts. The effect must
 * bake a pending matrix scale before working and leave an empty bitmap empty. Its settings must
 * store as a fixed byte layout, reload, reject every truncated record, list a particular
 * dependency first, and be creatable from the registered GUID.
 */
#include "imaging/effects/FXGammaCorrection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "FXPixelTestTools.h"
#include "imaging/effects/BitmapFXTools.h"

namespace ost {
namespace {

using test::H;
using test::Hex;

class FXGammaCorrectionTest : public test::TEffectsTest {
 protected:
  // effect_ is the effect added to tree_'s items; TearDown releases tree_ before the base class
  // tears down.
  void SetUp() override {
    TEffectsTest::SetUp();
    tree_ = NewTree();
    effect_ = AddEffect<TFXGammaCorrection>(tree_->GetItems());
  }
  void TearDown() override {
    tree_ = nullptr;
    TEffectsTest::TearDown();
  }
  Ref<TBitmapFXTree> tree_;
  TFXGammaCorrection* effect_ = nullptr;
};

// Round(255 (c / 255) ^ gamma), at most 255; mirrored: 255 - T(255 - c).
int Curve(int c, double gamma, bool invert) {
  // For c = 128 and gamma 2: (128 / 255)^2 * 255 = 64.25, which rounds to 64. Mirrored, the result
  // is 255 - T(127) = 255 - 63 = 192.
  auto t = [gamma](int v) { return static_cast<int>(std::nearbyint(std::min(255.0, std::pow(v / 255.0, gamma) * 255))); };
  return invert ? 255 - t(255 - c) : t(c);
}

TEST_F(FXGammaCorrectionTest, EachChannelFollowsItsCurve) {
  struct Case {
    const char* why;
    float red, green, blue;
    bool invert;
  };
  // Exponent 1 must return every value unchanged, mirrored or not. In the plain curve, 2 and 1.5
  // darken their channels and 0.5 lightens green.
  const Case cases[] = {
      {"exponents 1 are the identity", 1, 1, 1, false},
      {"exponents 1 are the identity mirrored too", 1, 1, 1, true},
      {"each channel its own exponent", 2.0f, 0.5f, 1.5f, false},
      {"mirrored curves", 2.0f, 0.5f, 1.5f, true},
  };
  const std::vector<TColor32> pixels = test::EveryValue();
  for (const Case& c : cases) {
    TFXGammaCorrectionProperty* s = effect_->Settings();
    s->GammaRed = c.red;
    s->GammaGreen = c.green;
    s->GammaBlue = c.blue;
    s->InvertGamma = c.invert;
    Ref<IBitmap32> picture = test::MakePicture(256, 1, pixels);
    TFloatMatrix matrix = IdentityMatrix;
    effect_->Apply(picture, matrix);
    const std::vector<TColor32> out = test::PixelsOf(picture);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const TColor32 p = pixels[i];
      // Alpha passes through unchanged; red, green and blue are the bytes at 16, 8 and 0, each
      // through its own exponent.
      const TColor32 expected = (p & 0xFF000000u) | (static_cast<TColor32>(Curve((p >> 16) & 0xFF, c.red, c.invert)) << 16) |
                                (static_cast<TColor32>(Curve((p >> 8) & 0xFF, c.green, c.invert)) << 8) |
                                static_cast<TColor32>(Curve(p & 0xFF, c.blue, c.invert));
      // ASSERT stops at the first wrong pixel, so one bad curve is reported once per case.
      ASSERT_EQ(out[i], expected) << c.why << ", pixel " << i;
    }
  }
}

TEST_F(FXGammaCorrectionTest, BakesTheMatrixFirstAndLeavesEmptyPicturesAlone) {
  // Scaling the matrix by 2 leaves a pending scale. BakeMatrix on a clone gives the size the
  // effect must reach if it bakes first.
  Ref<IBitmap32> picture = test::MakePicture(2, 1, {0xFF808080, 0xFF808080});
  TFloatMatrix matrix = IdentityMatrix;
  ScaleMatrix(matrix, 2, 2);
  Ref<IBitmap32> baked;
  picture->Clone(baked);
  TFloatMatrix bakedMatrix = matrix;
  BakeMatrix(baked, bakedMatrix, 0, 0);
  effect_->Apply(picture, matrix);
  EXPECT_EQ(picture->GetWidth(), baked->GetWidth());
  EXPECT_EQ(picture->GetHeight(), baked->GetHeight());
  EXPECT_FLOAT_EQ(matrix[0][0], 1.0f) << "no scale is left pending";

  Ref<IBitmap32> empty = NewBitmap32();
  TFloatMatrix identity = IdentityMatrix;
  effect_->Apply(empty, identity);
  EXPECT_TRUE(empty->Empty());
}

TEST_F(FXGammaCorrectionTest, SettingsHaveTheirStoredBytesAndKindFirst) {
  TFXGammaCorrectionProperty* s = effect_->Settings();
  s->GammaRed = 2.0f;
  s->GammaGreen = 0.5f;
  // LinkChannels is false so the exponents can differ; GammaBlue and InvertGamma keep the
  // defaults, which the bytes show as 1.0 and 01.
  s->LinkChannels = false;
  const std::vector<std::uint8_t> bytes = test::SavedBytes(*effect_);
  EXPECT_EQ(Hex(bytes.data(), bytes.size()), H("24000000"           // the effect's sub-chunk (36)
                                               "08000000 00000000"  // property header: version 0
                                               "06000000 04 01"     // unit pixels, enabled
                                               "12000000"           // the gamma's sub-chunk (18)
                                               "00000040"           // GammaRed 2.0
                                               "0000003F"           // GammaGreen 0.5
                                               "0000803F"           // GammaBlue 1.0
                                               "00"                 // LinkChannels
                                               "01"));              // InvertGamma
  TFXGammaCorrection* read = AddEffect<TFXGammaCorrection>(tree_->GetItems());
  ASSERT_TRUE(test::LoadBytes(*read, bytes));
  EXPECT_FLOAT_EQ(read->Settings()->GammaRed, 2.0f);
  EXPECT_FLOAT_EQ(read->Settings()->GammaGreen, 0.5f);
  EXPECT_FLOAT_EQ(read->Settings()->GammaBlue, 1.0f);
  EXPECT_FALSE(read->Settings()->LinkChannels);
  EXPECT_TRUE(read->Settings()->InvertGamma);
  // Every shorter prefix of the record must fail to load.
  test::ExpectEveryTruncationFails(bytes, *read);
  EXPECT_EQ(effect_->Settings()->GetDependencies()->IndexOf(TGUID{"{EF883E4D-A7A4-450F-B5FD-AD763E0C426E}"}), 0);

  Ref<ITreeItem> holder;
  // CreateRegistered builds the effect through its registration and keeps the reference in holder
  // for the rest of the test.
  TFXGammaCorrection* made = test::CreateRegistered<TFXGammaCorrection>(kFXGammaCorrectionGUID, holder);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetCaption(), "Gamma");
  EXPECT_TRUE(holder.As<IFXGammaCorrection>());
}

}  // namespace
}  // namespace ost
