/*
 * Tests the crop effect through one TFXCrop per test, reached by crop_ and kept referenced by
 * hold_, with S() returning its settings. The main test recomputes the kept rectangle from the
 * margins in each unit (fractions of the picture size, centimetres at 100 pixels per centimetre,
 * or pixels). It applies only the selected sides, drops negative margins, adds the offset, then
 * rounds and clamps to the picture. Apply must produce exactly those pixels, or an empty bitmap
 * for an empty rectangle, and must move the matrix by the rectangle's top-left corner. Further
 * tests cover extreme stored margins, unit conversion, stored bytes, the older version 2 layout
 * and registration.
 */
#include "imaging/effects/FXCrop.h"

#include <gtest/gtest.h>

#include <cmath>

#include "BitmapFXTestEffects.h"
#include "FXGeometryTestTools.h"
#include "imaging/effects/BitmapFXTools.h"
#include "platform/Persistent.h"

namespace ost {
namespace {

using test::PixelAt;

class FXCropTest : public test::TEffectsTest {
 protected:
  void SetUp() override {
    TEffectsTest::SetUp();
    crop_ = New<TFXCrop>();
    // hold_ holds a reference to the crop through its tree item interface, while crop_ is the raw
    // pointer the tests use.
    hold_ = Ref<ITreeItem>(static_cast<ITreeItem*>(crop_));
  }
  TFXCropProperty& S() { return *crop_->Settings(); }

