#include "platform/CalendarItemSource.h"

#include <fcntl.h>
#include <unistd.h>

#include <libical/ical.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>

#include "platform/Streams.h"

namespace ost {

namespace {

// A COUNT up to this many occurrences is walked to find the last one for a pattern; larger counts
// are expanded within the read's years instead.
constexpr int kMaxCountedOccurrences = 1000;

struct TComponentFree {
  void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
struct TIteratorFree {
  void operator()(icalrecur_iterator* i) const { icalrecur_iterator_free(i); }
};
// The library hands out scratch strings (a recurrence iterator takes one each) from a ring of its
// calling thread that keeps the last few thousand and is never given back when the thread ends: a
// refresh every half hour would fill it for weeks, and every render thread would leave its own. A
// read gives the ring back when it is done; none of the library's scratch strings outlives it.
struct TScratchRingRelease {
  TScratchRingRelease() = default;
  TScratchRingRelease(const TScratchRingRelease&) = delete;
  TScratchRingRelease& operator=(const TScratchRingRelease&) = delete;
  ~TScratchRingRelease() { icalmemory_free_ring(); }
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

bool IsFloating(const icaltimetype& t);

// What one read has left and where its years lie.
struct TReadState {
  TReadState(const TCalendarItemReadOptions& options, const std::string& name) : Options(options), Name(name) {
    FirstYear = options.FirstYear;
    LastYear = options.LastYear;
    if (FirstYear < 1 || LastYear < FirstYear) {
      const std::time_t now = std::time(nullptr);
      std::tm local{};
      localtime_r(&now, &local);
      FirstYear = local.tm_year + 1900 - 1;
      LastYear = local.tm_year + 1900 + 2;
    }
    FirstYear = std::max(FirstYear, 1);
    LastYear = std::min(LastYear, 9999);
    StepsLeft = options.MaxSteps;
  }
  // False, with the message, once the steps are used up.
  bool Step() {
    if (StepsLeft > 0) {
      --StepsLeft;
      return true;
    }
    Stop(": die Wiederholungen brauchen mehr als " + std::to_string(Options.MaxSteps) +
         " Schritte; der Import endet hier");
    return false;
  }
  bool Full(const TCalendarItemReadResult& result) {
    if (result.Items.size() < Options.MaxItems) return false;
    Stop(": mehr als " + std::to_string(Options.MaxItems) + " Kalendereinträge; der Import endet hier");
    return true;
  }
  void Stop(const std::string& why) {
    if (!Stopped) Message = Name + why;
    Stopped = true;
  }

  // The least and the greatest UTC offset (seconds) that Zone has within the read's years, a few
  // days wider; nullptr stands for the user's local zone (TZ). Looked at once a day at noon UTC,
  // which finds every offset that lasts a day or more.
  std::pair<int, int> OffsetRange(icaltimezone* zone) {
    const auto found = offsets_.find(zone);
    if (found != offsets_.end()) return found->second;
    int least = 0, greatest = 0;
    bool any = false;
    icaltimetype day = icaltime_from_day_of_year(1, FirstYear);
    icaltime_adjust(&day, -3, 0, 0, 0);
    day.is_date = 0;
    day.hour = 12;
    day.zone = icaltimezone_get_utc_timezone();
    icaltimetype last = icaltime_from_day_of_year(1, LastYear + 1);
    icaltime_adjust(&last, 3, 0, 0, 0);
    for (; icaltime_compare_date_only(day, last) <= 0; icaltime_adjust(&day, 1, 0, 0, 0)) {
      int offset = 0;
      if (zone) {
        icaltimetype at = day;
        offset = icaltimezone_get_utc_offset_of_utc_time(zone, &at, nullptr);
      } else {
        const std::time_t utc = icaltime_as_timet_with_zone(day, icaltimezone_get_utc_timezone());
        std::tm local{};
        if (localtime_r(&utc, &local)) offset = static_cast<int>(local.tm_gmtoff);
      }
      least = any ? std::min(least, offset) : offset;
      greatest = any ? std::max(greatest, offset) : offset;
      any = true;
    }
    return offsets_[zone] = {least, greatest};
  }

