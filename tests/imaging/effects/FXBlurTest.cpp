#include "imaging/effects/FXBlur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "FXPixelTestTools.h"
#include "framework/MeasurementUnits.h"

namespace ost {
namespace {

using test::H;
using test::Hex;

class FXBlurTest : public test::TEffectsTest {
 protected:
  void SetUp() override {
    TEffectsTest::SetUp();
    tree_ = NewTree();
    effect_ = AddEffect<TFXBlur>(tree_->GetItems());
  }
  void TearDown() override {
    tree_ = nullptr;
    TEffectsTest::TearDown();
  }
  Ref<IBitmap32> Blurred(Ref<IBitmap32> picture, float strength, std::uint8_t quality, TFloatMatrix& matrix) {
    effect_->Settings()->Strength = strength;
    effect_->SetQuality(quality);
    effect_->Apply(picture, matrix);
    return picture;
  }
  Ref<TBitmapFXTree> tree_;
  TFXBlur* effect_ = nullptr;
};

int Alpha(const Ref<IBitmap32>& b, int x, int y) { return static_cast<int>(b->GetBits()[y * b->GetWidth() + x] >> 24); }

TEST_F(FXBlurTest, WithQualityThePictureGrowsByTheReciprocalOfTheShrinkOnEverySide) {
  struct Case {
    const char* why;
    float strength;
  };
  const Case cases[] = {
      {"the default: shrunk to a half, E = 2", 0.5f},
      {"0 counts as 0.1: f = 0.9, E = 1", 0.0f},
      {"1 counts as 0.9: f = 0.1, E = 10", 1.0f},
      {"0.75: f = 0.25, E = 4", 0.75f},
      {"not a number counts as the weakest", std::numeric_limits<float>::quiet_NaN()},
  };
  for (const Case& c : cases) {
    const float s = std::isnan(c.strength) ? 0.1f : std::clamp(c.strength, 0.1f, 0.9f);
    const int e = static_cast<int>(std::nearbyint(1.0f / (1.0f - s)));
    TFloatMatrix matrix = IdentityMatrix;
    TranslateMatrix(matrix, 5, 7);
    Ref<IBitmap32> picture = NewBitmap32();
    picture->SetSize(100, 100);
    picture->Clear(0xFF4080C0);
    picture = Blurred(picture, c.strength, 1, matrix);
    EXPECT_EQ(picture->GetWidth(), 100 + 2 * e) << c.why;
    EXPECT_EQ(picture->GetHeight(), 100 + 2 * e) << c.why;
    const TFloatPoint origin = TransformPoint(matrix, 0, 0);
    EXPECT_FLOAT_EQ(origin.X, static_cast<float>(5 - e)) << c.why;
    EXPECT_FLOAT_EQ(origin.Y, static_cast<float>(7 - e)) << c.why;
    // The transparent rim softens the edge outward; the middle keeps the opaque colour.
    EXPECT_LT(Alpha(picture, 0, 0), 128) << c.why;
    EXPECT_EQ(picture->GetBits()[(50 + e) * picture->GetWidth() + 50 + e], 0xFF4080C0u) << c.why;
  }
}

TEST_F(FXBlurTest, TheSoftEdgeKeepsThePicturesColour) {
  // A picture of one colour holds no other: every pixel the blur leaves visible, in the soft rim as
  // much as inside, has that colour; only its coverage fades. Also for a picture that is itself
  // half transparent.
  for (const TColor32 colour : {0xFFFFFFFFu, 0xFF40C080u, 0x80FFFFFFu}) {
    for (const std::uint8_t quality : {1, 0}) {
      TFloatMatrix matrix = IdentityMatrix;
      Ref<IBitmap32> picture = NewBitmap32();
      picture->SetSize(30, 20);
      picture->Clear(colour);
      picture = Blurred(picture, 0.5f, quality, matrix);
      int faded = 0;
      const TColor32* bits = picture->GetBits();
      for (int i = 0; i < picture->GetWidth() * picture->GetHeight(); ++i) {
        const TColor32 p = bits[i];
        const int alpha = static_cast<int>(p >> 24);
        if (alpha < 32) continue;  // nearly invisible: its colour is mostly rounding
        if (alpha < static_cast<int>(colour >> 24)) ++faded;
        // Colours kept in eight bits weighted by the coverage come back to within 255 / alpha; the
        // resampler's ringing at the step of the rim adds a few levels. A dark fringe is far more:
        // a colour mixed with black by its coverage.
        const int tolerance = 12 + 255 / alpha;
        for (const int shift : {16, 8, 0}) {
          ASSERT_NEAR(static_cast<int>(p >> shift & 0xFF), static_cast<int>(colour >> shift & 0xFF), tolerance)
              << std::hex << colour << " quality " << int(quality) << " pixel " << std::dec << i << " is " << std::hex << p;
        }
      }
      if (quality != 0) {
        EXPECT_GT(faded, 0) << std::hex << colour << ": the rim fades";
      }
    }
  }
}

TEST_F(FXBlurTest, WithoutQualityAnEvenColourStaysAndAStepSoftensMoreForMoreStrength) {
  // An even picture: the resampler's weights sum to one, so every pixel keeps its colour.
  TFloatMatrix matrix = IdentityMatrix;
  Ref<IBitmap32> even = NewBitmap32();
  even->SetSize(30, 20);
  even->Clear(0xFF336699);
  even = Blurred(even, 0.7f, 0, matrix);
  ASSERT_EQ(even->GetWidth(), 30);
  ASSERT_EQ(even->GetHeight(), 20);
  for (TColor32 p : test::PixelsOf(even)) ASSERT_EQ(p, 0xFF336699u);

  // A black-to-white step across 40 pixels: the count of grey pixels between them grows with Strength.
  auto greys = [&](float strength) {
    std::vector<TColor32> pixels(40 * 2);
    for (int x = 0; x < 40; ++x) pixels[x] = pixels[40 + x] = x < 20 ? 0xFF000000 : 0xFFFFFFFF;
    TFloatMatrix m = IdentityMatrix;
    const Ref<IBitmap32> out = Blurred(test::MakePicture(40, 2, pixels), strength, 0, m);
    int count = 0;
    for (int x = 0; x < 40; ++x) {
      const int blue = static_cast<int>(out->GetBits()[x] & 0xFF);
      if (blue > 16 && blue < 239) ++count;
    }
    return count;
  };
  const int weak = greys(0.1f), middle = greys(0.5f), strong = greys(0.9f);
  EXPECT_GE(weak, 1);
  EXPECT_GT(middle, weak);
  EXPECT_GT(strong, middle);
}

TEST_F(FXBlurTest, KeepsResamplerAndDrawModeAndLeavesEmptyPicturesAlone) {
  TFloatMatrix matrix = IdentityMatrix;
  Ref<IBitmap32> picture = NewBitmap32();
  picture->SetSize(8, 8);
  picture->Clear(0x80FFFFFF);
  picture->SetDrawMode(dmBlend);
  picture->SetResamplerIndex(kResamplerLinear);
  picture = Blurred(picture, 0.5f, 1, matrix);
  EXPECT_EQ(picture->GetDrawMode(), dmBlend);
  EXPECT_EQ(picture->GetResamplerIndex(), kResamplerLinear);

  TFloatMatrix untouched = IdentityMatrix;
  Ref<IBitmap32> empty = Blurred(NewBitmap32(), 0.5f, 1, untouched);
  EXPECT_TRUE(empty->Empty());
  EXPECT_FLOAT_EQ(TransformPoint(untouched, 0, 0).X, 0.0f);
}

TEST_F(FXBlurTest, APictureOnePixelWideIsSoftenedNotLost) {
  TFloatMatrix matrix = IdentityMatrix;
  const Ref<IBitmap32> out = Blurred(test::MakePicture(1, 1, {0xFFFFFFFF}), 0.9f, 1, matrix);
  ASSERT_EQ(out->GetWidth(), 21);  // E = 10 on each side
  EXPECT_GT(Alpha(out, 10, 10), 0);
}

TEST_F(FXBlurTest, SettingsRoundTripWithCentimetresAndKindDependency) {
  effect_->Settings()->Strength = 0.25f;
  const std::vector<std::uint8_t> bytes = test::SavedBytes(*effect_);
  EXPECT_EQ(Hex(bytes.data(), bytes.size()), H("1A000000"           // the effect's sub-chunk (26)
                                               "08000000 00000000"  // property header: version 0
                                               "06000000 00 01"     // unit centimetres, enabled
                                               "08000000"           // the blur's sub-chunk (8)
                                               "0000803E"));        // Strength 0.25
  TFXBlur* read = AddEffect<TFXBlur>(tree_->GetItems());
  ASSERT_TRUE(test::LoadBytes(*read, bytes));
  EXPECT_FLOAT_EQ(read->Settings()->Strength, 0.25f);
  EXPECT_EQ(read->Settings()->Unit, muCentimeters);
  test::ExpectEveryTruncationFails(bytes, *read);
  EXPECT_GE(effect_->Settings()->GetDependencies()->IndexOf(TGUID{"{421D058D-92A5-4C9E-8D63-2D4408D254E0}"}), 0);

  Ref<ITreeItem> holder;
  TFXBlur* made = test::CreateRegistered<TFXBlur>(kFXBlurGUID, holder);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetCaption(), "Weichzeichnen");
}

}  // namespace
}  // namespace ost
