#include "platform/CalendarRulePattern.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/CalendarRuleValues.h"

namespace ost {

namespace {

int WeekdayBit(icalrecurrencetype_weekday day) {
  return day >= ICAL_SUNDAY_WEEKDAY && day <= ICAL_SATURDAY_WEEKDAY ? 1 << (day - ICAL_SUNDAY_WEEKDAY) : 0;
}

// The weekday of a day as a mask bit (1 Sunday ... 64 Saturday).
int WeekdayBitOf(const icaltimetype& day) { return 1 << (icaltime_day_of_week(day) - 1); }

// Weekdays of BYDAY with one common position (0 for none) as a mask; nullopt when the days have
// different positions.
struct TDays {
  int Mask = 0;
  int Position = 0;
};
std::optional<TDays> DaysOf(const std::vector<int>& byDay) {
  TDays days;
  for (std::size_t i = 0; i < byDay.size(); ++i) {
    const int position = icalrecurrencetype_day_position(byDay[i]);
    if (i > 0 && position != days.Position) return std::nullopt;
    days.Position = position;
    days.Mask |= WeekdayBit(icalrecurrencetype_day_day_of_week(byDay[i]));
  }
  return days;
}

// The n-th weekday as a pattern instance: 1 to 4, or 5 for the last; 0 when it has none.
int InstanceOf(int position) {
  if (position >= 1 && position <= 4) return position;
  return position == -1 ? 5 : 0;
}

}  // namespace

bool MapRule(const icalrecurrencetype& rule, const icaltimetype& start, TCalendarItemPattern& pattern) {
  if (rule.rscale || !RuleValues(rule.by_second).empty() || !RuleValues(rule.by_minute).empty() ||
      !RuleValues(rule.by_hour).empty() || !RuleValues(rule.by_year_day).empty() || !RuleValues(rule.by_week_no).empty())
    return false;
  const int interval = rule.interval < 1 ? 1 : rule.interval;
  const auto byDay = RuleValues(rule.by_day);
  const auto byMonthDay = RuleValues(rule.by_month_day);
  const auto byMonth = RuleValues(rule.by_month);
  const auto bySetPos = RuleValues(rule.by_set_pos);
  const auto days = DaysOf(byDay);
  if (!days) return false;
  // Month days other than the start's own day, and months other than the start's, have no counterpart.
  const bool ownMonthDay = byMonthDay.empty() || (byMonthDay.size() == 1 && byMonthDay[0] == start.day);
  const bool ownMonth = byMonth.empty() || (byMonth.size() == 1 && icalrecurrencetype_month_month(byMonth[0]) == start.month &&
                                            !icalrecurrencetype_month_is_leap(byMonth[0]));
  pattern.Interval = interval;
  switch (rule.freq) {
    case ICAL_DAILY_RECURRENCE:
      if (!byMonthDay.empty() || !byMonth.empty() || !bySetPos.empty() || days->Position != 0) return false;
      pattern.RecurrenceType = kItemRecurDaily;
      pattern.DayOfWeekMask = days->Mask ? days->Mask : 127;
      return true;
    case ICAL_WEEKLY_RECURRENCE:
      if (!byMonthDay.empty() || !byMonth.empty() || !bySetPos.empty() || days->Position != 0) return false;
      pattern.RecurrenceType = kItemRecurWeekly;
      pattern.DayOfWeekMask = days->Mask ? days->Mask : WeekdayBitOf(start);
      // Weeks are counted from Monday to Monday; a rule counting from another day matches only
      // when its weeks cannot differ from those.
      if (interval > 1 && rule.week_start != ICAL_MONDAY_WEEKDAY && rule.week_start != ICAL_NO_WEEKDAY &&
          (pattern.DayOfWeekMask & ~WeekdayBitOf(start)) != 0)
        return false;
      return true;
    case ICAL_MONTHLY_RECURRENCE:
    case ICAL_YEARLY_RECURRENCE: {
      const bool yearly = rule.freq == ICAL_YEARLY_RECURRENCE;
      if (yearly ? !ownMonth : !byMonth.empty()) return false;
      if (yearly) pattern.Interval = interval * 12;
      if (byDay.empty()) {
        if (!ownMonthDay || !bySetPos.empty()) return false;
        pattern.RecurrenceType = yearly ? kItemRecurYearly : kItemRecurMonthly;
        pattern.DayOfWeekMask = 127;
        return true;
      }
      if (!byMonthDay.empty()) return false;
      // The n-th weekday: one weekday with its position, or several weekdays with one set position.
      int position = days->Position;
      if (!bySetPos.empty()) {
        if (bySetPos.size() != 1 || position != 0) return false;
        position = bySetPos[0];
      } else if (byDay.size() != 1) {
        return false;
      }
      pattern.Instance = InstanceOf(position);
      if (pattern.Instance == 0) return false;
      pattern.RecurrenceType = yearly ? kItemRecurYearNth : kItemRecurMonthNth;
      pattern.DayOfWeekMask = days->Mask;
      return true;
    }
    default:
      return false;
  }
}

std::int64_t MostOccurrencesUpTo(const icalrecurrencetype& rule, const icaltimetype& start, int lastYear) {
  icaltimetype end = icaltime_from_day_of_year(1, lastYear + 1);
  end.is_date = 1;
  icaltimetype from = start;
  from.is_date = 1;
  from.zone = nullptr;
  const std::int64_t days =
      std::max<std::int64_t>(0, (icaltime_as_timet(end) - icaltime_as_timet(from)) / 86400) + 2;
  switch (rule.freq) {
    case ICAL_DAILY_RECURRENCE:
      return days;
    case ICAL_WEEKLY_RECURRENCE:
      return (days / 7 + 2) * 7;
    case ICAL_MONTHLY_RECURRENCE:
      return (days / 28 + 2) * 31;
    case ICAL_YEARLY_RECURRENCE:
      return (days / 365 + 2) * 366;
    default:
      return INT64_MAX;
  }
}

}  // namespace ost
