/*
 * Checks the overlay effect, which draws the pictures named in its items onto the picture. It
 * grows the canvas to take in anything placed outside it and shifts the matrix by the canvas's new
 * origin. The fixture registers the effect file services, so bare names like "red.png" resolve
 * into the test data images. It sets 96 dpi with inch units, so each length in pixels is written
 * as pixels / 96. Apply makes a grey picture and runs the effect, and Item gives the first item to
 * configure. Random picks and angles come from a replaceable source that TearDown resets. Further
 * tests cover placeholders, rejected placements, file references, stored bytes and registration.
 */
#include "imaging/effects/FXOverlay.h"

#include <gtest/gtest.h>

#include <cmath>

#include "BitmapFXTestEffects.h"
#include "FXGeometryTestTools.h"
#include "framework/MeasurementUnits.h"
#include "imaging/effects/BitmapFXRandom.h"
#include "imaging/effects/BitmapFXTools.h"

namespace ost {
namespace {

// Solid pictures in tests/data/imaging/effects/Images.
constexpr TColor32 kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGrey = 0xFF404040;
// Size of red.png in pixels, which the placement expectations scale.
constexpr int kRedW = 4, kRedH = 2;

class FXOverlayTest : public test::TEffectsTest {
 protected:
  void SetUp() override {
    TEffectsTest::SetUp();
    access_ = test::RegisterEffectFileServices();
    overlay_ = New<TFXOverlay>();
    hold_ = Ref<ITreeItem>(static_cast<ITreeItem*>(overlay_));
    // Lengths in inches: at 96 dpi a length of n / 96 is n pixels.
    overlay_->SetResolution(96);
    overlay_->Settings()->Unit = muInches;
  }
  void TearDown() override {
    // Resets the random source so an injected one does not reach later tests.
    SetBitmapFXRandom({});
    hold_ = nullptr;
    access_ = nullptr;
    TEffectsTest::TearDown();
  }
  // at throws instead of reading past an empty item list.
  TOverlayItem& Item() { return overlay_->Settings()->Items.at(0); }
  Ref<IBitmap32> Apply(int width, int height, TFloatMatrix& matrix) {
    Ref<IBitmap32> picture = NewBitmap32();
    picture->SetSize(width, height);
    picture->Clear(kGrey);
    // The matrix is reset here, so callers may pass it uninitialised.
    matrix = IdentityMatrix;
    overlay_->Apply(picture, matrix);
    return picture;
  }

