// Day arithmetic for calendar events and holidays over the platform's date-time numbers (days since
// 1899-12-30, the time of day as the fraction): whole-day numbers, proleptic Gregorian year, month and
// day, weekdays, ISO weeks, today's date, and the one date text used both ways ("YYYY-MM-DD", a
// 4-digit year, independent of the machine's locale).
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "platform/FloatTypes.h"

namespace ost {

struct TCalendarDay {
  int Year = 0;
  int Month = 0;  // 1 to 12
  int Day = 0;    // 1 to 31
  auto operator<=>(const TCalendarDay&) const = default;
};

// The whole-day number of a date-time: its date part, the time of day dropped (the platform keeps
// the time as a positive fraction also before 1899-12-30, so the date part is truncated towards 0).
// Values beyond ±10^9 days, infinities and NaN give ±10^9 (NaN the lower limit).
std::int64_t DayNumber(TDateTime value);
// The date-time of the start of a day; the day may lie outside its month (day 0 is the last day of
// the month before, month 13 January of the next year).
TDateTime EncodeCalendarDay(int year, int month, int day);
TCalendarDay DecodeCalendarDay(TDateTime value);

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// 1 Monday to 7 Sunday.
int IsoDayOfWeek(TDateTime value);
// 1 Sunday to 7 Saturday.
int SundayFirstDayOfWeek(TDateTime value);
// The bit of the day in a weekday mask: 1 Sunday, 2 Monday, up to 64 Saturday.
std::int32_t WeekdayMaskBit(TDateTime value);
// The ISO week (1 to 53) and the year that week belongs to.
int IsoWeekOfYear(TDateTime value, int* weekYear = nullptr);
// The Monday on or before the day, as a day number.
std::int64_t MondayOfWeek(TDateTime value);

// A day asked about, decoded once for all the events that are tested against it.
struct TCalendarQueryDay {
  TDateTime Value = 0;          // as asked (a time of day included)
  std::int64_t Number = 0;      // DayNumber
  TCalendarDay Civil;           // DecodeCalendarDay
  int IsoWeekday = 1;           // IsoDayOfWeek
  std::int32_t MaskBit = 1;     // WeekdayMaskBit
  std::int64_t Monday = 0;      // MondayOfWeek
};
TCalendarQueryDay MakeCalendarQueryDay(TDateTime value);

// The decoded form of one date that is asked for again and again (an event's own date); it decodes
// again only when the day changed. Threads may ask at once: the day kept is one word, read and
// replaced whole, so a reader sees either the old day or the new one, never a mix. Copies start
// empty.
class TDecodedDate {
 public:
  TDecodedDate() = default;
  TDecodedDate(const TDecodedDate&) {}
  TDecodedDate& operator=(const TDecodedDate&) { return *this; }

  TCalendarDay Get(TDateTime value) const;

 private:
  // The day number in the low 32 bits, then year (16 bits), month and day; 0 keeps nothing (no
  // packed day is 0, as its month is at least 1). Days that do not fit are decoded every time.
  mutable std::atomic<std::uint64_t> kept_{0};
};

// Today's date in the machine's time zone, without time of day.
TDateTime TodayDate();

// "YYYY-MM-DD" of the date part; years outside 1 to 9999 as far as they go.
std::string FormatIsoDate(TDateTime value);
// The counterpart: exactly "YYYY-MM-DD" with a real day of year 1 to 9999; False otherwise.
bool ParseIsoDate(std::string_view text, TDateTime& value);

}  // namespace ost
