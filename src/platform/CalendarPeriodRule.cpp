#include "platform/CalendarPeriodRule.h"

#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <numeric>
#include <utility>

#include "platform/CalendarRuleValues.h"
#include "platform/CivilDate.h"

namespace ost {

namespace {

// Days of the year from -15 (the year before) to 384 (the year after) a period may select; a
// year-long period counts its weeks past either end of the year.
constexpr int kFirstDay = -15;
constexpr int kDaySpan = 400;
// No day selected.
constexpr int kNoDay = 1000;
// The Gregorian calendar's cycle, and the first year the library's calendar counts in it.
constexpr int kCycleYears = 400;
constexpr int kFirstGregorianYear = 1583;

bool IsLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysInMonth(std::int64_t y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}
int DaysInYear(std::int64_t y) { return IsLeap(y) ? 366 : 365; }
// 1 Sunday ... 7 Saturday, as the library numbers weekdays.
int WeekdayOf(std::int64_t day) { return static_cast<int>(((day % 7) + 7 + 4) % 7) + 1; }
int DayOfYear(std::int64_t y, int m, int d) {
  return static_cast<int>(DaysFromCivil(y, m, d) - DaysFromCivil(y, 1, 1)) + 1;
}

// The first day of week 1 of Year when weeks start on WeekStart and week 1 is the first with at
// least four days of the year.
std::int64_t FirstWeekStart(std::int64_t year, int weekStart) {
  const std::int64_t jan1 = DaysFromCivil(year, 1, 1);
  const int before = (WeekdayOf(jan1) - weekStart + 7) % 7;
  return 7 - before >= 4 ? jan1 - before : jan1 + 7 - before;
}
// The week of the year of Day under those rules: days before week 1 belong to the last week of the
// year before, days from the next year's week 1 on to week 1.
int WeekOfYear(std::int64_t day, int weekStart) {
  std::int64_t year = CivilFromDays(day).Year;
  if (day >= FirstWeekStart(year + 1, weekStart)) return 1;
  if (day < FirstWeekStart(year, weekStart)) --year;
  return static_cast<int>((day - FirstWeekStart(year, weekStart)) / 7) + 1;
}
// The weeks of a year as the library counts them for negative BYWEEKNO: 53 when it starts on a
// Thursday, or on a Wednesday in a leap year.
int WeeksInYear(std::int64_t year) {
  const int weekday = WeekdayOf(DaysFromCivil(year, 1, 1));
  return 52 + (weekday == 5 || (weekday == 4 && IsLeap(year)));
}

bool AllWithin(const std::vector<int>& values, int low, int high) {
  return std::all_of(values.begin(), values.end(), [&](int v) { return v != 0 && v >= low && v <= high; });
}

// The parts of a rule as the library expands them: the lists as written, the start's month and day
// where the rule names none.
struct TParts {
  bool Monthly = false;
  int Interval = 1;
  int WeekStart = ICAL_MONDAY_WEEKDAY;
  std::vector<int> Months, MonthDays, YearDays, WeekNos, SetPos;
  std::vector<std::pair<int, int>> Days;  // weekday (1 Sunday) and position (0: every one)
  bool HasMonth = false, HasMonthDay = false, HasYearDay = false, HasWeekNo = false, HasDay = false,
       HasSetPos = false;
};

// Nullopt for a rule left to the library: one it refuses when the iterator is made (costs nothing
// there), or one whose periods are not worked out here.
std::optional<TParts> PartsOf(const icalrecurrencetype& rule, const icaltimetype& start) {
  if (!IsPeriodRule(rule) || rule.rscale || rule.skip != ICAL_SKIP_OMIT || rule.interval < 1 ||
      rule.week_start < ICAL_SUNDAY_WEEKDAY || rule.week_start > ICAL_SATURDAY_WEEKDAY)
    return std::nullopt;
  if (start.month < 1 || start.month > 12 || start.day < 1 || start.day > 31) return std::nullopt;
  TParts p;
  p.Monthly = rule.freq == ICAL_MONTHLY_RECURRENCE;
  p.Interval = rule.interval;
  p.WeekStart = rule.week_start;
  p.Months = RuleValues(rule.by_month);
  p.MonthDays = RuleValues(rule.by_month_day);
  p.YearDays = RuleValues(rule.by_year_day);
  p.WeekNos = RuleValues(rule.by_week_no);
  p.SetPos = RuleValues(rule.by_set_pos);
  for (int v : RuleValues(rule.by_day)) {
    const int weekday = static_cast<int>(icalrecurrencetype_day_day_of_week(static_cast<short>(v)));
    const int position = icalrecurrencetype_day_position(static_cast<short>(v));
    if (weekday < ICAL_SUNDAY_WEEKDAY || weekday > ICAL_SATURDAY_WEEKDAY || std::abs(position) > 53) return std::nullopt;
    p.Days.emplace_back(weekday, position);
  }
  p.HasMonth = !p.Months.empty();
  p.HasMonthDay = !p.MonthDays.empty();
  p.HasYearDay = !p.YearDays.empty();
  p.HasWeekNo = !p.WeekNos.empty();
  p.HasDay = !p.Days.empty();
  p.HasSetPos = !p.SetPos.empty();
  // Values the library refuses (a leap month of another calendar among them).
  if (!AllWithin(p.Months, 1, 12) || !AllWithin(p.MonthDays, -31, 31) || !AllWithin(p.YearDays, -366, 366) ||
      !AllWithin(p.WeekNos, -53, 53) || !AllWithin(p.SetPos, -366, 366))
    return std::nullopt;
  // Combinations the library refuses, and weeks without weekdays (every week named has a day).
  if (p.Monthly && (p.HasYearDay || p.HasWeekNo)) return std::nullopt;
  if (p.HasYearDay && (p.HasWeekNo || p.HasMonth || p.HasMonthDay)) return std::nullopt;
  if (p.HasWeekNo && (p.HasMonthDay || !p.HasDay)) return std::nullopt;
  if (!p.HasMonth && !p.Monthly) p.Months = {start.month};
  if (!p.HasMonthDay) p.MonthDays = {start.day};
  return p;
}

// The days of one period in days of its year (1: 1 January), the first of them the library goes
// to (kNoDay when none), and how many the expansion counted for BYSETPOS (which may differ from
// the days set, as in the library).
struct TSelection {
  std::bitset<kDaySpan> Days;
  int First = kNoDay;
  int Counted = 0;
  bool Has(int day) const { return Days[static_cast<std::size_t>(day - kFirstDay)]; }
  void Set(int day, bool on) { Days[static_cast<std::size_t>(day - kFirstDay)] = on; }
  void Mark(int day) {
    Set(day, true);
    First = std::min(First, day);
  }
};

// The month days of BYMONTHDAY in month M of year Y (those past the month's end left out).
void AddMonthDays(const TParts& p, std::int64_t y, int m, TSelection& s) {
  const int days = DaysInMonth(y, m), offset = DayOfYear(y, m, 1) - 1;
  for (int v : p.MonthDays) {
    if (std::abs(v) > days) continue;
    s.Mark(offset + (v > 0 ? v : days + 1 + v));
    ++s.Counted;
  }
}

// BYDAY over the days Offset + 1 to Offset + Last of year Y, whose first day is a FirstWeekday and
// whose last day is taken to be a LastWeekday: positions count within that stretch, BYWEEKNO limits
// the weeks (counted on from the first day's week). Limiting keeps only days already set; else the
// stretch's days become the weekdays'. The number of days set in the stretch.
int ApplyDays(const TParts& p, std::int64_t y, int offset, int last, int firstWeekday, int lastWeekday, bool limiting,
              TSelection& s) {
  std::bitset<kDaySpan> picked;
  const std::int64_t jan1 = DaysFromCivil(y, 1, 1);
  const int weeks = WeeksInYear(y);
  const auto weekNamed = [&](int week) {
    if (!p.HasWeekNo) return true;
    return std::any_of(p.WeekNos.begin(), p.WeekNos.end(), [&](int v) { return (v < 0 ? v + weeks + 1 : v) == week; });
  };
  for (const auto& [weekday, position] : p.Days) {
    const int firstMatch = (weekday + 7 - firstWeekday) % 7 + 1;
    const int lastMatch = last - (lastWeekday + 7 - weekday) % 7;
    int day = firstMatch;
    if (position > 0) {
      day = firstMatch + (position - 1) * 7;
      if (day > lastMatch) continue;
    } else if (position < 0) {
      day = lastMatch + (position + 1) * 7;
      if (day < firstMatch) continue;
    }
    int week = offset < 0 ? 1 : WeekOfYear(jan1 + day + offset - 1, p.WeekStart);
    for (;;) {
      if (weekNamed(week) && day + offset >= kFirstDay && day + offset < kFirstDay + kDaySpan)
        picked[static_cast<std::size_t>(day + offset - kFirstDay)] = true;
      if (position != 0 || (day += 7) > last) break;
      ++week;
    }
  }
  int set = 0;
  for (int day = offset + 1; day <= offset + last; ++day) {
    if (day < kFirstDay || day >= kFirstDay + kDaySpan) continue;
    const bool on = picked[static_cast<std::size_t>(day - kFirstDay)] && (!limiting || s.Has(day));
    s.Set(day, on);
    if (on) {
      ++set;
      s.First = std::min(s.First, day);
    }
  }
  return set;
}

// BYSETPOS over the days Low to High of the selection: the n-th day set stays when the list names n
// or n minus the days counted (one past the last).
void ApplySetPos(const TParts& p, int low, int high, TSelection& s) {
  s.First = kNoDay;
  int n = 0;
  for (int day = low; day <= high; ++day) {
    if (!s.Has(day)) continue;
    const bool keep =
        std::any_of(p.SetPos.begin(), p.SetPos.end(), [&](int v) { return v == n + 1 || v == n - s.Counted; });
    s.Set(day, keep);
    if (keep) s.First = std::min(s.First, day);
    ++n;
  }
}

// The days month M of year Y selects for a monthly rule: its month days (the start's day by
// default), the weekdays of BYDAY among them or instead of them, BYSETPOS over the month.
TSelection MonthSelection(const TParts& p, std::int64_t y, int m) {
  TSelection s;
  const int days = DaysInMonth(y, m), offset = DayOfYear(y, m, 1) - 1;
  const std::int64_t first = DaysFromCivil(y, m, 1);
  AddMonthDays(p, y, m, s);
  if (p.HasDay) {
    s.First = kNoDay;
    s.Counted = ApplyDays(p, y, offset, days, WeekdayOf(first), WeekdayOf(first + days - 1), p.HasMonthDay, s);
  }
  if (p.HasSetPos) ApplySetPos(p, offset + 1, offset + days, s);
  return s;
}

// The days year Y selects for a yearly rule: its year days, or the month days of its months (the
// start's by default); the weekdays of BYDAY among them or instead of them, counted within each month
// named, within the weeks of BYWEEKNO or within the year; BYSETPOS over the year.
TSelection YearSelection(const TParts& p, std::int64_t y) {
  TSelection s;
  const int days = DaysInYear(y);
  const std::int64_t jan1 = DaysFromCivil(y, 1, 1);
  if (p.HasYearDay) {
    for (int v : p.YearDays) {
      if (std::abs(v) > days) continue;
      s.Mark(v < 0 ? v + days + 1 : v);
      ++s.Counted;
    }
  } else if (!p.HasWeekNo) {
    for (int m : p.Months) AddMonthDays(p, y, m, s);
  }
  if (p.HasDay) {
    const bool limiting = p.HasYearDay || p.HasMonthDay;
    s.First = kNoDay;
    s.Counted = 0;
    if (p.HasMonth) {
      // Positions count within each month named.
      for (int m : p.Months) {
        const std::int64_t first = DaysFromCivil(y, m, 1);
        const int monthDays = DaysInMonth(y, m);
        s.Counted += ApplyDays(p, y, DayOfYear(y, m, 1) - 1, monthDays, WeekdayOf(first), WeekdayOf(first + monthDays - 1),
                               limiting, s);
      }
    } else if (p.HasWeekNo) {
      // Positions count within the year's weeks, from the first day of week 1.
      int offset = WeekOfYear(jan1, p.WeekStart) > 1 ? 7 : 0;
      offset -= (WeekdayOf(jan1) - p.WeekStart + 7) % 7;
      const int last = 7 * WeeksInYear(y) - offset - 1;
      s.Counted += ApplyDays(p, y, offset, last, p.WeekStart, (p.WeekStart + 6) % 7, limiting, s);
    } else {
      s.Counted += ApplyDays(p, y, 0, days, WeekdayOf(jan1), WeekdayOf(jan1 + days - 1), limiting, s);
    }
  }
  if (p.HasSetPos) ApplySetPos(p, 1, days, s);
  return s;
}

// A period: months since year 0 for monthly rules, years for yearly ones.
std::int64_t PeriodOf(const TParts& p, std::int64_t year, int month) { return p.Monthly ? year * 12 + month - 1 : year; }
std::int64_t YearOfPeriod(const TParts& p, std::int64_t period) {
  return p.Monthly ? (period >= 0 ? period / 12 : (period - 11) / 12) : period;
}
int MonthOfPeriod(std::int64_t period) { return static_cast<int>(((period % 12) + 12) % 12) + 1; }

// The same period in the cycle of 2000 to 2399 (the calendar repeats every 400 years).
std::int64_t InCycle(const TParts& p, std::int64_t period) {
  const std::int64_t year = YearOfPeriod(p, period);
  const std::int64_t cycleYear = 2000 + (((year - 2000) % kCycleYears) + kCycleYears) % kCycleYears;
  return PeriodOf(p, cycleYear, p.Monthly ? MonthOfPeriod(period) : 1);
}

TSelection SelectionOf(const TParts& p, std::int64_t period) {
  return p.Monthly ? MonthSelection(p, YearOfPeriod(p, period), MonthOfPeriod(period)) : YearSelection(p, period);
}

// Whether a period's days are occurrences: a monthly rule's BYMONTH refuses the days of other months
// (the library expands the first period whatever its month, and steps on through the months named).
bool Counts(const TParts& p, std::int64_t period) {
  return !p.Monthly || !p.HasMonth || std::find(p.Months.begin(), p.Months.end(), MonthOfPeriod(period)) != p.Months.end();
}
bool Yields(const TParts& p, std::int64_t period) { return Counts(p, period) && SelectionOf(p, period).First != kNoDay; }

// The first period the library expands when it starts in FromPeriod: that one or the next one in
// step with the start's period by the interval.
std::int64_t FirstPeriod(const TParts& p, std::int64_t startPeriod, std::int64_t fromPeriod) {
  if (fromPeriod <= startPeriod) return startPeriod;
  const std::int64_t behind = (fromPeriod - startPeriod) % p.Interval;
  return behind ? fromPeriod + p.Interval - behind : fromPeriod;
}

// Weeks numbered within a year are expanded every year here, whatever the interval: the library's
// set-up may step across such years by one more than the interval.
std::int64_t StepOf(const TParts& p) { return p.HasWeekNo ? 1 : p.Interval; }

std::int64_t DayOf(const icaltimetype& t) { return DaysFromCivil(t.year, t.month, t.day); }

}  // namespace

bool IsPeriodRule(const icalrecurrencetype& rule) {
  return rule.freq == ICAL_MONTHLY_RECURRENCE || rule.freq == ICAL_YEARLY_RECURRENCE;
}

TPeriodRuleReach PeriodRuleReach(const icalrecurrencetype& rule, const icaltimetype& start, const icaltimetype& from,
                                 const icaltimetype& until) {
  const std::optional<TParts> parts = PartsOf(rule, start);
  if (!parts) return TPeriodRuleReach::Within;
  const TParts& p = *parts;
  const std::int64_t startPeriod = PeriodOf(p, start.year, start.month);
  const std::int64_t fromDay = std::max(DayOf(from) - 1, DayOf(start));
  const TCivilDate fromDate = CivilFromDays(fromDay), untilDate = CivilFromDays(DayOf(until) + 1);
  const std::int64_t first = FirstPeriod(p, startPeriod, PeriodOf(p, fromDate.Year, fromDate.Month));
  const std::int64_t last = PeriodOf(p, untilDate.Year, untilDate.Month);
  const std::int64_t step = StepOf(p);
  // Before 1583 the library counts days in the Julian calendar; only the whole cycle is decided.
  const bool julian = YearOfPeriod(p, first) < kFirstGregorianYear;
  if (!julian) {
    // With weeks numbered the years around the days count too: a year's weeks reach into its
    // neighbours.
    for (std::int64_t period = first - (p.HasWeekNo ? 1 : 0); period <= last + (p.HasWeekNo ? 1 : 0); period += step)
      if (Yields(p, period)) return TPeriodRuleReach::Within;
  }
  const std::int64_t cycle = p.Monthly ? kCycleYears * 12 : kCycleYears;
  const std::int64_t periods = cycle / std::gcd(step, cycle);
  for (std::int64_t k = 0; k < periods; ++k)
    if (Yields(p, InCycle(p, first + k * step))) return julian ? TPeriodRuleReach::Within : TPeriodRuleReach::Outside;
  return TPeriodRuleReach::Never;
}

std::optional<std::vector<std::int64_t>> PeriodRuleDays(const icalrecurrencetype& rule, const icaltimetype& start,
                                                        const icaltimetype& until) {
  const std::optional<TParts> parts = PartsOf(rule, start);
  if (!parts || start.year < kFirstGregorianYear) return std::nullopt;
  const TParts& p = *parts;
  const std::int64_t startDay = DayOf(start), untilDay = DayOf(until);
  std::vector<std::int64_t> days;
  for (std::int64_t period = PeriodOf(p, start.year, start.month); period <= PeriodOf(p, until.year, until.month);
       period += p.Interval) {
    if (!Counts(p, period)) continue;
    const TSelection s = SelectionOf(p, period);
    const std::int64_t jan1 = DaysFromCivil(YearOfPeriod(p, period), 1, 1);
    for (int d = s.First; d < kFirstDay + kDaySpan; ++d) {
      const std::int64_t day = jan1 + d - 1;
      if (s.Has(d) && day >= startDay && day <= untilDay) days.push_back(day);
    }
  }
  std::sort(days.begin(), days.end());
  days.erase(std::unique(days.begin(), days.end()), days.end());
  return days;
}

}  // namespace ost
