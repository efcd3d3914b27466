// The holidays whose dates are computed for every year: the Easter-dependent feasts of the German
// calendar with the carnival days, the four Sundays of Advent, Buß- und Bettag, the US presidential
// election day and "Heute". A holiday occurs on a day when the day equals the date computed for the
// day's year. The table gives each holiday's caption and date; one calculated event item class per
// row stands for the holiday in calendar event trees.
#pragma once

#include <span>
#include <vector>
#include <string>

#include "pages/CalendarEventItem.h"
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
// Whether the holiday's date depends on the year alone ("Heute" follows the clock).
bool HolidayDateIsFixedPerYear(const TCalculatedHoliday& holiday);

// One event item class per holiday, with the caption, style rule and date of its row of the table.
#define OST_CALCULATED_HOLIDAY_ITEM(Name, Parent, Row)                                                  \
  class Name : public Parent {                                                                          \
    OST_CLASS(Name, Parent)                                                                             \
                                                                                                        \
   public:                                                                                              \
    static std::string GetKindCaption() { return GetCalculatedHolidays()[Row].Caption; }               \
    static bool HasOwnStyle() { return !GetCalculatedHolidays()[Row].SharesCalculatedStyle; }          \
    static bool IsPredefinedHoliday() { return true; }                                                  \
    TDateTime GetDateInYear(int year) override { return GetCalculatedHolidays()[Row].DateInYear(year); } \
    bool IsDateFixedPerYear() override { return HolidayDateIsFixedPerYear(GetCalculatedHolidays()[Row]); } \
  };

OST_CALCULATED_HOLIDAY_ITEM(TCalendarCalculatedEventEasterSunday, TCalendarCalculatedEventItem, 0)
OST_CALCULATED_HOLIDAY_ITEM(TCalendarCalculatedEventWomensCarnivalDay, TCalendarCalculatedEventEasterSunday, 1)
OST_CALCULATED_HOLIDAY_ITEM(TCalendarCalculatedEventSootyFriday, TCalendarCalculatedEventEasterSunday, 2)
OST_CALCULATED_HOLIDAY_ITEM(TCalendarCalculatedEventGreasySaturday, TCalendarCalculatedEventEasterSunday, 3)
OST_CALCULATED_HOLIDAY_ITEM(TCalendarCalculatedEventTulipSunday, TCalendarCalculatedEventEasterSunday, 4)
OST_CALCULATED_HOLIDAY_ITEM(TCalendarCalculatedEventCarnivalMonday, TCalendarCalculatedEventEasterSunday, 5)
OST_CALCULATED_HOLIDAY_ITEM(TCalendarCalculatedEventShroveTuesday, TCalendarCalculatedEventEasterSunday, 6)
OST_CALCULATED_HOLIDAY_ITEM(TCalendarCalculatedEventAshWednesday, TCalendarCalculatedEventEasterSunday, 7)
OST_CALCULATED_HOLIDAY_ITEM(TCalendarCalculatedEventHolyThursday, TCalendarCalculatedEventEasterSunday, 8)
OST_CALCULATED_HOLIDAY_ITEM(TCalendarCalculatedEventGoodFriday, TCalendarCalculatedEventEasterSunday, 9)
OST_CALCULATED_HOLIDAY_ITEM(TCalendarCalculatedEventEasterMonday, TCalendarCalculatedEventEasterSunday, 10)
OST_CALCULATED_HOLIDAY_ITEM(TCalendarCalculatedEventAscensionDay, TCalendarCalculatedEventEasterSunday, 11)
OST_CALCULATED_HOLIDAY_ITEM(TCalendarCalculatedEventPentecostSunday, TCalendarCalculatedEventEasterSunday, 12)
OST_CALCULATED_HOLIDAY_ITEM(TCalendarCalculatedEventPentecost, TCalendarCalculatedEventEasterSunday, 13)
OST_CALCULATED_HOLIDAY_ITEM(TCalendarCalculatedEventCorpusChristi, TCalendarCalculatedEventEasterSunday, 14)
OST_CALCULATED_HOLIDAY_ITEM(TCalendarCalculatedEventAdvent4rd, TCalendarCalculatedEventItem, 15)
OST_CALCULATED_HOLIDAY_ITEM(TCalendarCalculatedEventAdvent3rd, TCalendarCalculatedEventAdvent4rd, 16)
OST_CALCULATED_HOLIDAY_ITEM(TCalendarCalculatedEventAdvent2nd, TCalendarCalculatedEventAdvent4rd, 17)
OST_CALCULATED_HOLIDAY_ITEM(TCalendarCalculatedEventAdvent1st, TCalendarCalculatedEventAdvent4rd, 18)
OST_CALCULATED_HOLIDAY_ITEM(TCalendarCalculatedEventBussUndBettagst, TCalendarCalculatedEventItem, 19)
OST_CALCULATED_HOLIDAY_ITEM(TCalendarCalculatedEventUSElectionDay, TCalendarCalculatedEventItem, 20)
OST_CALCULATED_HOLIDAY_ITEM(TCalendarCalculatedEventToday, TCalendarCalculatedEventItem, 21)

#undef OST_CALCULATED_HOLIDAY_ITEM

// The holiday item classes in table order.
std::vector<TClass> GetCalculatedHolidayClasses();

}  // namespace ost
