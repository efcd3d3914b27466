/*
 * Stores and draws a calendar grid page element. The properties class writes its settings after
 * the base grid's into one sub-chunk and reads them back group by group, stopping at the chunk's
 * end so that shorter chunks keep the defaults. The element evaluates its start and end dates from
 * the date settings in an interface context. During CreateImageBitmap a range cache pins those
 * dates and the measured text boxes, and during RenderTextLayer the element's calendar date is set
 * to the start. Each cell is painted from its date: fill, event colours and picture, day number,
 * weekday name, event text and highlight, with fonts scaled to the page's pixel density.
 */
#include "pages/PrintPageElementCalendarGrid.h"

#include <algorithm>
#include <cmath>

#include "imaging/Bitmap32Imp.h"
#include "imaging/FontInt.h"
#include "imaging/RectTools.h"
#include "pages/AlbumLanguageProperties.h"
#include "pages/CalendarEventItem.h"
#include "pages/CalendarEventTools.h"
#include "pages/CalendarEventTree.h"
#include "pages/PageTemplateTools.h"
#include "pages/PrintWizardPageTemplate.h"
#include "persistence/PluginStreaming.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "platform/SysUtils.h"

namespace ost {

namespace {

// Alpha byte set and colour bytes clear; it is or'ed into colours so that they draw fully opaque.
constexpr TColor32 kOpaque = 0xFF000000;

// Builds a font from a name, a point size, a colour and a style; the style defaults to none.
TFont MakeFont(const char* name, std::int32_t points, TColor color, TFontStyles style = 0) {
  TFont font;
  font.Name = name;
  font.SetSize(points);
  font.Color = color;
  font.Style = style;
  return font;
}

// A font's colour (the platform's 0x00BBGGRR) as an opaque ARGB colour.
TColor32 OpaqueFontColor(const TFont& font) {
  // A negative colour has no RGB bytes to read and comes out as opaque black.
  if (font.Color < 0) return kOpaque;
  const auto c = static_cast<std::uint32_t>(font.Color);
  // Swaps the red and blue bytes and adds the alpha: 0x000000FF (red) becomes 0xFFFF0000.
  return kOpaque | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

void WriteStyle(IZirpStream& stream, const TOverrideSettings& style) {
  // Each style is its own sub-chunk, so ReadStyle can tell when the optional tail is missing.
  TWriteSubChunkScope chunk(stream);
  for (bool b : {style.UseDayFont, style.UseWeekdayFont, style.UseFillColor, style.UseExtra}) stream.WriteBoolean(b);
  WriteFontSettings(stream, style.DayFont);
  WriteFontSettings(stream, style.WeekdayFont);
  stream.WriteCardinal(style.FillColor);
  // The alignment bytes come last; ReadStyle reads them only when the chunk still has data.
  for (std::uint8_t b : {style.DayAlignment, style.Reserved1, style.WeekdayAlignment, style.Reserved2})
    stream.WriteByte(b);
  chunk.Close();
}

void ReadStyle(IZirpStream& stream, TOverrideSettings& style) {
  TReadSubChunkScope chunk(stream);
  for (bool* b : {&style.UseDayFont, &style.UseWeekdayFont, &style.UseFillColor, &style.UseExtra})
    *b = stream.ReadBoolean();
  ReadFontSettings(stream, style.DayFont);
  ReadFontSettings(stream, style.WeekdayFont);
  style.FillColor = stream.ReadCardinal();
  // Style chunks that end after the fill colour keep their current alignments and reserved bytes.
  if (!stream.EndOfSubChunk()) {
    for (std::uint8_t* b : {&style.DayAlignment, &style.Reserved1, &style.WeekdayAlignment, &style.Reserved2})
      *b = stream.ReadByte();
  }
  // Extra is not stored, so a loaded style has none.
  style.Extra = nullptr;
}

// Style's fonts whose flags are set replace those of Merged.
void MergeFonts(TOverrideSettings& merged, const TOverrideSettings& style) {
  if (style.UseDayFont) merged.DayFont = style.DayFont;
  if (style.UseWeekdayFont) merged.WeekdayFont = style.WeekdayFont;
  // The fill colour, the alignments and the reserved bytes stay those of Merged.
  if (style.UseExtra) merged.Extra = style.Extra;
}

// Gives an element's calendar date back when the text layer is drawn, also on errors.
class TCalendarDateScope {
 public:
  // Saves the element's current date before setting Date; the destructor puts the saved date back,
  // also when an exception leaves the scope.
  TCalendarDateScope(TPrintWizardElement& element, TDateTime date)
      : element_(element), saved_(element.GetCalendarDate()) {
    element.SetCalendarDate(date);
  }
  ~TCalendarDateScope() { element_.SetCalendarDate(saved_); }
  TCalendarDateScope(const TCalendarDateScope&) = delete;
  TCalendarDateScope& operator=(const TCalendarDateScope&) = delete;

 private:
  TPrintWizardElement& element_;
  TDateTime saved_;
};

// A date must be finite and not the invalid marker; a NaN or infinite date counts as no day.
bool IsValidDay(TDateTime date) { return std::isfinite(date) && date != kInvalidCalendarDate; }

}  // namespace

// Converts a point height to pixels: 12 points at 300 pixels per inch gives 12 / 72 × 300 = 50.
// Values of a million or more, and NaN (for which the comparison fails), become ±1000000 by the
// sign of Height, which keeps the cast in range.
std::int32_t ScaledFontHeight(std::int32_t height, double pagePpi) {
  const double value = height / 72.0 * pagePpi;
  if (!(std::fabs(value) < 1e6)) return height < 0 ? -1000000 : 1000000;
  return static_cast<std::int32_t>(Round(value));
}

// ---- TPrintPageElementCalendarGridProperties

TPrintPageElementCalendarGridProperties::TPrintPageElementCalendarGridProperties()
    : StartDate(New<TCalendarDate>()), EndDate(New<TCalendarDate>()) {
  // Defaults: a grid of 7 columns by 5 rows, black 16-point Arial day numbers in every style, and
  // in NormalStyle italic 12-point grey weekday names.
  ColCount = 7;
  RowCount = 5;
  FromPictureList = false;
  const TFont day = MakeFont("Arial", 16, 0);
  NormalStyle = TOverrideSettings(day);
  NormalStyle.WeekdayFont = MakeFont("Arial", 12, 0x00C8C8C8, fsItalic);
  // DrawCellText measures its boxes only with styles whose flags are set, so NormalStyle's fonts
  // are switched on.
  NormalStyle.UseDayFont = NormalStyle.UseWeekdayFont = NormalStyle.UseExtra = true;
  SaturdayStyle = TOverrideSettings(day);
  SundayStyle = TOverrideSettings(day);
  OutsideStyle = TOverrideSettings(day);
  EventFont = MakeFont("Arial", 6, 0);
  // The start date is the date that the variable %CalendarDate% yields in the element's context.
  StartDate->Value->Kind = kCalendarValueDateVariable;
  StartDate->Value->DateVariable = "%CalendarDate%";
  // The end date is the date that %CalendarElementStartDate% yields, passed through the month-end
  // function.
  EndDate->Value->Kind = kCalendarValueDateVariable;
  EndDate->Value->DateVariable = "%CalendarElementStartDate%";
  EndDate->Function = TOwned<TCalendarDateFunction>(New<TCalendarDateFunctionMonthEnd>());
  // Today's date is highlighted by default.
  HighlightDate = TodayDate();
}

bool TPrintPageElementCalendarGridProperties::SaveToZirpStream(TZirpStream& stream) {
  // The base grid's settings come first; a failure there stops the save before the calendar's
  // chunk is written.
  if (!TPrintPageElementGridProperties::SaveToZirpStream(stream)) return false;
  try {
    // Every calendar field goes into this one sub-chunk.
    TWriteSubChunkScope chunk(stream);
    stream.WriteByte(Reserved);
    stream.WriteInteger(-1);
    stream.WriteInteger(-1);
    WriteFontSettings(stream, EventFont);
    stream.WriteBoolean(ShowWeekdayNames);
    stream.WriteBoolean(ShowEventPictures);
    if (!StartDate->SaveToZirpStream(stream) || !EndDate->SaveToZirpStream(stream)) return false;
    stream.WriteCardinal(HighlightFillColor);
    stream.WriteDouble(HighlightFrameWidth);
    stream.WriteCardinal(HighlightFrameColor);
    WriteFontSettings(stream, ExtraFont1);
    WriteFontSettings(stream, ExtraFont2);
    stream.WriteBoolean(HighlightEnabled);
    stream.WriteDouble(HighlightDate);
    stream.WriteInteger(WeekStart);
    stream.WriteBoolean(ShowEvents);
    stream.WriteBoolean(ShowDayNumbers);
    for (int i = 0; i < 4; ++i) stream.WriteByte(0);
    for (int i = 0; i < 4; ++i) stream.WriteInteger(-1);
    stream.WriteBoolean(HighlightAllowed);
    stream.WriteBoolean(ShowEventColors);
    stream.WriteByte(0);
    stream.WriteByte(0);
    stream.WriteInteger(0);
    stream.WriteInteger(0);
    stream.WriteBoolean(PaintOutsideDays);
    // The four styles go in the order Normal, Saturday, Sunday, Outside, each as its own
    // sub-chunk, and the reader takes them in the same order.
    for (const TOverrideSettings* style : {&NormalStyle, &SaturdayStyle, &SundayStyle, &OutsideStyle})
      WriteStyle(stream, *style);
    // RowWise is the last field; readers of shorter chunks stop before it and keep their current
    // value.
    stream.WriteBoolean(RowWise);
    chunk.Close();
    return true;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

bool TPrintPageElementCalendarGridProperties::LoadFromZirpStream(TZirpStream& stream) {
  bool result = TPrintPageElementGridProperties::LoadFromZirpStream(stream);
  // Reset before the base result is checked, so it is false after any load, whether it failed or
  // not.
  FromPictureList = false;
  if (!result) return false;
  try {
    TReadSubChunkScope chunk(stream);
    Reserved = stream.ReadByte();
    ReadFontSettings(stream, NormalStyle.WeekdayFont);
    ReadFontSettings(stream, NormalStyle.DayFont);
    ReadFontSettings(stream, EventFont);
    ShowWeekdayNames = stream.ReadBoolean();
    ShowEventPictures = stream.ReadBoolean();
    // Documents of content version 512 keep the two dates without their sub-chunk headers.
    if (stream.GetFormatVersion() == 512) {
      // The `&& result` keeps an earlier failure: once result is false it stays false, though the
      // remaining fields are still read.
      result = StartDate->LoadFromZirpStreamVersion512(stream) && result;
      result = EndDate->LoadFromZirpStreamVersion512(stream) && result;
    } else {
      result = StartDate->LoadFromZirpStream(stream) && result;
      result = EndDate->LoadFromZirpStream(stream) && result;
    }
    // Each later group is read only while the chunk has data left; a chunk that ends earlier
    // leaves the groups after that point at their current values.
    if (!stream.EndOfSubChunk()) {
      HighlightFillColor = stream.ReadCardinal();
      HighlightFrameWidth = stream.ReadDouble();
      HighlightFrameColor = stream.ReadCardinal();
      ReadFontSettings(stream, ExtraFont1);
      ReadFontSettings(stream, ExtraFont2);
      HighlightEnabled = stream.ReadBoolean();
      HighlightDate = stream.ReadDouble();
    }
    if (!stream.EndOfSubChunk()) WeekStart = stream.ReadInteger();
    if (!stream.EndOfSubChunk()) {
      ShowEvents = stream.ReadBoolean();
      ShowDayNumbers = stream.ReadBoolean();
    }
    if (!stream.EndOfSubChunk()) {
      SaturdayStyle.UseDayFont = stream.ReadBoolean();
      SaturdayStyle.UseWeekdayFont = stream.ReadBoolean();
      SundayStyle.UseDayFont = stream.ReadBoolean();
      SundayStyle.UseWeekdayFont = stream.ReadBoolean();
      ReadFontSettings(stream, SaturdayStyle.DayFont);
      ReadFontSettings(stream, SundayStyle.DayFont);
      ReadFontSettings(stream, SaturdayStyle.WeekdayFont);
      ReadFontSettings(stream, SundayStyle.WeekdayFont);
    }
    if (!stream.EndOfSubChunk()) {
      HighlightAllowed = stream.ReadBoolean();
      ShowEventColors = stream.ReadBoolean();
    }
    if (!stream.EndOfSubChunk()) {
      SaturdayStyle.UseFillColor = stream.ReadBoolean();
      SundayStyle.UseFillColor = stream.ReadBoolean();
      SaturdayStyle.FillColor = stream.ReadCardinal();
      SundayStyle.FillColor = stream.ReadCardinal();
    }
    if (!stream.EndOfSubChunk()) {
      PaintOutsideDays = stream.ReadBoolean();
      // After the flag come the four full styles in write order, and they replace the flags, fonts
      // and fill colours read above.
      for (TOverrideSettings* style : {&NormalStyle, &SaturdayStyle, &SundayStyle, &OutsideStyle})
        ReadStyle(stream, *style);
    }
    if (!stream.EndOfSubChunk()) RowWise = stream.ReadBoolean();
    // Highlighting needs permission: a chunk that denies it loads with highlighting off, whatever
    // flag it stored.
    if (!HighlightAllowed) HighlightEnabled = false;
    return result;
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

// ---- TPrintPageElementCalendarGrid

namespace {

// Holds the range and the box sizes for one table; afterwards they are evaluated afresh.
class TRangeCache {
 public:
  // Sets the element's cached start and end to the given values and clears both box sizes, so the
  // boxes are measured afresh with this table's fonts.
  TRangeCache(TDateTime& start, TDateTime& end, TSize (&boxes)[2], TDateTime startValue, TDateTime endValue)
      : start_(start), end_(end), boxes_(boxes) {
    start_ = startValue;
    end_ = endValue;
    boxes_[0] = boxes_[1] = TSize{-1, -1};
  }
  // On exit, -1 marks start and end as not cached and the boxes as not measured, so later calls
  // evaluate the dates again.
  ~TRangeCache() {
    start_ = end_ = -1;
    boxes_[0] = boxes_[1] = TSize{-1, -1};
  }
  TRangeCache(const TRangeCache&) = delete;
  TRangeCache& operator=(const TRangeCache&) = delete;

 private:
  TDateTime& start_;
  TDateTime& end_;
  TSize (&boxes_)[2];
};

}  // namespace

Ref<IBitmap32> TPrintPageElementCalendarGrid::CreateImageBitmap(int width, int height, const TRect& pageRect) {
  // The start is evaluated before the cache exists, then pinned together with the end date, so
  // every cell of this table uses the same range.
  const TDateTime start = GetStartDate();
  TRangeCache cache(cachedStart_, cachedEnd_, boxCache_, start, GetEndDate());
  return TPrintPageElementGrid::CreateImageBitmap(width, height, pageRect);
}

void TPrintPageElementCalendarGrid::RenderTextLayer(const TRect& rect, const TRect& imageRect, Ref<IBitmap32>& bitmap,
                                                    TFloatMatrix& matrix, const TRect& pageRect) {
  // The text layer sees the grid's start date as the element's calendar date; the scope restores
  // the old date afterwards.
  TCalendarDateScope scope(*this, GetStartDate());
  TPrintPageElementGrid::RenderTextLayer(rect, imageRect, bitmap, matrix, pageRect);
}

TDateTime TPrintPageElementCalendarGrid::GetStartDate() {
  // -1 means no cache: inside CreateImageBitmap the pinned start is returned; at other times it is
  // evaluated anew on each call.
  if (cachedStart_ != -1) return cachedStart_;
  TPageTemplate* page = GetPageTemplate();
  Ref<IInterfaceList> context;
  // The context holds the element's interface and, when the element has a page template, the
  // page's interface too.
  CreateInterfaceList({ObjectInterface(), page ? page->ObjectInterface() : nullptr}, context);
  return CalendarSettings().StartDate->GetDate(context);
}

TDateTime TPrintPageElementCalendarGrid::GetEndDate() {
  if (cachedEnd_ != -1) return cachedEnd_;
  Ref<IInterfaceList> context;
  // The end date is evaluated with the element's interface alone.
  CreateInterfaceList({ObjectInterface()}, context);
  return CalendarSettings().EndDate->GetDate(context);
}

// The day after the grid's last day: an end date of 31 January gives 1 February.
void TPrintPageElementCalendarGrid::GetNextDate(TDateTime& date) { date = GetEndDate() + 1; }

void TPrintPageElementCalendarGrid::SetHighlightEnabled(bool value) {
  // Enabling only takes effect when HighlightAllowed is set; otherwise the flag is stored as
  // false.
  CalendarSettings().HighlightEnabled = value && CalendarSettings().HighlightAllowed;
}

TDateTime TPrintPageElementCalendarGrid::GetCellDate(std::int32_t row, std::int32_t col) {
  const TPrintPageElementCalendarGridProperties& s = CalendarSettings();
  // CalendarGridCellDate works out the cell's date from the start date, the grid's shape, the
  // order of filling and the week's first day.
  return CalendarGridCellDate(GetStartDate(), row, col, s.RowCount, s.ColCount, s.RowWise, s.WeekStart);
}

std::uint8_t TPrintPageElementCalendarGrid::GetCellKind(std::int32_t row, std::int32_t col) {
  const TPrintPageElementCalendarGridProperties& s = CalendarSettings();
  // Cells outside the grid's rows and columns are empty.
  if (row < 0 || col < 0 || row >= s.RowCount || col >= s.ColCount) return kCellEmpty;
  const TDateTime start = GetStartDate(), end = GetEndDate();
  // Without a valid start or end date, every cell is outside, or empty when outside cells are
  // hidden.
  if (!IsValidDay(start) || !IsValidDay(end)) return s.ShowOutsideCells ? kCellOutside : kCellEmpty;
  return CalendarGridCellKind(row, col, s.RowCount, s.ColCount, GetCellDate(row, col), start, end, s.ShowOutsideCells);
}

double TPrintPageElementCalendarGrid::GetPagePixelsPerInch(const TRect& pageRect) {
  const TPrintWizardPageTemplate* page = GetPageTemplate();
  // Without a page template, a positive page width or a page rectangle with some width, the
  // element's own resolution is used.
  if (!page || !(page->Settings().PageWidth > 0) || pageRect.Width() <= 0) return GetResolution();
  // The page width is taken in centimetres: 2480 pixels across a 21 cm page give 2480 × 2.54 / 21
  // ≈ 300 pixels per inch.
  return pageRect.Width() * 2.54 / page->Settings().PageWidth;
}

void TPrintPageElementCalendarGrid::ScaleFont(TFont& font, const TFont& source, const TRect& pageRect) {
  font = source;
  // Only the height changes: the source font's height in points becomes pixels at the page's
  // density.
  font.SetHeight(ScaledFontHeight(source.Height(), GetPagePixelsPerInch(pageRect)));
}

void TPrintPageElementCalendarGrid::SelectFont(IBitmap32& target, const TFont& font, const TRect& pageRect) {
  Ref<IFont> targetFont;
  target.GetFont(targetFont);
  // When the target has no font, nothing is selected.
  if (!targetFont) return;
  TFont scaled;
  ScaleFont(scaled, font, pageRect);
  targetFont->SetName(scaled.Name);
  targetFont->SetStyle(scaled.Style);
  targetFont->SetColor(scaled.Color);
  targetFont->SetHeight(scaled.Height());
}

std::string TPrintPageElementCalendarGrid::GetWeekdayName(int isoDay) {
  static const char* const kKeys[] = {"mondayshort",   "tuesdayshort", "wednesdayshort", "thursdayshort",
                                      "fridayshort",   "saturdayshort", "sundayshort"};
  // Days outside 1 to 7 are clamped: 0 gives Monday's key and 9 gives Sunday's.
  const char* key = kKeys[std::clamp(isoDay, 1, 7) - 1];
  std::string name;
  // The names of the print-wizard project's settings (the template's own names and the program's).
  if (TPrintWizardPageTemplateProject* project = GetProject()) {
    // The project's language names win when it has some; otherwise a fresh default set supplies
    // the name.
    if (project->Settings().LanguageNames) {
      project->Settings().LanguageNames->GetName(key, name);
      return name;
    }
  }
  TOwned<TAlbumLanguageProperties> defaults(MakeOwned<TAlbumLanguageProperties>());
  defaults->GetName(key, name);
  return name;
}

std::string TPrintPageElementCalendarGrid::GetMondayName() { return GetWeekdayName(1); }
std::string TPrintPageElementCalendarGrid::GetTuesdayName() { return GetWeekdayName(2); }
std::string TPrintPageElementCalendarGrid::GetWednesdayName() { return GetWeekdayName(3); }
std::string TPrintPageElementCalendarGrid::GetThursdayName() { return GetWeekdayName(4); }
std::string TPrintPageElementCalendarGrid::GetFridayName() { return GetWeekdayName(5); }
std::string TPrintPageElementCalendarGrid::GetSaturdayName() { return GetWeekdayName(6); }
std::string TPrintPageElementCalendarGrid::GetSundayName() { return GetWeekdayName(7); }

TRect TPrintPageElementCalendarGrid::DrawCellText(IBitmap32& target, const std::string& text, const TFont& font,
                                                  bool dayNumber, const TRect& rect, std::uint8_t alignment,
                                                  TColor32 color, const TRect& pageRect) {
  const TPrintPageElementCalendarGridProperties& s = CalendarSettings();
  // Slot 0 caches the box for day numbers and slot 1 the box for weekday names; a negative cx
  // means not measured since the range cache cleared it.
  TSize& box = boxCache_[dayNumber ? 0 : 1];
  // The box is the largest extent of every possible text (the days 1 to 31, or the seven weekday
  // names) over the Normal, Saturday and Sunday styles that use that font, so that cells place
  // their texts in the same box.
  if (box.cx < 0) {
    std::vector<std::string> candidates;
    if (dayNumber) {
      for (int day = 1; day <= 31; ++day) candidates.push_back(std::to_string(day));
    } else {
      candidates = {GetMondayName(), GetTuesdayName(), GetWednesdayName(), GetThursdayName(),
                    GetFridayName(), GetSaturdayName(), GetSundayName()};
    }
    box = TSize{};
    for (const TOverrideSettings* style : {&s.NormalStyle, &s.SaturdayStyle, &s.SundayStyle}) {
      // A style whose font is switched off does not widen the box; with none switched on, the box
      // stays 0 by 0.
      if (!(dayNumber ? style->UseDayFont : style->UseWeekdayFont)) continue;
      SelectFont(target, dayNumber ? style->DayFont : style->WeekdayFont, pageRect);
      for (const std::string& candidate : candidates) {
        const TSize size = target.TextExtent(candidate);
        box.cx = std::max(box.cx, size.cx);
        box.cy = std::max(box.cy, size.cy);
      }
    }
  }
  SelectFont(target, font, pageRect);
  const TSize size = target.TextExtent(text);
  std::int32_t x = rect.Left;
  // Alignment 1 centres the text within the box, 2 aligns it right, and any other value leaves it
  // at the left: a 40-pixel box and a 20-pixel text give offsets of 10 and 20.
  if (alignment == 1) x += (box.cx - size.cx) / 2;
  if (alignment == 2) x += box.cx - size.cx;
  target.RenderText(x, rect.Top, text, 0, color);
  // The box, not the text's own extent, is returned, so the next text starts at the same place in
  // every cell.
  return {rect.Left, rect.Top, rect.Left + box.cx, rect.Top + box.cy};
}

void TPrintPageElementCalendarGrid::PaintCellContent(IBitmap32& target, const TRect& rect, std::int32_t row,
                                                     std::int32_t col, std::uint8_t kind, const TRect& pageRect) {
  const TPrintPageElementCalendarGridProperties& s = CalendarSettings();
  // Only normal cells are painted, plus outside cells when PaintOutsideDays is set.
  if (!(kind == kCellNormal || (kind == kCellOutside && s.PaintOutsideDays))) return;
  const TDateTime date = GetCellDate(row, col);
  if (!IsValidDay(date)) return;
  const bool output = RenderMode == kRenderModeOutput;
  const TCalendarEventTreeList* trees = GetCalendarEventTrees();

  // The look: NormalStyle with the fonts of the day's own style.
  const int weekday = IsoDayOfWeek(date);
  // Outside cells take OutsideStyle whatever their weekday; Saturday and Sunday are ISO days 6 and
  // 7.
  const TOverrideSettings* own = kind == kCellOutside ? &s.OutsideStyle
                                 : weekday == 6       ? &s.SaturdayStyle
                                 : weekday == 7       ? &s.SundayStyle
                                                      : &s.NormalStyle;
  TOverrideSettings style = s.NormalStyle;
  // Only the own style's fonts and Extra whose flags are set are merged in; the alignments stay
  // those of NormalStyle, while the fill colour and its flag are read from the own style directly.
  if (own != &s.NormalStyle) MergeFonts(style, *own);
  if (own->UseFillColor) target.FillRectTS(rect, own->FillColor);

  TCalendarEventItem* first = nullptr;
  if (s.ShowEventColors && trees) {
    // Each event colour is filled over the cell in turn; CalendarEventColors also sets first, the
    // item whose picture may be drawn.
    for (TColor32 color : CalendarEventColors(*trees, date, &first)) target.FillRectTS(rect, color);
  }
  // Since first is set only by that call, a picture is drawn only when event colours are shown.
  if (first && first->Properties().UsePicture && s.ShowEventPictures) {
    const std::string& file = first->Properties().PictureFile;
    if (!file.empty()) {
      if (Ref<IBitmap32> picture = LoadCachedPicture(file, rect.Width(), rect.Height())) {
        picture->SetDrawMode(1);
        picture->SetCombineMode(1);
        const TRect fitted = FitRectProportional({0, 0, picture->GetWidth(), picture->GetHeight()}, rect, true);
        std::uint8_t resampler = 0;
        // The resampler is chosen only for output: 5 when the fitted picture is smaller than the
        // picture in either direction, 6 otherwise; other render modes use 0.
        if (output)
          resampler = fitted.Width() < picture->GetWidth() || fitted.Height() < picture->GetHeight() ? 5 : 6;
        picture->SetResamplerIndex(resampler);
        picture->DrawTo(Ref<IBitmap32>(&target), fitted);
      }
    }
  }

  TRect header = rect;
  TRect textArea = rect;
  if (s.ShowDayNumbers) {
    const std::string day = std::to_string(DecodeCalendarDay(date).Day);
    header = DrawCellText(target, day, style.DayFont, true, textArea, style.DayAlignment,
                          OpaqueFontColor(style.DayFont), pageRect);
    // The weekday name starts to the right of the day number's box.
    textArea = {header.Right, rect.Top, rect.Right, rect.Bottom};
  }
  if (s.ShowWeekdayNames) {
    SelectFont(target, style.WeekdayFont, pageRect);
    // A space's width in the weekday font separates the name from the day number.
    textArea.Left += target.TextExtent(" ").cx;
    const std::string name = GetWeekdayName(weekday);
    const TRect box = DrawCellText(target, name, style.WeekdayFont, false, textArea, style.WeekdayAlignment,
                                   OpaqueFontColor(style.WeekdayFont), pageRect);
    // The header grows to cover both texts, and PaintEvents places the event text around it.
    header.Right = box.Right;
    header.Bottom = std::max(header.Bottom, box.Bottom);
  }
  if (output && s.ShowEvents) {
    // The day's events are copied only for the output that shows them.
    auto events = Make<TCalendarStaticEventTree>();
    if (trees) trees->CollectEventsForDate(events.get(), date);
    PaintEvents(target, rect, pageRect, *events, date, header);
  }

  // Only a normal cell whose date equals HighlightDate exactly is highlighted.
  if (s.HighlightEnabled && kind == kCellNormal && date == s.HighlightDate) {
    // The frame width is taken as centimetres and converted to pixels, clamped to 0..1000: 0.1 cm
    // at 300 pixels per inch gives 0.1 × 300 / 2.54 ≈ 11.8, rounded to 12.
    const std::int32_t frame =
        static_cast<std::int32_t>(std::clamp<double>(Round(s.HighlightFrameWidth * GetResolution() / 2.54), 0, 1000));
    PaintCalendarHighlight(target, rect, s.HighlightFillColor, frame, s.HighlightFrameColor);
  }
}

void TPrintPageElementCalendarGrid::PaintEvents(IBitmap32& target, const TRect& cellRect, const TRect& pageRect,
                                                const TCalendarEventTree& events, TDateTime date, const TRect& header) {
  // The event font is selected before the text is built and fitted.
  SelectFont(target, CalendarSettings().EventFont, pageRect);
  bool outline = false;
  const std::string text = CalendarEventText(events, date, outline);
  // A day without event text draws nothing.
  if (text.empty()) return;
  TBitmapCellTextCanvas canvas(target);
  // FitCellText fits the text into the cell around the header, in the event font's colour,
  // outlined when CalendarEventText asked for it.
  FitCellText(canvas, OpaqueFontColor(CalendarSettings().EventFont), text, outline, cellRect, header,
              RenderTextLanguage);
}

}  // namespace ost
