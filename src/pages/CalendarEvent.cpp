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
  const std::int64_t r = a % b;
  return r < 0 ? r + b : r;
}

std::int64_t MonthNumber(const TCalendarDay& day) { return std::int64_t{12} * day.Year + day.Month; }

std::pair<int, int> MonthAndDay(TDateTime value) {
  const TCalendarDay day = DecodeCalendarDay(value);
  return {day.Month, day.Day};
}

// The n-th (1 to 4) day of Date's month, counted from the 1st, whose weekday is in Mask, or for 5
// the last such day of the month.
bool IsNthMaskedWeekday(TDateTime date, std::int32_t mask, std::int32_t nth) {
  if ((WeekdayMaskBit(date) & mask) == 0) return false;
  const TCalendarDay day = DecodeCalendarDay(date);
  if (nth == 5) {
    for (int d = day.Day + 1; d <= DaysInMonth(day.Year, day.Month); ++d)
      if (WeekdayMaskBit(EncodeCalendarDay(day.Year, day.Month, d)) & mask) return false;
    return true;
  }
  if (nth < 1 || nth > 4) return false;
  int count = 0;
  for (int d = 1; d <= day.Day; ++d)
    if (WeekdayMaskBit(EncodeCalendarDay(day.Year, day.Month, d)) & mask) ++count;
  return count == nth;
}

}  // namespace

// ---- TCalendarEventProperties

std::string TCalendarEventProperties::GetEditorFrameClassNames() const {
  return AppendEditorFrameNames(TProperties::GetEditorFrameClassNames(), {"TCalendarEventPropertyEditorFrame"});
}

void TCalendarEventProperties::SetPictureFile(const std::string& fileName) {
  if (!IsExistingFile(fileName)) return;
  PictureFile = fileName;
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
    return false;
  }
}

bool TCalendarEventProperties::LoadFromZirpStream(TZirpStream& stream) {
  try {
    if (!TProperties::LoadFromZirpStream(stream)) return false;
    TReadSubChunkScope chunk(stream);
    std::string title = stream.ReadString();
    const bool usePicture = stream.ReadBoolean();
    std::string pictureFile = stream.ReadString();
    const std::int32_t width = stream.ReadInteger();
    const std::int32_t height = stream.ReadInteger();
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
    Title = std::move(title);
    UsePicture = usePicture;
    PictureFile = std::move(pictureFile);
    PictureWidth = width;
    PictureHeight = height;
    Visible = visible;
    Text = std::move(text);
    return true;
  } catch (...) {
    return false;
  }
}

bool TCalendarEventProperties::SaveKindChunk(TZirpStream& stream, const std::function<void()>& write) {
  try {
    if (!TCalendarEventProperties::SaveToZirpStream(stream)) return false;
    TWriteSubChunkScope chunk(stream);
    write();
    chunk.Close();
    return true;
  } catch (...) {
    return false;
  }
}

bool TCalendarEventProperties::LoadKindChunk(TZirpStream& stream, const std::function<void()>& read) {
  try {
    if (!TCalendarEventProperties::LoadFromZirpStream(stream)) return false;
    TReadSubChunkScope chunk(stream);
    read();
    return true;
  } catch (...) {
    return false;
  }
}

bool TCalendarEventProperties::OccursOn(TDateTime) const { return false; }

std::string TCalendarEventProperties::GetDisplayText(TDateTime) const { return Text.empty() ? Title : Text; }

// ---- TCalendarFixedEventProperties

TCalendarFixedEventProperties::TCalendarFixedEventProperties() : Date(TodayDate()) {}

std::string TCalendarFixedEventProperties::GetEditorFrameClassNames() const {
  return AppendEditorFrameNames(TCalendarEventProperties::GetEditorFrameClassNames(),
                                {"TCalendarEventFixedDatePropertyEditorFrame"});
}

