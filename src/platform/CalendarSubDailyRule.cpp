/*
 * Walks a sub-daily rule one day at a time instead of one instant at a time. TDayFilter decides
 * each day from the BY date lists; the day's candidate instants (start plus multiples of the step)
 * are then tested against the allowed hours, minutes and seconds, and the earliest and latest
 * accepted one go to take. Instants are seconds on the scale z * kDay of the day count, in the
 * start's wall clock. A COUNT forces the walk to begin at the start day so that earlier
 * occurrences use it up, and work caps every day and candidate looked at.
 */
#include "platform/CalendarSubDailyRule.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <vector>

#include "platform/CalendarRuleValues.h"
#include "platform/CivilDate.h"

namespace ost {

namespace {

constexpr std::int64_t kDay = 86400;

// Rounds towards negative infinity: FloorDiv(-1, 86400) is -1 where plain division gives 0, so an
// instant just before day 0 falls on the day before.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// A date of the proleptic Gregorian calendar (platform/CivilDate.h) with the year as an int: the rules
// read here lie within the years libical takes.
struct TCivil {
  int Year, Month, Day;
};
TCivil CivilOf(std::int64_t days) {
  const TCivilDate c = CivilFromDays(days);
  return {static_cast<int>(c.Year), c.Month, c.Day};
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian leap rule: 2000 gives February 29 days, 1900 gives 28.
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}


// The months of BYMONTH (all twelve when it is empty); leap months of other calendars never match.
std::vector<int> MonthsOf(const icalrecurrencetype& rule) {
  std::vector<int> months;
  // Leap months are dropped, so a BYMONTH holding only leap months leaves the vector empty and no
  // day passes.
  for (int v : RuleValues(rule.by_month))
    if (!icalrecurrencetype_month_is_leap(static_cast<short>(v))) months.push_back(icalrecurrencetype_month_month(static_cast<short>(v)));
  // Tests the list again so that all twelve months are added only when BYMONTH itself was empty,
  // not when every entry was a leap month.
  if (RuleValues(rule.by_month).empty())
    for (int m = 1; m <= 12; ++m) months.push_back(m);
  return months;
}

// The date parts of a rule, all limits for the sub-daily kinds.
struct TDayFilter {
  explicit TDayFilter(const icalrecurrencetype& rule)
      : Months(MonthsOf(rule)), MonthDays(RuleValues(rule.by_month_day)), YearDays(RuleValues(rule.by_year_day)),
        WeekDays(RuleValues(rule.by_day)) {}
  // Z is a day of the day count; each non-empty list must hold a value matching that day.
  bool Passes(std::int64_t z) const {
    const TCivil c = CivilOf(z);
    if (std::find(Months.begin(), Months.end(), c.Month) == Months.end()) return false;
    const int dim = DaysInMonth(c.Year, c.Month);
    if (!MonthDays.empty() && std::none_of(MonthDays.begin(), MonthDays.end(), [&](int v) {
          // A negative month day counts from the end: v = -1 in a 30-day month gives 30 + 1 - 1 =
          // 30.
          return v > 0 ? v == c.Day : dim + 1 + v == c.Day;
        }))
      return false;
    if (!YearDays.empty()) {
      // One-based day of the year; a negative BYYEARDAY counts back from 365 or 366 the same way.
      const int yd = static_cast<int>(z - DaysFromCivil(c.Year, 1, 1)) + 1;
      const int diy = IsLeap(c.Year) ? 366 : 365;
      if (std::none_of(YearDays.begin(), YearDays.end(), [&](int v) { return v > 0 ? v == yd : diy + 1 + v == yd; }))
        return false;
    }
    if (!WeekDays.empty()) {
      // Adding 7 keeps a negative z % 7 from going below zero; the formula makes day 0 a Thursday
      // (z = 0 gives 5).
      const int weekday = static_cast<int>(((z % 7) + 7 + 4) % 7) + 1;  // 1 Sunday, as the library counts
      // A position (1TU) has no meaning beside these kinds; it is taken as the n-th weekday of the month.
      if (std::none_of(WeekDays.begin(), WeekDays.end(), [&](int v) {
            const short day = static_cast<short>(v);
            if (static_cast<int>(icalrecurrencetype_day_day_of_week(day)) != weekday) return false;
            const int position = icalrecurrencetype_day_position(day);
            // Day 8 gives (8 - 1) / 7 + 1 = 2, the second such weekday; from the end, day 25 of a
            // 31-day month gives (31 - 25) / 7 + 1 = 1, the last.
            if (position > 0) return (c.Day - 1) / 7 + 1 == position;
            if (position < 0) return (dim - c.Day) / 7 + 1 == -position;
            return true;
          }))
        return false;
    }
    return true;
  }
  std::vector<int> Months, MonthDays, YearDays, WeekDays;
};

// Allowed values 0 .. Size-1 of one time part: the list, or every value when it is empty, or only
// Own when the part does not limit this kind.
template <std::size_t Size>
std::array<bool, Size> Allowed(const std::vector<int>& list, bool limits, int own) {
  // Values outside 0 .. Size-1 are ignored; a part that does not limit allows only the start's own
  // value, the only value the step grid can reach.
  std::array<bool, Size> allowed{};
  if (!limits) {
    allowed[static_cast<std::size_t>(std::clamp(own, 0, static_cast<int>(Size) - 1))] = true;
  } else if (list.empty()) {
    allowed.fill(true);
  } else {
    for (int v : list)
      if (v >= 0 && v < static_cast<int>(Size)) allowed[static_cast<std::size_t>(v)] = true;
  }
  return allowed;
}

template <std::size_t Size>
std::vector<int> Listed(const std::array<bool, Size>& allowed) {
  // Allowed values in ascending order, which the scan below relies on to walk times in order.
  std::vector<int> values;
  for (std::size_t i = 0; i < Size; ++i)
    if (allowed[i]) values.push_back(static_cast<int>(i));
  return values;
}

}  // namespace

bool IsSubDailyRule(const icalrecurrencetype& rule) {
  return rule.freq == ICAL_SECONDLY_RECURRENCE || rule.freq == ICAL_MINUTELY_RECURRENCE ||
         rule.freq == ICAL_HOURLY_RECURRENCE;
}

bool RuleNeverMatches(const icalrecurrencetype& rule) {
  // A rule of another calendar scale is not judged here and counts as possibly matching.
  if (rule.rscale) return false;
  const std::vector<int> months = MonthsOf(rule);
  if (months.empty()) return true;
  const std::vector<int> monthDays = RuleValues(rule.by_month_day);
  if (monthDays.empty()) return false;
  for (int m : months)
    for (int v : monthDays)
      if (v != 0 && std::abs(v) <= DaysInMonth(2000, m)) return false;  // 2000: February has 29 days
  return true;
}

bool ForEachSubDailyDay(const icalrecurrencetype& rule, const icaltimetype& start, const icaltimetype& firstDay,
                        const icaltimetype& lastDay, std::int64_t& work,
                        const std::function<bool(const icaltimetype&)>& accept,
                        const std::function<void(const icaltimetype&, const icaltimetype&)>& take) {
  // Seconds per step of the frequency; an interval below 1 counts as 1.
  const std::int64_t unit = rule.freq == ICAL_HOURLY_RECURRENCE ? 3600 : rule.freq == ICAL_MINUTELY_RECURRENCE ? 60 : 1;
  const std::int64_t step = std::max<std::int64_t>(1, rule.interval) * unit;
  // A date start counts from midnight.
  const int startHour = start.is_date ? 0 : start.hour, startMinute = start.is_date ? 0 : start.minute,
            startSecond = start.is_date ? 0 : start.second;
  const std::int64_t startDay = DaysFromCivil(start.year, start.month, start.day);
  // The start instant on the same seconds scale as z * kDay.
  const std::int64_t first = startDay * kDay + startHour * 3600 + startMinute * 60 + startSecond;

  // Which times of day a candidate may have; the parts that expand instead of limiting (BYMINUTE
  // and BYSECOND by the hour, BYSECOND by the minute) stay within the candidate's hour or minute
  // and leave its day alone.
  const bool byMinuteLimits = unit <= 60, bySecondLimits = unit == 1;
  // BYHOUR always limits these three kinds.
  const auto hoursAllowed = Allowed<24>(RuleValues(rule.by_hour), true, 0);
  const auto minutesAllowed = Allowed<60>(RuleValues(rule.by_minute), byMinuteLimits, startMinute);
  const auto secondsAllowed = Allowed<60>(RuleValues(rule.by_second), bySecondLimits, startSecond);
  const std::vector<int> hours = Listed(hoursAllowed), minutes = Listed(minutesAllowed), seconds = Listed(secondsAllowed);
  // The number of allowed times in a day, weighed against the day's candidates to pick the cheaper
  // scan.
  const std::int64_t combinations = static_cast<std::int64_t>(hours.size() * minutes.size() * seconds.size());

  // Occurrences per candidate: the expanded minutes and seconds, then what BYSETPOS keeps of them.
  std::int64_t perCandidate = 1;
  // Each candidate stands for every listed minute or second it expands into: HOURLY with
  // BYMINUTE=0,30 gives 2, which COUNT consumes per candidate.
  if (!byMinuteLimits && !RuleValues(rule.by_minute).empty()) perCandidate *= static_cast<std::int64_t>(RuleValues(rule.by_minute).size());
  if (!bySecondLimits && !RuleValues(rule.by_second).empty()) perCandidate *= static_cast<std::int64_t>(RuleValues(rule.by_second).size());
  if (const std::vector<int> positions = RuleValues(rule.by_set_pos); !positions.empty()) {
    std::vector<std::int64_t> kept;
    for (int p : positions) {
      // With perCandidate 2, BYSETPOS=-1 gives index 1 and BYSETPOS=3 gives 2, out of range; a
      // duplicate index counts once.
      const std::int64_t index = p > 0 ? p - 1 : perCandidate + p;
      if (p != 0 && index >= 0 && index < perCandidate && std::find(kept.begin(), kept.end(), index) == kept.end())
        kept.push_back(index);
    }
    perCandidate = static_cast<std::int64_t>(kept.size());
    // Nothing is kept, so the rule has no occurrence at all and the walk is complete rather than
    // cut.
    if (perCandidate == 0) return true;
  }
  // A list whose values all lie out of range leaves no time of day.
  if (hours.empty() || minutes.empty() || seconds.empty()) return true;

  std::int64_t until = std::numeric_limits<std::int64_t>::max();
  if (!icaltime_is_null_time(rule.until)) {
    icaltimetype u = rule.until;
    const bool floatingStart = start.is_date || (!start.zone && !icaltime_is_utc(start));
    // Zoned UNTIL is moved into the start's zone only when the start has one; with a floating
    // start its wall-clock fields are read as they are.
    if (!u.is_date && !floatingStart && (u.zone || icaltime_is_utc(u)))
      u = icaltime_convert_to_zone(u, const_cast<icaltimezone*>(icaltime_is_utc(start) ? icaltimezone_get_utc_timezone() : start.zone));
    // A date UNTIL includes its whole day, up to kDay - 1 seconds after midnight.
    until = DaysFromCivil(u.year, u.month, u.day) * kDay + (u.is_date ? kDay - 1 : u.hour * 3600 + u.minute * 60 + u.second);
  }
  // Rebuilds an instant in the start's zone and form; a date start keeps its time fields
  // untouched.
  const auto timeOf = [&](std::int64_t t) {
    const std::int64_t z = FloorDiv(t, kDay);
    const std::int64_t tod = t - z * kDay;
    const TCivil c = CivilOf(z);
    icaltimetype r = start;
    r.year = c.Year;
    r.month = c.Month;
    r.day = c.Day;
    if (!start.is_date) {
      r.hour = static_cast<int>(tod / 3600);
      r.minute = static_cast<int>(tod / 60 % 60);
      r.second = static_cast<int>(tod % 60);
    }
    return r;
  };

  const TDayFilter filter(rule);
  const std::int64_t shownFrom = DaysFromCivil(firstDay.year, firstDay.month, firstDay.day);
  const std::int64_t shownTo = std::min(DaysFromCivil(lastDay.year, lastDay.month, lastDay.day), FloorDiv(until, kDay));
  // -1 means the rule has no COUNT.
  std::int64_t remaining = rule.count > 0 ? rule.count : -1;
  for (std::int64_t z = remaining > 0 ? startDay : std::max(startDay, shownFrom); z <= shownTo; ++z) {
    // Each day walked costs one unit of work, whether or not it passes.
    if (--work < 0) return false;
    if (!filter.Passes(z)) continue;
    // The day's window, clipped to the start and to UNTIL.
    const std::int64_t low = std::max(z * kDay, first), high = std::min(z * kDay + kDay - 1, until);
    if (low > high) continue;
    // Smallest grid instant at or after low: first = 100, step 3600, low = 86400 gives 100 + 24 *
    // 3600 = 86500.
    const std::int64_t firstCandidate = first + ((low - first + step - 1) / step) * step;
    if (firstCandidate > high) continue;
    const std::int64_t candidates = (high - firstCandidate) / step + 1;
    // The day's matching candidates in order (or backwards) until Visit says stop; False when the
    // work ran out.
    const auto scan = [&](bool forwards, std::int64_t upTo, const auto& visit) {
      // Few candidates: walk them and test their times; otherwise walk the allowed times and test
      // that each lies on the step grid.
      if (candidates <= combinations) {
        // UpTo sits below high when the COUNT ran out on this day, so later candidates are left
        // out.
        const std::int64_t count = (upTo - firstCandidate) / step + 1;
        const std::int64_t lastCandidate = firstCandidate + (count - 1) * step;
        for (std::int64_t i = 0; i < count; ++i) {
          if (--work < 0) return false;
          const std::int64_t t = forwards ? firstCandidate + i * step : lastCandidate - i * step;
          const std::int64_t tod = t - z * kDay;
          if (hoursAllowed[static_cast<std::size_t>(tod / 3600)] &&
              minutesAllowed[static_cast<std::size_t>(tod / 60 % 60)] &&
              secondsAllowed[static_cast<std::size_t>(tod % 60)] && visit(t))
            return true;
        }
        return true;
      }
      const std::size_t count = hours.size() * minutes.size() * seconds.size();
      for (std::size_t i = 0; i < count; ++i) {
        if (--work < 0) return false;
        const std::size_t j = forwards ? i : count - 1 - i;
        // J is read in mixed radix with hours most significant, so ascending j gives ascending
        // times.
        const std::int64_t t = z * kDay + hours[j / (minutes.size() * seconds.size())] * 3600 +
                               minutes[j / seconds.size() % minutes.size()] * 60 + seconds[j % seconds.size()];
        if (t >= low && t <= upTo && (t - first) % step == 0 && visit(t)) return true;
      }
      return true;
    };
    bool any = false;
    std::int64_t earliest = 0, latest = 0, upTo = high;
    if (remaining > 0) {
      // Every occurrence counts, passing or not, until the count runs out: the day's last counted one.
      bool counted = false;
      // Every candidate up to the count uses it up, whether Accept lets it pass or not; upTo ends
      // at the last counted one.
      if (!scan(true, high, [&](std::int64_t t) {
            if (remaining == 0) return true;
            remaining = std::max<std::int64_t>(0, remaining - perCandidate);
            upTo = t;
            counted = true;
            return false;
          }))
        return false;
      // Nothing counted on this day, so nothing of it can be taken.
      if (!counted) continue;
    }
    // Only the first and the last occurrence of the day that pass matter.
    const auto accepted = [&](std::int64_t t) { return z >= shownFrom && accept(timeOf(t)); };
    // Days before FirstDay are only counted, never offered to Accept.
    if (z >= shownFrom) {
      if (!scan(true, upTo, [&](std::int64_t t) {
            if (!accepted(t)) return false;
            earliest = t;
            any = true;
            return true;
          }))
        return false;
      // The backward scan runs only when the forward one found something; with a single pass both
      // end on the same instant.
      if (any && !scan(false, upTo, [&](std::int64_t t) {
            if (!accepted(t)) return false;
            latest = t;
            return true;
          }))
        return false;
    }
    if (any) take(timeOf(earliest), timeOf(latest));
    // Once the count is used up, no later day can hold an occurrence.
    if (remaining == 0) return true;
  }
  return true;
}

}  // namespace ost
