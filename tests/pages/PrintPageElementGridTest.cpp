// The grid element: its stored settings in hex (and the older form without ShowOutsideCells), the
// table drawn without gaps at the cell edges the rounding formula gives, and the default lines.
#include "pages/PrintPageElementGrid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "imaging/effects/BitmapFXRegister.h"
#include "pages/PagesTestTools.h"

namespace ost {
namespace {

using test::Bytes;

class PrintPageElementGridTest : public test::TPagesServicesTest {
 protected:
  void SetUp() override {
    TPagesServicesTest::SetUp();
  }
};

void PutDouble(Bytes& b, double v) {
  std::uint8_t raw[8];
  std::memcpy(raw, &v, 8);
  b.insert(b.end(), raw, raw + 8);
}

TEST_F(PrintPageElementGridTest, SettingsStoredAfterThePictureSettings) {
  TOwned<TPrintPageElementGrid> element(MakeOwned<TPrintPageElementGrid>());
  TPrintPageElementGridProperties& s = element->GridSettings();
  EXPECT_EQ(s.FitMode, kImageFitOwnSize);
  s.ColCount = 3;
  s.RowCount = 2;
  s.CellBorder.Sides = 9;
  s.Banding = 2;
  s.ShowOutsideCells = false;
  const Bytes written = test::WrittenBytes([&](IZirpStream& z) {
    EXPECT_TRUE(element->Properties()->SaveToZirpStream(static_cast<TZirpStream&>(z)));
  });
  Bytes own;
  test::PutInt(own, 3);  // ColCount
  test::PutInt(own, 2);  // RowCount
  // OuterBorder: sides 15, four colours 0xFF000000, width 0.03
  own.push_back(15);
  for (int i = 0; i < 4; ++i) test::PutInt(own, static_cast<std::int32_t>(0xFF000000));
  PutDouble(own, 0.03);
  // CellBorder: sides 9, four colours 0xFF7F7F7F, width 0.03
  own.push_back(9);
  for (int i = 0; i < 4; ++i) test::PutInt(own, static_cast<std::int32_t>(0xFF7F7F7F));
  PutDouble(own, 0.03);
  test::PutInt(own, static_cast<std::int32_t>(0xFFFFFFFF));  // CellColor
  test::PutInt(own, static_cast<std::int32_t>(0xFFEBEBEB));  // AlternateCellColor
  test::PutInt(own, static_cast<std::int32_t>(0xFFFFFFFF));  // GridColor
  own.insert(own.end(), {0x02, 0x00, 0x00});                 // Banding, BordersBesideEmptyCells, ShowOutsideCells
  const Bytes expected = test::SubChunk(own);
  ASSERT_GE(written.size(), expected.size());
  EXPECT_EQ(Bytes(written.end() - static_cast<std::ptrdiff_t>(expected.size()), written.end()), expected);

  TOwned<TPrintPageElementGrid> copy(MakeOwned<TPrintPageElementGrid>());
  test::ReadBytes(written, [&](IZirpStream& z) {
    EXPECT_TRUE(copy->Properties()->LoadFromZirpStream(static_cast<TZirpStream&>(z)));
  });
  EXPECT_EQ(copy->GridSettings().ColCount, 3);
  EXPECT_EQ(copy->GridSettings().CellBorder, s.CellBorder);
  EXPECT_EQ(copy->GridSettings().Banding, 2);
  EXPECT_FALSE(copy->GridSettings().ShowOutsideCells);

  // Older files end before ShowOutsideCells: it keeps its default.
  Bytes older(written.begin(), written.end() - static_cast<std::ptrdiff_t>(expected.size()));
  Bytes oldOwn(own.begin(), own.end() - 1);
  test::Append(older, test::SubChunk(oldOwn));
  TOwned<TPrintPageElementGrid> old(MakeOwned<TPrintPageElementGrid>());
  test::ReadBytes(older, [&](IZirpStream& z) {
    EXPECT_TRUE(old->Properties()->LoadFromZirpStream(static_cast<TZirpStream&>(z)));
  });
  EXPECT_TRUE(old->GridSettings().ShowOutsideCells);
  EXPECT_EQ(old->GridSettings().ColCount, 3);

  // Cut short inside the grid's sub-chunk: loading fails.
  Bytes cut(written.begin(), written.end() - 10);
  TOwned<TPrintPageElementGrid> damaged(MakeOwned<TPrintPageElementGrid>());
  test::ReadBytes(cut, [&](IZirpStream& z) {
    EXPECT_FALSE(damaged->Properties()->LoadFromZirpStream(static_cast<TZirpStream&>(z)));
  });
}

TEST_F(PrintPageElementGridTest, CellsMeetWithoutGaps) {
  TOwned<TPrintPageElementGrid> element(MakeOwned<TPrintPageElementGrid>());
  TPrintPageElementGridProperties& s = element->GridSettings();
  s.OuterBorder.Sides = 0;
  s.CellBorder.Sides = 0;
  s.CellColor = 0xFFFFFFFF;
  s.AlternateCellColor = 0xFF00FF00;
  s.Banding = 0;  // checkerboard
  const Ref<IBitmap32> grid = element->CreateImageBitmap(701, 501, {0, 0, 701, 501});
  ASSERT_TRUE(grid);
  // Edges from round(i x 701 / 7) and round(i x 501 / 5): columns 0 100 200 300 401 501 601 701,
  // rows 0 100 200 301 401 501.
  const std::int32_t xs[] = {0, 100, 200, 300, 401, 501, 601, 701};
  const std::int32_t ys[] = {0, 100, 200, 301, 401, 501};
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 7; ++c) {
      const TColor32 want = ((r + c) & 1) ? 0xFF00FF00 : 0xFFFFFFFF;
      for (std::int32_t y : {ys[r], ys[r + 1] - 1})
        for (std::int32_t x : {xs[c], xs[c + 1] - 1}) EXPECT_EQ(grid->GetPixel(x, y), want) << r << "," << c;
    }
  }
  EXPECT_EQ(element->Resolution, -1);  // pinned only while drawing
}

