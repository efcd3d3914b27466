// The grid element: a table of equal cells with an outer border, cell borders and alternating cell
// colours, drawn as the image layer of the element. It is the base of the calendar grid, which decides
// what a cell holds; the plain grid's cells stay empty.
//
// Settings stream form, after the picture element's data: one sub-chunk with 32-bit ColCount and
// RowCount, the 25-byte OuterBorder and CellBorder records, 32-bit CellColor, AlternateCellColor and
// GridColor, the bytes Banding and BordersBesideEmptyCells, and the byte ShowOutsideCells (read only
// when the sub-chunk holds it).
//
// Threads: none of their own: an element is read, changed and drawn by one thread at a time.
#pragma once

#include <cstdint>

#include "pages/PrintPageElementGridTools.h"
#include "pages/PrintPageElementPicture.h"

namespace ost {

// Columns and rows beyond this are not drawn (a damaged count must not make millions of cells).
inline constexpr std::int32_t kMaxGridCells = 400;

class TPrintPageElementGridProperties : public TPrintPageElementPictureProperties {
  OST_CLASS(TPrintPageElementGridProperties, TPrintPageElementPictureProperties)

 public:
  TPrintPageElementGridProperties();

  std::int32_t ColCount = 7;
  std::int32_t RowCount = 5;
  TBorderRecord OuterBorder = MakeBorderRecord(kBorderLeft | kBorderTop | kBorderRight | kBorderBottom, 0xFF000000, 0.03);
  TBorderRecord CellBorder = MakeBorderRecord(kBorderLeft | kBorderTop, 0xFF7F7F7F, 0.03);
  TColor32 CellColor = 0xFFFFFFFF;
  TColor32 AlternateCellColor = 0xFFEBEBEB;
  // The fill of the whole grid under the cells.
  TColor32 GridColor = 0xFFFFFFFF;
  // Cell lines also on sides that face an empty cell.
  bool BordersBesideEmptyCells = false;
  // Which cells take AlternateCellColor: 0 checkerboard, 1 odd columns, 2 odd rows, others none.
  std::uint8_t Banding = 1;
  // Cells outside the shown range (kind 2) get their border and fill.
  bool ShowOutsideCells = true;

  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;
};

class TPrintPageElementGrid : public TPrintPageElementPicture {
  OST_CLASS(TPrintPageElementGrid, TPrintPageElementPicture)

 public:
  static std::string ElementCaption() { return "Tabelle/Gitter"; }
  static std::string GetDescription() { return "Ein konfigurierbares Gitter"; }
  std::string GetCategory() const override { return "Allgemein"; }
  TClass GetPropertiesClass() const override { return TPrintPageElementGridProperties::StaticClass(); }
  TPrintPageElementGridProperties& GridSettings() const {
    return *static_cast<TPrintPageElementGridProperties*>(Properties());
  }

  bool HasContent() override { return true; }
  // The table: the outer border over GridColor, then each cell drawn in a bitmap of its own (border,
  // fill, content) and put in place. Cell edges are rounded so that no gap opens between cells.
  Ref<IBitmap32> CreateImageBitmap(int width, int height, const TRect& pageRect) override;
  // The table is drawn, not decoded: nothing to start ahead.
  bool DecodeAhead(const TRect&) override { return false; }

  // Border and fill of a cell (Row and Col -1 and Kind 0 for the outer border); Inner answers the
  // rectangle inside the lines, left as it was for a cell that is not drawn.
  virtual void PaintCellBorder(IBitmap32& target, const TRect& rect, std::int32_t row, std::int32_t col,
                               const TBorderRecord& border, TColor32 fillColor, std::uint8_t kind, TRect& inner);
  // What a cell holds; nothing in the plain grid. Rect is the cell's inner rectangle in Target.
  virtual void PaintCellContent(IBitmap32& target, const TRect& rect, std::int32_t row, std::int32_t col,
                                std::uint8_t kind, const TRect& pageRect);
  // 1 inside the column and row counts, else 3.
  virtual std::uint8_t GetCellKind(std::int32_t row, std::int32_t col);
};

}  // namespace ost
