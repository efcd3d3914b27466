// The grid table's geometry and cell painting: cell edges by the rounding formula (no gaps, values
// worked out by hand), border widths in pixels, banding, and which sides of a cell get their line.
#include "pages/PrintPageElementGridTools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/Bitmap32Imp.h"

namespace ost {
namespace {

// GridCellEdges returns count + 1 edges, from start to start + size. Edge i is start + i x size /
// count, rounded, so neighbouring cells share an edge and the widths always add up to size.
TEST(PrintPageElementGridToolsTest, CellEdgesRoundWithoutGaps) {
  struct TCase {
    std::int32_t start, size, count;
    std::vector<std::int32_t> edges;
    const char* why;
  };
  const TCase cases[] = {
      {0, 700, 7, {0, 100, 200, 300, 400, 500, 600, 700}, "seven columns of 100"},
      {0, 500, 5, {0, 100, 200, 300, 400, 500}, "five rows of 100"},
      // 701 / 7 = 100.142857: 4 x = 400.57 rounds up, so the fourth column takes the extra pixel.
      {0, 701, 7, {0, 100, 200, 300, 401, 501, 601, 701}, "one extra pixel, no gap"},
      {0, 501, 5, {0, 100, 200, 301, 401, 501}, "one extra pixel, no gap"},
      // 10 / 4 = 2.5: 5.5 rounds to 6 and 10.5 to 10 (halves to even).
      {3, 10, 4, {3, 6, 8, 10, 13}, "offset start, halves to even"},
      {5, 3, 1, {5, 8}, "a single cell spans the whole"},
  };
  // In the offset case the start is added before rounding: 3 + 2.5 = 5.5 gives 6, and 3 + 7.5 =
  // 10.5 gives 10.
  for (const TCase& c : cases) EXPECT_EQ(GridCellEdges(c.start, c.size, c.count), c.edges) << c.why;
}

// BorderPixels turns a width in centimetres into pixels as cm x dpi / 2.54, rounded and at least
// 1. For example, 0.05 x 300 / 2.54 = 5.91 gives 6.
TEST(PrintPageElementGridToolsTest, BorderPixelsAndBanding) {
  EXPECT_EQ(BorderPixels(0.03, 96), 1);    // 1.13
  EXPECT_EQ(BorderPixels(0.001, 96), 1);   // 0.04: never thinner than one pixel
  EXPECT_EQ(BorderPixels(0.05, 300), 6);   // 5.91
  EXPECT_EQ(BorderPixels(2.54, 96), 96);
  struct TCase {
    std::uint8_t banding;
    std::int32_t row, col;
    bool alternate;
  };
  // BandingColor returns the fourth argument (2) for an alternate cell and the third (1)
  // otherwise. Banding 0 alternates on odd row + column, 1 on odd columns, 2 on odd rows, and any
  // other value never alternates. In {0, 3, 0}, 3 + 0 is odd, so the cell alternates.
  const TCase cases[] = {
      {0, 0, 0, false}, {0, 0, 1, true}, {0, 1, 1, false}, {0, 3, 0, true},  // checkerboard
      {1, 0, 1, true},  {1, 1, 0, false}, {1, 2, 3, true},                    // odd columns
      {2, 1, 0, true},  {2, 0, 1, false}, {2, 3, 2, true},                    // odd rows
      {3, 1, 1, false}, {255, 1, 0, false},                                   // none
  };
  for (const TCase& c : cases)
    EXPECT_EQ(BandingColor(c.banding, c.row, c.col, 1, 2), c.alternate ? 2u : 1u)
        << int(c.banding) << " " << c.row << "," << c.col;
}

// Rows of the bitmap as letters: L, T, R, B for the side colours, F fill, . untouched.
std::vector<std::string> Picture(IBitmap32& bitmap) {
  // Each pixel becomes one letter, and '?' marks any unexpected colour so a stray pixel shows in
  // the failure message.
  std::vector<std::string> rows;
  for (std::int32_t y = 0; y < bitmap.GetHeight(); ++y) {
    std::string row;
    for (std::int32_t x = 0; x < bitmap.GetWidth(); ++x) {
      switch (bitmap.GetPixel(x, y)) {
        case 0xFFFF0000: row += 'L'; break;
        case 0xFF00FF00: row += 'T'; break;
        case 0xFF0000FF: row += 'R'; break;
        case 0xFFFFFF00: row += 'B'; break;
        case 0xFF808080: row += 'F'; break;
        // 0 is the value every case clears the bitmap to, so '.' means untouched.
        case 0: row += '.'; break;
        default: row += '?'; break;
      }
    }
    rows.push_back(row);
  }
  return rows;
}

// The sides byte works as bits, going by the pictures: 15 draws all four lines and 3 only left and
// top. Kinds 0 to 3 are outer border, normal, outside and empty cells, as the case texts name
// them. Inner reports the area left inside the lines, which can be the whole cell.
TEST(PrintPageElementGridToolsTest, CellBorderSidesAndFill) {
  // Each side has its own colour, matching the letters in Picture, so a picture shows which side
  // drew each pixel.
  const TBorderRecord all{15, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0.03};
  struct TCase {
    std::uint8_t sides;
    std::uint8_t kind;
    bool besideEmpty;
    bool showOutside;
    bool neighboursEmpty;
    TColor32 fill;
    std::vector<std::string> picture;
    TRect inner;
    const char* why;
  };
  // All -1 shows whether PaintGridCellBorder wrote inner at all; the cells that draw nothing leave
  // it so.
  const TRect untouched{-1, -1, -1, -1};
  const TCase cases[] = {
      {15, 1, false, true, false, 0xFF808080,
       {"TTTTTT", "LFFFFR", "LFFFFR", "BBBBBB"}, {1, 1, 5, 3}, "all sides; side lines leave room for top and bottom"},
      {3, 1, false, true, false, 0,
       {"TTTTTT", "L.....", "L.....", "L....."}, {1, 1, 6, 4}, "left and top only, no fill when its alpha is 0"},
      {3, 1, false, true, true, 0xFF808080,
       {"FFFFFF", "FFFFFF", "FFFFFF", "FFFFFF"}, {0, 0, 6, 4}, "no lines beside empty neighbours"},
      {3, 1, true, true, true, 0xFF808080,
       {"TTTTTT", "LFFFFF", "LFFFFF", "LFFFFF"}, {1, 1, 6, 4}, "lines beside empty neighbours when asked"},
      {15, 0, false, true, true, 0,
       {"TTTTTT", "L....R", "L....R", "BBBBBB"}, {1, 1, 5, 3}, "the outer border draws every side"},
      {15, 3, true, true, false, 0xFF808080,
       {"......", "......", "......", "......"}, untouched, "an empty cell draws nothing"},
      {15, 2, false, false, false, 0xFF808080,
       {"......", "......", "......", "......"}, untouched, "an outside cell is hidden without ShowOutsideCells"},
      {15, 2, false, true, false, 0,
       {"TTTTTT", "L....R", "L....R", "BBBBBB"}, {1, 1, 5, 3}, "an outside cell is drawn with ShowOutsideCells"},
  };
  for (const TCase& c : cases) {
    Ref<IBitmap32> bitmap = NewBitmap32();
    bitmap->SetSize(6, 4);
    bitmap->Clear(0);
    TBorderRecord border = all;
    border.Sides = c.sides;
    TCellBorderOptions options;
    options.BordersBesideEmptyCells = c.besideEmpty;
    options.ShowOutsideCells = c.showOutside;
    TRect inner = untouched;
    // The neighbour callback gives every neighbour the same kind, so a case has either all
    // neighbours empty or all normal.
    PaintGridCellBorder(*bitmap, {0, 0, 6, 4}, 2, 2, border, c.fill, c.kind, options,
                        [&](std::int32_t, std::int32_t) -> std::uint8_t { return c.neighboursEmpty ? kCellEmpty : kCellNormal; },
                        inner);
    EXPECT_EQ(Picture(*bitmap), c.picture) << c.why;
    EXPECT_EQ(inner, c.inner) << c.why;
  }
}

}  // namespace
}  // namespace ost
