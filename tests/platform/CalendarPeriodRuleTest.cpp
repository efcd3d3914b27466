// Monthly and yearly repetitions decided by day arithmetic: rules that select no day ever are told
// from rules that have none in the days looked at, and the days worked out period by period are the
// ones the iCalendar library itself gives (it is asked only for rules that have a day, so that none of
// these runs searches its thousands of years).
#include "platform/CalendarPeriodRule.h"

#include <gtest/gtest.h>

#include <libical/ical.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/CivilDate.h"

namespace ost {
namespace {

icalrecurrencetype RuleOf(const std::string& text) {
  const icalrecurrencetype rule = icalrecurrencetype_from_string(text.c_str());
  icalerror_clear_errno();
  return rule;
}

icaltimetype DateOf(int year, int month, int day) {
  icaltimetype t = icaltime_null_time();
  t.year = year;
  t.month = month;
  t.day = day;
  t.is_date = 1;
  return t;
}

std::string DayText(std::int64_t day) {
  const TCivilDate c = CivilFromDays(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(c.Year), c.Month, c.Day);
  return text;
}

// The days the library gives for Rule from Start up to Until (an UNTIL of the rule).
std::vector<std::int64_t> LibraryDays(icalrecurrencetype rule, const icaltimetype& start, const icaltimetype& until) {
  rule.until = until;
  std::vector<std::int64_t> days;
  icalrecur_iterator* it = icalrecur_iterator_new(rule, start);
  if (!it) return days;
  for (;;) {
    const icaltimetype t = icalrecur_iterator_next(it);
    if (icaltime_is_null_time(t)) break;
    const std::int64_t day = DaysFromCivil(t.year, t.month, t.day);
    if (days.empty() || days.back() < day) days.push_back(day);
  }
  icalrecur_iterator_free(it);
  return days;
}

const char* ReachText(TPeriodRuleReach reach) {
  switch (reach) {
    case TPeriodRuleReach::Within:
      return "within";
    case TPeriodRuleReach::Outside:
      return "outside";
    case TPeriodRuleReach::Never:
      return "never";
  }
  return "?";
}

TEST(CalendarPeriodRuleTest, RulesWithoutAnyDayAreToldFromRulesWithoutOneInTheYears) {
  struct TCase {
    const char* rule;
    icaltimetype start;
    int firstYear, lastYear;
    TPeriodRuleReach reach;
    const char* why;
  };
  using enum TPeriodRuleReach;
  const TCase cases[] = {
      {"FREQ=MONTHLY;BYSETPOS=2;BYDAY=MO;BYMONTHDAY=1,2,3,4,5,6,7", DateOf(2026, 1, 5), 2026, 2026, Never,
       "the first Monday of a month has no second"},
      {"FREQ=MONTHLY;BYSETPOS=-2;BYDAY=MO;BYMONTHDAY=1,2,3,4,5,6,7", DateOf(2026, 1, 5), 2026, 2026, Never,
       "nor one before it"},
      {"FREQ=MONTHLY;BYDAY=MO;BYSETPOS=7;COUNT=5", DateOf(2026, 1, 5), 2026, 2026, Never, "no month has seven Mondays"},
      {"FREQ=MONTHLY;BYDAY=MO;BYSETPOS=366;UNTIL=20270101", DateOf(2026, 1, 5), 2026, 2026, Never,
       "nor 366, whatever the end"},
      {"FREQ=YEARLY;BYDAY=MO;BYSETPOS=366", DateOf(2026, 1, 5), 2026, 2026, Never, "no year has 366 Mondays"},
      {"FREQ=YEARLY;BYWEEKNO=53;BYDAY=MO;BYSETPOS=2", DateOf(2026, 1, 5), 2026, 2026, Never,
       "week 53 has one Monday"},
      {"FREQ=MONTHLY;BYMONTH=2;BYMONTHDAY=30,31,1;BYSETPOS=3", DateOf(2026, 1, 5), 2026, 2026, Never,
       "February has one of the days; January's third is not in a month named"},
      {"FREQ=YEARLY;INTERVAL=4;BYMONTH=2;BYMONTHDAY=29", DateOf(2001, 3, 1), 2026, 2026, Never,
       "every fourth year from 2001 is a common year"},
      {"FREQ=YEARLY;INTERVAL=4;BYMONTH=2;BYMONTHDAY=29", DateOf(2000, 3, 1), 2026, 2026, Outside,
       "every fourth year from 2000 is a leap year, 2026 is none"},
      {"FREQ=YEARLY;INTERVAL=4;BYMONTH=2;BYMONTHDAY=29", DateOf(2000, 3, 1), 2028, 2028, Within, "2028 is one"},
      {"FREQ=YEARLY;BYYEARDAY=366", DateOf(2024, 1, 1), 2026, 2026, Outside, "the 366th day of common years"},
      {"FREQ=YEARLY;BYYEARDAY=-366", DateOf(2024, 1, 1), 2027, 2028, Within, "the first day of a leap year"},
      {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29;BYDAY=MO", DateOf(2026, 1, 5), 2026, 2042, Outside,
       "29 February is a Monday in 2044 next"},
      {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29;BYDAY=MO", DateOf(2026, 1, 5), 2044, 2044, Within, "and then in 2044"},
      {"FREQ=MONTHLY;INTERVAL=2;BYMONTH=2;BYMONTHDAY=1", DateOf(2026, 1, 5), 2026, 2030, Never,
       "every second month from January never is a February"},
      {"FREQ=MONTHLY;INTERVAL=2;BYMONTH=3;BYMONTHDAY=1", DateOf(2026, 1, 5), 2026, 2026, Within, "but a March"},
      {"FREQ=YEARLY;BYMONTH=1;BYYEARDAY=1", DateOf(2026, 1, 5), 2026, 2026, Within,
       "a combination the library refuses at once is left to it"},
      {"FREQ=MONTHLY;BYDAY=MO;BYSETPOS=7", DateOf(1500, 1, 5), 2026, 2026, Never,
       "before 1583 the whole cycle decides"},
      {"FREQ=YEARLY;BYYEARDAY=366", DateOf(1500, 1, 5), 2025, 2025, Within,
       "but days in the Julian calendar are left to the library"},
  };
  for (const TCase& c : cases) {
    const TPeriodRuleReach reach =
        PeriodRuleReach(RuleOf(c.rule), c.start, DateOf(c.firstYear, 1, 1), DateOf(c.lastYear, 12, 31));
    EXPECT_STREQ(ReachText(reach), ReachText(c.reach)) << c.rule << ": " << c.why;
  }
  icalmemory_free_ring();
}

// A rule of the table below or made up from the parts that select days.
struct TRuleCase {
  std::string rule;
  icaltimetype start;
};

// Rules of every combination of parts from a fixed sequence of numbers: the same rules on every run.
std::vector<TRuleCase> MadeUpRules(int count) {
  std::uint32_t state = 2463534242u;
  const auto next = [&](int low, int high) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return low + static_cast<int>(state % static_cast<std::uint32_t>(high - low + 1));
  };
  const auto list = [&](int low, int high, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
      int v = 0;
      while (v == 0) v = next(low, high);
      text += (i ? "," : "") + std::to_string(v);
    }
    return text;
  };
  static const char* const kDays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
  std::vector<TRuleCase> rules;
  for (int i = 0; i < count; ++i) {
    const bool monthly = next(0, 1) == 1;
    std::string rule = monthly ? "FREQ=MONTHLY" : "FREQ=YEARLY";
    if (next(0, 3) == 0) rule += ";INTERVAL=" + std::to_string(next(2, 5));
    if (next(0, 4) == 0) rule += std::string(";WKST=") + kDays[next(0, 6)];
    const bool weeks = !monthly && next(0, 5) == 0, yearDays = !monthly && !weeks && next(0, 5) == 0;
    if (weeks) rule += ";BYWEEKNO=" + list(-53, 53, next(1, 3));
    if (yearDays) rule += ";BYYEARDAY=" + list(-366, 366, next(1, 3));
    if (!yearDays && next(0, 2) == 0) rule += ";BYMONTH=" + list(1, 12, next(1, 3));
    if (!yearDays && !weeks && next(0, 2) == 0) rule += ";BYMONTHDAY=" + list(-31, 31, next(1, 4));
    if (weeks || next(0, 1) == 1) {
      std::string days;
      for (int n = next(1, 3), k = 0; k < n; ++k) {
        const int position = next(0, 2) == 0 ? 0 : next(-5, 5);
        days += (k ? "," : "") + (position ? std::to_string(position) : "") + kDays[next(0, 6)];
      }
      rule += ";BYDAY=" + days;
    }
    if (next(0, 2) == 0) rule += ";BYSETPOS=" + (next(0, 1) ? list(-10, 10, next(1, 2)) : list(-370, 370, next(1, 2)));
    rules.push_back({rule, DateOf(next(1990, 2030), next(1, 12), next(1, 28))});
  }
  return rules;
}

// The days worked out period by period are the library's own, for the rules real calendars write
// and for made-up rules of every part; and whenever the library has a day in some years, the rule is
// said to have one there. (Weeks numbered within years an interval apart are only held to the second:
// the library's own steps across such years are not followed day by day.)
TEST(CalendarPeriodRuleTest, DaysAreTheLibrarysDays) {
  std::vector<TRuleCase> rules = {
      {"FREQ=MONTHLY;BYDAY=2TU", DateOf(2024, 1, 9)},
      {"FREQ=MONTHLY;BYDAY=-1FR", DateOf(2024, 1, 26)},
      {"FREQ=MONTHLY;BYMONTHDAY=31", DateOf(2024, 1, 31)},
      {"FREQ=MONTHLY;BYMONTHDAY=-1;INTERVAL=3", DateOf(2024, 2, 29)},
      {"FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1", DateOf(2024, 1, 31)},
      {"FREQ=MONTHLY;BYDAY=MO;BYMONTHDAY=8,9,10,11,12,13,14", DateOf(2024, 1, 8)},
      {"FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13", DateOf(2024, 9, 13)},
      {"FREQ=MONTHLY;BYMONTH=1,7;BYDAY=1SU", DateOf(2024, 1, 7)},
      {"FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU", DateOf(2024, 3, 31)},
      {"FREQ=YEARLY;BYMONTH=11;BYDAY=4TH", DateOf(2024, 11, 28)},
      {"FREQ=YEARLY;BYDAY=20MO", DateOf(2024, 5, 13)},
      {"FREQ=YEARLY;BYYEARDAY=1,100,-1", DateOf(2024, 1, 1)},
      {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29", DateOf(2024, 2, 29)},
      {"FREQ=YEARLY;INTERVAL=2;BYMONTH=1,6;BYDAY=SU;BYSETPOS=1,-1", DateOf(2024, 1, 7)},
      {"FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO", DateOf(2024, 5, 13)},
      {"FREQ=YEARLY;BYWEEKNO=1,-1;BYDAY=TH;WKST=SU", DateOf(2024, 1, 4)},
      {"FREQ=YEARLY;BYWEEKNO=53;BYDAY=MO,FR", DateOf(2020, 12, 28)},
      {"FREQ=YEARLY;BYWEEKNO=2;BYMONTH=1;BYDAY=SA", DateOf(2024, 1, 13)},
      {"FREQ=YEARLY", DateOf(2024, 2, 29)},
      {"FREQ=MONTHLY", DateOf(2024, 1, 30)},
  };
  for (TRuleCase& made : MadeUpRules(700)) rules.push_back(std::move(made));
  int compared = 0;
  for (const TRuleCase& c : rules) {
    const icalrecurrencetype rule = RuleOf(c.rule);
    if (rule.freq == ICAL_NO_RECURRENCE) continue;
    icaltimetype until = c.start;
    until.year += 30;
    // A rule without any day is never given to the library: it would search for thousands of years.
    if (PeriodRuleReach(rule, c.start, c.start, until) == TPeriodRuleReach::Never) {
      const auto days = PeriodRuleDays(rule, c.start, until);
      EXPECT_TRUE(!days || days->empty()) << c.rule;
      continue;
    }
    const std::vector<std::int64_t> library = LibraryDays(rule, c.start, until);
    const bool weeksApart = rule.interval > 1 && rule.by_week_no[0] != ICAL_RECURRENCE_ARRAY_MAX;
    if (const auto days = PeriodRuleDays(rule, c.start, until); days && !weeksApart) {
      ++compared;
      EXPECT_EQ(days->size(), library.size())
          << c.rule << " from " << DayText(DaysFromCivil(c.start.year, c.start.month, c.start.day));
      for (std::size_t i = 0; i < days->size() && i < library.size(); ++i)
        if ((*days)[i] != library[i]) {
          ADD_FAILURE() << c.rule << ": day " << i << " is " << DayText((*days)[i]) << ", the library's "
                        << DayText(library[i]);
          break;
        }
    }
    // Three years some way on: a day of the library's there is one the rule is said to have.
    const icaltimetype from = DateOf(c.start.year + 7 + static_cast<int>(library.size() % 13), 1 + c.start.day % 12, 1);
    icaltimetype to = from;
    to.year += 2;
    const std::int64_t fromDay = DaysFromCivil(from.year, from.month, from.day);
    const std::int64_t toDay = DaysFromCivil(to.year, to.month, to.day);
    const bool libraryHasOne =
        std::any_of(library.begin(), library.end(), [&](std::int64_t d) { return d >= fromDay && d <= toDay; });
    if (libraryHasOne) {
      EXPECT_STREQ(ReachText(PeriodRuleReach(rule, c.start, from, to)), "within") << c.rule << " in " << from.year;
    }
  }
  EXPECT_GT(compared, 300) << "most rules are compared day by day";
  icalmemory_free_ring();
}

}  // namespace
}  // namespace ost
