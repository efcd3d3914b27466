/*
 * Implements each event kind's occurrence test, its stream form and its direct settings copy. Each
 * kind's save and load go through SaveKindChunk and LoadKindChunk: the base's sub-chunk first,
 * then one sub-chunk of the kind's own. The loaders read into locals and take the values over only
 * at the end. OccursOnDay gets a TCalendarQueryDay decoded once by the caller, and each kind reads
 * its own dates through TDecodedDate members. Interval tests use Modulo so that counting before
 * the event's date keeps the same rhythm as counting after it.
 */
#include "pages/CalendarEvent.h"

#include <cstdio>
#include <cstdlib>

#include "framework/FileTools.h"
#include "framework/StringListImp.h"
#include "imaging/PictureAccessTools.h"
#include "pages/CalendarEventTools.h"
#include "persistence/FileAccessTools.h"
#include "persistence/PluginStreaming.h"

namespace ost {

namespace {

// The remainder with the sign of the divisor, so that counting backwards keeps the rhythm.
std::int64_t Modulo(std::int64_t a, std::int64_t b) {
  // C++ % truncates toward zero, so -3 % 4 is -3, and adding b gives 1. Callers pass b of 2 or
  // more, or 7, because intervals at or below 1 are decided before the call.
  const std::int64_t r = a % b;
  return r < 0 ? r + b : r;
}

// Months count on one line across years: March 2024 gives 24291 and November 2023 gives 24287, so
// their difference is 4 months.
std::int64_t MonthNumber(const TCalendarDay& day) { return std::int64_t{12} * day.Year + day.Month; }

// Pairs compare month first, then day, which gives the calendar order within a year that the
// yearly ranges rely on.
std::pair<int, int> MonthAndDay(const TCalendarDay& day) { return {day.Month, day.Day}; }

// The weekday-mask bit of day K of the asked day's month, counted from the asked day's weekday.
std::int32_t MaskBitOfDayInMonth(const TCalendarQueryDay& day, int k) {
  // Shifts the asked day's ISO weekday (1 Monday to 7 Sunday) by k minus its day of the month. If
  // the 10th is a Wednesday (3), then k = 1 gives Modulo(3-1-9, 7) = 0, plus 1, so Monday.
  const int iso = static_cast<int>(Modulo(day.IsoWeekday - 1 + (k - day.Civil.Day), 7)) + 1;
  // ISO 7 (Sunday) % 7 is 0, giving bit 1 (kMaskSunday), and Monday gives bit 2, so the result
  // lines up with the kMask constants.
  return std::int32_t{1} << (iso % 7);
}

// The n-th (1 to 4) day of the asked day's month, counted from the 1st, whose weekday is in Mask,
// or for 5 the last such day of the month.
bool IsNthMaskedWeekday(const TCalendarQueryDay& day, std::int32_t mask, std::int32_t nth) {
  // The asked day itself must be one of the masked weekdays; otherwise it cannot be the n-th or
  // the last of them.
  if ((day.MaskBit & mask) == 0) return false;
  const TCalendarDay& x = day.Civil;
  // The last one: no masked day may follow the asked day within its month.
  if (nth == 5) {
    for (int d = x.Day + 1; d <= DaysInMonth(x.Year, x.Month); ++d)
      if (MaskBitOfDayInMonth(day, d) & mask) return false;
    return true;
  }
  // 0, negative values and values above 5 never match.
  if (nth < 1 || nth > 4) return false;
  int count = 0;
  // Counts the masked days from the 1st through the asked day, which is itself masked and so is
  // the count-th. With a Monday mask and the 1st on a Monday, the 8th counts 2 and matches nth 2.
  for (int d = 1; d <= x.Day; ++d)
    if (MaskBitOfDayInMonth(day, d) & mask) ++count;
  return count == nth;
}

}  // namespace

// ---- TCalendarEventProperties

std::string TCalendarEventProperties::GetEditorFrameClassNames() const {
  return AppendEditorFrameNames(TProperties::GetEditorFrameClassNames(), {"TCalendarEventPropertyEditorFrame"});
}

// A name that is not an existing file changes nothing, not even the stored size.
void TCalendarEventProperties::SetPictureFile(const std::string& fileName) {
  if (!IsExistingFile(fileName)) return;
  PictureFile = fileName;
  // The size is reset before decoding, so a picture that fails to decode leaves 0 and 0 rather
  // than the old file's size.
  PictureWidth = PictureHeight = 0;
  try {
    const std::unique_ptr<TPicture> picture =
        LoadPictureViaAccess(Ref<IInterface>(GetFileAccess()), fileName, nullptr);
    if (picture && picture->Graphic) {
      PictureWidth = picture->Graphic->Pixels.Width();
      PictureHeight = picture->Graphic->Pixels.Height();
    }
  } catch (const Exception&) {
    // No file-access service, or a picture that cannot be read: the size stays unknown.
  }
}

Ref<IStringList> TCalendarEventProperties::GetFileNames() {
  // The one entry is PictureFile, even when it is empty.
  Ref<IStringList> names(Make<TInterfacedStringList>());
  names->Add(PictureFile);
  return names;
}

void TCalendarEventProperties::ReplaceFileName(const std::string& oldName, const std::string& newName) {
  if (oldName == PictureFile) PictureFile = newName;
}

bool TCalendarEventProperties::SaveToZirpStream(TZirpStream& stream) {
  try {
    if (!TProperties::SaveToZirpStream(stream)) return false;
    TWriteSubChunkScope chunk(stream);
    // These empty strings fill the places the loader reads as title, picture file and text. The
    // wide strings at the end carry the real values.
    stream.WriteString("");
    stream.WriteBoolean(UsePicture);
    stream.WriteString("");
    stream.WriteInteger(PictureWidth);
    stream.WriteInteger(PictureHeight);
    stream.WriteBoolean(Visible);
    stream.WriteString("");
    stream.WriteWideString(Title);
    stream.WriteWideString(Text);
    stream.WriteWideString(PictureFile);
    chunk.Close();
    return true;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

bool TCalendarEventProperties::LoadFromZirpStream(TZirpStream& stream) {
  try {
    if (!TProperties::LoadFromZirpStream(stream)) return false;
    TReadSubChunkScope chunk(stream);
    // Older chunks keep the title, picture file and text in these narrow strings. Later wide
    // strings overwrite them when present.
    std::string title = stream.ReadString();
    const bool usePicture = stream.ReadBoolean();
    std::string pictureFile = stream.ReadString();
    const std::int32_t width = stream.ReadInteger();
    const std::int32_t height = stream.ReadInteger();
    // When the sub-chunk ends after the picture size, Visible and Text keep their current values.
    bool visible = Visible;
    std::string text = Text;
    if (!stream.EndOfSubChunk()) {
      visible = stream.ReadBoolean();
      text = stream.ReadString();
      if (!stream.EndOfSubChunk()) {
        title = stream.ReadWideString();
        text = stream.ReadWideString();
        pictureFile = stream.ReadWideString();
      }
    }
    // Members change only after every read succeeded, so an exception above leaves this object
    // untouched.
    Title = std::move(title);
    UsePicture = usePicture;
    PictureFile = std::move(pictureFile);
    PictureWidth = width;
    PictureHeight = height;
    Visible = visible;
    Text = std::move(text);
    return true;
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

bool TCalendarEventProperties::SaveKindChunk(TZirpStream& stream, const std::function<void()>& write) {
  try {
    // The qualified call writes the base's data directly. A virtual call would reach the kind's
    // own SaveToZirpStream, which calls this method again without end.
    if (!TCalendarEventProperties::SaveToZirpStream(stream)) return false;
    TWriteSubChunkScope chunk(stream);
    write();
    chunk.Close();
    return true;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

bool TCalendarEventProperties::LoadKindChunk(TZirpStream& stream, const std::function<void()>& read) {
  try {
    // Qualified for the same reason as in SaveKindChunk. Read runs inside the kind's sub-chunk, so
    // its EndOfSubChunk tests see that chunk's end.
    if (!TCalendarEventProperties::LoadFromZirpStream(stream)) return false;
    TReadSubChunkScope chunk(stream);
    read();
    return true;
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

// The base and the calculated kind occur on no day through this test.
bool TCalendarEventProperties::OccursOnDay(const TCalendarQueryDay&) const { return false; }

void TCalendarEventProperties::CopyBaseSettings(const TCalendarEventProperties& source) {
  Visible = source.Visible;
  Text = source.Text;
  Title = source.Title;
  PictureFile = source.PictureFile;
  UsePicture = source.UsePicture;
  PictureHeight = source.PictureHeight;
  PictureWidth = source.PictureWidth;
}

bool TCalendarEventProperties::AssignSettings(const TCalendarEventProperties& source) {
  // The exact class on both sides keeps a derived class with fields of its own from being copied
  // only in part. The caller then falls back to the stream copy.
  if (!BothOfClass(source, StaticClass())) return false;
  CopyBaseSettings(source);
  return true;
}

bool TCalculatedCalendarEventProperties::AssignSettings(const TCalendarEventProperties& source) {
  if (!BothOfClass(source, StaticClass())) return false;
  CopyBaseSettings(source);
  return true;
}

bool TCalendarFixedEventProperties::AssignSettings(const TCalendarEventProperties& source) {
  if (!BothOfClass(source, StaticClass())) return false;
  CopyBaseSettings(source);
  const auto& fixed = static_cast<const TCalendarFixedEventProperties&>(source);
  Date = fixed.Date;
  Recurrence = fixed.Recurrence;
  Interval = fixed.Interval;
  ValidFrom = fixed.ValidFrom;
  ValidUntil = fixed.ValidUntil;
  Occurrences = fixed.Occurrences;
  WeekdayMask = fixed.WeekdayMask;
  AnyMaskWeekday = fixed.AnyMaskWeekday;
  NthWeekday = fixed.NthWeekday;
  // As stored and read back: every fourth year is yearly with interval 4, and that reads as every
  // fourth year.
  if (Recurrence == kRecurEveryFourthYear) Interval = 4;
  if (Recurrence == kRecurYearly && Interval == 4) Recurrence = kRecurEveryFourthYear;
  return true;
}

bool TCalendarFixedDayInMonthEventProperties::AssignSettings(const TCalendarEventProperties& source) {
  if (!BothOfClass(source, StaticClass())) return false;
  CopyBaseSettings(source);
  const auto& day = static_cast<const TCalendarFixedDayInMonthEventProperties&>(source);
  Week = day.Week;
  DayOfWeek = day.DayOfWeek;
  Month = day.Month;
  return true;
}

bool TCalendarRangeEventProperties::AssignSettings(const TCalendarEventProperties& source) {
  if (!BothOfClass(source, StaticClass())) return false;
  CopyBaseSettings(source);
  const auto& range = static_cast<const TCalendarRangeEventProperties&>(source);
  FromDate = range.FromDate;
  ToDate = range.ToDate;
  RangeKind = range.RangeKind;
  return true;
}

bool TCalendarEventBirthdayProperties::AssignSettings(const TCalendarEventProperties& source) {
  if (!BothOfClass(source, StaticClass())) return false;
  CopyBaseSettings(source);
  const auto& birthday = static_cast<const TCalendarEventBirthdayProperties&>(source);
  BirthDate = birthday.BirthDate;
  ShowAge = birthday.ShowAge;
  return true;
}

// The date is unused here. The birthday kind uses it for the age.
std::string TCalendarEventProperties::GetDisplayText(TDateTime) const { return Text.empty() ? Title : Text; }

// ---- TCalendarFixedEventProperties

TCalendarFixedEventProperties::TCalendarFixedEventProperties() : Date(TodayDate()) {}

std::string TCalendarFixedEventProperties::GetEditorFrameClassNames() const {
  return AppendEditorFrameNames(TCalendarEventProperties::GetEditorFrameClassNames(),
                                {"TCalendarEventFixedDatePropertyEditorFrame"});
}

bool TCalendarFixedEventProperties::SaveToZirpStream(TZirpStream& stream) {
  // The object itself takes yearly with interval 4. Since the loader maps that back, both
  // spellings behave the same in MatchesRecurrence, where each counts every 4 years.
  if (Recurrence == kRecurEveryFourthYear) {
    Recurrence = kRecurYearly;
    Interval = 4;
  }
  return SaveKindChunk(stream, [&] {
    stream.WriteDouble(Date);
    stream.WriteByte(Recurrence);
    stream.WriteInteger(Interval);
    stream.WriteDouble(ValidFrom);
    stream.WriteDouble(ValidUntil);
    stream.WriteInteger(Occurrences);
    stream.WriteInteger(WeekdayMask);
    stream.WriteBoolean(AnyMaskWeekday);
    stream.WriteInteger(NthWeekday);
  });
}

bool TCalendarFixedEventProperties::LoadFromZirpStream(TZirpStream& stream) {
  return LoadKindChunk(stream, [&] {
    // Fields after Recurrence keep their values when an older writer left them out.
    struct {
      TDateTime Date, ValidFrom, ValidUntil;
      std::uint8_t Recurrence;
      std::int32_t Interval, Occurrences, WeekdayMask, NthWeekday;
      bool AnyMaskWeekday;
    } read{Date, ValidFrom, ValidUntil, Recurrence, Interval, Occurrences, WeekdayMask, NthWeekday, AnyMaskWeekday};
    read.Date = stream.ReadDouble();
    read.Recurrence = stream.ReadByte();
    if (!stream.EndOfSubChunk()) {
      read.Interval = stream.ReadInteger();
      read.ValidFrom = stream.ReadDouble();
      read.ValidUntil = stream.ReadDouble();
      read.Occurrences = stream.ReadInteger();
      read.WeekdayMask = stream.ReadInteger();
      read.AnyMaskWeekday = stream.ReadBoolean();
      read.NthWeekday = stream.ReadInteger();
    }
    // Applied to old and new chunks alike, so a stored yearly event with interval 4 always comes
    // back as every fourth year.
    if (read.Recurrence == kRecurYearly && read.Interval == 4) read.Recurrence = kRecurEveryFourthYear;
    Date = read.Date;
    Recurrence = read.Recurrence;
    Interval = read.Interval;
    ValidFrom = read.ValidFrom;
    ValidUntil = read.ValidUntil;
    Occurrences = read.Occurrences;
    WeekdayMask = read.WeekdayMask;
    AnyMaskWeekday = read.AnyMaskWeekday;
    NthWeekday = read.NthWeekday;
  });
}

bool TCalendarFixedEventProperties::OccursOnDay(const TCalendarQueryDay& day) const {
  const std::int64_t x = day.Number;
  // Whole day numbers are compared, so an event with ValidUntil set to a date still occurs on that
  // date, at any time of day.
  if (ValidFrom != 0 && DayNumber(ValidFrom) > x) return false;
  if (ValidUntil != 0 && DayNumber(ValidUntil) < x) return false;
  // The mask filters every recurrence, not only the weekly one. With the default kMaskAllDays it
  // lets every day through.
  return MatchesRecurrence(day) && (day.MaskBit & WeekdayMask) != 0;
}

bool TCalendarFixedEventProperties::MatchesRecurrence(const TCalendarQueryDay& day) const {
  const TCalendarDay& x = day.Civil;
  const TCalendarDay& d = decodedDate_.Get(Date);
  switch (Recurrence) {
    case kRecurOnce:
      return x == d;
    case kRecurYearly:
    case kRecurEveryFourthYear: {
      if (x.Month != d.Month || x.Day != d.Day) return false;
      // Interval 0 or 1 means every year. Modulo makes years before Date count too: 2016 against a
      // 2020 date gives -4, so 0, so it occurs. A Feb 29 date matches only in years that have that
      // day.
      const std::int32_t every = Recurrence == kRecurEveryFourthYear ? 4 : Interval;
      return every <= 1 || Modulo(x.Year - d.Year, every) == 0;
    }
    case kRecurMonthly: {
      // With NthWeekday 0 an event on the 31st skips months without a 31st. Otherwise the day must
      // be the n-th or last masked weekday, and the interval still counts months from Date's
      // month.
      const bool onDay = NthWeekday == 0 ? x.Day == d.Day : IsNthMaskedWeekday(day, WeekdayMask, NthWeekday);
      return onDay && (Interval <= 1 || Modulo(MonthNumber(x) - MonthNumber(d), Interval) == 0);
    }
    case kRecurDaily:
      // Counts whole days from Date, so interval 3 matches Date, Date + 3 and Date - 3.
      return Interval <= 1 || Modulo(day.Number - DayNumber(Date), Interval) == 0;
    case kRecurWeekly: {
      if (!AnyMaskWeekday && day.IsoWeekday != IsoDayOfWeek(Date)) return false;
      // Both values are Mondays, so their difference divides by 7 exactly. For a day in the week
      // two weeks after Date's, 14 / 7 = 2, and with interval 2 that week occurs.
      return Interval < 2 || Modulo((day.Monday - MondayOfWeek(Date)) / 7, Interval) == 0;
    }
    default:
      return false;
  }
}

// ---- TCalendarFixedDayInMonthEventProperties

TCalendarFixedDayInMonthEventProperties::TCalendarFixedDayInMonthEventProperties() {
  const TDateTime today = TodayDate();
  const TCalendarDay day = DecodeCalendarDay(today);
  // Today's week of the month: the 15th gives (14 / 7) + 1 = 3, and the 29th to 31st give 5, which
  // OccursOnDay reads as the last.
  Week = static_cast<std::uint16_t>((day.Day - 1) / 7 + 1);
  DayOfWeek = static_cast<std::uint16_t>(SundayFirstDayOfWeek(today));
  Month = static_cast<std::uint16_t>(day.Month);
}

std::string TCalendarFixedDayInMonthEventProperties::GetEditorFrameClassNames() const {
  return AppendEditorFrameNames(TCalendarEventProperties::GetEditorFrameClassNames(),
                                {"TCalendarEventFixedDayInMonthPropertyEditorFrame"});
}

bool TCalendarFixedDayInMonthEventProperties::SaveToZirpStream(TZirpStream& stream) {
  return SaveKindChunk(stream, [&] {
    stream.WriteWord(Week);
    stream.WriteWord(DayOfWeek);
    stream.WriteWord(Month);
  });
}

bool TCalendarFixedDayInMonthEventProperties::LoadFromZirpStream(TZirpStream& stream) {
  return LoadKindChunk(stream, [&] {
    const std::uint16_t week = stream.ReadWord();
    const std::uint16_t dayOfWeek = stream.ReadWord();
    const std::uint16_t month = stream.ReadWord();
    Week = week;
    DayOfWeek = dayOfWeek;
    Month = month;
  });
}

bool TCalendarFixedDayInMonthEventProperties::OccursOnDay(const TCalendarQueryDay& day) const {
  const TCalendarDay& x = day.Civil;
  // Converts ISO to the field's numbering: Monday 1 becomes 2, and Sunday 7 becomes 0 + 1 = 1.
  if (day.IsoWeekday % 7 + 1 != DayOfWeek || x.Month != Month) return false;
  // It is the last such weekday exactly when the same weekday a week later falls in another month.
  if (Week >= 5) return DecodeCalendarDay(day.Value + 7).Month != x.Month;
  // Week 0 gives -1 here after integer promotion, and no day matches it.
  return (x.Day - 1) / 7 == Week - 1;
}

// ---- TCalendarRangeEventProperties

TCalendarRangeEventProperties::TCalendarRangeEventProperties() : FromDate(TodayDate()), ToDate(FromDate) {}

std::string TCalendarRangeEventProperties::GetEditorFrameClassNames() const {
  return AppendEditorFrameNames(TCalendarEventProperties::GetEditorFrameClassNames(),
                                {"TCalendarEventRangePropertyEditorFrame"});
}

bool TCalendarRangeEventProperties::SaveToZirpStream(TZirpStream& stream) {
  return SaveKindChunk(stream, [&] {
    stream.WriteDouble(FromDate);
    stream.WriteDouble(ToDate);
    stream.WriteByte(RangeKind);
  });
}

bool TCalendarRangeEventProperties::LoadFromZirpStream(TZirpStream& stream) {
  return LoadKindChunk(stream, [&] {
    const TDateTime from = stream.ReadDouble();
    const TDateTime to = stream.ReadDouble();
    const std::uint8_t kind = stream.ReadByte();
    FromDate = from;
    ToDate = to;
    RangeKind = kind;
  });
}

bool TCalendarRangeEventProperties::OccursOnDay(const TCalendarQueryDay& day) const {
  switch (RangeKind) {
    case kRangeDates:
    case kRangeDates2:
      // Both ends count inclusively by whole days. A ToDate before FromDate matches no day.
      return DayNumber(FromDate) <= day.Number && day.Number <= DayNumber(ToDate);
    case kRangeYearly: {
      const auto from = MonthAndDay(decodedFrom_.Get(FromDate)), to = MonthAndDay(decodedTo_.Get(ToDate)),
                 x = MonthAndDay(day.Civil);
      // From (12, 20) to (1, 6) has from > to, so the range wraps: January 3, as (1, 3), is at
      // most (1, 6) and occurs.
      if (from <= to) return from <= x && x <= to;
      return x >= from || x <= to;  // over the year end
    }
    case kRangeMonthly: {
      const int x = day.Civil.Day;
      // There is no wrap here: a range from the 25th to the 5th matches no day of any month.
      return decodedFrom_.Get(FromDate).Day <= x && x <= decodedTo_.Get(ToDate).Day;
    }
    case kRangeAlways:
      return true;
    default:
      return false;
  }
}

// ---- TCalendarEventBirthdayProperties

TCalendarEventBirthdayProperties::TCalendarEventBirthdayProperties() : BirthDate(TodayDate()) {}

std::string TCalendarEventBirthdayProperties::GetEditorFrameClassNames() const {
  return AppendEditorFrameNames(TCalendarEventProperties::GetEditorFrameClassNames(),
                                {"TCalendarEventBirthdayPropertyEditorFrame"});
}

bool TCalendarEventBirthdayProperties::SaveToZirpStream(TZirpStream& stream) {
  return SaveKindChunk(stream, [&] {
    stream.WriteDouble(BirthDate);
    stream.WriteBoolean(ShowAge);
  });
}

bool TCalendarEventBirthdayProperties::LoadFromZirpStream(TZirpStream& stream) {
  return LoadKindChunk(stream, [&] {
    const TDateTime birthDate = stream.ReadDouble();
    const bool showAge = stream.ReadBoolean();
    BirthDate = birthDate;
    ShowAge = showAge;
  });
}

bool TCalendarEventBirthdayProperties::OccursOnDay(const TCalendarQueryDay& day) const {
  // A Feb 29 birth date occurs only in leap years, as no other year has that month and day.
  return MonthAndDay(day.Civil) == MonthAndDay(decodedBirthDate_.Get(BirthDate));
}

std::string TCalendarEventBirthdayProperties::GetDisplayText(TDateTime date) const {
  std::string text = TCalendarEventProperties::GetDisplayText(date);
  // The age counts calendar years only, which fits the birthday itself. For a birth in 1990, a
  // 2024 date with the default title gives "Termin (34)".
  const int age = DecodeCalendarDay(date).Year - DecodeCalendarDay(BirthDate).Year;
  // The event occurs in the years before the birth as well; there it has no age to show.
  if (!ShowAge || age < 0) return text;
  if (!text.empty()) text += ' ';
  return text + "(" + std::to_string(age) + ")";
}

// ---- TCalculatedCalendarEventProperties

std::string TCalculatedCalendarEventProperties::GetEditorFrameClassNames() const {
  return AppendEditorFrameNames(TCalendarEventProperties::GetEditorFrameClassNames(),
                                {"TCalendarEventCalculatedPropertyEditorFrame"});
}

}  // namespace ost