  const TCalendarItemReadOptions& Options;
  const std::string& Name;
  int FirstYear = 0, LastYear = 0;
  std::int64_t StepsLeft = 0;
  bool Stopped = false;
  std::string Message;

 private:
  std::map<icaltimezone*, std::pair<int, int>> offsets_;
};

// Whether every occurrence of a zoned or UTC start's time of day falls on the same day in the
// user's local zone as in its own zone, within the read's years: then the start's own days are the
// user's days, and a pattern over them is exact.
bool KeepsLocalDay(const icaltimetype& start, TReadState& state) {
  if (IsFloating(start)) return true;
  icaltimezone* zone = icaltime_is_utc(start) ? icaltimezone_get_utc_timezone() : const_cast<icaltimezone*>(start.zone);
  const auto [zoneLeast, zoneGreatest] = state.OffsetRange(zone);
  const auto [localLeast, localGreatest] = state.OffsetRange(nullptr);
  const int time = start.hour * 3600 + start.minute * 60 + start.second;
  return time + (localLeast - zoneGreatest) >= 0 && time + (localGreatest - zoneLeast) < 86400;
}

// More occurrences than Rule can have from Start to the end of the read's years (a bound, not a
// count): a COUNT above it cannot end within the years.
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

// The day of the Count-th occurrence; a null time when it cannot be walked.
icaltimetype LastCountedOccurrence(const icalrecurrencetype& rule, const icaltimetype& start, TReadState& state) {
  if (rule.count < 1 || rule.count > kMaxCountedOccurrences) return icaltime_null_time();
  std::unique_ptr<icalrecur_iterator, TIteratorFree> it(icalrecur_iterator_new(rule, start));
  if (!it) return icaltime_null_time();
  icaltimetype last = icaltime_null_time();
  for (int i = 0; i < rule.count; ++i) {
    if (!state.Step()) return icaltime_null_time();
    const icaltimetype next = icalrecur_iterator_next(it.get());
    if (icaltime_is_null_time(next)) break;
    last = next;
  }
  return last;
}

bool IsFloating(const icaltimetype& t) { return t.is_date || (!t.zone && !icaltime_is_utc(t)); }

// The time as the user's local time: zoned and UTC times through the C library's local zone (TZ),
// floating times and dates as they stand.
TCalendarItemTime LocalTime(const icaltimetype& t) {
  if (IsFloating(t)) return ItemTime(t);
  const icaltimezone* zone = icaltime_is_utc(t) ? icaltimezone_get_utc_timezone() : t.zone;
  const std::time_t utc = icaltime_as_timet_with_zone(t, zone);
  std::tm local{};
  if (!localtime_r(&utc, &local)) return {};
  icaltimetype l = icaltime_null_time();
  l.year = local.tm_year + 1900;
  l.month = local.tm_mon + 1;
  l.day = local.tm_mday;
  l.hour = local.tm_hour;
  l.minute = local.tm_min;
  l.second = local.tm_sec;
  return ItemTime(l);
}

// A key that names one instant (zoned and UTC times) or one floating time, to match exceptions and
// moved occurrences against the occurrences of a rule.
using TInstantKey = std::tuple<int, int, int, int, int, int>;
TInstantKey KeyOf(icaltimetype t) {
  if (!IsFloating(t)) t = icaltime_convert_to_zone(t, icaltimezone_get_utc_timezone());
  return {t.year, t.month, t.day, t.is_date ? 0 : t.hour, t.is_date ? 0 : t.minute, t.is_date ? 0 : t.second};
}
using TDayKey = std::tuple<int, int, int>;
TDayKey DayKeyOf(const icaltimetype& t) { return {t.year, t.month, t.day}; }

// The time zone a date-time property names with its TZID; nullptr for none or an unknown one.
icaltimezone* ZoneOf(icalproperty* property, icalcomponent* event) {
  icalparameter* param = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
  const char* tzid = param ? icalparameter_get_tzid(param) : nullptr;
  if (!tzid) return nullptr;
  for (icalcomponent* c = event; c; c = icalcomponent_get_parent(c))
    if (icaltimezone* zone = icalcomponent_get_timezone(c, tzid)) return zone;
  if (icaltimezone* zone = icaltimezone_get_builtin_timezone_from_tzid(tzid)) return zone;
  return icaltimezone_get_builtin_timezone(tzid);
}

icaltimetype WithZone(icaltimetype t, icalproperty* property, icalcomponent* event) {
  if (t.is_date || icaltime_is_utc(t) || t.zone) return t;
  if (icaltimezone* zone = ZoneOf(property, event)) t.zone = zone;
  return t;
}

// The exceptions of an event: whole instants, and days for EXDATEs given as dates.
struct TExceptions {
  std::set<TInstantKey> Instants;
  std::set<TDayKey> Days;
  bool Has(const icaltimetype& occurrence) const {
    return Instants.count(KeyOf(occurrence)) > 0 || Days.count(DayKeyOf(occurrence)) > 0;
  }
  bool Empty() const { return Instants.empty() && Days.empty(); }
};

TExceptions ExceptionsOf(icalcomponent* event) {
  TExceptions result;
  for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
       p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
    const icaltimetype t = WithZone(icalproperty_get_exdate(p), p, event);
    if (icaltime_is_null_time(t)) continue;
    if (t.is_date)
      result.Days.insert(DayKeyOf(t));
    else
      result.Instants.insert(KeyOf(t));
  }
  return result;
}

std::vector<icaltimetype> AddedDates(icalcomponent* event) {
  std::vector<icaltimetype> result;
  for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY); p;
       p = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
    const icaldatetimeperiodtype value = icalproperty_get_rdate(p);
    icaltimetype t = icaltime_is_null_time(value.time) ? value.period.start : value.time;
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t)) continue;
    result.push_back(WithZone(t, p, event));
  }
  return result;
}

