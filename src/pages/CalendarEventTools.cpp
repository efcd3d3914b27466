/*
 * Converts between the platform's day numbers and calendar dates, weekdays and ISO weeks, and
 * formats and parses the ISO date text. DayNumber bounds stored values before every conversion
 * built on it. The civil-date routines count from 1970, so encoding and decoding shift by the
 * epoch offset. MakeCalendarQueryDay derives every field of a day once, and TDecodedDate keeps one
 * date's last decoded day in a single atomic word.
 */
#include "pages/CalendarEventTools.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/CivilDate.h"

namespace ost {

namespace {

// 1970-01-01 as a day number of the platform's count.
constexpr std::int64_t kUnixEpochDay = 25569;

// Division rounding towards minus infinity: FloorDiv(-1, 12) is -1 where plain division gives 0,
// so months before year 0 land in the right year.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

std::int64_t DayNumber(TDateTime value) {
  // Stored dates come from files: values no calendar reaches (and NaN) are held at a limit far
  // beyond every real day instead of overflowing the conversion.
  constexpr double kLimit = 1e9;
  // NaN fails both comparisons and so takes the lower limit.
  if (!(value > -kLimit)) return static_cast<std::int64_t>(-kLimit);
  if (!(value < kLimit)) return static_cast<std::int64_t>(kLimit);
  return static_cast<std::int64_t>(std::trunc(value));
}

TDateTime EncodeCalendarDay(int year, int month, int day) {
  // Months outside 1 to 12 carry into the year first.
  const std::int64_t months = static_cast<std::int64_t>(year) * 12 + (month - 1);
  const std::int64_t y = FloorDiv(months, 12);
  const int m = static_cast<int>(months - y * 12) + 1;
  return static_cast<TDateTime>(DaysFromCivil(y, m, 1) + (day - 1) + kUnixEpochDay);
}

TCalendarDay DecodeCalendarDay(TDateTime value) {
  const TCivilDate date = CivilFromDays(DayNumber(value) - kUnixEpochDay);
  return {static_cast<int>(date.Year), date.Month, date.Day};
}

TCalendarDay TDecodedDate::Get(TDateTime value) const {
  const std::int64_t number = DayNumber(value);
  const std::uint64_t kept = kept_.load(std::memory_order_relaxed);
  // A hit needs a kept word and the same day number. The year comes back through 16 signed bits,
  // so negative years survive the packing.
  if (kept != 0 && static_cast<std::int32_t>(static_cast<std::uint32_t>(kept)) == number)
    return {static_cast<std::int16_t>(static_cast<std::uint16_t>(kept >> 32)), static_cast<int>((kept >> 48) & 0xFF),
            static_cast<int>(kept >> 56)};
  const TCalendarDay day = DecodeCalendarDay(value);
  // Only a day number that fits 32 bits and a year that fits 16 signed bits is packed; any other
  // day is decoded on every call. A relaxed store is enough because the whole day is one word.
  if (number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max() &&
      day.Year >= std::numeric_limits<std::int16_t>::min() && day.Year <= std::numeric_limits<std::int16_t>::max())
    kept_.store(static_cast<std::uint32_t>(static_cast<std::int32_t>(number)) |
                    static_cast<std::uint64_t>(static_cast<std::uint16_t>(day.Year)) << 32 |
                    static_cast<std::uint64_t>(day.Month) << 48 | static_cast<std::uint64_t>(day.Day) << 56,
                std::memory_order_relaxed);
  return day;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

int IsoDayOfWeek(TDateTime value) {
  // Day 0 (1899-12-30) was a Saturday.
  const std::int64_t fromMonday = (DayNumber(value) + 5) % 7;
  return static_cast<int>(fromMonday < 0 ? fromMonday + 7 : fromMonday) + 1;
}

// ISO 7 (Sunday) becomes 1, Monday 1 becomes 2.
int SundayFirstDayOfWeek(TDateTime value) { return IsoDayOfWeek(value) % 7 + 1; }

std::int32_t WeekdayMaskBit(TDateTime value) { return std::int32_t{1} << (SundayFirstDayOfWeek(value) - 1); }

std::int64_t MondayOfWeek(TDateTime value) { return DayNumber(value) - (IsoDayOfWeek(value) - 1); }

int IsoWeekOfYear(TDateTime value, int* weekYear) {
  // A week belongs to the year of its Thursday; week 1 holds that year's first Thursday.
  const std::int64_t thursday = MondayOfWeek(value) + 3;
  const int year = DecodeCalendarDay(static_cast<TDateTime>(thursday)).Year;
  if (weekYear) *weekYear = year;
  // Example: 2021-01-01, a Friday, has its Thursday on 2020-12-31, so it falls in week 53 of 2020:
  // 365 days after 1 January 2020 are 52 whole weeks, plus 1.
  return static_cast<int>((thursday - DayNumber(EncodeCalendarDay(year, 1, 1))) / 7) + 1;
}

TCalendarQueryDay MakeCalendarQueryDay(TDateTime value) {
  TCalendarQueryDay day;
  day.Value = value;
  day.Number = DayNumber(value);
  day.Civil = DecodeCalendarDay(value);
  day.IsoWeekday = IsoDayOfWeek(value);
  day.MaskBit = WeekdayMaskBit(value);
  day.Monday = MondayOfWeek(value);
  return day;
}

TDateTime TodayDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return EncodeCalendarDay(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::string FormatIsoDate(TDateTime value) {
  const TCalendarDay day = DecodeCalendarDay(value);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.Year, day.Month, day.Day);
  return text;
}

bool ParseIsoDate(std::string_view text, TDateTime& value) {
  // Anything but ten characters with dashes at 4 and 7 and digits elsewhere is refused, and Value
  // stays unchanged.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  int parts[3] = {0, 0, 0};
  const int starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
  for (int p = 0; p < 3; ++p) {
    for (int i = 0; i < lengths[p]; ++i) {
      const char c = text[static_cast<std::size_t>(starts[p] + i)];
      if (c < '0' || c > '9') return false;
      parts[p] = parts[p] * 10 + (c - '0');
    }
  }
  const auto [year, month, day] = parts;
  // Year 0 and days past the month are refused: 2023-02-29 fails, 2024-02-29 passes.
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
  value = EncodeCalendarDay(year, month, day);
  return true;
}

}  // namespace ost
