/*
 * Tests the rotation effect, which turns a picture by the angle in its settings, optionally
 * widened by a range taken from the injected random source. With fitting on, the pixels turn and
 * are enlarged inside the unchanged frame, and the matrix keeps its place. With fitting off, only
 * the matrix turns. Each test reuses the one effect made in SetUp and edits its settings through
 * S(). The stored form is checked byte by byte, together with loading an older version that ends
 * before the fitting flag.
 */
#include "imaging/effects/FXRotation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "BitmapFXTestEffects.h"
#include "FXGeometryTestTools.h"
#include "imaging/effects/BitmapFXRandom.h"
#include "imaging/effects/BitmapFXTools.h"

namespace ost {
namespace {

using test::PixelAt;

class FXRotationTest : public test::TEffectsTest {
 protected:
  void SetUp() override {
    TEffectsTest::SetUp();
    rotation_ = New<TFXRotation>();
    // The Ref keeps the new effect alive for the whole test. TearDown drops it after the random
    // source is reset.
    hold_ = Ref<ITreeItem>(static_cast<ITreeItem*>(rotation_));
  }
  void TearDown() override {
    // Clears any random source a test injected, so it cannot reach the next test.
    SetBitmapFXRandom({});
    hold_ = nullptr;
    TEffectsTest::TearDown();
  }
  TFXRotationProperty& S() { return *rotation_->Settings(); }