bool IsCancelled(icalcomponent* event) { return icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED; }

// The start, end and subject of one VEVENT; False when it has no usable start.
struct TEventTimes {
  icaltimetype Start, End;
  icaldurationtype Length;
  std::string Subject;
};
bool TimesOf(icalcomponent* event, TEventTimes& times) {
  icalproperty* startProperty = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
  if (!startProperty) return false;
  times.Start = WithZone(icalcomponent_get_dtstart(event), startProperty, event);
  if (ItemTime(times.Start).IsNull()) return false;
  icaltimetype end = icaltime_null_time();
  if (icalproperty* endProperty = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY))
    end = WithZone(icalcomponent_get_dtend(event), endProperty, event);
  else
    end = icalcomponent_get_dtend(event);  // from DURATION, in the start's zone
  if (!icaltime_is_null_time(end) && !end.is_date && !times.Start.is_date && !end.zone && !icaltime_is_utc(end))
    end.zone = times.Start.zone;
  if (icaltime_is_null_time(end) || !icaltime_is_valid_time(end) || icaltime_compare(end, times.Start) < 0) {
    end = times.Start;
    if (times.Start.is_date) icaltime_adjust(&end, 1, 0, 0, 0);
  }
  times.End = end;
  times.Length = icaltime_subtract(end, times.Start);
  const char* summary = icalcomponent_get_summary(event);
  times.Subject = summary ? summary : "";
  return true;
}

// One single item from a start and its length, in local time.
TCalendarItem SingleItem(const std::string& subject, const icaltimetype& start, const icaldurationtype& length) {
  TCalendarItem item;
  item.Subject = subject;
  item.AllDay = start.is_date != 0;
  item.Start = LocalTime(start);
  icaltimetype end = icaltime_add(start, length);
  end.zone = start.zone;
  item.End = LocalTime(end);
  if (item.End.IsNull()) item.End = item.Start;
  return item;
}

bool InYears(const TCalendarItem& item, const TReadState& state) {
  const int lastYear = item.End.IsNull() ? item.Start.Year : item.End.Year;
  return !item.Start.IsNull() && lastYear >= state.FirstYear && item.Start.Year <= state.LastYear;
}

// The items that replace occurrences of one event: its RECURRENCE-ID components by the instant they
// replace.
using TOverrides = std::map<TInstantKey, icalcomponent*>;