bool TCalendarFixedEventProperties::SaveToZirpStream(TZirpStream& stream) {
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

bool TCalendarFixedEventProperties::OccursOn(TDateTime date) const {
  const std::int64_t x = DayNumber(date);
  if (ValidFrom != 0 && DayNumber(ValidFrom) > x) return false;
  if (ValidUntil != 0 && DayNumber(ValidUntil) < x) return false;
  return MatchesRecurrence(date) && (WeekdayMaskBit(date) & WeekdayMask) != 0;
}

bool TCalendarFixedEventProperties::MatchesRecurrence(TDateTime date) const {
  const TCalendarDay x = DecodeCalendarDay(date);
  const TCalendarDay d = DecodeCalendarDay(Date);
  switch (Recurrence) {
    case kRecurOnce:
      return x == d;
    case kRecurYearly:
    case kRecurEveryFourthYear: {
      if (x.Month != d.Month || x.Day != d.Day) return false;
      const std::int32_t every = Recurrence == kRecurEveryFourthYear ? 4 : Interval;
      return every <= 1 || Modulo(x.Year - d.Year, every) == 0;
    }
    case kRecurMonthly: {
      const bool day = NthWeekday == 0 ? x.Day == d.Day : IsNthMaskedWeekday(date, WeekdayMask, NthWeekday);
      return day && (Interval <= 1 || Modulo(MonthNumber(x) - MonthNumber(d), Interval) == 0);
    }
    case kRecurDaily:
      return Interval <= 1 || Modulo(DayNumber(date) - DayNumber(Date), Interval) == 0;
    case kRecurWeekly: {
      if (!AnyMaskWeekday && IsoDayOfWeek(date) != IsoDayOfWeek(Date)) return false;
      return Interval < 2 || Modulo((MondayOfWeek(date) - MondayOfWeek(Date)) / 7, Interval) == 0;
    }
    default:
      return false;
  }
}

// ---- TCalendarFixedDayInMonthEventProperties

TCalendarFixedDayInMonthEventProperties::TCalendarFixedDayInMonthEventProperties() {
  const TDateTime today = TodayDate();
  const TCalendarDay day = DecodeCalendarDay(today);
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

bool TCalendarFixedDayInMonthEventProperties::OccursOn(TDateTime date) const {
  const TCalendarDay x = DecodeCalendarDay(date);
  if (SundayFirstDayOfWeek(date) != DayOfWeek || x.Month != Month) return false;
  if (Week >= 5) return DecodeCalendarDay(date + 7).Month != x.Month;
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

bool TCalendarRangeEventProperties::OccursOn(TDateTime date) const {
  switch (RangeKind) {
    case kRangeDates:
    case kRangeDates2:
      return DayNumber(FromDate) <= DayNumber(date) && DayNumber(date) <= DayNumber(ToDate);
    case kRangeYearly: {
      const auto from = MonthAndDay(FromDate), to = MonthAndDay(ToDate), x = MonthAndDay(date);
      if (from <= to) return from <= x && x <= to;
      return x >= from || x <= to;  // over the year end
    }
    case kRangeMonthly: {
      const int x = DecodeCalendarDay(date).Day;
      return DecodeCalendarDay(FromDate).Day <= x && x <= DecodeCalendarDay(ToDate).Day;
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

bool TCalendarEventBirthdayProperties::OccursOn(TDateTime date) const { return MonthAndDay(date) == MonthAndDay(BirthDate); }

std::string TCalendarEventBirthdayProperties::GetDisplayText(TDateTime date) const {
  std::string text = TCalendarEventProperties::GetDisplayText(date);
  if (!ShowAge) return text;
  if (!text.empty()) text += ' ';
  return text + "(" + std::to_string(DecodeCalendarDay(date).Year - DecodeCalendarDay(BirthDate).Year) + ")";
}

// ---- TCalculatedCalendarEventProperties

std::string TCalculatedCalendarEventProperties::GetEditorFrameClassNames() const {
  return AppendEditorFrameNames(TCalendarEventProperties::GetEditorFrameClassNames(),
                                {"TCalendarEventCalculatedPropertyEditorFrame"});
}

}  // namespace ost
