/*
 * Builds, writes and reads border records, converts line widths to pixels, computes cell edges and
 * banding fills and paints one cell's border and fill. WriteBorderRecord and ReadBorderRecord must
 * keep the same field order: one byte, four 32-bit colours and an 8-byte double, 25 bytes. The
 * grid element combines GridCellEdges, BandingColor and PaintGridCellBorder per cell, passing a
 * callback that answers neighbour kinds.
 */
#include "pages/PrintPageElementGridTools.h"

#include <algorithm>

#include "platform/SysUtils.h"

namespace ost {

TBorderRecord MakeBorderRecord(std::uint8_t sides, TColor32 color, double width) {
  // All four sides take the same colour.
  return TBorderRecord{sides, color, color, color, color, width};
}

void WriteBorderRecord(IZirpStream& stream, const TBorderRecord& border) {
  stream.WriteByte(border.Sides);
  stream.WriteCardinal(border.LeftColor);
  stream.WriteCardinal(border.TopColor);
  stream.WriteCardinal(border.RightColor);
  stream.WriteCardinal(border.BottomColor);
  stream.WriteDouble(border.Width);
}

TBorderRecord ReadBorderRecord(IZirpStream& stream) {
  TBorderRecord border;
  border.Sides = stream.ReadByte();
  border.LeftColor = stream.ReadCardinal();
  border.TopColor = stream.ReadCardinal();
  border.RightColor = stream.ReadCardinal();
  border.BottomColor = stream.ReadCardinal();
  border.Width = stream.ReadDouble();
  return border;
}

std::int32_t BorderPixels(double widthCm, double resolution) {
  // 2.54 centimetres per inch: 0.03 cm at 96 dpi is 1.13, rounded to 1; at 300 dpi 3.54, rounded
  // to 4.
  const double pixels = widthCm * resolution / 2.54;
  if (!(pixels < 1e6)) return pixels > 0 ? 1000000 : 1;  // NaN and absurd widths stay bounded
  // Zero or negative widths round to 0 or less and are raised to 1.
  return static_cast<std::int32_t>(std::max<std::int64_t>(1, Round(pixels)));
}

std::vector<std::int32_t> GridCellEdges(std::int32_t start, std::int32_t size, std::int32_t count) {
  // A count below 1 is treated as 1, so there are always at least two edges.
  count = std::max(count, 1);
  std::vector<std::int32_t> edges(static_cast<std::size_t>(count) + 1);
  const double cell = static_cast<double>(size) / count;
  edges[0] = start;
  // Each edge is rounded from its exact position, not by adding rounded widths, so errors do not
  // add up and the last edge is Start + Size: start 10, size 10, count 3 give 10, 13, 17, 20.
  for (std::int32_t i = 1; i <= count; ++i) edges[i] = static_cast<std::int32_t>(Round(i * cell + start));
  return edges;
}

TColor32 BandingColor(std::uint8_t banding, std::int32_t row, std::int32_t col, TColor32 cellColor,
                      TColor32 alternateColor) {
  bool alternate = false;
  switch (banding) {
    case 0: alternate = ((row + col) & 1) != 0; break;
    case 1: alternate = (col & 1) != 0; break;
    case 2: alternate = (row & 1) != 0; break;
    default: break;
  }
  return alternate ? alternateColor : cellColor;
}

void PaintGridCellBorder(IBitmap32& target, const TRect& rect, std::int32_t row, std::int32_t col,
                         const TBorderRecord& border, TColor32 fillColor, std::uint8_t kind,
                         const TCellBorderOptions& options,
                         const std::function<std::uint8_t(std::int32_t, std::int32_t)>& kindOf, TRect& inner) {
  // Returns before Inner is set, so the caller's rectangle stays as it was.
  if (kind == kCellEmpty || (kind == kCellOutside && !options.ShowOutsideCells)) return;
  // The fill goes first so the lines are drawn over it.
  if (AlphaComponent(fillColor) != 0) target.FillRectS(rect, fillColor);
  const std::int32_t d = BorderPixels(border.Width, options.Resolution);
  inner = rect;
  // A side is drawn only when its bit is set and it does not face a kind-3 neighbour, unless
  // BordersBesideEmptyCells is on or this is the outer border; for the outer border KindOf is
  // never called.
  auto drawn = [&](std::uint8_t side, std::int32_t r, std::int32_t c) {
    if ((border.Sides & side) == 0) return false;
    return options.BordersBesideEmptyCells || kind == kCellOuter || kindOf(r, c) != kCellEmpty;
  };
  // Top and bottom insets follow the Sides bits alone, so the left and right lines are shortened
  // even where a top or bottom line is then left out beside an empty cell.
  const std::int32_t top = (border.Sides & kBorderTop) ? rect.Top + d : rect.Top;
  const std::int32_t bottom = (border.Sides & kBorderBottom) ? rect.Bottom - d : rect.Bottom;
  if (drawn(kBorderLeft, row, col - 1)) {
    target.FillRectTS(rect.Left, top, rect.Left + d, bottom, border.LeftColor);
    // Inner shrinks only by sides actually drawn.
    inner.Left += d;
  }
  if (drawn(kBorderRight, row, col + 1)) {
    target.FillRectTS(rect.Right - d, top, rect.Right, bottom, border.RightColor);
    inner.Right -= d;
  }
  if (drawn(kBorderTop, row - 1, col)) {
    // Top and bottom lines span the full width and so cover the corners.
    target.FillRectTS(rect.Left, rect.Top, rect.Right, rect.Top + d, border.TopColor);
    inner.Top += d;
  }
  if (drawn(kBorderBottom, row + 1, col)) {
    target.FillRectTS(rect.Left, rect.Bottom - d, rect.Right, rect.Bottom, border.BottomColor);
    inner.Bottom -= d;
  }
}

}  // namespace ost
