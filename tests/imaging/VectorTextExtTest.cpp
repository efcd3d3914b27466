// Text along a keyframed path, on the glyph source with fixed metrics (FakeGlyphSource.h).
#include <gtest/gtest.h>

#include "imaging/ImagingModule.h"
#include "support/LayerSet.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/Plugins.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamImp.h"
#include "imaging/FakeGlyphSource.h"
#include "imaging/VectorTextExt.h"

namespace ost {
namespace {

class VectorTextExtTest : public test::TLayerSetTest<kImagingModule> {
 protected:
  void SetUp() override {
    test::TLayerSetTest<kImagingModule>::SetUp();
    text = std::make_unique<TVectorTextExt>(
        [](const TFontDescription&) { return std::make_unique<test::TFakeGlyphSource>(); });
    text->GetFont().SetHeight(-10);
    text->SetDrawStyle(dsFill);
    path.reset(New<TMovementPath>());
  }
  void TearDown() override {
    text.reset();
    path.reset();
    test::TLayerSetTest<kImagingModule>::TearDown();
  }
  void AddKey(double time, double x, double y, double width = 0.5) {
    TTimeRect* key = path->AddKey();
    key->SetTime(time);
    key->SetX(x);
    key->SetY(y);
    key->SetWidth(width);
    key->SetHeight(width);
  }
  // Where character i sits on its line path, in bitmap widths.
  TDoublePoint PositionOf(int i) {
    const TCharVector& c = text->GetChar(i);
    const auto key = text->GetLinePath(c.Line).GetValueAt(text->Time + c.PathTime);
    return {key->GetX(), key->GetY()};
  }

  std::unique_ptr<TVectorTextExt> text;
  TOwnedObject<TMovementPath> path;
};

TEST_F(VectorTextExtTest, PathModesWithoutPath) {
  text->SetText("ab");
  TBitmap32 bitmap(100, 50);
  bitmap.Clear(0);
  for (std::uint8_t mode : {pmPathUpright, pmPathTurned}) {
    text->PathMode = mode;
    EXPECT_EQ(text->DrawTo(&bitmap, false, 0, 0, 0), nullptr) << int(mode);
  }
  text->PathMode = pmPlainIgnorePath;
  text->Path = path.get();
  EXPECT_EQ(text->DrawTo(&bitmap, false, 0, 0, 0)->Count(), 2);
  // A path of one key draws plain text as well.
  AddKey(0, 0.5, 0.5);
  text->PathMode = pmPathUpright;
  text->InvalidateLayout();
  EXPECT_EQ(text->DrawTo(&bitmap, false, 0, 0, 0)->Count(), 2);
}

TEST_F(VectorTextExtTest, CharactersAreSpacedByTheirHalvesOnAStraightPath) {
  AddKey(0, 0.1, 0.5);
  AddKey(2000, 0.9, 0.5);
  text->Path = path.get();
  TBitmap32 bitmap(400, 200);
  bitmap.Clear(0);
  // Half of a box: LeftHalf = 8 / 2 + 1 = 5 pixels, RightHalf = 10 - 5 = 5 pixels.
  const double halves = 10.0 / 400;
  for (std::uint8_t alignment : {vaLeft, vaRight, vaCenter}) {
    for (std::uint8_t mode : {pmPathUpright, pmPathTurned}) {
      text->SetText("");
      text->SetText("abcd");
      text->SetAlignment(alignment);
      text->PathMode = mode;
      text->Time = 500;
      text->InvalidateLayout();
      text->TargetBitmap = &bitmap;
      const auto rects = text->DrawTo(&bitmap, false, 0, 0, 0);
      ASSERT_NE(rects, nullptr);
      EXPECT_EQ(rects->Count(), 5);  // four characters and the whole bitmap
      for (int i = 1; i < 4; ++i) {
        const TDoublePoint a = PositionOf(i - 1), b = PositionOf(i);
        EXPECT_NEAR(DoublePointLength({b.X - a.X, b.Y - a.Y}), halves, 5e-4)
            << "alignment " << int(alignment) << " mode " << int(mode) << " char " << i;
        EXPECT_GT(b.X, a.X);  // in reading order along the path
      }
      EXPECT_LE(text->MinCharTime, text->MaxCharTime);
    }
  }
  // The characters are drawn on the path's line (y = 0.5 of the height = 100 pixels).
  int ink = 0;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x)
      if (bitmap.GetPixel(x, y) != 0) {
        ++ink;
        EXPECT_NEAR(y, 100, 15) << x;
      }
  EXPECT_GT(ink, 50);
}

TEST_F(VectorTextExtTest, LinesSpreadAcrossThePath) {
  AddKey(0, 0.1, 0.5);
  AddKey(1000, 0.9, 0.5);
  text->Path = path.get();
  text->PathMode = pmPathUpright;
  text->SetText("ab\r\ncd");
  TBitmap32 bitmap(400, 400);
  text->TargetBitmap = &bitmap;
  text->DrawTo(&bitmap, false, 0, 0, 0);
  ASSERT_EQ(text->GetLinePathCount(), 2);
  // 1.5 font sizes apart, symmetric about the path.
  const double y0 = text->GetLinePath(0).GetValueAt(500)->GetY();
  const double y1 = text->GetLinePath(1).GetValueAt(500)->GetY();
  const double spacing = text->GetFont().Size() * 1.5 / 400;
  EXPECT_NEAR(std::abs(y1 - y0), spacing, 1e-6);
  EXPECT_NEAR((y0 + y1) / 2, 0.5, 1e-6);
}

TEST_F(VectorTextExtTest, SharpCornersAreRoundedByAnArc) {
  AddKey(0, 0.1, 0.1);
  AddKey(1000, 0.5, 0.1);
  AddKey(2000, 0.5, 0.5);  // a smooth key: the spline bends tightly there
  text->Path = path.get();
  text->PathMode = pmPathTurned;
  text->GetFont().SetSize(40);  // needs a bend of 40 / 400 * 2.9 = 0.29 bitmap widths
  text->SetText("abc");
  TBitmap32 bitmap(400, 400);
  text->TargetBitmap = &bitmap;
  text->DrawTo(&bitmap, false, 0, 0, 0);
  const TMovementPath& smooth = *text->GetSmoothedPath();
  ASSERT_GT(smooth.GetKeyCount(), 4);
  EXPECT_EQ(path->GetKeyCount(), 3);  // the text's own path is not changed
  // The arc keys lie on one circle about the corner, timed between the first key and the corner.
  double radius = -1;
  for (int k = 1; k + 1 < smooth.GetKeyCount(); ++k) {
    const TTimeRect& key = *smooth.GetKey(k);
    const double r = DoublePointLength({key.GetX() - 0.5, key.GetY() - 0.1});
    if (radius < 0) radius = r;
    EXPECT_NEAR(r, radius, 1e-5) << k;
    EXPECT_GE(key.GetTime(), 100);
    EXPECT_LE(key.GetTime(), 900);
  }
  EXPECT_GT(radius, 0);
}

TEST_F(VectorTextExtTest, DistanceTest) {
  double l;
  EXPECT_TRUE(IsWithinPathDistance({0, 0, 1}, {3, 4, 2}, 0.5, 1, 4, 1, l));  // reach (1 * 1 + 4) = 5
  EXPECT_EQ(l, 1);
  EXPECT_FALSE(IsWithinPathDistance({0, 0, 1}, {3, 4.01, 2}, 0.5, 1, 4, 1, l));
}

}  // namespace
}  // namespace ost