  TFXCrop* crop_ = nullptr;
  Ref<ITreeItem> hold_;
};

TEST_F(FXCropTest, KeepsTheRectangleOfTheMarginsAndMovesTheMatrix) {
  struct Case {
    const char* why;
    std::uint8_t unit, sides;
    double left, top, right, bottom;  // in the unit
    double offsetX, offsetY;          // in the unit
    int width, height;
  };
  // Lengths are in centimetres at 254 dpi: 1 cm = 100 px.
  const Case cases[] = {
      {"fractions 0.25 on all sides", kCropFractions, 15, 0.25, 0.25, 0.25, 0.25, 0, 0, 40, 20},
      {"only the left side", kCropFractions, kCropLeft, 0.25, 0.25, 0.25, 0.25, 0, 0, 40, 20},
      {"top and bottom", kCropFractions, kCropTop | kCropBottom, 0.5, 0.1, 0.5, 0.2, 0, 0, 40, 20},
      {"fractions moved by a fraction", kCropFractions, 15, 0.25, 0.25, 0.25, 0.25, 0.25, -0.1, 40, 20},
      {"pixels", kCropPixels, 15, 3, 2, 5, 1, 0, 0, 40, 20},
      {"pixels moved outside on the left", kCropPixels, 15, 3, 2, 5, 1, -10, 0, 40, 20},
      {"negative margins count as 0", kCropPixels, 15, -3, -2, 5, 1, 0, 0, 40, 20},
      {"lengths", kCropLengths, 15, 0.05, 0.02, 0.1, 0.03, 0.01, 0.01, 40, 20},
      {"overlapping margins", kCropPixels, 15, 30, 0, 30, 0, 0, 0, 40, 20},
  };
  for (const Case& c : cases) {
    // Settings persist across cases, so each case starts again from the defaults.
    S().ResetToDefaults();
    S().Resolution = 254;
    S().CropUnit = c.unit;
    S().CropSides = c.sides;
    S().SetMargins(c.left, c.top, c.right, c.bottom);
    // The offset is written into all three unit fields; the expected rectangle below adds it in
    // the case's unit. The pixel offset is truncated to an integer, and the pixel cases use whole
    // numbers.
    S().PixelOffset = {static_cast<std::int32_t>(c.offsetX), static_cast<std::int32_t>(c.offsetY)};
    S().LengthOffset = {static_cast<float>(c.offsetX), static_cast<float>(c.offsetY)};
    S().RelativeOffset = {static_cast<float>(c.offsetX), static_cast<float>(c.offsetY)};
    // The expected rectangle in pixels, from the margins' meaning.
    const double perUnitX = c.unit == kCropFractions ? c.width : c.unit == kCropLengths ? 100 : 1;
    const double perUnitY = c.unit == kCropFractions ? c.height : c.unit == kCropLengths ? 100 : 1;
    double l = 0, t = 0, r = c.width, b = c.height;
    // Unselected sides stay at the picture's edge, and negative margins count as 0.
    if (c.sides & kCropLeft) l = std::max(0.0, c.left) * perUnitX;
    if (c.sides & kCropTop) t = std::max(0.0, c.top) * perUnitY;
    if (c.sides & kCropRight) r = c.width - std::max(0.0, c.right) * perUnitX;
    if (c.sides & kCropBottom) b = c.height - std::max(0.0, c.bottom) * perUnitY;
    // For the fractions case moved by (0.25, -0.1) on 40 x 20: l = 10 + 10 = 20 and r = 30 + 10 =
    // 40, while t = 5 - 2 = 3 and b = 15 - 2 = 13. That keeps 20 x 10 at (20, 3).
    const int L = std::clamp(static_cast<int>(std::lround(l + c.offsetX * perUnitX)), 0, c.width);
    const int T = std::clamp(static_cast<int>(std::lround(t + c.offsetY * perUnitY)), 0, c.height);
    const int R = std::clamp(static_cast<int>(std::lround(r + c.offsetX * perUnitX)), 0, c.width);
    const int B = std::clamp(static_cast<int>(std::lround(b + c.offsetY * perUnitY)), 0, c.height);
    // Overlapping margins, such as 30 + 30 on a width of 40, give R = 10 <= L = 30 and therefore
    // an empty result.
    const bool empty = R <= L || B <= T;

    Ref<IBitmap32> picture = test::PositionPicture(c.width, c.height);
    TFloatMatrix matrix = IdentityMatrix;
    crop_->Apply(picture, matrix);
    if (empty) {
      EXPECT_TRUE(picture->Empty()) << c.why;
      continue;
    }
    ASSERT_EQ(picture->GetWidth(), R - L) << c.why;
    ASSERT_EQ(picture->GetHeight(), B - T) << c.why;
    for (int y = 0; y < B - T; ++y)
      for (int x = 0; x < R - L; ++x) ASSERT_EQ(picture->GetPixel(x, y), PixelAt(L + x, T + y)) << c.why;
    // The matrix translation equals the kept rectangle's top-left corner in the original picture.
    EXPECT_FLOAT_EQ(matrix[2][0], static_cast<float>(L)) << c.why;
    EXPECT_FLOAT_EQ(matrix[2][1], static_cast<float>(T)) << c.why;
  }
}

TEST_F(FXCropTest, QuarterFractionsKeepTheMiddleOfALargePicture) {
  // With the default sides, quarter fractions on 400 x 200 keep the middle 200 x 100 starting at
  // (100, 50).
  S().CropUnit = kCropFractions;
  S().RelativeMargins = {0.25, 0.25, 0.25, 0.25};
  Ref<IBitmap32> picture = NewBitmap32();
  picture->SetSize(400, 200);
  picture->Clear(0xFF102030);
  TFloatMatrix matrix = IdentityMatrix;
  crop_->Apply(picture, matrix);
  EXPECT_EQ(picture->GetWidth(), 200);
  EXPECT_EQ(picture->GetHeight(), 100);
  EXPECT_FLOAT_EQ(matrix[2][0], 100);
  EXPECT_FLOAT_EQ(matrix[2][1], 50);
}

TEST_F(FXCropTest, HugeOrBrokenStoredMarginsStayInsideThePicture) {
  S().CropUnit = kCropFractions;
  // Huge, infinite and NaN margins plus an infinite offset must not throw or grow the picture;
  // only an empty result or a size within 8 x 4 is accepted.
  S().RelativeMargins = {-1e300, std::nan(""), 1e300, -std::numeric_limits<double>::infinity()};
  S().RelativeOffset = {std::numeric_limits<float>::infinity(), 0};
  Ref<IBitmap32> picture = test::PositionPicture(8, 4);
  TFloatMatrix matrix = IdentityMatrix;
  crop_->Apply(picture, matrix);
  EXPECT_TRUE(picture->Empty() || (picture->GetWidth() <= 8 && picture->GetHeight() <= 4));
}

TEST_F(FXCropTest, UnitsConvertAndUnknownUnitsRaise) {
  // Crop units 0, 1 and 2 map to unit types 4, 0 and 5; any other value raises EConvertError with
  // the message shown.
  EXPECT_EQ(TFXCropProperty::CropUnitToUnitType(0), 4);
  EXPECT_EQ(TFXCropProperty::CropUnitToUnitType(1), 0);
  EXPECT_EQ(TFXCropProperty::CropUnitToUnitType(2), 5);
  try {
    TFXCropProperty::CropUnitToUnitType(3);
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Kann TCropUnit (Integer: 3) nicht in TUnitType umwandeln");
  }
  S().Resolution = 254;
  // At 254 dpi, 2 cm convert to 200 pixels, and pixels convert to themselves.
  EXPECT_DOUBLE_EQ(S().ConvertCropValue(kCropLengths, kCropPixels, 2), 200);
  EXPECT_DOUBLE_EQ(S().ConvertCropValue(kCropPixels, kCropPixels, 7), 7);
  EXPECT_DOUBLE_EQ(S().ConvertCropValue(kCropFractions, kCropPixels, 7), 1);
  S().CropUnit = kCropPixels;
  // Half-pixel margins round differently per side here: 1.5 becomes 1 on the left and 2 on the
  // right.
  S().SetMargins(1.5, 1.5, 1.5, 1.5);
  EXPECT_EQ(S().PixelMargins.Left, 1);
  EXPECT_EQ(S().PixelMargins.Right, 2);
}

TEST_F(FXCropTest, SettingsHaveTheirStoredBytes) {
  S().PixelMargins = {1, 2, 3, 4};
  S().LengthMargins = {1.0, 0, 0, 0};
  S().CropUnit = kCropFractions;
  S().CropSides = 5;
  S().RelativeMargins = {0, 0.5, 0, 0};
  S().PixelOffset = {-1, 2};
  S().LengthOffset = {1.0f, 0};
  S().RelativeOffset = {0, 0.5f};
  S().CropOption = 9;
  // The saved bytes are compared against the annotated layout, loaded into a second crop, and then
  // cut at every length, each cut having to fail.
  const std::vector<std::uint8_t> bytes = test::SavedBytes(*crop_);
  EXPECT_EQ(test::Hex(bytes.data(), bytes.size()),
            test::H("84000000"                                                  // the effect's sub-chunk (132)
                    "08000000 03000000"                                         // property header: version 3
                    "06000000 00 01"                                            // unit centimetres, enabled
                    "72000000"                                                  // the crop's sub-chunk (114)
                    "01000000 02000000 03000000 04000000"                       // PixelMargins
                    "000000000000F03F 0000000000000000 0000000000000000 0000000000000000"  // LengthMargins
                    "02 05"                                                     // CropUnit, CropSides
                    "0000000000000000 000000000000E03F 0000000000000000 0000000000000000"  // RelativeMargins
                    "FFFFFFFF 02000000"                                         // PixelOffset
                    "0000803F 00000000"                                         // LengthOffset
                    "00000000 0000003F"                                         // RelativeOffset
                    "09000000"));                                               // CropOption
  TFXCrop* read = New<TFXCrop>();
  const Ref<ITreeItem> hold(static_cast<ITreeItem*>(read));
  ASSERT_TRUE(test::LoadBytes(*read, bytes));
  const TFXCropProperty& r = *read->Settings();
  EXPECT_EQ(r.PixelMargins.Bottom, 4);
  EXPECT_EQ(r.LengthMargins, S().LengthMargins);
  EXPECT_EQ(r.CropUnit, 2);
  EXPECT_EQ(r.CropSides, 5);
  EXPECT_EQ(r.RelativeMargins, S().RelativeMargins);
  EXPECT_EQ(r.PixelOffset.X, -1);
  EXPECT_EQ(r.LengthOffset, S().LengthOffset);
  EXPECT_EQ(r.RelativeOffset, S().RelativeOffset);
  EXPECT_EQ(r.CropOption, 9);
  test::ExpectEveryCutFails(*read, bytes);
}

TEST_F(FXCropTest, OlderVersionsReadTheirShorterLayouts) {
  // version 2 with the relative margins in percent, in a sub-chunk of 82 bytes
  const std::string v2 =
      "68000000 08000000 02000000 06000000 00 01"
      "56000000 05000000 00000000 00000000 00000000"
      "0000000000000000 0000000000000000 0000000000000000 0000000000000000"
      "00 01"
      "0000000000003940 0000000000000000 0000000000000000 0000000000000000";  // 25 % left
  TFXCrop* read = New<TFXCrop>();
  const Ref<ITreeItem> hold(static_cast<ITreeItem*>(read));
  // CropOption is preset to 7 so the load can be seen resetting it to its default.
  read->Settings()->CropOption = 7;
  ASSERT_TRUE(test::LoadBytes(*read, test::Bytes(v2)));
  EXPECT_EQ(read->Settings()->PixelMargins.Left, 5);
  EXPECT_EQ(read->Settings()->CropSides, 1);
  EXPECT_DOUBLE_EQ(read->Settings()->RelativeMargins.Left, 0.25);
  EXPECT_EQ(read->Settings()->CropOption, 0) << "loading starts from the defaults";
}

TEST_F(FXCropTest, RegistrationMakesACropFromItsGUID) {
  RegisterBitmapFX();
  // Registration must let the crop's GUID create an item that exposes IFXCrop and whose caption is
  // the given text.
  const Ref<ITreeItem> made = test::MadeFromGUID(kFXCropGUID);
  ASSERT_TRUE(made.As<IFXCrop>());
  EXPECT_EQ(dynamic_cast<TFXCrop*>(made->GetSelf())->GetCaption(), "Zuschneiden");
}

}  // namespace
}  // namespace ost