// Expands Event into single items on its days within the read's years: the rule's occurrences and the
// added dates, without the exceptions and the replaced occurrences (which are read as items of their
// own), one item per local day.
void Expand(icalcomponent* event, const TEventTimes& times, icalproperty* rrule, const TOverrides& overrides,
            TReadState& state, TCalendarItemReadResult& result) {
  const TExceptions exceptions = ExceptionsOf(event);
  std::set<TDayKey> days;
  auto add = [&](icaltimetype occurrence) {
    occurrence.zone = times.Start.is_date ? nullptr : (occurrence.zone ? occurrence.zone : times.Start.zone);
    if (exceptions.Has(occurrence) || overrides.count(KeyOf(occurrence))) return;
    TCalendarItem item = SingleItem(times.Subject, occurrence, times.Length);
    if (!InYears(item, state)) return;
    if (!days.insert({item.Start.Year, item.Start.Month, item.Start.Day}).second) return;
    if (!state.Full(result)) result.Items.push_back(std::move(item));
  };
  // The local years as UTC instants, a few days wider for zone offsets and the event's own length.
  icaltimetype windowEnd = icaltime_from_day_of_year(1, state.LastYear + 1);
  icaltime_adjust(&windowEnd, 2, 0, 0, 0);
  if (rrule) {
    const icalrecurrencetype rule = icalproperty_get_rrule(rrule);
    std::unique_ptr<icalrecur_iterator, TIteratorFree> it(icalrecur_iterator_new(rule, times.Start));
    if (it) {
      // Without a count the iteration may start shortly before the years instead of at the event's
      // start: a daily item of 1990 costs nothing for the years shown.
      icaltimetype from = icaltime_from_day_of_year(1, state.FirstYear);
      icaltime_adjust(&from, -2 - std::abs(icaldurationtype_as_int(times.Length)) / 86400, 0, 0, 0);
      if (rule.count == 0 && icaltime_compare_date_only(from, times.Start) > 0) {
        from.is_date = times.Start.is_date;
        from.zone = times.Start.zone;
        if (!from.is_date) {
          from.hour = 0;
          from.minute = 0;
          from.second = 0;
        }
        icalrecur_iterator_set_start(it.get(), from);
      }
      while (state.Step()) {
        const icaltimetype next = icalrecur_iterator_next(it.get());
        if (icaltime_is_null_time(next)) break;
        if (icaltime_compare_date_only(next, windowEnd) > 0) break;
        add(next);
        if (state.Stopped) return;
      }
      if (state.Stopped) return;
    }
  } else {
    add(times.Start);  // the start is an occurrence of its own
  }
  for (const icaltimetype& added : AddedDates(event)) {
    if (!state.Step()) return;
    add(added);
  }
}

// The user's days on which a repetition of Event does not take place: its exceptions and the
// occurrences that moved-occurrence components replace, each taken only where it names an occurrence
// of the start's time of day (as the expansion takes them). The caller has made sure that the
// start's days are the user's days.
std::vector<TCalendarItemTime> LeftOutDays(icalcomponent* event, const TEventTimes& times, const TOverrides& overrides) {
  const TExceptions exceptions = ExceptionsOf(event);
  std::vector<icaltimetype> named;
  for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
       p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY))
    named.push_back(WithZone(icalproperty_get_exdate(p), p, event));
  for (const auto& [key, replacing] : overrides)
    if (icalproperty* id = icalcomponent_get_first_property(replacing, ICAL_RECURRENCEID_PROPERTY))
      named.push_back(WithZone(icalproperty_get_recurrenceid(id), id, replacing));
  std::set<TDayKey> days;
  for (icaltimetype t : named) {
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t)) continue;
    // The day in the start's own zone; the occurrence of that day at the start's time decides.
    if (!t.is_date && !IsFloating(times.Start) && !IsFloating(t))
      t = icaltime_convert_to_zone(t, const_cast<icaltimezone*>(
                                          icaltime_is_utc(times.Start) ? icaltimezone_get_utc_timezone() : times.Start.zone));
    icaltimetype occurrence = times.Start;
    occurrence.year = t.year;
    occurrence.month = t.month;
    occurrence.day = t.day;
    if (exceptions.Has(occurrence) || overrides.count(KeyOf(occurrence))) days.insert(DayKeyOf(occurrence));
  }
  std::vector<TCalendarItemTime> result;
  for (const auto& [year, month, day] : days) result.push_back({year, month, day});
  return result;
}

