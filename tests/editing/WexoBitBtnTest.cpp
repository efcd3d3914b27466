// The bitmap button's state rules and where a face puts its glyph and caption. The expected
// rectangles are worked out by hand from the placement rules (edges of 2 pixels plus one, margin
// and spacing along the layout's direction, both centred across it).
#include <gtest/gtest.h>

#include "editing/WexoBitBtn.h"

namespace ost {
namespace {

// For a glyph left of the caption, the 16 + 4 + 30 = 50 pixels of glyph, spacing and caption start
// at 13 in a width of 75. The caption starts 16 + 4 later, at 33. Vertically, the 16-high glyph
// sits at 5 and the 13-high caption at 6 within 25.
TEST(WexoBitBtnTest, FaceLayoutOfGlyphAndCaption) {
  struct Case {
    const char* What;
    TButtonLayout Layout;
    TAlignment Alignment;
    std::int32_t Margin, Spacing;
    TSize Client, Glyph, Text;
    bool Pressed;
    TRect ExpectGlyph, ExpectText;
  };
  using L = TButtonLayout;
  using A = TAlignment;
  // With right justification and a margin of 6, the caption ends at 66, which is 9 short of 75:
  // the margin plus the edge of 2 plus one.
  const Case cases[] = {
      {"caption alone, centred", L::blGlyphLeft, A::taCenter, -1, 4, {75, 25}, {0, 0}, {30, 13}, false,
       {23, 13, 23, 13}, {23, 6, 53, 19}},
      {"glyph left of the caption", L::blGlyphLeft, A::taCenter, -1, 4, {75, 25}, {16, 16}, {30, 13}, false,
       {13, 5, 29, 21}, {33, 6, 63, 19}},
      {"glyph right of the caption", L::blGlyphRight, A::taCenter, -1, 4, {75, 25}, {16, 16}, {30, 13}, false,
       {46, 5, 62, 21}, {12, 6, 42, 19}},
      {"glyph above the caption", L::blGlyphTop, A::taCenter, -1, 4, {60, 60}, {16, 16}, {30, 13}, false,
       {22, 14, 38, 30}, {15, 34, 45, 47}},
      {"glyph below the caption", L::blGlyphBottom, A::taCenter, -1, 4, {60, 60}, {16, 16}, {30, 13}, false,
       {22, 30, 38, 46}, {15, 13, 45, 26}},
      {"margin and spacing shared out", L::blGlyphLeft, A::taCenter, -1, -1, {75, 25}, {16, 16}, {30, 13}, false,
       {10, 5, 26, 21}, {33, 6, 63, 19}},
      {"pressed moves by one", L::blGlyphLeft, A::taCenter, -1, 4, {75, 25}, {16, 16}, {30, 13}, true,
       {14, 6, 30, 22}, {34, 7, 64, 20}},
      {"left justified at the edge plus the edge width", L::blGlyphLeft, A::taLeftJustify, -1, 4, {75, 25}, {16, 16},
       {30, 13}, false, {5, 5, 21, 21}, {25, 6, 55, 19}},
      {"right justified with a margin of 6", L::blGlyphLeft, A::taRightJustify, 6, 4, {75, 25}, {16, 16}, {30, 13},
       false, {16, 5, 32, 21}, {36, 6, 66, 19}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TWexoBitBtn button;
    button.Layout = c.Layout;
    button.Alignment = c.Alignment;
    button.SetMargin(c.Margin);
    button.Spacing = c.Spacing;
    // A case with zero glyph width leaves the button without a glyph, and its glyph rectangle is
    // not compared.
    if (c.Glyph.cx > 0) button.SetGlyph(c.Glyph);
    const TBitBtnFaceLayout face = button.CalcLayout(c.Client, c.Text, c.Pressed);
    EXPECT_EQ(face.Text, c.ExpectText);
    if (c.Glyph.cx > 0) {
      EXPECT_EQ(face.Glyph, c.ExpectGlyph);
    }
  }
}

TEST(WexoBitBtnTest, GlyphSizeFromTheStripOrTheImageList) {
  TWexoBitBtn button;
  button.SetGlyph({64, 16});
  // A 64 x 16 strip asked for 7 glyphs reads back as 4, each 16 x 16. Asking for 0 reads back as
  // 1.
  button.SetNumGlyphs(7);
  EXPECT_EQ(button.GetNumGlyphs(), 4);
  EXPECT_EQ(button.GlyphSize(), (TSize{16, 16}));
  button.SetNumGlyphs(0);
  EXPECT_EQ(button.GetNumGlyphs(), 1);
  // The image list's size counts only once ImageIndex is set. Until then the whole 64 x 16 strip
  // is the single glyph.
  button.HasImages = true;
  button.ImagesSize = {20, 20};
  EXPECT_EQ(button.GlyphSize(), (TSize{64, 16})) << "an image list without an index gives no glyph";
  button.ImageIndex = 3;
  EXPECT_EQ(button.GlyphSize(), (TSize{20, 20}));
}

TEST(WexoBitBtnTest, MarginBelowMinusOneIsIgnored) {
  TWexoBitBtn button;
  // A margin below -1 is ignored and keeps the previous value; -1 itself is stored.
  button.SetMargin(3);
  button.SetMargin(-5);
  EXPECT_EQ(button.GetMargin(), 3);
  button.SetMargin(-1);
  EXPECT_EQ(button.GetMargin(), -1);
}

TEST(WexoBitBtnTest, KindSetsTheStandardsAndReadsCustomOnceTheyDiffer) {
  TWexoBitBtn button;
  // A kind sets Default, ModalResult, glyph count and caption. GetKind reports that kind only
  // while these still match, so a new glyph or a changed ModalResult reads as bkCustom.
  button.SetKind(TBitBtnKind::bkOK);
  EXPECT_EQ(button.GetKind(), TBitBtnKind::bkOK);
  EXPECT_TRUE(button.Default);
  EXPECT_EQ(button.ModalResult, mrOk);
  EXPECT_EQ(button.GetNumGlyphs(), 2);
  button.SetGlyph({16, 16});
  EXPECT_EQ(button.GetKind(), TBitBtnKind::bkCustom);

  button.SetKind(TBitBtnKind::bkCancel);
  EXPECT_EQ(button.Caption, "Abbrechen");
  EXPECT_TRUE(button.Cancel);
  EXPECT_EQ(button.GetKind(), TBitBtnKind::bkCancel);
  button.ModalResult = mrOk;
  EXPECT_EQ(button.GetKind(), TBitBtnKind::bkCustom);
}

TEST(WexoBitBtnTest, CheckButtonTogglesDownAndRightClickIsNoClick) {
  TWexoBitBtn button;
  int clicks = 0, rightClicks = 0, repaints = 0;
  button.OnClick = [&] { ++clicks; };
  button.OnRightClick = [&] { ++rightClicks; };
  button.OnInvalidate = [&] { ++repaints; };
  // Only a check button's clicks toggle Down and ask for a repaint, which gives three clicks and
  // two repaints.
  button.Click();
  EXPECT_FALSE(button.GetDown()) << "a plain button does not latch";
  button.ActAsCheckBtn = true;
  button.Click();
  EXPECT_TRUE(button.GetDown());
  button.Click();
  EXPECT_FALSE(button.GetDown());
  EXPECT_EQ(clicks, 3);
  EXPECT_EQ(repaints, 2);
  // A right press fires OnRightClick but not OnClick.
  button.RightButtonDown();
  EXPECT_EQ(rightClicks, 1);
  EXPECT_EQ(clicks, 3);
}

}  // namespace
}  // namespace ost
