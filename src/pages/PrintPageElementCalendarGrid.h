// The calendar grid: the page element that shows a month (or any range of days) as a table of day
// cells, each with its day number, its short weekday name, the texts of the day's calendar events
// (wrapped, hyphenated and shrunk to fit), the colours and picture of those events, and a frame
// around one highlighted day. The range runs from StartDate to EndDate, calendar dates evaluated with
// the element as context, by default the month of the page's date.
//
// Settings stream form, after the grid's data: one sub-chunk with, in order, a byte (2), two absent
// fonts (-1, -1; read into NormalStyle's weekday and day font), EventFont, ShowWeekdayNames,
// ShowEventPictures, StartDate and EndDate (each its own sub-chunk), HighlightFillColor,
// HighlightFrameWidth, HighlightFrameColor, two fonts without effect, HighlightEnabled,
// HighlightDate; WeekStart; ShowEvents, ShowDayNumbers; four bytes 0 and four fonts -1 (older files'
// Saturday and Sunday fonts and flags); HighlightAllowed, ShowEventColors; two bytes 0 and two
// 32-bit 0 (older files' Saturday and Sunday fill); PaintOutsideDays and the four style records,
// each in a sub-chunk (UseDayFont, UseWeekdayFont, UseFillColor, UseExtra, DayFont, WeekdayFont,
// FillColor, DayAlignment, a byte, WeekdayAlignment, a byte); RowWise. Each group from the highlight
// on is read only when the sub-chunk still holds it, so older files load.
//
// Threads: none of their own: an element is read, changed and drawn by one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "imaging/FontImp.h"
#include "pages/CalendarDate.h"
#include "pages/CalendarGridInt.h"
#include "pages/PrintPageElementCalendarGridTools.h"
#include "pages/PrintPageElementGrid.h"
#include "pages/RenderObjectInt.h"

namespace ost {

class TCalendarEventTreeList;

// The look of a kind of day. In SaturdayStyle, SundayStyle and OutsideStyle the Use flags bring the
// record's fonts in place of NormalStyle's; in NormalStyle, SaturdayStyle and SundayStyle they also
// let the font take part in sizing the day-number and weekday boxes.
struct TOverrideSettings {
  bool UseDayFont = false;
  bool UseWeekdayFont = false;
  bool UseFillColor = false;
  TFont DayFont;
  TFont WeekdayFont;
  // 0 left, 1 centred, 2 right within the box.
  std::uint8_t DayAlignment = 1;
  std::uint8_t Reserved1 = 0;
  std::uint8_t WeekdayAlignment = 0;
  std::uint8_t Reserved2 = 0;
  TColor32 FillColor = 0xFFFFFFFF;
  // The extra reference travels with the record only when set; it is never stored.
  bool UseExtra = false;
  Ref<IInterface> Extra;

  TOverrideSettings() = default;
  explicit TOverrideSettings(const TFont& font) : DayFont(font), WeekdayFont(font) {}
};

class TPrintPageElementCalendarGridProperties : public TPrintPageElementGridProperties {
  OST_CLASS(TPrintPageElementCalendarGridProperties, TPrintPageElementGridProperties)

 public:
  TPrintPageElementCalendarGridProperties();