  TFXRotation* rotation_ = nullptr;
  Ref<ITreeItem> hold_;
};


TEST_F(FXRotationTest, FittedRotationTurnsThePixelsInTheirFrame) {
  constexpr int W = 4, H = 3;
  struct Case {
    float angle;
    bool halfTurn;
  };
  // 180 and -180 both give a half turn and 360 gives none, so the angle acts modulo a full circle.
  for (const Case c : {Case{0, false}, Case{180, true}, Case{-180, true}, Case{360, false}}) {
    S().Data.RotateAngle = c.angle;
    Ref<IBitmap32> picture = test::PositionPicture(W, H);
    TFloatMatrix matrix = IdentityMatrix;
    // The translation of (5, 6) shows that fitting moves only pixels and leaves the picture's
    // placement alone.
    TranslateMatrix(matrix, 5, 6);
    rotation_->Apply(picture, matrix);
    ASSERT_EQ(picture->GetWidth(), W);
    ASSERT_EQ(picture->GetHeight(), H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        // A half turn sends pixel (x, y) to (W-1-x, H-1-y): (0, 0) of the 4 x 3 picture comes from
        // (3, 2). A distance of up to 3 allows for resampling.
        const TColor32 expected = c.halfTurn ? PixelAt(W - 1 - x, H - 1 - y) : PixelAt(x, y);
        EXPECT_LE(test::ColourDistance(picture->GetPixel(x, y), expected), 3) << c.angle << " at " << x << "," << y;
      }
    EXPECT_FLOAT_EQ(matrix[2][0], 5) << "the place stays";
    EXPECT_FLOAT_EQ(matrix[2][1], 6);
  }
}

TEST_F(FXRotationTest, QuarterTurnOfAWidePictureIsEnlargedToFillIt) {
  // 8 x 2 turned by 90 degrees covers 2 x 8 about the centre; filling the frame takes a factor of 4.
  S().Data.RotateAngle = 90;
  Ref<IBitmap32> picture = NewBitmap32();
  picture->SetSize(8, 2);
  picture->Clear(0xFF00FF00);
  TFloatMatrix matrix = IdentityMatrix;
  rotation_->Apply(picture, matrix);
  ASSERT_EQ(picture->GetWidth(), 8);
  // Every pixel of the full 8 x 2 frame must be near green, so no uncovered corner may show after
  // the enlargement.
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 2; ++y)
      EXPECT_LE(test::ColourDistance(picture->GetPixel(x, y), 0xFF00FF00), 8) << x << "," << y;
}

TEST_F(FXRotationTest, WithoutFittingOnlyTheMatrixTurnsAsTheTransformationDoes) {
  S().FitRotation = false;
  S().Data.RotateAngle = 10;
  S().Data.RotateRandom = 180;
  // 10 + 90 - 10: a quarter turn about the centre (2, 1.5).
  SetBitmapFXRandom([](std::int32_t range) { return range == 180 ? 10 : 0; });
  Ref<IBitmap32> picture = test::PositionPicture(4, 3);
  TFloatMatrix matrix = IdentityMatrix;
  rotation_->Apply(picture, matrix);
  EXPECT_EQ(picture->GetPixel(3, 0), PixelAt(3, 0)) << "the pixels stay";
  TFloatMatrix quarter = IdentityMatrix;
  // (2, 1.5) is half of the 4 x 3 picture.
  RotateMatrix(quarter, 2, 1.5f, 90);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(matrix[i][j], quarter[i][j], 1e-5) << i << "," << j;
}

TEST_F(FXRotationTest, EmptyOrBrokenAnglesDoNotFail) {
  Ref<IBitmap32> empty = NewBitmap32();
  TFloatMatrix matrix = IdentityMatrix;
  rotation_->Apply(empty, matrix);
  EXPECT_TRUE(empty->Empty());
  // The same matrix is passed on after the empty call. Each broken angle only has to leave the
  // width at 4 without throwing.
  for (const float angle : {std::nanf(""), std::numeric_limits<float>::infinity(), 1e30f}) {
    S().Data.RotateAngle = angle;
    Ref<IBitmap32> picture = test::PositionPicture(4, 3);
    rotation_->Apply(picture, matrix);
    EXPECT_EQ(picture->GetWidth(), 4) << angle;
  }
}

TEST_F(FXRotationTest, SettingsHaveTheirStoredBytesAndDefaults) {
  EXPECT_EQ(S().Data.Mode, 1);
  EXPECT_TRUE(S().FitRotation);
  const Ref<IGUIDList> dependencies = S().GetDependencies();
  ASSERT_TRUE(dependencies);
  EXPECT_EQ(dependencies->IndexOf(TGUID{"{B01060B3-5318-402F-8A11-2776E7CE4506}"}), 0);
  EXPECT_GT(dependencies->IndexOf(TGUID{"{9F2E5054-37FB-4B14-9E59-FBEF7DEA7676}"}), 0);

  S().FitRotation = false;
  S().Data.RotateAngle = 2;
  // Each sub-chunk length counts its own four bytes: 4 + 8 + 6 + 60 + 5 = 83.
  const std::vector<std::uint8_t> bytes = test::SavedBytes(*rotation_);
  EXPECT_EQ(test::Hex(bytes.data(), bytes.size()),
            test::H("53000000"                             // the effect's sub-chunk (83)
                    "08000000 01000000"                    // property header: version 1
                    "06000000 00 01"                       // unit centimetres, enabled
                    "3C000000"                             // the transformation's sub-chunk (60)
                    "01000000"                             // Mode rotate, padding
                    "00000000 00000000"                    // MoveX, MoveY
                    "00000040 00000000"                    // RotateAngle 2, RotateRandom
                    "0000003F 0000003F"                    // RotateCenterX, RotateCenterY
                    "0000803F 0000803F"                    // ScaleX, ScaleY
                    "0000A040 0000A040"                    // SizeX, SizeY
                    "00 00 0000"                           // SizeRelative, ScaleBySize, padding
                    "00000000 00000000"                    // SkewX, SkewY
                    "05000000 00"));                       // FitRotation
  TFXRotation* read = New<TFXRotation>();
  const Ref<ITreeItem> hold(static_cast<ITreeItem*>(read));
  ASSERT_TRUE(test::LoadBytes(*read, bytes));
  EXPECT_FALSE(read->Settings()->FitRotation);
  EXPECT_EQ(read->Settings()->Data.RotateAngle, 2);
  test::ExpectEveryCutFails(*read, bytes);

  // Version 0 ends after the transformation: fitting keeps its default.
  std::vector<std::uint8_t> older(bytes.begin(), bytes.end() - 5);
  // Dropping the 5-byte fitting sub-chunk leaves 78 bytes, which fit in the length's low byte.
  older[0] = static_cast<std::uint8_t>(older.size());
  // Byte 8 is the low byte of the property header's version.
  older[8] = 0;
  // The previous load stored false, so setting true first shows that a version 0 load does not
  // touch the flag.
  read->Settings()->FitRotation = true;
  ASSERT_TRUE(test::LoadBytes(*read, older));
  EXPECT_TRUE(read->Settings()->FitRotation);
  EXPECT_EQ(read->Settings()->Data.RotateAngle, 2);
}

TEST_F(FXRotationTest, RegistrationMakesARotationFromItsGUID) {
  RegisterBitmapFX();
  const Ref<ITreeItem> made = test::MadeFromGUID(kFXRotationGUID);
  ASSERT_TRUE(made.As<IFXRotation>());
  ASSERT_TRUE(made.As<IFXSimpleGeometry>());
  auto* rotation = dynamic_cast<TFXRotation*>(made->GetSelf());
  ASSERT_NE(rotation, nullptr);
  EXPECT_EQ(rotation->GetCaption(), "Drehen");
}

}  // namespace
}  // namespace ost
