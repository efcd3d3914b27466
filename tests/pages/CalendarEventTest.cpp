// The occurrence rules of every event kind over whole years, the birthday's age text, and the stored
// form of the settings (current and older layouts, every fourth year, damaged input).
#include "pages/CalendarEvent.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "pages/CalendarEventTools.h"
#include "pages/IsoDayTestTools.h"
#include "slideshow/StoredFormTools.h"

namespace ost {
namespace {

using test::H;
using test::LoadHex;
using test::SavedHex;

using test::Day;

// Every day from First to Last (inclusive) on which the event occurs.
std::vector<std::string> DaysOf(const TCalendarEventProperties& event, const char* first, const char* last) {
  // Steps one day at a time, so both ends are included. The days are kept as ISO strings so that a
  // failed EXPECT_EQ prints readable lists.
  std::vector<std::string> days;
  for (TDateTime d = Day(first); d <= Day(last); d += 1)
    if (event.OccursOn(d)) days.push_back(FormatIsoDate(d));
  return days;
}

// Creates the event with New<T>, lets the caller's setUp fill it in, and returns it owned. Callers
// convert the result to an owned base-class pointer.
template <class T>
TOwned<T> NewEvent(const std::function<void(T&)>& setUp) {
  TOwned<T> event(New<T>());
  setUp(*event);
  return event;
}

// One occurrence check: a label, the owned event, the inclusive range to scan, and the ISO days
// expected in that range.
struct TOccurrenceCase {
  const char* what;
  TOwned<TCalendarEventProperties> event;
  const char *first, *last;
  std::vector<std::string> expected;
};

// Sets Date and Recurrence first, then runs the optional extra setup. `more` is empty by default
// and is only called when set.
TOwned<TCalendarEventProperties> Fixed(const char* date, std::uint8_t recurrence,
                                       const std::function<void(TCalendarFixedEventProperties&)>& more = {}) {
  return NewEvent<TCalendarFixedEventProperties>([&](TCalendarFixedEventProperties& e) {
    e.Date = Day(date);
    e.Recurrence = recurrence;
    if (more) more(e);
  });
}

TEST(CalendarEventTest, FixedEventsOccurOnTheirDays) {
  TOccurrenceCase cases[] = {
      {"once", Fixed("2024-03-05", kRecurOnce), "2023-01-01", "2025-12-31", {"2024-03-05"}},
      {"yearly on 29 February: only in leap years, also before its own year",
       Fixed("2008-02-29", kRecurYearly),
       "1999-01-01",
       "2013-12-31",
       {"2000-02-29", "2004-02-29", "2008-02-29", "2012-02-29"}},
      {"every second year from the event's year",
       Fixed("2021-07-01", kRecurYearly, [](auto& e) { e.Interval = 2; }),
       "2018-01-01",
       "2024-12-31",
       {"2019-07-01", "2021-07-01", "2023-07-01"}},
      {"every fourth year",
       Fixed("2008-11-04", kRecurEveryFourthYear),
       "2005-01-01",
       "2016-12-31",
       {"2008-11-04", "2012-11-04", "2016-11-04"}},
      {"monthly on the 31st skips the shorter months",
       Fixed("2024-01-31", kRecurMonthly),
       "2024-01-01",
       "2024-12-31",
       {"2024-01-31", "2024-03-31", "2024-05-31", "2024-07-31", "2024-08-31", "2024-10-31", "2024-12-31"}},
      {"every third month keeps its rhythm on both sides of its date and over the year end",
       Fixed("2024-11-15", kRecurMonthly, [](auto& e) { e.Interval = 3; }),
       "2024-01-01",
       "2026-03-31",
       {"2024-02-15", "2024-05-15", "2024-08-15", "2024-11-15", "2025-02-15", "2025-05-15", "2025-08-15",
        "2025-11-15", "2026-02-15"}},
      {"every third month with a start before the event's date goes on past ten intervals",
       Fixed("2024-02-15", kRecurMonthly,
             [](auto& e) {
               // Every three months from 2024-02-15: 2026-05-15 is 27 months or nine intervals
               // later, and 2027-02-15 is twelve intervals later. A ValidFrom before the date must
               // not stop the count.
               e.Interval = 3;
               e.ValidFrom = Day("2024-01-01");
             }),
       "2026-04-01",
       "2027-03-31",
       {"2026-05-15", "2026-08-15", "2026-11-15", "2027-02-15"}},
      {"the last Friday of every month",
       Fixed("2024-01-26", kRecurMonthly,
             [](auto& e) {
               // February 2024 has only four Fridays (2, 9, 16, 23), yet 23 is expected, so
               // NthWeekday 5 takes the last matching day of the month.
               e.NthWeekday = 5;
               e.WeekdayMask = kMaskFriday;
             }),
       "2024-01-01",
       "2024-12-31",
       {"2024-01-26", "2024-02-23", "2024-03-29", "2024-04-26", "2024-05-31", "2024-06-28", "2024-07-26",
        "2024-08-30", "2024-09-27", "2024-10-25", "2024-11-29", "2024-12-27"}},
      {"the second working day (Monday to Friday) of the month",
       Fixed("2024-06-04", kRecurMonthly,
             [](auto& e) {
               // 2024-06-01 is a Saturday, so Monday the 3rd is the first working day and Tuesday
               // the 4th the second. In July, the 1st is a Monday, so the 2nd is the second.
               e.NthWeekday = 2;
               e.WeekdayMask = kMaskAllDays & ~(kMaskSaturday | kMaskSunday);
             }),
       "2024-06-01",
       "2024-09-30",
       {"2024-06-04", "2024-07-02", "2024-08-02", "2024-09-03"}},
      {"every second week on Monday and Wednesday, counted in calendar weeks from the event's week",
       Fixed("2024-01-03", kRecurWeekly,
             [](auto& e) {
               // The week of Wednesday 2024-01-03 starts on Monday 2024-01-01, so that Monday
               // counts even though it lies before the date. The weeks of 8 January and 25
               // December are skipped.
               e.Interval = 2;
               e.AnyMaskWeekday = true;
               e.WeekdayMask = kMaskMonday | kMaskWednesday;
             }),
       "2023-12-11",
       "2024-02-04",
       {"2023-12-18", "2023-12-20", "2024-01-01", "2024-01-03", "2024-01-15", "2024-01-17", "2024-01-29",
        "2024-01-31"}},
      {"weekly on the event's weekday only",
       Fixed("2024-01-03", kRecurWeekly),
       "2024-01-01",
       "2024-01-31",
       {"2024-01-03", "2024-01-10", "2024-01-17", "2024-01-24", "2024-01-31"}},
      {"every third day from the event's date, both ways",
       Fixed("2024-02-27", kRecurDaily, [](auto& e) { e.Interval = 3; }),
       "2024-02-20",
       "2024-03-05",
       {"2024-02-21", "2024-02-24", "2024-02-27", "2024-03-01", "2024-03-04"}},
      {"daily within the valid days, both ends included, weekends masked out",
       Fixed("2024-01-01", kRecurDaily,
             [](auto& e) {
               // Thursday the 7th to Tuesday the 12th, both included; the masked weekend of the
               // 9th and 10th drops out.
               e.ValidFrom = Day("2024-03-07");
               e.ValidUntil = Day("2024-03-12");
               e.WeekdayMask = kMaskAllDays & ~(kMaskSaturday | kMaskSunday);
             }),
       "2024-03-01",
       "2024-03-31",
       {"2024-03-07", "2024-03-08", "2024-03-11", "2024-03-12"}},
      {"an unknown recurrence never occurs", Fixed("2024-03-05", 9), "2024-01-01", "2024-12-31", {}},
  };
  // Each case is labelled by its text, so a failure names the rule that broke.
  for (const TOccurrenceCase& c : cases) EXPECT_EQ(DaysOf(*c.event, c.first, c.last), c.expected) << c.what;
}

// From the cases below, dayOfWeek counts from Sunday as 1 (2 is Monday, 5 is Thursday), and week 5
// picks the last such weekday of the month.
TOwned<TCalendarEventProperties> DayInMonth(std::uint16_t week, std::uint16_t dayOfWeek, std::uint16_t month) {
  return NewEvent<TCalendarFixedDayInMonthEventProperties>([&](auto& e) {
    e.Week = week;
    e.DayOfWeek = dayOfWeek;
    e.Month = month;
  });
}

// Only the range dates and the range kind are set; all other settings keep the defaults of a new
// range event.
TOwned<TCalendarEventProperties> Range(const char* from, const char* to, std::uint8_t kind) {
  return NewEvent<TCalendarRangeEventProperties>([&](auto& e) {
    e.FromDate = Day(from);
    e.ToDate = Day(to);
    e.RangeKind = kind;
  });
}

// The monthly case shows a 29th-to-31st range shrinking to the 29th alone in February 2024 and to
// the 29th and 30th in April.
TEST(CalendarEventTest, DayInMonthAndRangeEvents) {
  TOccurrenceCase cases[] = {
      {"the fourth Thursday of November", DayInMonth(4, 5, 11), "2023-01-01", "2024-12-31",
       {"2023-11-23", "2024-11-28"}},
      {"the last Monday of May", DayInMonth(5, 2, 5), "2023-01-01", "2024-12-31", {"2023-05-29", "2024-05-27"}},
      {"the first Sunday of March", DayInMonth(1, 1, 3), "2024-01-01", "2024-12-31", {"2024-03-03"}},
      {"from one date to another", Range("2024-02-27", "2024-03-02", kRangeDates), "2024-01-01", "2024-12-31",
       {"2024-02-27", "2024-02-28", "2024-02-29", "2024-03-01", "2024-03-02"}},
      {"yearly from 10 to 12 March, a range inside one month",
       Range("2001-03-10", "2001-03-12", kRangeYearly), "2024-01-01", "2025-12-31",
       {"2024-03-10", "2024-03-11", "2024-03-12", "2025-03-10", "2025-03-11", "2025-03-12"}},
      {"yearly over the year end", Range("2020-12-30", "2021-01-02", kRangeYearly), "2024-12-25", "2025-01-05",
       {"2024-12-30", "2024-12-31", "2025-01-01", "2025-01-02"}},
      {"monthly from the 29th to the 31st", Range("2024-01-29", "2024-01-31", kRangeMonthly), "2024-02-01",
       "2024-04-30", {"2024-02-29", "2024-03-29", "2024-03-30", "2024-03-31", "2024-04-29", "2024-04-30"}},
      {"an unknown range kind never occurs", Range("2024-01-01", "2024-12-31", 7), "2024-01-01", "2024-12-31", {}},
  };
  for (const TOccurrenceCase& c : cases) EXPECT_EQ(DaysOf(*c.event, c.first, c.last), c.expected) << c.what;

  // 10 March to 5 May: every day of the range, compared as (month, day) pairs, and none outside.
  const auto spring = Range("2001-03-10", "2001-05-05", kRangeYearly);
  const std::vector<std::string> days = DaysOf(*spring, "2024-01-01", "2024-12-31");
  // 10 to 31 March gives 22 days, April 30 and 1 to 5 May 5, so 22 + 30 + 5 = 57.
  ASSERT_EQ(days.size(), 57u);
  EXPECT_EQ(days.front(), "2024-03-10");
  EXPECT_EQ(days.back(), "2024-05-05");
  // kRangeAlways ignores its dates: a day decades before 1 January 2024 still matches.
  EXPECT_TRUE(Range("2024-01-01", "2024-01-01", kRangeAlways)->OccursOn(Day("1950-06-01")));
}

TEST(CalendarEventTest, BirthdaysWithTheirAge) {
  const auto birthday = NewEvent<TCalendarEventBirthdayProperties>([](auto& e) {
    e.BirthDate = Day("1980-05-03");
    e.Title = "Anna";
  });
  // A birthday matches its month and day in every year, also before the year of birth.
  EXPECT_EQ(DaysOf(*birthday, "1979-01-01", "1981-12-31"),
            (std::vector<std::string>{"1979-05-03", "1980-05-03", "1981-05-03"}))
      << "every year, also before the birth";
  struct TCase {
    const char* what;
    const char* title;
    const char* text;
    bool showAge;
    const char* on;
    const char* expected;
  };
  // The age is the year asked for minus the birth year: 2010 - 1980 = 30, and 1980 gives 0. Before
  // the birth no age is added, and no blank is added either.
  const TCase cases[] = {
      {"title, a blank and the age", "Anna", "", true, "2010-05-03", "Anna (30)"},
      {"the text wins over the title", "Anna", "Annas Geburtstag", true, "2010-05-03", "Annas Geburtstag (30)"},
      {"no blank before the age of an empty text", "", "", true, "2010-05-03", "(30)"},
      {"without age", "Anna", "", false, "2010-05-03", "Anna"},
      {"the year of birth", "Anna", "", true, "1980-05-03", "Anna (0)"},
      {"no negative age before the birth", "Anna", "", true, "1979-05-03", "Anna"},
      {"nothing at all for an empty text before the birth", "", "", true, "1979-05-03", ""},
  };
  for (const TCase& c : cases) {
    birthday->Title = c.title;
    birthday->Text = c.text;
    static_cast<TCalendarEventBirthdayProperties&>(*birthday).ShowAge = c.showAge;
    // The display text depends only on the day passed in, so one event can serve every case with
    // its fields reset in turn.
    EXPECT_EQ(birthday->GetDisplayText(Day(c.on)), c.expected) << c.what;
  }
  const auto leapDay = NewEvent<TCalendarEventBirthdayProperties>([](auto& e) { e.BirthDate = Day("2000-02-29"); });
  // A 29 February birthday is not moved to another day in common years: from 2001 to 2004 it
  // occurs only on 2004-02-29.
  EXPECT_EQ(DaysOf(*leapDay, "2001-01-01", "2004-12-31"), (std::vector<std::string>{"2004-02-29"}));
}

// The base sub-chunk: empty string, UsePicture, empty string, width, height, Visible, empty string,
// then Title "T", Text "" and PictureFile "" as wide strings.
const char* const kBaseChunk =
    "31000000"
    "03000000 EFBBBF 00 03000000 EFBBBF 00000000 00000000 01 03000000 EFBBBF"
    "01000000 5400 00000000 00000000";

TEST(CalendarEventTest, StoredFormOfAFixedEvent) {
  // kRecurEveryFourthYear is stored as yearly with interval 4, as the expected bytes show.
  const auto event = Fixed("2008-02-29", kRecurEveryFourthYear, [](auto& e) {
    e.Title = "T";
    e.WeekdayMask = kMaskFriday;
  });
  const std::string expected = H(std::string(kBaseChunk) +
                                 "2E000000"
                                 "00000000604AE340"   // Date 2008-02-29
                                 "01"                 // Recurrence: yearly ...
                                 "04000000"           // ... with interval 4
                                 "0000000000000000"   // ValidFrom: none
                                 "0000000000000000"   // ValidUntil: none
                                 "00000000"           // Occurrences
                                 "20000000"           // WeekdayMask: Friday
                                 "00"                 // AnyMaskWeekday
                                 "00000000");         // NthWeekday
  EXPECT_EQ(SavedHex(*event), expected);
  auto& fixed = static_cast<TCalendarFixedEventProperties&>(*event);
  // Saving rewrites the event in memory too: Recurrence becomes yearly and Interval 4.
  EXPECT_EQ(fixed.Recurrence, kRecurYearly) << "saving takes the stored form";
  EXPECT_EQ(fixed.Interval, 4);

  // The target starts with other values, so every field checked below must come from the bytes.
  const auto loaded = Fixed("2000-01-01", kRecurOnce);
  ASSERT_TRUE(LoadHex(*loaded, expected));
  auto& read = static_cast<TCalendarFixedEventProperties&>(*loaded);
  // Loading yearly with interval 4 gives kRecurEveryFourthYear back, and writing it again gives
  // the same bytes.
  EXPECT_EQ(read.Recurrence, kRecurEveryFourthYear);
  EXPECT_EQ(read.Interval, 4);
  EXPECT_EQ(read.Date, Day("2008-02-29"));
  EXPECT_EQ(read.WeekdayMask, kMaskFriday);
  EXPECT_EQ(read.Title, "T");
  EXPECT_EQ(SavedHex(*loaded), expected) << "written again as yearly with interval 4";
}

TEST(CalendarEventTest, OlderLayoutsAndDamagedInput) {
  // The oldest base layout: Title as a string, UsePicture, PictureFile as a string, the sizes; the
  // fixed part only Date and Recurrence.
  const std::string old = H(
      "22000000"
      "06000000 EFBBBF 416C74"      // Title "Alt"
      "01"                          // UsePicture
      "07000000 EFBBBF 612E6A70"    // PictureFile "a.jp"
      "10000000 20000000"           // width 16, height 32
      "0D000000 00000000604AE340 03");
  // Interval and Text are set beforehand to show that fields absent from the old layout are kept.
  const auto event = Fixed("2000-01-01", kRecurOnce, [](auto& e) {
    e.Interval = 5;
    e.Text = "bleibt";
  });
  ASSERT_TRUE(LoadHex(*event, old));
  auto& read = static_cast<TCalendarFixedEventProperties&>(*event);
  EXPECT_EQ(read.Title, "Alt");
  EXPECT_EQ(read.PictureFile, "a.jp");
  EXPECT_TRUE(read.UsePicture);
  EXPECT_EQ(read.PictureWidth, 16);
  EXPECT_EQ(read.PictureHeight, 32);
  EXPECT_EQ(read.Text, "bleibt") << "fields the old layout lacks keep their values";
  // The old layout's stored recurrence reads as kRecurDaily, while Interval, which that layout
  // lacks, keeps its 5.
  EXPECT_EQ(read.Recurrence, kRecurDaily);
  EXPECT_EQ(read.Interval, 5);

  // Cut short inside the fixed part: False, and the kind's own fields stay as they were.
  const auto current = Fixed("2008-02-29", kRecurMonthly, [](auto& e) { e.Title = "T"; });
  const std::string saved = SavedHex(*current);
  const auto target = Fixed("2000-01-01", kRecurOnce);
  // Cutting the last 20 hex digits, or ten bytes, leaves the fixed part incomplete. The load
  // reports failure and Date keeps its earlier value.
  EXPECT_FALSE(LoadHex(*target, saved.substr(0, saved.size() - 20)));
  EXPECT_EQ(static_cast<TCalendarFixedEventProperties&>(*target).Date, Day("2000-01-01"));
  EXPECT_FALSE(LoadHex(*target, "FFFFFF7F")) << "a sub-chunk longer than the stream";
}

// Dates read from a damaged file may be any double: every kind answers without overflow, and a
// one-off event on such a date never meets a real day.
TEST(CalendarEventTest, DatesNoCalendarReachesAnswerWithoutOverflow) {
  // NaN, both infinities and magnitudes far outside any calendar date.
  const double odd[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity(), 1e300, -1e300, 9.2e18};
  for (const double value : odd) {
    // Each kind gets the odd value in a different field: the one-off and monthly events in Date,
    // the monthly one also in ValidUntil, the birthday in BirthDate and the range in ToDate.
    const auto once = Fixed("2024-01-01", kRecurOnce, [&](auto& e) { e.Date = value; });
    const auto fixed = Fixed("2024-01-01", kRecurMonthly, [&](auto& e) {
      e.Date = value;
      e.ValidUntil = value;
      e.Interval = 3;
    });
    const auto birthday = NewEvent<TCalendarEventBirthdayProperties>([&](auto& e) { e.BirthDate = value; });
    const auto range = Range("2024-01-01", "2024-01-01", kRangeYearly);
    static_cast<TCalendarRangeEventProperties&>(*range).ToDate = value;
    for (const char* day : {"2024-01-01", "1900-03-01"}) {
      // Only the one-off event has a checked answer; the other results are discarded.
      EXPECT_FALSE(once->OccursOn(Day(day))) << value;
      // The sanitizers watch these: no answer is wrong for a date no calendar has.
      fixed->OccursOn(Day(day));
      birthday->OccursOn(Day(day));
      range->OccursOn(Day(day));
      birthday->GetDisplayText(Day(day));
      // The odd value is also used as the day asked about, not only as the stored date.
      once->OccursOn(value);
    }
  }
}

// Each kind is saved, loaded into a new object of the same class and saved again. The two byte
// forms must agree, and so must the answers on several days.
TEST(CalendarEventTest, EveryKindRoundTrips) {
  TOwned<TCalendarEventProperties> events[] = {
      Fixed("2024-01-26", kRecurMonthly,
            [](auto& e) {
              e.NthWeekday = 5;
              e.WeekdayMask = kMaskFriday;
              e.Interval = 2;
              e.ValidFrom = Day("2024-01-01");
              e.ValidUntil = Day("2030-01-01");
              e.Occurrences = 7;
              e.AnyMaskWeekday = true;
              e.Text = "Übung";
              e.PictureFile = "/bilder/ü.png";
              e.Visible = false;
            }),
      DayInMonth(5, 2, 5),
      Range("2024-02-27", "2024-03-02", kRangeMonthly),
      NewEvent<TCalendarEventBirthdayProperties>([](auto& e) {
        e.BirthDate = Day("1980-05-03");
        e.ShowAge = false;
      }),
      NewEvent<TCalculatedCalendarEventProperties>([](auto& e) { e.Title = "Ostern"; }),
  };
  for (auto& event : events) {
    const std::string saved = SavedHex(*event);
    TOwned<TCalendarEventProperties> copy(
        static_cast<TCalendarEventProperties*>(event->ClassType()->Create()));
    ASSERT_TRUE(LoadHex(*copy, saved)) << event->ClassName();
    EXPECT_EQ(SavedHex(*copy), saved) << event->ClassName();
    for (const char* day : {"2024-02-23", "2024-02-29", "2024-03-29", "2024-05-27", "2025-05-03"})
      EXPECT_EQ(copy->OccursOn(Day(day)), event->OccursOn(Day(day))) << event->ClassName() << " " << day;
  }
}

// The calendar grid copies events straight across; the copy must be what the stream form gives,
// every fourth year and odd values included.
TEST(CalendarEventTest, StraightCopiesEqualCopiesThroughTheStreamForm) {
  TOwned<TCalendarEventProperties> events[] = {
      Fixed("2024-02-29", kRecurEveryFourthYear, [](auto& e) { e.Interval = 7; }),
      Fixed("2024-02-29", kRecurYearly, [](auto& e) { e.Interval = 4; }),
      Fixed("2024-01-26", kRecurMonthly,
            [](auto& e) {
              e.NthWeekday = 5;
              e.WeekdayMask = kMaskFriday | kMaskMonday;
              // A negative interval and a ValidUntil of 1e300 must come through both copy paths
              // alike.
              e.Interval = -3;
              e.ValidFrom = Day("2024-01-01");
              e.ValidUntil = 1e300;
              e.Occurrences = 7;
              e.AnyMaskWeekday = true;
              e.Text = "Übung";
              e.PictureFile = "/bilder/ü.png";
              e.PictureWidth = 640;
              e.UsePicture = true;
              e.Visible = false;
            }),
      DayInMonth(5, 2, 5),
      Range("2024-02-27", "2024-03-02", kRangeYearly),
      NewEvent<TCalendarEventBirthdayProperties>([](auto& e) {
        e.BirthDate = Day("1980-05-03");
        e.ShowAge = false;
      }),
      NewEvent<TCalculatedCalendarEventProperties>([](auto& e) { e.Title = "Ostern"; }),
      NewEvent<TCalendarEventProperties>([](auto& e) { e.Text = "Termin"; }),
  };
  for (auto& event : events) {
    TOwned<TCalendarEventProperties> streamed(static_cast<TCalendarEventProperties*>(event->ClassType()->Create()));
    TOwned<TCalendarEventProperties> straight(static_cast<TCalendarEventProperties*>(event->ClassType()->Create()));
    // AssignSettings must give the same bytes as saving the event and loading it into a fresh
    // object of the same class.
    ASSERT_TRUE(straight->AssignSettings(*event)) << event->ClassName();
    ASSERT_TRUE(LoadHex(*streamed, SavedHex(*event))) << event->ClassName();
    EXPECT_EQ(SavedHex(*straight), SavedHex(*streamed)) << event->ClassName();
  }
  // Different classes copy nothing.
  TOwned<TCalendarEventProperties> fixed = Fixed("2024-01-01", kRecurOnce);
  // events[4] is a range event, so a fixed event refuses its settings and reports false.
  EXPECT_FALSE(fixed->AssignSettings(*events[4]));
}

// An event keeps its own date decoded between days; a changed date counts from then on.
TEST(CalendarEventTest, ChangedDatesCountAtOnce) {
  auto event = Fixed("2024-03-10", kRecurYearly);
  auto& fixed = static_cast<TCalendarFixedEventProperties&>(*event);
  EXPECT_TRUE(event->OccursOn(Day("2025-03-10")));
  // Moving the date from March to July must change the very next answer, even though the event has
  // already been asked about 2025.
  fixed.Date = Day("2024-07-01");
  EXPECT_FALSE(event->OccursOn(Day("2025-03-10")));
  EXPECT_TRUE(event->OccursOn(Day("2025-07-01")));
  auto range = Range("2024-03-01", "2024-03-05", kRangeMonthly);
  EXPECT_TRUE(range->OccursOn(Day("2024-06-04")));
  // Shortening the range from 1–5 to 1–3 must drop the 4th of each month at once.
  static_cast<TCalendarRangeEventProperties&>(*range).ToDate = Day("2024-03-03");
  EXPECT_FALSE(range->OccursOn(Day("2024-06-04")));
}

}  // namespace
}  // namespace ost
