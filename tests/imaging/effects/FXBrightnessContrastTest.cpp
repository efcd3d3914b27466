/*
 * Checks the brightness/contrast effect against Tone, a reference curve applied to each colour
 * channel, while alpha, size and matrix must stay as they were. It also feeds the effect stored
 * values that are not numbers or are huge, and checks the saved bytes, reloading, that truncated
 * bytes are refused, the kind dependency and creation from the registered GUID.
 */
#include "imaging/effects/FXBrightnessContrast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "FXPixelTestTools.h"

namespace ost {
namespace {

using test::H;
using test::Hex;

class FXBrightnessContrastTest : public test::TEffectsTest {
 protected:
  void SetUp() override {
    TEffectsTest::SetUp();
    tree_ = NewTree();
    effect_ = AddEffect<TFXBrightnessContrast>(tree_->GetItems());
  }
  void TearDown() override {
    tree_ = nullptr;
    TEffectsTest::TearDown();
  }
  Ref<TBitmapFXTree> tree_;
  TFXBrightnessContrast* effect_ = nullptr;
};

// The tone curve for brightness B and contrast C in percent: contrast around 128 first (100 and more
// a threshold), then B percent of 255 added, each step held to a byte.
int Tone(int v, int b, int c) {
  int e;
  // Integer division truncates toward zero, as the checked output does. For example, c = 50 and v
  // = 200 gives 100 * 72 / 50 + 128 = 272, which is held to 255; c = -50 and v = 200 gives 50 * 72
  // / 100 + 128 = 164.
  if (c >= 100)
    e = v > 127 ? 255 : 0;
  else if (c > 0)
    e = 100 * (v - 128) / (100 - c) + 128;
  else
    e = (c + 100) * (v - 128) / 100 + 128;
  // Brightness is added after the contrast result is held to a byte. For example, b = 20 adds 20 *
  // 255 / 100 = 51.
  return std::clamp(std::clamp(e, 0, 255) + b * 255 / 100, 0, 255);
}

TEST_F(FXBrightnessContrastTest, ChannelsFollowTheToneCurveAndTheMatrixStays) {
  struct Case {
    const char* why;
    float brightness, contrast;
    int percentB, percentC;
  };
  // The effect takes fractions, while percentB and percentC are the same settings as whole percent
  // for Tone. For example, 0.125 becomes 12, not 13.
  const Case cases[] = {
      {"0 and 0 are the identity", 0, 0, 0, 0},
      {"brightness 0.2 adds 51", 0.2f, 0, 20, 0},
      {"contrast 0.5 doubles the distance from 128", 0, 0.5f, 0, 50},
      {"contrast -0.5 halves it, brightness -0.1 darkens", -0.1f, -0.5f, -10, -50},
      {"contrast 1 is a threshold", 0, 1, 0, 100},
      {"0.125 rounds half to even", 0.125f, 0, 12, 0},
  };
  const std::vector<TColor32> pixels = test::EveryValue();
  for (const Case& c : cases) {
    effect_->Settings()->Brightness = c.brightness;
    effect_->Settings()->Contrast = c.contrast;
    Ref<IBitmap32> picture = test::MakePicture(256, 1, pixels);
    TFloatMatrix matrix = IdentityMatrix;
    // A scale of 2 makes the matrix differ from identity, so a matrix that was baked or reset
    // would show in the byte compare below.
    ScaleMatrix(matrix, 2, 2);
    const TFloatMatrix before = matrix;
    effect_->Apply(picture, matrix);
    EXPECT_EQ(picture->GetWidth(), 256) << c.why << ": the matrix is not baked";
    EXPECT_EQ(std::memcmp(&matrix, &before, sizeof matrix), 0) << c.why;
    const std::vector<TColor32> out = test::PixelsOf(picture);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const TColor32 p = pixels[i];
      // Alpha is copied through; each colour channel goes through Tone on its own.
      const TColor32 expected = (p & 0xFF000000u) |
                                (static_cast<TColor32>(Tone((p >> 16) & 0xFF, c.percentB, c.percentC)) << 16) |
                                (static_cast<TColor32>(Tone((p >> 8) & 0xFF, c.percentB, c.percentC)) << 8) |
                                static_cast<TColor32>(Tone(p & 0xFF, c.percentB, c.percentC));
      ASSERT_EQ(out[i], expected) << c.why << ", pixel " << i;
    }
  }
}

TEST_F(FXBrightnessContrastTest, StoredValuesThatAreNotNumbersOrHugeDoNotOverflow) {
  // Both settings get the same odd value; the test asks only that Apply returns and keeps the
  // width.
  const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1e30f, 1e30f};
  for (float v : values) {
    effect_->Settings()->Brightness = v;
    effect_->Settings()->Contrast = v;
    Ref<IBitmap32> picture = test::MakePicture(256, 1, test::EveryValue());
    TFloatMatrix matrix = IdentityMatrix;
    effect_->Apply(picture, matrix);
    EXPECT_EQ(picture->GetWidth(), 256) << v;
  }
}

TEST_F(FXBrightnessContrastTest, SettingsRoundTripAndRegistration) {
  effect_->Settings()->Brightness = 0.5f;
  effect_->Settings()->Contrast = -0.25f;
  const std::vector<std::uint8_t> bytes = test::SavedBytes(*effect_);
  EXPECT_EQ(Hex(bytes.data(), bytes.size()), H("1E000000"           // the effect's sub-chunk (30)
                                               "08000000 00000000"  // property header: version 0
                                               "06000000 04 01"     // unit pixels, enabled
                                               "0C000000"           // the tone sub-chunk (12)
                                               "0000003F"           // Brightness 0.5, raw
                                               "000080BE"));        // Contrast -0.25, raw
  TFXBrightnessContrast* read = AddEffect<TFXBrightnessContrast>(tree_->GetItems());
  ASSERT_TRUE(test::LoadBytes(*read, bytes));
  EXPECT_FLOAT_EQ(read->Settings()->Brightness, 0.5f);
  EXPECT_FLOAT_EQ(read->Settings()->Contrast, -0.25f);
  test::ExpectEveryTruncationFails(bytes, *read);
  // IndexOf is -1 when the GUID is absent from the settings' dependencies, so any index of 0 or
  // more means present.
  EXPECT_GE(effect_->Settings()->GetDependencies()->IndexOf(TGUID{"{82387D7B-A01D-48BD-B1EF-E08ECC5DE85B}"}), 0);

  Ref<ITreeItem> holder;
  TFXBrightnessContrast* made = test::CreateRegistered<TFXBrightnessContrast>(kFXBrightnessContrastGUID, holder);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetCaption(), "Helligkeit/Kontrast");
  // The holder must also answer for the effect's own interface.
  EXPECT_TRUE(holder.As<IFXBrightnessContrast>());
}

}  // namespace
}  // namespace ost
