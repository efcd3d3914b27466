// The computed holidays: Easter and the feasts around it for 1900 to 2100 against Easter computed
// here two other ways, Advent, Buß- und Bettag and election days by their rules, and known dates.
#include "pages/CalculatedCalendarEventItems.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "pages/CalendarEventTools.h"

namespace ost {
namespace {

// Easter as month * 100 + day by the Meeus/Jones/Butcher rule, written out on its own.
int EasterByMeeus(int y) {
  // For 2008: a = 13, b = 20, c = 8, d = 5, e = 0, f = 1, g = 6, h = 271 % 30 = 1, i = 2, k = 0, l
  // = 35 % 7 = 0, m = 0.
  const int a = y % 19, b = y / 100, c = y % 100, d = b / 4, e = b % 4;
  const int f = (b + 8) / 25, g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30;
  const int i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7;
  const int m = (a + 11 * h + 22 * l) / 451;
  // The sum carries both month and day: for 2008 it is 1 + 0 - 0 + 114 = 115, so 115 / 31 = 3
  // gives March and 115 % 31 + 1 = 23 gives the day, returning 323.
  return ((h + l - 7 * m + 114) / 31) * 100 + (h + l - 7 * m + 114) % 31 + 1;
}

// Easter by Gauss's rule with Lichtenberg's corrections: the Sunday after the Paschal full moon.
int EasterByGauss(int y) {
  const int k = y / 100;
  // For 2008, k = 20 gives m = 15 + 15 - 6 = 24 and s = 2 - 15 = -13; a = 13, so d = 271 % 30 = 1
  // and r = 0.
  const int m = 15 + (3 * k + 3) / 4 - (8 * k + 13) / 25;
  const int s = 2 - (3 * k + 3) / 4;
  const int a = y % 19;
  const int d = (19 * a + m) % 30;
  const int r = (d + a / 11) / 29;
  const int og = 21 + d - r;
  // For 2008, og = 22 and sz = 7 - 2497 % 7 = 2, so oe = 7 - 20 % 7 = 1 and os = 23, which is 323,
  // the same as the Meeus rule.
  const int sz = 7 - (y + y / 4 + s) % 7;
  // og is at least 21 and sz at most 7, so og - sz stays positive and oe runs from 1 to 7; Easter
  // therefore always falls strictly after og.
  const int oe = 7 - (og - sz) % 7;
  const int os = og + oe;  // Easter as a day of March (32 is 1 April)
  return os > 31 ? 400 + (os - 31) : 300 + os;
}

// The map is keyed by caption, and at() throws on a missing caption, so a holiday dropped from the
// table stops the test instead of comparing a default date.
std::map<std::string, TDateTime> DatesIn(int year) {
  std::map<std::string, TDateTime> dates;
  for (const TCalculatedHoliday& h : GetCalculatedHolidays()) dates[h.Caption] = h.DateInYear(year);
  return dates;
}

TEST(CalculatedCalendarEventItemsTest, EasterAndItsFeastsFrom1900To2100) {
  const std::pair<const char*, int> offsets[] = {
      {"Ostersonntag", 0},     {"Weiberfastnacht", -52}, {"Rußiger Freitag", -51}, {"Schmalziger Samstag", -50},
      {"Tulpensonntag", -49},  {"Rosenmontag", -48},     {"Fastnacht", -47},       {"Aschermittwoch", -46},
      {"Gründonnerstag", -3},  {"Karfreitag", -2},       {"Ostermontag", 1},       {"Himmelfahrt", 39},
      {"Pfingstsonntag", 49},  {"Pfingstmontag", 50},    {"Fronleichnam", 60},
  };
  // The two independent rules must agree for a year before either is used as the expected Easter,
  // and ASSERT stops at the first year that differs.
  for (int year = 1900; year <= 2100; ++year) {
    const int easter = EasterByMeeus(year);
    ASSERT_EQ(easter, EasterByGauss(year)) << year << ": the two reference rules disagree";
    // TDateTime counts in days, so expected + offset moves by whole days; Weiberfastnacht in 2008
    // is 23 March minus 52 days, 31 January.
    const TDateTime expected = EncodeCalendarDay(year, easter / 100, easter % 100);
    const auto dates = DatesIn(year);
    for (const auto& [caption, offset] : offsets) {
      ASSERT_EQ(dates.at(caption), expected + offset) << year << " " << caption;
      // Even the earliest Easter, 22 March, minus 52 days stays in January, so every feast must
      // report the year it was asked for.
      ASSERT_EQ(FormatIsoDate(dates.at(caption)).substr(0, 4), std::to_string(year));
    }
    // ISO weekday numbers run from 1 for Monday to 7 for Sunday.
    ASSERT_EQ(IsoDayOfWeek(expected - 48), 1) << year << ": Rosenmontag is a Monday";
    ASSERT_EQ(IsoDayOfWeek(expected + 60), 4) << year << ": Fronleichnam is a Thursday";
  }
}

TEST(CalculatedCalendarEventItemsTest, AdventBussUndBettagAndElectionDayByTheirRules) {
  for (int year = 1900; year <= 2100; ++year) {
    const auto dates = DatesIn(year);
    const TDateTime advent4 = dates.at("4. Advent");
    EXPECT_EQ(IsoDayOfWeek(advent4), 7) << year;
    const double before = EncodeCalendarDay(year, 12, 24) - advent4;
    // A gap of 0 to 6 days puts the fourth Sunday on 24 December itself when that day is a Sunday,
    // and otherwise on the Sunday before it.
    EXPECT_TRUE(before >= 0 && before <= 6) << year << ": the Sunday on or before 24 December";
    EXPECT_EQ(dates.at("3. Advent"), advent4 - 7);
    EXPECT_EQ(dates.at("2. Advent"), advent4 - 14);
    EXPECT_EQ(dates.at("1. Advent"), advent4 - 21);

    const TCalendarDay buss = DecodeCalendarDay(dates.at("Buß- und Bettag"));
    EXPECT_EQ(IsoDayOfWeek(dates.at("Buß- und Bettag")), 3) << year;
    EXPECT_TRUE(buss.Year == year && buss.Month == 11 && buss.Day >= 16 && buss.Day <= 22) << year;
    EXPECT_EQ(IsoDayOfWeek(dates.at("1. Advent") - 11), 3) << year << ": eleven days before the first Sunday of Advent";

    const TDateTime election = dates.at("US Präsidentschaftswahlen");
    const TCalendarDay e = DecodeCalendarDay(election);
    EXPECT_EQ(IsoDayOfWeek(election), 2) << year;
    EXPECT_TRUE(e.Month == 11 && e.Day >= 2 && e.Day <= 8) << year;
    // The election is the Tuesday from 2 to 8 November in the next year divisible by four, so 2010
    // gives 2012 and DateInYear can return a date in a later year.
    EXPECT_EQ(e.Year, year % 4 == 0 ? year : year + 4 - year % 4) << year;
  }
}

TEST(CalculatedCalendarEventItemsTest, KnownDates) {
  struct TCase {
    const char* caption;
    int year;
    const char* expected;
  };
  const TCase cases[] = {
      {"Ostersonntag", 2008, "2008-03-23"},
      {"Ostersonntag", 2010, "2010-04-04"},
      {"Ostersonntag", 2011, "2011-04-24"},
      {"Ostersonntag", 1943, "1943-04-25"},
      {"Ostersonntag", 2285, "2285-03-22"},
      {"Rosenmontag", 2010, "2010-02-15"},
      {"4. Advent", 2011, "2011-12-18"},
      {"4. Advent", 2006, "2006-12-24"},
      {"1. Advent", 2006, "2006-12-03"},
      {"Buß- und Bettag", 2010, "2010-11-17"},
      {"Buß- und Bettag", 2017, "2017-11-22"},
      {"US Präsidentschaftswahlen", 2008, "2008-11-04"},
      {"US Präsidentschaftswahlen", 2012, "2012-11-06"},
      {"US Präsidentschaftswahlen", 2010, "2012-11-06"},
  };
  // DatesIn is rebuilt for each case, since each case may ask for a different year.
  for (const TCase& c : cases) EXPECT_EQ(FormatIsoDate(DatesIn(c.year).at(c.caption)), c.expected) << c.caption;
}

TEST(CalculatedCalendarEventItemsTest, OccurrenceIsTheDateOfTheDaysYear) {
  // The lambda throws when no caption matches, so the test stops with an error instead of keeping
  // a reference to nothing.
  const auto find = [](const char* caption) -> const TCalculatedHoliday& {
    for (const TCalculatedHoliday& h : GetCalculatedHolidays())
      if (std::string(h.Caption) == caption) return h;
    throw std::runtime_error(caption);
  };
  const TCalculatedHoliday& election = find("US Präsidentschaftswahlen");
  int days2010 = 0, days2012 = 0;
  // Walks every day of the year and adds the bool answer as 0 or 1, so the count shows how many
  // days match.
  for (TDateTime d = EncodeCalendarDay(2010, 1, 1); d < EncodeCalendarDay(2011, 1, 1); d += 1)
    days2010 += HolidayOccursOn(election, d);
  for (TDateTime d = EncodeCalendarDay(2012, 1, 1); d < EncodeCalendarDay(2013, 1, 1); d += 1)
    days2012 += HolidayOccursOn(election, d);
  EXPECT_EQ(days2010, 0) << "no election in 2010";
  EXPECT_EQ(days2012, 1);
  // Noon on the election day is not matched, so the comparison is against the date alone, with no
  // time of day.
  EXPECT_FALSE(HolidayOccursOn(election, EncodeCalendarDay(2012, 11, 6) + 0.5)) << "the date itself, no time of day";

  const TCalculatedHoliday& today = find("Heute");
  EXPECT_TRUE(HolidayOccursOn(today, TodayDate()));
  EXPECT_FALSE(HolidayOccursOn(today, TodayDate() - 1));
  // A date a year later does not match either, so the caption "Heute" only matches the current
  // date and does not recur each year.
  EXPECT_FALSE(HolidayOccursOn(today, TodayDate() + 365));
}

TEST(CalculatedCalendarEventItemsTest, TableOrderAndStyles) {
  const auto holidays = GetCalculatedHolidays();
  // Only the first 20 of the 22 entries share the calculated style, as the loop at the end checks
  // entry by entry.
  ASSERT_EQ(holidays.size(), 22u);
  EXPECT_STREQ(holidays.front().ClassName, "TCalendarCalculatedEventEasterSunday");
  EXPECT_STREQ(holidays[15].Caption, "4. Advent");
  EXPECT_STREQ(holidays[19].ClassName, "TCalendarCalculatedEventBussUndBettagst");
  for (std::size_t i = 0; i < holidays.size(); ++i)
    EXPECT_EQ(holidays[i].SharesCalculatedStyle, i < 20) << holidays[i].Caption;
}

}  // namespace
}  // namespace ost
