#include "platform/CalendarItemSource.h"

#include <libical/ical.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

namespace ost {

namespace {

// A COUNT beyond this many occurrences is not walked to find the last one; such items are skipped.
constexpr int kMaxCountedOccurrences = 100000;

struct TComponentFree {
  void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
struct TIteratorFree {
  void operator()(icalrecur_iterator* i) const { icalrecur_iterator_free(i); }
};

TCalendarItemTime ItemTime(const icaltimetype& t) {
  if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t)) return {};
  if (t.year < 1 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31) return {};
  return {t.year, t.month, t.day, t.is_date ? 0 : t.hour, t.is_date ? 0 : t.minute, t.is_date ? 0 : t.second};
}

int WeekdayBit(icalrecurrencetype_weekday day) {
  return day >= ICAL_SUNDAY_WEEKDAY && day <= ICAL_SATURDAY_WEEKDAY ? 1 << (day - ICAL_SUNDAY_WEEKDAY) : 0;
}

// The values of one BY list up to its end mark.
template <std::size_t N>
std::vector<short> Values(const short (&list)[N]) {
  std::vector<short> values;
  for (short v : list) {
    if (v == ICAL_RECURRENCE_ARRAY_MAX) break;
    values.push_back(v);
  }
  return values;
}

// The weekday of a day as a mask bit (1 Sunday ... 64 Saturday).
int WeekdayBitOf(const icaltimetype& day) { return 1 << (icaltime_day_of_week(day) - 1); }

// Weekdays of BYDAY with one common position (0 for none) as a mask; nullopt when the days have
// different positions.
struct TDays {
  int Mask = 0;
  int Position = 0;
};
std::optional<TDays> DaysOf(const std::vector<short>& byDay) {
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

// Maps Rule onto the pattern kinds; False when it has no counterpart there.
bool MapRule(const icalrecurrencetype& rule, const icaltimetype& start, TCalendarItemPattern& pattern) {
  if (rule.rscale || !Values(rule.by_second).empty() || !Values(rule.by_minute).empty() ||
      !Values(rule.by_hour).empty() || !Values(rule.by_year_day).empty() || !Values(rule.by_week_no).empty())
    return false;
  const int interval = rule.interval < 1 ? 1 : rule.interval;
  const auto byDay = Values(rule.by_day);
  const auto byMonthDay = Values(rule.by_month_day);
  const auto byMonth = Values(rule.by_month);
  const auto bySetPos = Values(rule.by_set_pos);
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

// The day of the Count-th occurrence; a null time when it cannot be walked.
icaltimetype LastCountedOccurrence(const icalrecurrencetype& rule, const icaltimetype& start) {
  if (rule.count < 1 || rule.count > kMaxCountedOccurrences) return icaltime_null_time();
  std::unique_ptr<icalrecur_iterator, TIteratorFree> it(icalrecur_iterator_new(rule, start));
  if (!it) return icaltime_null_time();
  icaltimetype last = icaltime_null_time();
  for (int i = 0; i < rule.count; ++i) {
    const icaltimetype next = icalrecur_iterator_next(it.get());
    if (icaltime_is_null_time(next)) break;
    last = next;
  }
  return last;
}

// False when the event is to be skipped.
bool ReadEvent(icalcomponent* event, TCalendarItem& item) {
  const icaltimetype start = icalcomponent_get_dtstart(event);
  item.Start = ItemTime(start);
  if (item.Start.IsNull()) return false;
  item.AllDay = start.is_date != 0;
  const char* summary = icalcomponent_get_summary(event);
  item.Subject = summary ? summary : "";
  icaltimetype end = icalcomponent_get_dtend(event);
  if (icaltime_is_null_time(end)) {
    end = start;
    if (start.is_date) icaltime_adjust(&end, 1, 0, 0, 0);
  }
  item.End = ItemTime(end);
  if (item.End.IsNull() || icaltime_compare(end, start) < 0) item.End = item.Start;

  icalproperty* rrule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
  if (!rrule) return true;
  if (icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) return false;
  const icalrecurrencetype rule = icalproperty_get_rrule(rrule);
  item.IsRecurring = true;
  TCalendarItemPattern& pattern = item.Pattern;
  if (!MapRule(rule, start, pattern)) return false;
  pattern.PatternStartDate = item.Start;
  if (rule.count > 0) {
    const icaltimetype last = LastCountedOccurrence(rule, start);
    if (icaltime_is_null_time(last)) return false;
    pattern.NoEndDate = false;
    pattern.Occurrences = rule.count;
    pattern.PatternEndDate = ItemTime(last);
  } else if (!icaltime_is_null_time(rule.until)) {
    pattern.NoEndDate = false;
    pattern.PatternEndDate = ItemTime(rule.until);
    if (pattern.PatternEndDate.IsNull()) return false;
  }
  return true;
}

void ReadCalendar(icalcomponent* calendar, TCalendarItemReadResult& result) {
  for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event;
       event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
    TCalendarItem item;
    if (ReadEvent(event, item))
      result.Items.push_back(std::move(item));
    else
      ++result.Skipped;
  }
}

}  // namespace

TIcsCalendarItemSource TIcsCalendarItemSource::FromFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw EIcsError(fileName + ": cannot open the file");
  std::string text;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxTextSize) throw EIcsError(fileName + ": the file is too large for a calendar");
  }
  if (in.bad()) throw EIcsError(fileName + ": cannot read the file");
  return TIcsCalendarItemSource(std::move(text));
}

TCalendarItemReadResult TIcsCalendarItemSource::ReadItems() {
  if (text_.size() > kMaxTextSize) throw EIcsError("the text is too large for a calendar");
  if (text_.find('\0') != std::string::npos) throw EIcsError("no iCalendar text");
  std::unique_ptr<icalcomponent, TComponentFree> root(icalparser_parse_string(text_.c_str()));
  if (!root) throw EIcsError("no iCalendar text");
  TCalendarItemReadResult result;
  switch (icalcomponent_isa(root.get())) {
    case ICAL_VCALENDAR_COMPONENT:
      ReadCalendar(root.get(), result);
      break;
    case ICAL_XROOT_COMPONENT: {
      bool any = false;
      for (icalcomponent* c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT); c;
           c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT)) {
        ReadCalendar(c, result);
        any = true;
      }
      if (!any) throw EIcsError("no iCalendar text");
      break;
    }
    default:
      throw EIcsError("no iCalendar text");
  }
  return result;
}

}  // namespace ost
