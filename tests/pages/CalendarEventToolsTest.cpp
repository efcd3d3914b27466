// Day numbers, weekdays and ISO weeks against the C library's own calendar, and the date text.
#include "pages/CalendarEventTools.h"

#include <gtest/gtest.h>

#include <ctime>

namespace ost {
namespace {

TEST(CalendarEventToolsTest, KnownDayNumbers) {
  struct TCase {
    int y, m, d;
    std::int64_t dayNumber;
    const char* why;
  };
  // Day 0 is 30 December 1899, so 31 December is day 1 and 1 January 1900 is day 2; negative
  // numbers count back from there.
  const TCase cases[] = {
      {1899, 12, 30, 0, "the platform's day 0"},
      {1900, 1, 1, 2, "1900 is no leap year, but the count starts before it"},
      {1970, 1, 1, 25569, "the Unix epoch"},
      {2000, 3, 1, 36586, "after 29 February of a century leap year"},
      {1600, 1, 1, -109571, "before day 0"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(DayNumber(EncodeCalendarDay(c.y, c.m, c.d)), c.dayNumber) << c.why;
    EXPECT_EQ(DecodeCalendarDay(static_cast<TDateTime>(c.dayNumber)), (TCalendarDay{c.y, c.m, c.d})) << c.why;
  }
  // EncodeCalendarDay carries months past 12 and days below 1 over into neighbouring months and
  // years rather than refusing them.
  EXPECT_EQ(DecodeCalendarDay(EncodeCalendarDay(2011, 13, 0)), (TCalendarDay{2011, 12, 31}))
      << "month 13 carries into the next year and day 0 is the last day of the month before";
  EXPECT_EQ(DecodeCalendarDay(36586.75), (TCalendarDay{2000, 3, 1})) << "the time of day is dropped";
}

// Every day from 1900 to 2100 against gmtime: date, weekday, ISO week and its year.
TEST(CalendarEventToolsTest, EveryDayAgreesWithTheCLibrary) {
  // The range takes in the common century years 1900 and 2100 and the leap century year 2000.
  const std::int64_t first = DayNumber(EncodeCalendarDay(1900, 1, 1));
  const std::int64_t last = DayNumber(EncodeCalendarDay(2100, 12, 31));
  for (std::int64_t n = first; n <= last; ++n) {
    // 25569 is the day number of 1 January 1970, so this is the count of seconds since the Unix
    // epoch at midnight UTC, and gmtime_r gives that calendar day with no zone shift.
    const std::time_t seconds = static_cast<std::time_t>((n - 25569) * 86400);
    std::tm tm{};
    ASSERT_NE(gmtime_r(&seconds, &tm), nullptr);
    const TDateTime date = static_cast<TDateTime>(n);
    const TCalendarDay day = DecodeCalendarDay(date);
    ASSERT_EQ(day, (TCalendarDay{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday})) << n;
    // tm_wday counts Sunday as 0, so SundayFirstDayOfWeek must give 1 for Sunday through 7 for
    // Saturday.
    ASSERT_EQ(SundayFirstDayOfWeek(date), tm.tm_wday + 1) << n;
    char text[16];
    // %G and %V give the ISO week-based year and week; the snprintf below pads to the same form,
    // so that 2005-01-01 gives "2004 53".
    std::strftime(text, sizeof text, "%G %V", &tm);
    int weekYear = 0;
    const int week = IsoWeekOfYear(date, &weekYear);
    char mine[16];
    std::snprintf(mine, sizeof mine, "%04d %02d", weekYear, week);
    ASSERT_STREQ(mine, text) << FormatIsoDate(date);
    ASSERT_EQ(DaysInMonth(day.Year, day.Month) >= day.Day, true);
  }
}

// 2005-01-01 is a Saturday and still in week 53 of 2004; 2008-12-29 is a Monday whose week holds
// Thursday 1 January 2009, so it is week 1 of 2009.
TEST(CalendarEventToolsTest, IsoWeeksAtTheYearEnds) {
  struct TCase {
    int y, m, d, week, weekYear;
  };
  const TCase cases[] = {
      {2004, 12, 31, 53, 2004}, {2005, 1, 1, 53, 2004}, {2008, 12, 29, 1, 2009},
      {2010, 1, 3, 53, 2009},   {2021, 1, 4, 1, 2021},  {2026, 12, 31, 53, 2026},
  };
  for (const TCase& c : cases) {
    int weekYear = 0;
    EXPECT_EQ(IsoWeekOfYear(EncodeCalendarDay(c.y, c.m, c.d), &weekYear), c.week) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(weekYear, c.weekYear);
  }
}

TEST(CalendarEventToolsTest, DateTextBothWays) {
  EXPECT_EQ(FormatIsoDate(EncodeCalendarDay(2010, 2, 15)), "2010-02-15");
  EXPECT_EQ(FormatIsoDate(EncodeCalendarDay(33, 4, 1)), "0033-04-01") << "always four digits of year";
  struct TCase {
    const char* text;
    bool ok;
  };
  // Only four year digits, two month and two day digits with hyphens and nothing after them are
  // read; year 0 and days a month does not have are refused.
  const TCase cases[] = {
      {"2012-02-29", true},  {"0001-01-01", true},  {"9999-12-31", true},  {"2011-02-29", false},
      {"2011-13-01", false}, {"2011-00-10", false}, {"0000-01-01", false}, {"11-02-03", false},
      {"2011-2-03", false},  {"2011/02/03", false}, {"2011-02-03 ", false}, {"2011-02-0x", false},
      {"", false},
  };
  for (const TCase& c : cases) {
    TDateTime value = -1;
    EXPECT_EQ(ParseIsoDate(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(FormatIsoDate(value), c.text);
    }
  }
}

TEST(CalendarEventToolsTest, TodayIsTheLocalDate) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  const TDateTime today = TodayDate();
  EXPECT_EQ(today, static_cast<TDateTime>(DayNumber(today))) << "no time of day";
  // A run across midnight may see the next day.
  const std::string mine = FormatIsoDate(today);
  // When midnight passed between the time() call and TodayDate, the C library's date is the day
  // before.
  if (mine != text) {
    EXPECT_EQ(FormatIsoDate(today - 1), text);
  }
}

}  // namespace
}  // namespace ost
