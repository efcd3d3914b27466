// The geometry and painting of the grid element's table, apart from the element: the border record,
// the cell edges (rounded so that neighbouring cells share an edge and never leave a gap), the banding
// of alternate cells and one cell's border and fill. The grid and calendar grid elements draw their
// image layer with these.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "imaging/Bitmap32Int.h"
#include "persistence/ZirpStreamInt.h"
#include "platform/Color32.h"
#include "platform/Geometry.h"

namespace ost {

// Sides of a border record.
inline constexpr std::uint8_t kBorderLeft = 1, kBorderTop = 2, kBorderRight = 4, kBorderBottom = 8;

// Cell kinds: 0 only for the outer border (never a cell), 1 a normal cell, 2 a cell outside the shown
// range (border and fill only), 3 an empty cell (nothing drawn).
inline constexpr std::uint8_t kCellOuter = 0, kCellNormal = 1, kCellOutside = 2, kCellEmpty = 3;

// 25 bytes when stored: Sides, the four colours (left, top, right, bottom), Width in centimetres.
struct TBorderRecord {
  std::uint8_t Sides = 0;
  TColor32 LeftColor = 0, TopColor = 0, RightColor = 0, BottomColor = 0;
  double Width = 0;
  friend bool operator==(const TBorderRecord&, const TBorderRecord&) = default;
};

TBorderRecord MakeBorderRecord(std::uint8_t sides, TColor32 color, double width);
void WriteBorderRecord(IZirpStream& stream, const TBorderRecord& border);
// Raises the stream's error when the bytes end early.
TBorderRecord ReadBorderRecord(IZirpStream& stream);

// Width in pixels of a line WidthCm centimetres wide at Resolution dots per inch: rounded, at least 1.
std::int32_t BorderPixels(double widthCm, double resolution);

// Count + 1 edges dividing Size pixels from Start into Count cells: edge i is
// round(i * Size / Count + Start), so cell i runs from edge i to edge i + 1. Count is at least 1.
std::vector<std::int32_t> GridCellEdges(std::int32_t start, std::int32_t size, std::int32_t count);

// Fill of cell (Row, Col): AlternateColor where Banding picks it (0 checkerboard: Row + Col odd,
// 1 odd columns, 2 odd rows, anything else none), else CellColor.
TColor32 BandingColor(std::uint8_t banding, std::int32_t row, std::int32_t col, TColor32 cellColor,
                      TColor32 alternateColor);

struct TCellBorderOptions {
  bool BordersBesideEmptyCells = false;  // draw lines also on sides facing an empty cell
  bool ShowOutsideCells = true;          // kind-2 cells get border and fill
  double Resolution = 96;                // dots per inch the border width is converted at
};

// Paints the border and fill of one cell (or, with Kind 0, of the whole grid) into Rect of Target and
// answers the rectangle inside the lines in Inner. Kind 3, or kind 2 without ShowOutsideCells, draws
// nothing and leaves Inner as it was. The fill replaces the pixels when its alpha is not 0; each side
// whose bit is set is drawn blended unless it faces an empty cell (KindOf(neighbour row, column) is
// 3) while BordersBesideEmptyCells is off; Kind 0 draws every side that is set. Left and right lines
// leave room for the top and bottom lines when those are set.
void PaintGridCellBorder(IBitmap32& target, const TRect& rect, std::int32_t row, std::int32_t col,
                         const TBorderRecord& border, TColor32 fillColor, std::uint8_t kind,
                         const TCellBorderOptions& options,
                         const std::function<std::uint8_t(std::int32_t, std::int32_t)>& kindOf, TRect& inner);

}  // namespace ost
