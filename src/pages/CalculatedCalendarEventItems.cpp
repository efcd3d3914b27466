/*
 * Computes the dates of the movable holidays and keeps their table. Each row pairs an item class
 * name and caption with a function from year to date, and the item classes declared in the header
 * read the table by row number. GetCalculatedHolidayClasses lists the same classes in table order,
 * so a new row needs its class at the same index in both places. A day holds a holiday when it
 * equals the date computed for that day's year.
 */
#include "pages/CalculatedCalendarEventItems.h"

#include "pages/CalendarEventTools.h"

namespace ost {

// n packs month and day, as month = n / 31 and day = n % 31 + 1. For 2024: a = 10, b = 20, c = 24,
// h = 4, l = 5, m = 0, n = 123, so month 3 and day 31, i.e. 31 March.
TDateTime EasterSunday(int year) {
  const int a = year % 19, b = year / 100, c = year % 100;
  const int d = b / 4, e = b % 4, f = (b + 8) / 25, g = (b - f + 1) / 3;
  const int h = (19 * a + b - d - g + 15) % 30;
  const int i = c / 4, k = c % 4;
  const int l = (32 + 2 * e + 2 * i - h - k) % 7;
  const int m = (a + 11 * h + 22 * l) / 451;
  const int n = h + l - 7 * m + 114;
  return EncodeCalendarDay(year, n / 31, n % 31 + 1);
}

TDateTime FourthAdvent(int year) {
  const TDateTime christmasEve = EncodeCalendarDay(year, 12, 24);
  // ISO weekdays run Monday 1 to Sunday 7, so % 7 makes Sunday 0: a Sunday 24 December is the
  // fourth Advent itself, while a Wednesday (3) goes back to Sunday the 21st.
  return christmasEve - IsoDayOfWeek(christmasEve) % 7;
}

TDateTime BussUndBettag(int year) {
  // The + 7 keeps the operand of % from going negative, since C++ keeps the sign: 22 November on a
  // Monday (1) gives (1 - 3 + 7) % 7 = 5, back to Wednesday the 17th.
  const TDateTime day = EncodeCalendarDay(year, 11, 22);
  // Wednesday is ISO day 3.
  return day - (IsoDayOfWeek(day) - 3 + 7) % 7;
}

TDateTime USElectionDay(int year) {
  // Rounds the year up to a multiple of 4: 2025 gives 2028, 2024 stays 2024.
  const int electionYear = year + (4 - year % 4) % 4;
  // Counts forward to the Tuesday: 2 November on a Thursday (4) adds (2 - 4 + 7) % 7 = 5, giving
  // Tuesday the 7th.
  const TDateTime day = EncodeCalendarDay(electionYear, 11, 2);
  // Tuesday is ISO day 2.
  return day + (2 - IsoDayOfWeek(day) + 7) % 7;
}

namespace {

// Offset is a number of days added to the computed date, as the rows use it: Easter Monday is +1,
// Ash Wednesday -46.
template <int Offset>
TDateTime FromEaster(int year) {
  return EasterSunday(year) + Offset;
}

template <int Offset>
TDateTime FromFourthAdvent(int year) {
  return FourthAdvent(year) + Offset;
}

// Ignores the year; HolidayDateIsFixedPerYear finds this row by comparing against this very
// function.
TDateTime Today(int) { return TodayDate(); }

// Row positions are the Row numbers of the header's item classes; reordering rows changes which
// caption, date and style rule each class gets.
constexpr TCalculatedHoliday kHolidays[] = {
    {"TCalendarCalculatedEventEasterSunday", "Ostersonntag", FromEaster<0>, true},
    {"TCalendarCalculatedEventWomensCarnivalDay", "Weiberfastnacht", FromEaster<-52>, true},
    {"TCalendarCalculatedEventSootyFriday", "Rußiger Freitag", FromEaster<-51>, true},
    {"TCalendarCalculatedEventGreasySaturday", "Schmalziger Samstag", FromEaster<-50>, true},
    {"TCalendarCalculatedEventTulipSunday", "Tulpensonntag", FromEaster<-49>, true},
    {"TCalendarCalculatedEventCarnivalMonday", "Rosenmontag", FromEaster<-48>, true},
    {"TCalendarCalculatedEventShroveTuesday", "Fastnacht", FromEaster<-47>, true},
    {"TCalendarCalculatedEventAshWednesday", "Aschermittwoch", FromEaster<-46>, true},
    {"TCalendarCalculatedEventHolyThursday", "Gründonnerstag", FromEaster<-3>, true},
    {"TCalendarCalculatedEventGoodFriday", "Karfreitag", FromEaster<-2>, true},
    {"TCalendarCalculatedEventEasterMonday", "Ostermontag", FromEaster<1>, true},
    {"TCalendarCalculatedEventAscensionDay", "Himmelfahrt", FromEaster<39>, true},
    {"TCalendarCalculatedEventPentecostSunday", "Pfingstsonntag", FromEaster<49>, true},
    {"TCalendarCalculatedEventPentecost", "Pfingstmontag", FromEaster<50>, true},
    {"TCalendarCalculatedEventCorpusChristi", "Fronleichnam", FromEaster<60>, true},
    {"TCalendarCalculatedEventAdvent4rd", "4. Advent", FromFourthAdvent<0>, true},
    {"TCalendarCalculatedEventAdvent3rd", "3. Advent", FromFourthAdvent<-7>, true},
    {"TCalendarCalculatedEventAdvent2nd", "2. Advent", FromFourthAdvent<-14>, true},
    {"TCalendarCalculatedEventAdvent1st", "1. Advent", FromFourthAdvent<-21>, true},
    {"TCalendarCalculatedEventBussUndBettagst", "Buß- und Bettag", BussUndBettag, true},
    {"TCalendarCalculatedEventUSElectionDay", "US Präsidentschaftswahlen", USElectionDay, false},
    {"TCalendarCalculatedEventToday", "Heute", Today, false},
};

}  // namespace

// The span points into a static array, so it stays valid for the whole program.
std::span<const TCalculatedHoliday> GetCalculatedHolidays() { return kHolidays; }

std::vector<TClass> GetCalculatedHolidayClasses() {
  return {TCalendarCalculatedEventEasterSunday::StaticClass(),    TCalendarCalculatedEventWomensCarnivalDay::StaticClass(),
          TCalendarCalculatedEventSootyFriday::StaticClass(),     TCalendarCalculatedEventGreasySaturday::StaticClass(),
          TCalendarCalculatedEventTulipSunday::StaticClass(),     TCalendarCalculatedEventCarnivalMonday::StaticClass(),
          TCalendarCalculatedEventShroveTuesday::StaticClass(),   TCalendarCalculatedEventAshWednesday::StaticClass(),
          TCalendarCalculatedEventHolyThursday::StaticClass(),    TCalendarCalculatedEventGoodFriday::StaticClass(),
          TCalendarCalculatedEventEasterMonday::StaticClass(),    TCalendarCalculatedEventAscensionDay::StaticClass(),
          TCalendarCalculatedEventPentecostSunday::StaticClass(), TCalendarCalculatedEventPentecost::StaticClass(),
          TCalendarCalculatedEventCorpusChristi::StaticClass(),   TCalendarCalculatedEventAdvent4rd::StaticClass(),
          TCalendarCalculatedEventAdvent3rd::StaticClass(),       TCalendarCalculatedEventAdvent2nd::StaticClass(),
          TCalendarCalculatedEventAdvent1st::StaticClass(),       TCalendarCalculatedEventBussUndBettagst::StaticClass(),
          TCalendarCalculatedEventUSElectionDay::StaticClass(),   TCalendarCalculatedEventToday::StaticClass()};
}

// Compares function pointers, so only a row whose date function is Today counts as not fixed per
// year.
bool HolidayDateIsFixedPerYear(const TCalculatedHoliday& holiday) { return holiday.DateInYear != Today; }

bool HolidayOccursOn(const TCalculatedHoliday& holiday, TDateTime date) {
  // The comparison is exact, so Date must carry the same value that EncodeCalendarDay gives for
  // that day.
  return holiday.DateInYear(DecodeCalendarDay(date).Year) == date;
}

}  // namespace ost
