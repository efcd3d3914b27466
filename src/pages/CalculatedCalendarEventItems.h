// The holidays whose dates are computed for every year: the Easter-dependent feasts of the German
// calendar with the carnival days, the four Sundays of Advent, Buß- und Bettag, the US presidential
// election day and "Heute". A holiday occurs on a day when the day equals the date computed for the
// day's year. The calculated event items of a calendar event tree take their captions and dates
// from this table, one item class per row.
#pragma once

#include <span>
#include <string>

#include "platform/FloatTypes.h"

namespace ost {

struct TCalculatedHoliday {
  const char* ClassName;  // the event item class that stands for the holiday
  const char* Caption;    // the kind caption shown for it
  // The holiday's date for a year; may lie in another year (the election day of a year without an
  // election), and the holiday then does not occur in that year.
  TDateTime (*DateInYear)(int year);
  // False for the election day and "Heute", which keep a style entry of their own.
  bool SharesCalculatedStyle;
};

// Every holiday in the order the program registers them.
std::span<const TCalculatedHoliday> GetCalculatedHolidays();

// Gregorian Easter Sunday (the anonymous algorithm published by Meeus, Jones and Butcher).
TDateTime EasterSunday(int year);
// The fourth Sunday of Advent: 24 December, or the Sunday before it.
TDateTime FourthAdvent(int year);
// The Wednesday on or before 22 November.
TDateTime BussUndBettag(int year);
// The first Tuesday on or after 2 November of the year, or of the next year divisible by 4.
TDateTime USElectionDay(int year);

// Whether the holiday occurs on the day of Date.
bool HolidayOccursOn(const TCalculatedHoliday& holiday, TDateTime date);

}  // namespace ost
