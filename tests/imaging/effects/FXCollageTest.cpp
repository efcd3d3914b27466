/*
 * Checks that a collage lays out one copy of the picture for each enabled child, plus the picture
 * itself when IncludeSource is set. The result must cover the union of all parts, with the matrix
 * moved to that union's left edge. Each child is a transformation that moves its copy by a given
 * number of pixels. Moves far beyond any bitmap must either be refused or stay within the largest
 * side. A collage with no enabled part must leave an empty picture, which a following colour fill
 * keeps empty.
 */
#include "imaging/effects/FXCollage.h"

#include <gtest/gtest.h>

#include "FXTestTools.h"
#include "imaging/effects/FXColor.h"
#include "imaging/effects/FXTransformation.h"

namespace ost {
namespace {

using test::Picture;

constexpr TColor32 kPixel = 0xFF336699;

class FXCollageTest : public test::TEffectsTest {
 protected:
  // A child that moves its copy by Dx pixels.
  static void AddMove(const Ref<ITreeItemList>& list, float dx) {
    TFXTransformation* move = AddEffect<TFXTransformation>(list);
    // Unit 4 is the value stored as "unit pixels" in the other effects' saved bytes.
    move->Settings()->Unit = 4;
    move->Settings()->Data.Mode = 0;
    move->Settings()->Data.MoveX = dx;
  }
};

TEST_F(FXCollageTest, PartsAreLaidOutInTheUnionOfTheirBounds) {
  struct Case {
    const char* why;
    bool includeSource;
    float moves[2];
    int left, width;  // the union's left edge and width
  };
  constexpr int kW = 10, kH = 5;
  // For moves of 30 and 60 without the source, the copies span 30 to 70, so left is 30 and width
  // is 40. With the source and a move of 30, the span is 0 to 40.
  const Case cases[] = {
      {"copies 100 px to either side", false, {-100, 100}, -100, 2 * 100 + kW},
      {"with the picture itself between them", true, {-100, 100}, -100, 2 * 100 + kW},
      {"two copies on the same side", false, {30, 60}, 30, 60 - 30 + kW},
      {"the picture and one copy to its right", true, {30, 30}, 0, 30 + kW},
  };
  for (const Case& c : cases) {
    const Ref<TBitmapFXTree> tree = NewTree();
    TFXCollage* collage = AddEffect<TFXCollage>(tree->GetItems());
    collage->Settings()->IncludeSource = c.includeSource;
    for (float dx : c.moves) AddMove(collage->GetChildren(), dx);
    Ref<IBitmap32> bitmap = Picture(kW, kH, kPixel);
    TFloatMatrix matrix = IdentityMatrix;
    TranslateMatrix(matrix, 7, 3);
    test::ApplyTree(tree, bitmap, matrix);

    ASSERT_EQ(bitmap->GetWidth(), c.width) << c.why;
    ASSERT_EQ(bitmap->GetHeight(), kH) << c.why;
    // The starting translation of 7 is shifted by the union's left edge in picture coordinates, so
    // a left of -100 gives -93.
    EXPECT_FLOAT_EQ(matrix[2][0], 7.0f + c.left) << c.why;
    EXPECT_FLOAT_EQ(matrix[2][1], 3.0f) << c.why;
    // A column is the picture's where some part covers it, else transparent.
    for (int x = 0; x < c.width; ++x) {
      bool covered = false;
      // x + c.left turns a column of the result into picture coordinates; a part covers it when
      // that coordinate lies in [dx, dx + kW).
      auto covers = [&](float dx) { return x + c.left >= dx && x + c.left < dx + kW; };
      for (float dx : c.moves) covered = covered || covers(dx);
      if (c.includeSource) covered = covered || covers(0);
      // Columns no part covers must be fully transparent, 0.
      EXPECT_EQ(bitmap->GetPixel(x, 2), covered ? kPixel : 0u) << c.why << " column " << x;
    }
  }
}

TEST_F(FXCollageTest, PartsMovedFarAwayAreRefusedOrLaidOut) {
  // Damaged settings: a move far beyond any bitmap, alone or beside the picture itself.
  for (const float dx : {1e30f, -1e30f, 8.3e13f, 3e9f}) {
    for (const bool includeSource : {false, true}) {
      const Ref<TBitmapFXTree> tree = NewTree();
      TFXCollage* collage = AddEffect<TFXCollage>(tree->GetItems());
      collage->Settings()->IncludeSource = includeSource;
      AddMove(collage->GetChildren(), dx);
      Ref<IBitmap32> bitmap = Picture(4, 3, kPixel);
      TFloatMatrix matrix = IdentityMatrix;
      // Either outcome passes: an exception, or a result no wider than kMaxSide.
      try {
        test::ApplyTree(tree, bitmap, matrix);
        EXPECT_LE(bitmap->GetWidth(), TBitmap32::kMaxSide) << dx;
      } catch (const EBitmapException&) {
        // refused as too large
      }
    }
  }
}

TEST_F(FXCollageTest, NoEnabledPartLeavesAnEmptyPictureThatAColourFillLeavesAlone) {
  const Ref<TBitmapFXTree> tree = NewTree();
  TFXCollage* collage = AddEffect<TFXCollage>(tree->GetItems());
  AddEffect<TFXTransformation>(collage->GetChildren())->SetEnabled(false);
  TFXColorFill* fill = AddEffect<TFXColorFill>(tree->GetItems());
  // The test covers the fill with KeepAlpha on, which is checked here before applying.
  ASSERT_TRUE(fill->Settings()->KeepAlpha);
  Ref<IBitmap32> bitmap = Picture(4, 3, kPixel);
  TFloatMatrix matrix = IdentityMatrix;
  test::ApplyTree(tree, bitmap, matrix);
  // With the only child disabled there is no part, so the picture becomes empty, and the fill
  // after the collage does not give it a size again.
  EXPECT_TRUE(bitmap->Empty());
  EXPECT_EQ(bitmap->GetWidth(), 0);
}

}  // namespace
}  // namespace ost
