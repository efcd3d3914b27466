// What a day cell of the calendar grid holds, apart from the element: the date and kind of a cell,
// the highlight test, and the layout of the day's event texts into the area beside and below the
// cell's header, with hyphenation, breaking anywhere and shrinking the font until the text fits.
//
// The text layout works on a TCellTextCanvas (measuring and drawing in the current font), so it is
// tested on a fake canvas with fixed character widths; the element passes one over its cell bitmap.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/Bitmap32Int.h"
#include "platform/Color32.h"
#include "platform/Geometry.h"
#include "platform/FloatTypes.h"
#include "platform/Localizer.h"

namespace ost {

// The date of cell (Row, Col): Start + the cell's index (along the rows when RowWise, else down the
// columns); with WeekStart 1 (Monday) .. 7 (Sunday) the days are moved back so that the index-0 cell
// falls on that weekday on or before Start.
TDateTime CalendarGridCellDate(TDateTime start, std::int32_t row, std::int32_t col, std::int32_t rowCount,
                               std::int32_t colCount, bool rowWise, std::int32_t weekStart);

// 3 outside the counts; 1 when Start <= Date <= End; else 2 with ShowOutsideCells, otherwise 3.
std::uint8_t CalendarGridCellKind(std::int32_t row, std::int32_t col, std::int32_t rowCount, std::int32_t colCount,
                                  TDateTime date, TDateTime start, TDateTime end, bool showOutsideCells);

// A band of the area event text may flow in: rows Top .. Bottom (inclusive) and X, the left start of
// text in those rows; the last edge of a list gives the right margin and the lowest row instead.
struct TTextEdge {
  std::int32_t Top = 0, Bottom = 0, X = 0;
  friend bool operator==(const TTextEdge&, const TTextEdge&) = default;
};
using TTextEdgeList = std::vector<TTextEdge>;

// The two areas of a cell with its header (the box of day number and weekday name) at its top-left,
// Blank the width of a blank in the event font: below the header only, and beside and below it. When
// Header equals Cell (nothing drawn in the header) both are the whole cell.
TTextEdgeList EdgesBelowHeader(const TRect& cell, const TRect& header, std::int32_t blank);
TTextEdgeList EdgesBesideAndBelowHeader(const TRect& cell, const TRect& header, std::int32_t blank);

class TCellTextCanvas {
 public:
  virtual ~TCellTextCanvas() = default;
  // Extent of Text in the current font.
  virtual TSize MeasureText(const std::string& text) = 0;
  virtual void DrawText(std::int32_t x, std::int32_t y, const std::string& text, TColor32 color) = 0;
  // The current font's height (negative: character height, positive: cell height, as fonts store it).
  virtual std::int32_t GetFontHeight() = 0;
  virtual void SetFontHeight(std::int32_t height) = 0;
};

struct TCellTextOptions {
  bool Measure = false;        // only find out whether the text fits
  bool BreakAnywhere = false;  // any character may end a line (with "-")
  bool Outline = false;        // draw the text over a white outline
  // The text's language: words break at its hyphenation points (a language without patterns has none).
  std::int32_t Language = kLanguageGerman;
};

// Lays Text out word by word in Edges (blanks separate words, CR LF forces a line break, "<h>" marks
// an extra break point of its word) and draws it unless measuring. Words that do not fit break at the
// hyphenation points of the options' language (German while the patterns are loaded; none in a
// language without patterns) and "<h>" points, or anywhere with BreakAnywhere. True when every piece placed fits; false when one is cut at the edge or the text
// runs out of rows. Fewer than two edges: nothing happens, true.
bool LayoutCellText(TCellTextCanvas& canvas, TColor32 color, const std::string& text,
                    const TCellTextOptions& options, const TTextEdgeList& edges);

// Fits Text into Cell beside and below Header: below only with hyphenation (of the text's Language),
// then beside and below with hyphenation, then beside and below breaking anywhere; when none fits,
// the font height moves a step toward 0 and the three attempts are made again, down to height 0.
// Draws the first attempt that fits in Color made opaque; draws nothing when none does. True when
// the text was drawn.
bool FitCellText(TCellTextCanvas& canvas, TColor32 color, const std::string& text, bool outline, const TRect& cell,
                 const TRect& header, std::int32_t language = kLanguageGerman);

// The canvas of a cell bitmap: its font (height and all) measures and draws.
class TBitmapCellTextCanvas : public TCellTextCanvas {
 public:
  explicit TBitmapCellTextCanvas(IBitmap32& target) : target_(target) {}
  TSize MeasureText(const std::string& text) override;
  void DrawText(std::int32_t x, std::int32_t y, const std::string& text, TColor32 color) override;
  std::int32_t GetFontHeight() override;
  void SetFontHeight(std::int32_t height) override;

 private:
  IBitmap32& target_;
};

class TCalendarEventItem;
class TCalendarEventTree;
class TCalendarEventTreeList;

// The colours a day's cell is filled with: per tree in list order, the style colour of the tree's
// first event on Date when the tree has an enabled style for that event's kind. First answers the
// first event found over all trees (nullptr when none).
std::vector<TColor32> CalendarEventColors(const TCalendarEventTreeList& trees, TDateTime date,
                                          TCalendarEventItem** first);

// The text of a day's events: the display texts of the visible events of Collected in order, each but
// the tree's first after a blank, without a blank at the front. Outline answers whether any visible
// event shows a picture (its text is then drawn over a white outline).
std::string CalendarEventText(const TCalendarEventTree& collected, TDateTime date, bool& outline);

// The highlight of a cell: Rect filled blended with FillColor when its alpha is not 0, then FramePixels
// one-pixel frames in FrameColor, blended, each inset one pixel more.
void PaintCalendarHighlight(IBitmap32& target, const TRect& rect, TColor32 fillColor, std::int32_t framePixels,
                            TColor32 frameColor);

}  // namespace ost
