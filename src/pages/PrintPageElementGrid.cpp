/*
 * Streams the grid settings and draws the grid's table as the element's image bitmap.
 * CreateImageBitmap paints the outer border, splits the area inside it into rounded cell edges,
 * and for each cell builds a bitmap of its own: GetCellKind gives its kind, PaintCellBorder its
 * border and fill, PaintCellContent what it holds, and the cell is then drawn into place. The
 * three cell methods are virtual so that a derived element decides kinds and content;
 * PaintCellBorder hands GetCellKind to the tools to look up neighbours.
 */
#include "pages/PrintPageElementGrid.h"

#include <algorithm>

#include "imaging/Bitmap32Imp.h"
#include "persistence/PluginStreaming.h"

namespace ost {

// ---- TPrintPageElementGridProperties

TPrintPageElementGridProperties::TPrintPageElementGridProperties() { FitMode = kImageFitOwnSize; }

bool TPrintPageElementGridProperties::SaveToZirpStream(TZirpStream& stream) {
  if (!TPrintPageElementPictureProperties::SaveToZirpStream(stream)) return false;
  try {
    // Close is reached only when every write succeeded; any throw lands in the catch and answers
    // false.
    TWriteSubChunkScope chunk(stream);
    // The write order must match LoadFromZirpStream field for field.
    stream.WriteInteger(ColCount);
    stream.WriteInteger(RowCount);
    WriteBorderRecord(stream, OuterBorder);
    WriteBorderRecord(stream, CellBorder);
    stream.WriteCardinal(CellColor);
    stream.WriteCardinal(AlternateCellColor);
    stream.WriteCardinal(GridColor);
    stream.WriteByte(Banding);
    stream.WriteBoolean(BordersBesideEmptyCells);
    stream.WriteBoolean(ShowOutsideCells);
    chunk.Close();
    return true;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

bool TPrintPageElementGridProperties::LoadFromZirpStream(TZirpStream& stream) {
  if (!TPrintPageElementPictureProperties::LoadFromZirpStream(stream)) return false;
  try {
    TReadSubChunkScope chunk(stream);
    ColCount = stream.ReadInteger();
    RowCount = stream.ReadInteger();
    OuterBorder = ReadBorderRecord(stream);
    CellBorder = ReadBorderRecord(stream);
    CellColor = stream.ReadCardinal();
    AlternateCellColor = stream.ReadCardinal();
    GridColor = stream.ReadCardinal();
    Banding = stream.ReadByte();
    BordersBesideEmptyCells = stream.ReadBoolean();
    // A sub-chunk that ends before ShowOutsideCells leaves the field at the value it had before
    // loading.
    if (!stream.EndOfSubChunk()) ShowOutsideCells = stream.ReadBoolean();
    return true;
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

// ---- TPrintPageElementGrid

Ref<IBitmap32> TPrintPageElementGrid::CreateImageBitmap(int width, int height, const TRect& pageRect) {
  // A zero or negative size answers nullptr, no bitmap.
  if (width <= 0 || height <= 0) return nullptr;
  // One resolution for the whole table.
  const TSettingScope<double> pinned(Resolution, GetResolution());
  const TPrintPageElementGridProperties& s = GridSettings();
  Ref<IBitmap32> bitmap = NewBitmap32();
  bitmap->SetSize(width, height);
  bitmap->Clear(0);
  bitmap->SetDrawMode(1);
  const TRect bounds{0, 0, width, height};
  TRect inner = bounds;
  // Row and column -1 with kind 0 mark the outer border: it fills the whole bitmap with GridColor
  // and narrows Inner to the area inside its lines, where the cells are laid out.
  PaintCellBorder(*bitmap, bounds, -1, -1, s.OuterBorder, s.GridColor, kCellOuter, inner);
  // The clamp limits only the drawn cells; GetCellKind checks the stored counts, so with ColCount
  // 0 the one column drawn is kind 3 and stays empty.
  const std::int32_t cols = std::clamp(s.ColCount, 1, kMaxGridCells);
  const std::int32_t rows = std::clamp(s.RowCount, 1, kMaxGridCells);
  // Example: Inner.Left 0, width 100 and 3 columns give edges 0, 33, 67, 100.
  const std::vector<std::int32_t> xs = GridCellEdges(inner.Left, inner.Width(), cols);
  const std::vector<std::int32_t> ys = GridCellEdges(inner.Top, inner.Height(), rows);
  for (std::int32_t r = 0; r < rows; ++r) {
    for (std::int32_t c = 0; c < cols; ++c) {
      // Each cell bitmap starts at 0, 0 and spans its two edges, so neighbouring cells meet
      // without a gap or overlap.
      const TRect cellBounds{0, 0, xs[c + 1] - xs[c], ys[r + 1] - ys[r]};
      // A cell whose edges round to the same pixel (more cells than pixels) is skipped.
      if (cellBounds.IsEmpty()) continue;
      const TColor32 fill = BandingColor(s.Banding, r, c, s.CellColor, s.AlternateCellColor);
      Ref<IBitmap32> cell = NewBitmap32();
      cell->SetSize(cellBounds.Right, cellBounds.Bottom);
      cell->Clear(0);
      cell->SetCombineMode(1);
      cell->SetDrawMode(1);
      const std::uint8_t kind = GetCellKind(r, c);
      TRect cellInner = cellBounds;
      // When the border draws nothing (kind 3, or kind 2 hidden) cellInner stays the whole cell,
      // and the content below is still called with it.
      PaintCellBorder(*cell, cellBounds, r, c, s.CellBorder, fill, kind, cellInner);
      PaintCellContent(*cell, cellInner, r, c, kind, pageRect);
      // The cell lands at its own left and top edges in the table bitmap.
      cell->DrawTo(bitmap, xs[c], ys[r]);
    }
  }
  return bitmap;
}

void TPrintPageElementGrid::PaintCellBorder(IBitmap32& target, const TRect& rect, std::int32_t row, std::int32_t col,
                                            const TBorderRecord& border, TColor32 fillColor, std::uint8_t kind,
                                            TRect& inner) {
  const TPrintPageElementGridProperties& s = GridSettings();
  TCellBorderOptions options;
  options.BordersBesideEmptyCells = s.BordersBesideEmptyCells;
  options.ShowOutsideCells = s.ShowOutsideCells;
  // The border width is converted at the element's resolution.
  options.Resolution = GetResolution();
  PaintGridCellBorder(target, rect, row, col, border, fillColor, kind, options,
                      [this](std::int32_t r, std::int32_t c) { return GetCellKind(r, c); }, inner);
}

void TPrintPageElementGrid::PaintCellContent(IBitmap32&, const TRect&, std::int32_t, std::int32_t, std::uint8_t,
                                             const TRect&) {}

std::uint8_t TPrintPageElementGrid::GetCellKind(std::int32_t row, std::int32_t col) {
  const TPrintPageElementGridProperties& s = GridSettings();
  // Row or column -1 and indices past the stored counts answer kind 3, so the outermost cells see
  // empty neighbours there.
  return row >= 0 && col >= 0 && row < s.RowCount && col < s.ColCount ? kCellNormal : kCellEmpty;
}

}  // namespace ost
