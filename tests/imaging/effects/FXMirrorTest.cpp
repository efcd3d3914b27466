/*
 * Checks the mirror effect, which flips a picture and, for some kinds, moves it beside the
 * original by shifting the translation row of the placement matrix. Each test makes an effect with
 * New and holds it through an ITreeItem reference. It then sets MirrorKind and applies the effect
 * to a position-coded picture, comparing every pixel with PixelAt of the mirrored position.
 * Further tests cover empty pictures, the three registered GUIDs with their defaults, and the
 * stored bytes.
 */
#include "imaging/effects/FXMirror.h"

#include <gtest/gtest.h>

#include "BitmapFXTestEffects.h"
#include "FXGeometryTestTools.h"
#include "imaging/effects/BitmapFXTools.h"

namespace ost {
namespace {

using test::PixelAt;

class FXMirrorTest : public test::TEffectsTest {};

TEST_F(FXMirrorTest, KindsFlipAndPlaceTheMirrorImage) {
  constexpr int W = 5, H = 3;
  enum Flip { None, TopToBottom, LeftToRight };
  struct Case {
    std::uint8_t kind;
    Flip flip;
    float dx, dy;
  };
  // Kinds 0 and 1 flip in place. Kinds 2 and 3 flip left-right and move by minus or plus the
  // width. Kinds 4 and 5 flip top-bottom and move by minus or plus the height. Kinds 6 and 255
  // change nothing. For example, kind 2 on the 5 x 3 picture moves the x translation from 7 to 2.
  const Case cases[] = {
      {0, TopToBottom, 0, 0}, {1, LeftToRight, 0, 0}, {2, LeftToRight, -W, 0}, {3, LeftToRight, W, 0},
      {4, TopToBottom, 0, -H}, {5, TopToBottom, 0, H}, {6, None, 0, 0},        {255, None, 0, 0},
  };
  for (const Case& c : cases) {
    TFXMirror* mirror = New<TFXMirror>();
    // The reference holds the new effect for the rest of the loop body.
    const Ref<ITreeItem> hold(static_cast<ITreeItem*>(mirror));
    mirror->Settings()->MirrorKind = c.kind;
    Ref<IBitmap32> picture = test::PositionPicture(W, H);
    TFloatMatrix matrix = IdentityMatrix;
    // The starting offset of (7, 11) shows that the move is added to the existing translation
    // instead of replacing it.
    TranslateMatrix(matrix, 7, 11);
    mirror->Apply(picture, matrix);
    ASSERT_EQ(picture->GetWidth(), W);
    ASSERT_EQ(picture->GetHeight(), H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        // The source pixel that should land at (x, y). For a left-to-right flip at x = 0 with
        // width 5, that is column 4.
        const int sx = c.flip == LeftToRight ? W - 1 - x : x;
        const int sy = c.flip == TopToBottom ? H - 1 - y : y;
        EXPECT_EQ(picture->GetPixel(x, y), PixelAt(sx, sy)) << "kind " << int(c.kind) << " at " << x << "," << y;
      }
    // Row 2 of the matrix carries the translation.
    EXPECT_FLOAT_EQ(matrix[2][0], 7 + c.dx) << int(c.kind);
    EXPECT_FLOAT_EQ(matrix[2][1], 11 + c.dy) << int(c.kind);
  }
}

TEST_F(FXMirrorTest, MirrorOfAWidePictureRightOfItMovesByItsWidth) {
  TFXMirror* mirror = New<TFXMirror>();
  const Ref<ITreeItem> hold(static_cast<ITreeItem*>(mirror));
  mirror->Settings()->MirrorKind = 3;
  Ref<IBitmap32> picture = test::PositionPicture(100, 50);
  TFloatMatrix matrix = IdentityMatrix;
  mirror->Apply(picture, matrix);
  // Kind 3 on a 100 x 50 picture: pixel (0, 0) shows source column 99, and the matrix moves right
  // by the full 100 pixels.
  EXPECT_EQ(picture->GetPixel(0, 0), PixelAt(99, 0));
  EXPECT_FLOAT_EQ(matrix[2][0], 100);
  EXPECT_FLOAT_EQ(matrix[2][1], 0);
}

TEST_F(FXMirrorTest, EmptyPictureIsLeftAlone) {
  TFXMirror* mirror = New<TFXMirror>();
  const Ref<ITreeItem> hold(static_cast<ITreeItem*>(mirror));
  mirror->Settings()->MirrorKind = 3;
  Ref<IBitmap32> picture = NewBitmap32();
  TFloatMatrix matrix = IdentityMatrix;
  mirror->Apply(picture, matrix);
  EXPECT_TRUE(picture->Empty());
  // With nothing to flip, neither the picture nor the matrix changes.
  EXPECT_EQ(matrix, IdentityMatrix);
}

TEST_F(FXMirrorTest, FixedKindsComeFromTheirGUIDsWithTheirDefaults) {
  RegisterBitmapFX();
  struct Case {
    TGUID guid;
    std::uint8_t kind;
    bool hasDependencies;
    TGUID marker;
  };
  // The general GUID and the top-to-bottom GUID both default to kind 0, and the left-to-right GUID
  // defaults to kind 1. Only the general GUID has a dependency list; the other two expose
  // IFXSimpleGeometry instead.
  const Case cases[] = {
      {kFXMirrorGUID, 0, true, TGUID{"{226EFAF1-E75F-469E-8464-C2FB4515B155}"}},
      {kFXMirrorHGUID, 0, false, IFXMirrorH::IID},
      {kFXMirrorVGUID, 1, false, IFXMirrorV::IID},
  };
  for (const Case& c : cases) {
    const Ref<ITreeItem> made = test::MadeFromGUID(c.guid);
    ASSERT_TRUE(made);
    auto* mirror = dynamic_cast<TFXMirror*>(made->GetSelf());
    ASSERT_NE(mirror, nullptr);
    EXPECT_EQ(mirror->GetCaption(), "Spiegeln");
    EXPECT_EQ(mirror->GetEffectGUID(), c.guid);
    EXPECT_EQ(mirror->Settings()->MirrorKind, c.kind);
    EXPECT_EQ(static_cast<bool>(mirror->Settings()->GetDependencies()), c.hasDependencies);
    if (c.hasDependencies) {
      EXPECT_GE(mirror->Settings()->GetDependencies()->IndexOf(TGUID{"{7FB2E430-B617-43C0-97B0-B560EB26CCF1}"}), 0);
    } else {
      EXPECT_TRUE(made.As<IFXSimpleGeometry>());
    }
  }
  // The default of the top-to-bottom kind flips the rows.
  const Ref<ITreeItem> hold = test::MadeFromGUID(kFXMirrorHGUID);
  auto* mirrorH = dynamic_cast<TFXMirror*>(hold->GetSelf());
  // On a 2 x 2 picture, row 0 takes row 1's pixels.
  Ref<IBitmap32> picture = test::PositionPicture(2, 2);
  TFloatMatrix matrix = IdentityMatrix;
  mirrorH->Apply(picture, matrix);
  EXPECT_EQ(picture->GetPixel(0, 0), PixelAt(0, 1));
}

TEST_F(FXMirrorTest, SettingsHaveTheirStoredBytes) {
  TFXMirror* mirror = New<TFXMirror>();
  const Ref<ITreeItem> hold(static_cast<ITreeItem*>(mirror));
  mirror->Settings()->MirrorKind = 5;
  const std::vector<std::uint8_t> bytes = test::SavedBytes(*mirror);
  // 0x17 = 23 bytes follow the first length, and MirrorKind 5 is the last byte.
  EXPECT_EQ(test::Hex(bytes.data(), bytes.size()), test::H("17000000"           // the effect's sub-chunk (23)
                                                           "08000000 00000000"  // property header: version 0
                                                           "06000000 04 01"     // unit pixels, enabled
                                                           "05000000 05"));     // MirrorKind
  TFXMirror* read = New<TFXMirror>();
  const Ref<ITreeItem> holdRead(static_cast<ITreeItem*>(read));
  ASSERT_TRUE(test::LoadBytes(*read, bytes));
  EXPECT_EQ(read->Settings()->MirrorKind, 5);
  test::ExpectEveryCutFails(*read, bytes);
}

}  // namespace
}  // namespace ost