  // Stored and read back; nothing draws with it.
  std::uint8_t Reserved = 2;
  TOverrideSettings NormalStyle;
  TOverrideSettings SaturdayStyle;
  TOverrideSettings SundayStyle;
  // Days outside the range, with PaintOutsideDays.
  TOverrideSettings OutsideStyle;
  TOwned<TCalendarDate> StartDate;
  TOwned<TCalendarDate> EndDate;
  TFont EventFont;
  bool ShowWeekdayNames = true;
  bool ShowEventPictures = true;
  bool ShowEvents = true;
  bool ShowDayNumbers = true;
  bool ShowEventColors = true;
  // Used only when its alpha is not 0.
  TColor32 HighlightFillColor = 0;
  // Centimetres.
  double HighlightFrameWidth = 0.05;
  TColor32 HighlightFrameColor = 0xFF000000;
  // Stored and read back; nothing draws with them.
  TFont ExtraFont1;
  TFont ExtraFont2;
  bool HighlightEnabled = false;
  TDateTime HighlightDate = 0;
  // The user's permission: HighlightEnabled becomes true only while this is.
  bool HighlightAllowed = true;
  // 0: the first cell is the start date; 1 (Monday) .. 7 (Sunday): the week starts on that day.
  std::int32_t WeekStart = 0;
  // Cells outside the range also get their day number, names and events, in OutsideStyle.
  bool PaintOutsideDays = false;
  // True: days run along the rows; false: down the columns.
  bool RowWise = true;

  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;
};

class TPrintPageElementCalendarGrid
    : public Implements<TPrintPageElementGrid, ICalendarGridElement, ICalendarHighlight, INextCalendarDate> {
  OST_CLASS(TPrintPageElementCalendarGrid, TPrintPageElementGrid)

 public:
  static std::string ElementCaption() { return "Kalender"; }
  static std::string GetDescription() {
    return "Ein Kalenderelement, das beliebig viele Tage zwischen zwei Daten anzeigt";
  }
  TClass GetPropertiesClass() const override { return TPrintPageElementCalendarGridProperties::StaticClass(); }
  TPrintPageElementCalendarGridProperties& CalendarSettings() const {
    return *static_cast<TPrintPageElementCalendarGridProperties*>(Properties());
  }

  // The range is evaluated once for the whole table.
  Ref<IBitmap32> CreateImageBitmap(int width, int height, const TRect& pageRect) override;
  // The element's own text sees the range start as its calendar date.
  void RenderTextLayer(const TRect& rect, const TRect& imageRect, Ref<IBitmap32>& bitmap, TFloatMatrix& matrix,
                       const TRect& pageRect) override;
  void PaintCellContent(IBitmap32& target, const TRect& rect, std::int32_t row, std::int32_t col, std::uint8_t kind,
                        const TRect& pageRect) override;
  // 3 outside the counts; 1 inside the range; else 2 when outside cells are shown, otherwise 3.
  std::uint8_t GetCellKind(std::int32_t row, std::int32_t col) override;

  // Font's height from Source's for the page in PageRect (see FontScale).
  virtual void ScaleFont(TFont& font, const TFont& source, const TRect& pageRect);
  virtual TDateTime GetCellDate(std::int32_t row, std::int32_t col);
  // The short weekday names of the project's language names ("mondayshort" ..).
  virtual std::string GetMondayName();
  virtual std::string GetTuesdayName();
  virtual std::string GetWednesdayName();
  virtual std::string GetThursdayName();
  virtual std::string GetFridayName();
  virtual std::string GetSaturdayName();
  virtual std::string GetSundayName();
  // StartDate evaluated with the element and its page as context; EndDate with the element.
  virtual TDateTime GetStartDate();
  virtual TDateTime GetEndDate();

  // ICalendarHighlight
  void SetHighlightEnabled(bool value) override;
  bool GetHighlightEnabled() override { return CalendarSettings().HighlightEnabled; }
  void SetHighlightDate(TDateTime date) override { CalendarSettings().HighlightDate = date; }
  // INextCalendarDate: the day after the range.
  void GetNextDate(TDateTime& date) override;

 protected:
  // Pixels per inch of the page in PageRect: its width over the page template's width in
  // centimetres; the element's resolution without a page template.
  virtual double GetPagePixelsPerInch(const TRect& pageRect);

 private:
  // The text in a box of the size every cell uses for that kind of text (the widest and tallest of
  // the candidates in the candidate fonts), aligned in it; answers the box.
  TRect DrawCellText(IBitmap32& target, const std::string& text, const TFont& font, bool dayNumber, const TRect& rect,
                     std::uint8_t alignment, TColor32 color, const TRect& pageRect);
  void SelectFont(IBitmap32& target, const TFont& font, const TRect& pageRect);
  std::string GetWeekdayName(int isoDay);
  void PaintEvents(IBitmap32& target, const TRect& cellRect, const TRect& pageRect, const TCalendarEventTree& events,
                   TDateTime date, const TRect& header);

  TDateTime cachedStart_ = -1;
  TDateTime cachedEnd_ = -1;
  // The day-number and weekday box sizes, measured once per table (cx -1: not yet).
  TSize boxCache_[2] = {{-1, -1}, {-1, -1}};
};

// The height a font of Height pixels (at 96 pixels per inch) gets on a page of PagePpi pixels per
// inch: round(Height / 72 x PagePpi).
std::int32_t ScaledFontHeight(std::int32_t height, double pagePpi);

}  // namespace ost