// The day before or after a day.
TCalendarItemTime NextDay(const TCalendarItemTime& day, int step) {
  icaltimetype t = icaltime_null_date();
  t.year = day.Year;
  t.month = day.Month;
  t.day = day.Day;
  icaltime_adjust(&t, step, 0, 0, 0);
  return ItemTime(t);
}

bool Before(const TCalendarItemTime& a, const TCalendarItemTime& b) {
  return std::tie(a.Year, a.Month, a.Day) < std::tie(b.Year, b.Month, b.Day);
}

// False when the event is to be skipped. Fills Items with a single item, or with the repeating
// items that make up its repetition (one, or one for each stretch between days it leaves out) when
// the patterns express it exactly; sets Expand when it is to be expanded instead.
bool ReadEvent(icalcomponent* event, const TEventTimes& times, const TOverrides& overrides, TReadState& state,
               std::vector<TCalendarItem>& items, bool& expand) {
  expand = false;
  TCalendarItem item;
  item.Subject = times.Subject;
  item.AllDay = times.Start.is_date != 0;
  item.Start = LocalTime(times.Start);
  item.End = LocalTime(times.End);
  if (item.Start.IsNull()) return false;
  if (item.End.IsNull()) item.End = item.Start;

  // Counted before any other property is looked up: the component has one property cursor.
  const int rules = icalcomponent_count_properties(event, ICAL_RRULE_PROPERTY);
  if (rules > 1) return false;
  icalproperty* rrule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
  const bool hasAdded = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY) != nullptr;
  if (!rrule && !hasAdded) {
    items.push_back(std::move(item));
    return true;
  }
  // Added days have no counterpart among the patterns: such items are expanded.
  if (hasAdded || !rrule) {
    expand = true;
    return true;
  }
  const icalrecurrencetype rule = icalproperty_get_rrule(rrule);
  item.IsRecurring = true;
  TCalendarItemPattern& pattern = item.Pattern;
  // A rule without a counterpart among the patterns is expanded, a multi-day one too (a range has
  // no repetition), and so are times that a zone moves between the user's days. A zoned end of the
  // rule (UNTIL) is left to the expansion as well.
  const bool multiDay = icaldurationtype_as_int(times.Length) > 86400;
  if (multiDay || !MapRule(rule, times.Start, pattern) || !KeepsLocalDay(times.Start, state) ||
      (!IsFloating(times.Start) && !icaltime_is_null_time(rule.until))) {
    expand = true;
    return true;
  }
  pattern.PatternStartDate = item.Start;
  if (rule.count > 0) {
    if (rule.count > MostOccurrencesUpTo(rule, times.Start, state.LastYear)) {
      // The count cannot run out within the years: the pattern ends with them, as an expansion would.
      pattern.NoEndDate = false;
      pattern.Occurrences = 0;
      pattern.PatternEndDate = {state.LastYear, 12, 31};
    } else {
      const icaltimetype last = LastCountedOccurrence(rule, times.Start, state);
      if (state.Stopped) return false;
      if (icaltime_is_null_time(last)) {
        expand = true;
        return true;
      }
      pattern.NoEndDate = false;
      pattern.Occurrences = rule.count;
      pattern.PatternEndDate = ItemTime(last);
    }
  } else if (!icaltime_is_null_time(rule.until)) {
    pattern.NoEndDate = false;
    pattern.PatternEndDate = ItemTime(rule.until);
    if (pattern.PatternEndDate.IsNull()) return false;
  }
  // Cancelled and moved occurrences cut the repetition into stretches; each keeps the start, so
  // that its intervals count from the same day.
  const std::vector<TCalendarItemTime> gaps = LeftOutDays(event, times, overrides);
  TCalendarItemTime from = pattern.PatternStartDate;
  for (const TCalendarItemTime& gap : gaps) {
    if (Before(gap, from)) continue;
    if (!pattern.NoEndDate && Before(pattern.PatternEndDate, gap)) break;
    if (Before(from, gap)) {
      TCalendarItem stretch = item;
      stretch.Pattern.PatternStartDate = from;
      stretch.Pattern.PatternEndDate = NextDay(gap, -1);
      stretch.Pattern.NoEndDate = false;
      stretch.Pattern.Occurrences = 0;
      items.push_back(std::move(stretch));
    }
    from = NextDay(gap, 1);
    if (from.IsNull()) return true;
  }
  if (pattern.NoEndDate || !Before(pattern.PatternEndDate, from)) {
    pattern.PatternStartDate = from;
    items.push_back(std::move(item));
  }
  return true;
}

