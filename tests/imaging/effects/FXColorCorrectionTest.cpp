/*
 * Checks that colour correction adds each stored shift to its own channel and holds the result to
 * a byte, leaving alpha and the matrix unchanged. It also checks that an empty picture stays
 * empty, the exact saved bytes, reloading, that truncated bytes are refused, the kind dependency,
 * and creation from the registered GUID with its caption.
 */
#include "imaging/effects/FXColorCorrection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "FXPixelTestTools.h"

namespace ost {
namespace {

using test::H;
using test::Hex;

class FXColorCorrectionTest : public test::TEffectsTest {
 protected:
  void SetUp() override {
    TEffectsTest::SetUp();
    tree_ = NewTree();
    effect_ = AddEffect<TFXColorCorrection>(tree_->GetItems());
  }
  void TearDown() override {
    tree_ = nullptr;
    TEffectsTest::TearDown();
  }
  Ref<TBitmapFXTree> tree_;
  TFXColorCorrection* effect_ = nullptr;
};

// A channel moved by Shift and held to a byte.
int Shifted(TColor32 pixel, int bit, std::int64_t shift) {
  // The sum is taken in 64 bits so the reference itself cannot overflow for INT_MAX or INT_MIN.
  // For example, red 0x7F with a shift of 300 gives 427, which is held to 255.
  return static_cast<int>(std::clamp<std::int64_t>(((pixel >> bit) & 0xFF) + shift, 0, 255));
}

TEST_F(FXColorCorrectionTest, ShiftsEveryChannelAndKeepsAlphaAndMatrix) {
  struct Case {
    const char* why;
    std::int32_t red, green, blue;
  };
  const Case cases[] = {
      {"no shift is the identity", 0, 0, 0},
      {"300 turns every red to 255", 300, 0, 0},
      {"-300 turns every red to 0", -300, 0, 0},
      {"each channel moves by its own shift", 10, -20, 30},
      {"the extremes of a stored integer do not overflow", INT_MAX, INT_MIN, 0},
  };
  // The pixels mix alphas of 0, 0x40, 0x80 and 0xFF with channels at 0, 1, 0x7F and 0xFF, so
  // clamping at both ends and the kept alpha are both exercised.
  const std::vector<TColor32> pixels = {0x00000000, 0x80FF7F01, 0xFF10E0F0, 0x40FFFFFF};
  for (const Case& c : cases) {
    effect_->Settings()->RedShift = c.red;
    effect_->Settings()->GreenShift = c.green;
    effect_->Settings()->BlueShift = c.blue;
    Ref<IBitmap32> picture = test::MakePicture(2, 2, pixels);
    TFloatMatrix matrix = IdentityMatrix;
    // A non-identity scale, so any change to the matrix shows in the memcmp.
    ScaleMatrix(matrix, 2, 3);
    const TFloatMatrix before = matrix;
    effect_->Apply(picture, matrix);
    EXPECT_EQ(std::memcmp(&matrix, &before, sizeof matrix), 0) << c.why;
    const std::vector<TColor32> out = test::PixelsOf(picture);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const TColor32 p = pixels[i];
      const TColor32 expected = (p & 0xFF000000u) | (static_cast<TColor32>(Shifted(p, 16, c.red)) << 16) |
                                (static_cast<TColor32>(Shifted(p, 8, c.green)) << 8) |
                                static_cast<TColor32>(Shifted(p, 0, c.blue));
      // EXPECT rather than ASSERT, so every wrong pixel in a case is reported, not just the first.
      EXPECT_EQ(out[i], expected) << c.why << ", pixel " << i;
    }
  }
}

TEST_F(FXColorCorrectionTest, EmptyPictureIsLeftAlone) {
  effect_->Settings()->RedShift = 50;
  Ref<IBitmap32> picture = NewBitmap32();
  TFloatMatrix matrix = IdentityMatrix;
  // RedShift is non-zero, so the only reason the picture stays empty is that there is nothing to
  // shift.
  effect_->Apply(picture, matrix);
  EXPECT_TRUE(picture->Empty());
}

TEST_F(FXColorCorrectionTest, SettingsHaveTheirStoredBytesAndKindDependency) {
  effect_->Settings()->RedShift = 1;
  effect_->Settings()->GreenShift = -2;
  effect_->Settings()->BlueShift = 300;
  const std::vector<std::uint8_t> bytes = test::SavedBytes(*effect_);
  EXPECT_EQ(Hex(bytes.data(), bytes.size()), H("22000000"           // the effect's sub-chunk (34)
                                               "08000000 00000000"  // property header: version 0
                                               "06000000 04 01"     // unit pixels, enabled
                                               "10000000"           // the colour correction's sub-chunk (16)
                                               "01000000"           // RedShift 1
                                               "FEFFFFFF"           // GreenShift -2
                                               "2C010000"));        // BlueShift 300
  TFXColorCorrection* read = AddEffect<TFXColorCorrection>(tree_->GetItems());
  ASSERT_TRUE(test::LoadBytes(*read, bytes));
  // Negative and above-byte shifts must come back unchanged from the stored integers, not held to
  // a byte.
  EXPECT_EQ(read->Settings()->RedShift, 1);
  EXPECT_EQ(read->Settings()->GreenShift, -2);
  EXPECT_EQ(read->Settings()->BlueShift, 300);
  test::ExpectEveryTruncationFails(bytes, *read);
  // The dependency is looked up on the saving effect; an index of 0 or more means the GUID is
  // listed.
  EXPECT_GE(effect_->Settings()->GetDependencies()->IndexOf(TGUID{"{E8712A2D-8F09-4748-8229-E6A574DAA23F}"}), 0);
}

TEST_F(FXColorCorrectionTest, RegistrationMakesItFromItsGUID) {
  Ref<ITreeItem> holder;
  // The holder keeps the created tree item alive while the returned pointer is used.
  TFXColorCorrection* made = test::CreateRegistered<TFXColorCorrection>(kFXColorCorrectionGUID, holder);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetCaption(), "Farbkorrektur");
}

}  // namespace
}  // namespace ost