  Ref<IInterface> access_;
  TFXOverlay* overlay_ = nullptr;
  Ref<ITreeItem> hold_;
};


TEST_F(FXOverlayTest, ItemsAreScaledAlignedAndMovedOntoAGrownCanvas) {
  constexpr int W = 10, H = 6;
  struct Case {
    const char* why;
    std::uint8_t alignment, scaleBySize, relative, keepAspect, addOne;
    float scaleX, scaleY, sizeX, sizeY;  // sizes in pixels
    float moveX, moveY;                  // pixels
    double fx, fy;                       // the factors the rules give
  };
  // Alignment is a 3 x 3 grid index: column is alignment % 3 and row is alignment / 3, so 4 is the
  // centre and 8 is bottom-right. Tracing "top-centre moved out": w = 8 and h = 3, x = (10 - 8) /
  // 2 - 9 = -8, and y = -4. The canvas then spans -8..10 by -4..6, which is 18 x 10, and the
  // matrix moves by (-8, -4). Any ScaleBySize other than 0 or 1 uses factor 1.
  const Case cases[] = {
      {"factors, top-left", 0, 0, 0, 0, 0, 2, 1.5f, 0, 0, 0, 0, 2, 1.5},
      {"factors, centre", 4, 0, 0, 0, 0, 2, 1.5f, 0, 0, 0, 0, 2, 1.5},
      {"factors, bottom-right", 8, 0, 0, 0, 0, 2, 1.5f, 0, 0, 0, 0, 2, 1.5},
      {"top-centre moved out to the left and up", 1, 0, 0, 0, 0, 2, 1.5f, 0, 0, -9, -4, 2, 1.5},
      {"middle-right moved out to the right", 5, 0, 0, 0, 0, 1, 1, 0, 0, 5, 0, 1, 1},
      {"bottom-left", 6, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1},
      {"one added to both factors", 0, 0, 0, 0, 1, 1, 0.5f, 0, 0, 0, 0, 2, 1.5},
      {"same aspect takes the smaller factor", 0, 0, 0, 1, 0, 2, 1.5f, 0, 0, 0, 0, 1.5, 1.5},
      // 10 * 0.8 / 4 = 2 and 6 * 0.5 / 2 = 1.5: the smaller one
      {"relative to the picture with same aspect", 2, 0, 1, 1, 0, 0.8f, 0.5f, 0, 0, 0, 0, 1.5, 1.5},
      {"relative to the picture", 3, 0, 1, 0, 0, 0.8f, 0.5f, 0, 0, 0, 0, 2, 1.5},
      {"sizes of the item", 0, 1, 0, 0, 0, 1, 1, 8, 4, 0, 0, 2, 2},
      // Round(20) / 10 and Round(3) / 6 of the picture, then W * f / w and H * f / h
      {"sizes relative to the picture", 0, 1, 1, 0, 0, 1, 1, 20, 3, 0, 0, 10 * 2.0 / kRedW, 6 * 0.5 / kRedH},
      {"other size kinds use 1", 0, 7, 0, 0, 0, 3, 3, 0, 0, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    Item() = TOverlayItem{};
    Item().FileNames = {"red.png"};
    Item().Alignment = c.alignment;
    TOverlayPlacement& p = Item().Placement;
    p.ScaleBySize = c.scaleBySize;
    p.RelativeToPicture = c.relative;
    p.KeepAspect = c.keepAspect;
    p.ScaleAddOne = c.addOne;
    p.ScaleX = c.scaleX, p.ScaleY = c.scaleY;
    // Divided by 96 because the fixture works in inches at 96 dpi.
    p.SizeX = c.sizeX / 96, p.SizeY = c.sizeY / 96;
    p.MoveX = c.moveX / 96, p.MoveY = c.moveY / 96;

    // Where the item goes: its scaled size aligned in the grid, then moved.
    const int w = static_cast<int>(std::ceil(kRedW * c.fx - 1e-6));
    const int h = static_cast<int>(std::ceil(kRedH * c.fy - 1e-6));
    const int column = c.alignment % 3, row = c.alignment / 3;
    const int x = (column == 0 ? 0 : column == 1 ? (W - w) / 2 : W - w) + static_cast<int>(c.moveX);
    const int y = (row == 0 ? 0 : row == 1 ? (H - h) / 2 : H - h) + static_cast<int>(c.moveY);
    // The canvas is the union of the picture's 0..W by 0..H and the item's box. Its left and top
    // become the matrix translation.
    const int left = std::min(0, x), top = std::min(0, y);
    const int right = std::max(W, x + w), bottom = std::max(H, y + h);

    TFloatMatrix matrix;
    const Ref<IBitmap32> result = Apply(W, H, matrix);
    ASSERT_EQ(result->GetWidth(), right - left) << c.why;
    ASSERT_EQ(result->GetHeight(), bottom - top) << c.why;
    EXPECT_FLOAT_EQ(matrix[2][0], static_cast<float>(left)) << c.why;
    EXPECT_FLOAT_EQ(matrix[2][1], static_cast<float>(top)) << c.why;
    int wrong = 0;
    for (int py = top; py < bottom; ++py)
      for (int px = left; px < right; ++px) {
        // Pixels on the item's edge may be mixed by the resampler.
        const bool inItem = px >= x && px < x + w && py >= y && py < y + h;
        const bool nearItem = px >= x - 1 && px <= x + w && py >= y - 1 && py <= y + h;
        // Skips the one-pixel ring around the item and the item's own outer rows and columns,
        // where the resampler mixes colours. Pixels inside an item at most 2 pixels wide are still
        // checked, since such an item has no inner column.
        if (nearItem && !(px > x && px < x + w - 1 && py > y && py < y + h - 1) && !(inItem && w <= 2)) continue;
        // Red inside the item, grey elsewhere inside the original picture, and transparent zero on
        // the grown part.
        const TColor32 expected = inItem ? kRed : px >= 0 && px < W && py >= 0 && py < H ? kGrey : 0;
        const TColor32 got = result->GetPixel(px - left, py - top);
        // A colour distance up to 8 passes, and only the first three failures of a case are
        // reported.
        if (test::ColourDistance(got, expected) > 8 && ++wrong < 4)
          ADD_FAILURE() << c.why << " at " << px << "," << py << std::hex << ": " << got << " not " << expected;
      }
  }
}

TEST_F(FXOverlayTest, PicksComeFromTheSeededGenerator) {
  Item().FileNames = {"red.png", "blue.png"};
  Item().Alignment = 0;
  Item().Placement.RelativeToPicture = 0;
  Item().Placement.KeepAspect = 0;
  // An injected source decides the pick: 1 is the second name.
  SetBitmapFXRandom([](std::int32_t range) { return range - 1; });
  TFloatMatrix matrix;
  // (1, 1) lies inside the top-left item, so its colour shows which file was picked.
  EXPECT_EQ(Apply(10, 6, matrix)->GetPixel(1, 1), kBlue);
  SetBitmapFXRandom({});
  // The same seed gives the same picks.
  const auto picks = [&] {
    std::string seen;
    // Reseeding at the start of each run makes the two 16-pick strings comparable. Both colours
    // must appear, showing that the seeded picks vary.
    SeedBitmapFXRandom(20261212);
    for (int i = 0; i < 16; ++i) seen += Apply(10, 6, matrix)->GetPixel(1, 1) == kBlue ? 'b' : 'r';
    return seen;
  };
  const std::string first = picks();
  EXPECT_EQ(picks(), first);
  EXPECT_NE(first.find('b'), std::string::npos) << first;
  EXPECT_NE(first.find('r'), std::string::npos) << first;
}

TEST_F(FXOverlayTest, RandomRotationRangeUsesTheGenerator) {
  Item().FileNames = {"red.png"};
  Item().Alignment = 0;
  Item().Placement.RelativeToPicture = 0;
  Item().Placement.KeepAspect = 0;
  Item().Placement.RotateAngle = 10;
  Item().Placement.RotateRandom = 180;
  // Angle 10 + 90 - Random(180): 100 - 10 = 90 degrees.
  SetBitmapFXRandom([](std::int32_t range) { return range == 180 ? 10 : 0; });
  // PlacementMatrix returns no value for a placement it rejects; this one is valid. Its arguments
  // are the item's 4 x 2 size and the 10 x 6 picture.
  const std::optional<TFloatMatrix> placed = overlay_->PlacementMatrix(Item(), kRedW, kRedH, 10, 6);
  ASSERT_TRUE(placed);
  const TFloatMatrix& rotated = *placed;
  // A quarter turn about the item's centre (2, 1).
  TFloatMatrix quarter = IdentityMatrix;
  RotateMatrix(quarter, 2, 1, 90);
  // Two opposite corners of the item must land, within 1e-4, where the quarter turn sends them.
  for (const TFloatPoint corner : {TFloatPoint{0, 0}, TFloatPoint{4, 2}}) {
    const TFloatPoint got = TransformPoint(rotated, corner.X, corner.Y);
    const TFloatPoint expected = TransformPoint(quarter, corner.X, corner.Y);
    EXPECT_NEAR(got.X, expected.X, 1e-4);
    EXPECT_NEAR(got.Y, expected.Y, 1e-4);
  }
}

TEST_F(FXOverlayTest, WithoutFilesThePictureStaysAloneAndMissingFilesShowThePlaceholder) {
  TFloatMatrix matrix;
  // The default item names no file, so the picture and matrix stay unchanged.
  const Ref<IBitmap32> alone = Apply(7, 3, matrix);
  EXPECT_EQ(alone->GetWidth(), 7);
  EXPECT_EQ(alone->GetHeight(), 3);
  EXPECT_EQ(alone->GetPixel(6, 2), kGrey);
  EXPECT_EQ(matrix, IdentityMatrix);

  Item().FileNames = {"fehlt.png"};
  Item().Alignment = 0;
  Item().Placement.RelativeToPicture = 0;
  Item().Placement.KeepAspect = 0;
  // A missing file draws a 100 x 100 placeholder at the top-left. It outgrows the 7 x 3 picture,
  // so it sets the canvas size.
  const Ref<IBitmap32> placeholder = Apply(7, 3, matrix);
  ASSERT_EQ(placeholder->GetWidth(), 100);
  ASSERT_EQ(placeholder->GetHeight(), 100);
  EXPECT_EQ(placeholder->GetPixel(50, 20), 0xFFFFFFFF) << "white inside";
  EXPECT_EQ(placeholder->GetPixel(99, 50), 0xFF000000) << "outline";
  EXPECT_EQ(placeholder->GetPixel(30, 30), 0xFF000000) << "diagonal";
  EXPECT_EQ(placeholder->GetPixel(69, 30), 0xFF000000) << "other diagonal";

  // An empty picture stays empty even with an item configured.
  Ref<IBitmap32> empty = NewBitmap32();
  matrix = IdentityMatrix;
  overlay_->Apply(empty, matrix);
  EXPECT_TRUE(empty->Empty());
}

TEST_F(FXOverlayTest, PlacementsOutOfRangeAreLeftOut) {
  Item().FileNames = {"red.png"};
  struct Case {
    const char* why;
    float scale, skew, move;
  };
  // A NaN, infinite or huge scale, skew or move leaves the item out, so the canvas keeps the
  // picture's 7 x 3. Every case sets all three fields, so no value carries over from the previous
  // case.
  const Case cases[] = {
      {"scale no number", std::nanf(""), 0, 0},
      {"huge scale", 1e30f, 0, 0},
      {"infinite scale", -std::numeric_limits<float>::infinity(), 0, 0},
      {"huge skew", 1, 1e12f, 0},
      {"huge move", 1, 0, 1e15f},
      {"move no number", 1, 0, std::nanf("")},
  };
  for (const Case& c : cases) {
    Item().Placement.RelativeToPicture = 0;
    Item().Placement.ScaleX = c.scale;
    Item().Placement.SkewX = c.skew;
    Item().Placement.MoveY = c.move;
    TFloatMatrix matrix;
    const Ref<IBitmap32> result = Apply(7, 3, matrix);
    EXPECT_EQ(result->GetWidth(), 7) << c.why;
    EXPECT_EQ(result->GetHeight(), 3) << c.why;
  }
}

TEST_F(FXOverlayTest, FileReferences) {
  const std::string red = test::kEffectsDataDir + "/Images/red.png";
  // GetFileCount is 1 before any name is set, and nothing resolves yet.
  EXPECT_EQ(overlay_->GetFileCount(), 1);
  EXPECT_EQ(overlay_->GetFileName(), "");
  overlay_->SetFileName("red.png");
  overlay_->AddFileName("fehlt.png");
  // Pushing onto the first item's list puts blue.png second, after red.png and ahead of the added
  // fehlt.png.
  Item().FileNames.push_back("blue.png");
  EXPECT_EQ(overlay_->GetFileCount(), 4);
  EXPECT_EQ(overlay_->GetFileName(), red);
  EXPECT_EQ(overlay_->GetStoredFileName(), "red.png");
  const Ref<IStringList> resolved = overlay_->GetFileNames();
  // Resolved names give existing files as full paths and missing ones as empty strings, while the
  // stored names keep what was set.
  ASSERT_EQ(resolved->GetCount(), 3);
  EXPECT_EQ(resolved->Get(1), test::kEffectsDataDir + "/Images/blue.png");
  EXPECT_EQ(resolved->Get(2), "");
  EXPECT_EQ(overlay_->GetStoredFileNames()->Get(2), "fehlt.png");
  // An existing file is matched by its resolved path, and a missing one by its stored name.
  overlay_->ReplaceFileName(red, "rot.png");
  overlay_->ReplaceFileName("fehlt.png", "da.png");
  EXPECT_EQ(overlay_->GetStoredFileNames()->Get(0), "rot.png");
  EXPECT_EQ(overlay_->GetStoredFileNames()->Get(2), "da.png");
  // SetFileName replaces the first stored name.
  overlay_->SetFileName("neu.png");
  EXPECT_EQ(overlay_->GetStoredFileName(), "neu.png");
}

TEST_F(FXOverlayTest, SettingsHaveTheirStoredBytes) {
  Item().FileNames = {"a"};
  const std::vector<std::uint8_t> bytes = test::SavedBytes(*overlay_);
  // 0x5D = 93 bytes follow the first length. Apart from the one name, the item holds the values a
  // new TOverlayItem starts with.
  EXPECT_EQ(test::Hex(bytes.data(), bytes.size()),
            test::H("5D000000"                             // the effect's sub-chunk (93)
                    "08000000 00000000"                    // property header: version 0
                    "06000000 03 01"                       // unit inches, enabled
                    "4B000000 01000000"                    // the overlay's sub-chunk (75): one item
                    "43000000"                             // the item's sub-chunk (67)
                    "00000000 00000000 00000000 00000000"  // MoveX, MoveY, RotateAngle, RotateRandom
                    "0000003F 0000003F"                    // RotateCenterX, RotateCenterY 0.5
                    "0000803F 0000803F"                    // ScaleX, ScaleY 1
                    "0000A040 0000A040"                    // SizeX, SizeY 5
                    "00 01 01 00"                          // ScaleAddOne, RelativeToPicture, KeepAspect, ScaleBySize
                    "00000000 00000000"                    // SkewX, SkewY
                    "06000000 EFBBBF 610D0A"               // the names: "a" CR LF
                    "04"));                                // Alignment centre
  TFXOverlay* read = New<TFXOverlay>();
  const Ref<ITreeItem> hold(static_cast<ITreeItem*>(read));
  // Three items before loading and one after: loading replaces the item list instead of adding to
  // it.
  read->Settings()->Items.resize(3);
  ASSERT_TRUE(test::LoadBytes(*read, bytes));
  ASSERT_EQ(read->Settings()->Items.size(), 1u);
  EXPECT_EQ(read->Settings()->Items[0].FileNames, std::vector<std::string>{"a"});
  EXPECT_EQ(read->Settings()->Items[0].Alignment, 4);
  EXPECT_EQ(read->Settings()->Items[0].Placement.SizeY, 5.0f);
  test::ExpectEveryCutFails(*read, bytes);
  // An item count the bytes cannot hold.
  std::vector<std::uint8_t> hostile = bytes;
  // Bytes 26 and 29 are the lowest and highest bytes of the four-byte length stored at 26..29. The
  // length grows to 0x7F0000FF, far beyond the 93 bytes present.
  hostile[26] = 0xFF;
  hostile[29] = 0x7F;
  EXPECT_FALSE(test::LoadBytes(*read, hostile));
}

TEST_F(FXOverlayTest, RegistrationMakesAnOverlayFromItsGUID) {
  RegisterBitmapFX();
  const Ref<ITreeItem> made = test::MadeFromGUID(kFXOverlayGUID);
  ASSERT_TRUE(made);
  auto* overlay = dynamic_cast<TFXOverlay*>(made->GetSelf());
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->GetCaption(), "Collage");
  // A registered overlay starts in centimetres, unlike the inches the fixture sets.
  EXPECT_EQ(overlay->Settings()->Items.size(), 1u);
  EXPECT_EQ(overlay->Settings()->Unit, muCentimeters);
}

}  // namespace
}  // namespace ost