void ReadCalendar(icalcomponent* calendar, TReadState& state, TCalendarItemReadResult& result) {
  // Moved or cancelled occurrences (components with a RECURRENCE-ID) by the UID of their event.
  std::map<std::string, TOverrides> overrides;
  for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event;
       event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
    icalproperty* id = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
    const char* uid = icalcomponent_get_uid(event);
    if (!id || !uid) continue;
    const icaltimetype replaced = WithZone(icalproperty_get_recurrenceid(id), id, event);
    if (!icaltime_is_null_time(replaced)) overrides[uid][KeyOf(replaced)] = event;
  }
  static const TOverrides kNone;
  for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
       event && !state.Stopped; event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
    if (!state.Step()) break;
    TEventTimes times;
    const bool replacing = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY) != nullptr;
    if (IsCancelled(event)) continue;  // a cancelled event or occurrence shows nothing
    if (!TimesOf(event, times)) {
      ++result.Skipped;
      continue;
    }
    if (replacing) {
      // A moved occurrence is a single item on its new day; it takes the place of the one it names.
      TCalendarItem item = SingleItem(times.Subject, times.Start, times.Length);
      if (item.Start.IsNull())
        ++result.Skipped;
      else if (!state.Full(result))
        result.Items.push_back(std::move(item));
      continue;
    }
    const char* uid = icalcomponent_get_uid(event);
    const auto found = uid ? overrides.find(uid) : overrides.end();
    const TOverrides& moved = found == overrides.end() ? kNone : found->second;
    std::vector<TCalendarItem> items;
    bool expand = false;
    if (!ReadEvent(event, times, moved, state, items, expand)) {
      if (!state.Stopped) ++result.Skipped;
      continue;
    }
    if (expand) {
      Expand(event, times, icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY), moved, state, result);
      continue;
    }
    for (TCalendarItem& item : items) {
      if (state.Full(result)) break;
      result.Items.push_back(std::move(item));
    }
  }
  if (state.Stopped && result.Message.empty()) result.Message = state.Message;
}

}  // namespace

TIcsCalendarItemSource TIcsCalendarItemSource::FromFile(const std::string& fileName) {
  // Only a regular file is read: a FIFO or a device would keep the reader waiting for ever.
  int error = 0;
  const int fd = OpenRegularFile(fileName, O_RDONLY, error);
  if (fd < 0) throw EIcsError(fileName + ": die Datei kann nicht geöffnet werden (" + OpenErrorText(error) + ")");
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      throw EIcsError(fileName + ": die Datei kann nicht gelesen werden");
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > kMaxTextSize) {
      ::close(fd);
      throw EIcsError(fileName + ": die Datei ist für einen Kalender zu groß");
    }
  }
  ::close(fd);
  return TIcsCalendarItemSource(std::move(text), fileName);
}

TCalendarItemReadResult TIcsCalendarItemSource::ReadItems(const TCalendarItemReadOptions& options) {
  if (text_.size() > kMaxTextSize) throw EIcsError(name_ + ": der Text ist für einen Kalender zu groß");
  if (text_.find('\0') != std::string::npos) throw EIcsError(name_ + ": kein iCalendar-Text");
  const TScratchRingRelease scratch;
  std::unique_ptr<icalcomponent, TComponentFree> root(icalparser_parse_string(text_.c_str()));
  if (!root) throw EIcsError(name_ + ": kein iCalendar-Text");
  TReadState state(options, name_);
  TCalendarItemReadResult result;
  switch (icalcomponent_isa(root.get())) {
    case ICAL_VCALENDAR_COMPONENT:
      ReadCalendar(root.get(), state, result);
      break;
    case ICAL_XROOT_COMPONENT: {
      bool any = false;
      for (icalcomponent* c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT); c;
           c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT)) {
        ReadCalendar(c, state, result);
        any = true;
      }
      if (!any) throw EIcsError(name_ + ": kein iCalendar-Text");
      break;
    }
    default:
      throw EIcsError(name_ + ": kein iCalendar-Text");
  }
  return result;
}

}  // namespace ost