TEST_F(PrintPageElementGridTest, DefaultLinesAreSharedBetweenCells) {
  // 2 x 1 cells in 22 x 12 pixels at 96 dpi: all lines one pixel (0.03 cm is 1.13 pixels). The outer
  // border takes the edge pixels; the cells split the inner 20 x 10 at x 1 + 10 = 11.
  TOwned<TPrintPageElementGrid> element(MakeOwned<TPrintPageElementGrid>());
  TPrintPageElementGridProperties& s = element->GridSettings();
  s.ColCount = 2;
  s.RowCount = 1;
  s.Banding = 3;
  const Ref<IBitmap32> grid = element->CreateImageBitmap(22, 12, {0, 0, 22, 12});
  ASSERT_TRUE(grid);
  constexpr TColor32 black = 0xFF000000, grey = 0xFF7F7F7F, white = 0xFFFFFFFF;
  EXPECT_EQ(grid->GetPixel(0, 5), black);
  EXPECT_EQ(grid->GetPixel(21, 5), black);
  EXPECT_EQ(grid->GetPixel(5, 0), black);
  EXPECT_EQ(grid->GetPixel(5, 11), black);
  // Column 0 lies beside the outer border's left (kind 3 outside): no line of its own there.
  EXPECT_EQ(grid->GetPixel(1, 5), white);
  EXPECT_EQ(grid->GetPixel(5, 1), white);  // row 0: no top line beside the empty cell above
  EXPECT_EQ(grid->GetPixel(11, 5), grey);  // the line between the two cells
  EXPECT_EQ(grid->GetPixel(12, 5), white);
  s.BordersBesideEmptyCells = true;
  const Ref<IBitmap32> lined = element->CreateImageBitmap(22, 12, {0, 0, 22, 12});
  EXPECT_EQ(lined->GetPixel(1, 5), grey);
  EXPECT_EQ(lined->GetPixel(5, 1), grey);
}

}  // namespace
}  // namespace ost
