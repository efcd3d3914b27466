#include "platform/CalendarRepetition.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <tuple>

#include "platform/CalendarPeriodRule.h"
#include "platform/CalendarRulePattern.h"
#include "platform/CalendarSubDailyRule.h"

namespace ost {

namespace {

// A COUNT up to this many occurrences is walked to find the last one for a pattern; larger counts
// are expanded within the read's years instead.
constexpr int kMaxCountedOccurrences = 1000;
// What one repetition by the hour, minute or second may cost (days and candidate times looked at)
// before it is cut: a few milliseconds.
constexpr std::int64_t kSubDailyWork = 2000000;

struct TIteratorFree {
  void operator()(icalrecur_iterator* i) const { icalrecur_iterator_free(i); }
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

// The first day of Year + 1, two days on, as an UNTIL for rules from Start: an iteration that finds
// nothing more before it ends there instead of searching on for centuries.
icaltimetype UntilAfter(int year, const icaltimetype& start) {
  icaltimetype until = icaltime_from_day_of_year(1, year + 1);
  icaltime_adjust(&until, 2, 0, 0, 0);
  until.is_date = start.is_date;
  until.hour = until.minute = until.second = 0;
  until.zone = start.is_date || (!start.zone && !icaltime_is_utc(start)) ? nullptr : icaltimezone_get_utc_timezone();
  return until;
}

// Rule ending no later than Until.
icalrecurrencetype EndingBy(icalrecurrencetype rule, const icaltimetype& until) {
  if (icaltime_is_null_time(rule.until) || icaltime_compare(rule.until, until) > 0) rule.until = until;
  return rule;
}

// The day of the Count-th occurrence; a null time when it cannot be walked or lies past the years.
icaltimetype LastCountedOccurrence(const icalrecurrencetype& rule, const icaltimetype& start, TReadState& state) {
  if (rule.count < 1 || rule.count > kMaxCountedOccurrences) return icaltime_null_time();
  const icalrecurrencetype ending = EndingBy(rule, UntilAfter(state.LastYear, start));
  // The library is asked only for periods that have days up to the end (its set-up would search on).
  if (IsPeriodRule(rule) && PeriodRuleReach(rule, start, start, ending.until) != TPeriodRuleReach::Within)
    return icaltime_null_time();
  std::unique_ptr<icalrecur_iterator, TIteratorFree> it(icalrecur_iterator_new(ending, start));
  if (!it) return icaltime_null_time();
  icaltimetype last = icaltime_null_time();
  for (int i = 0; i < rule.count; ++i) {
    if (!state.Step()) return icaltime_null_time();
    const icaltimetype next = icalrecur_iterator_next(it.get());
    if (icaltime_is_null_time(next)) return icaltime_null_time();
    last = next;
  }
  return last;
}

bool InYears(const TCalendarItem& item, const TReadState& state) {
  const int lastYear = item.End.IsNull() ? item.Start.Year : item.End.Year;
  return !item.Start.IsNull() && lastYear >= state.FirstYear && item.Start.Year <= state.LastYear;
}

// The user's days on which a repetition of Event does not take place: its exceptions and the
// occurrences that moved-occurrence components replace, each taken only where it names an occurrence
// of the start's time of day (as the expansion takes them). The caller has made sure that the
// start's days are the user's days.
std::vector<TCalendarItemTime> LeftOutDays(icalcomponent* event, const TEventTimes& times, const TOverrides& overrides) {
  const TExceptions exceptions = ExceptionsOf(event, times.Start);
  std::vector<icaltimetype> named = overrides.Named;
  for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
       p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
    const icaltimetype t = WithZone(icalproperty_get_exdate(p), p, event);
    if (!icaltime_is_null_time(t) && icaltime_is_valid_time(t)) named.push_back(InStartForm(t, times.Start));
  }
  std::set<TDayKey> days;
  for (const icaltimetype& t : named) {
    // The occurrence of that day at the start's time decides.
    icaltimetype occurrence = times.Start;
    occurrence.year = t.year;
    occurrence.month = t.month;
    occurrence.day = t.day;
    if (exceptions.Has(occurrence) || overrides.Single.count(OccurrenceKey(occurrence, times.Start)))
      days.insert(DayKeyOf(occurrence));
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

}  // namespace

bool ReadEvent(icalcomponent* event, const TEventTimes& times, const std::vector<icalrecurrencetype>& rules,
               const TOverrides& overrides, TReadState& state, std::vector<TCalendarItem>& items, bool& expand) {
  expand = false;
  TCalendarItem item;
  item.Subject = times.Subject;
  item.AllDay = times.Start.is_date != 0;
  item.Start = LocalTime(times.Start);
  item.End = LocalTime(times.End);
  if (item.Start.IsNull()) return false;
  if (item.End.IsNull()) item.End = item.Start;

  const bool hasAdded = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY) != nullptr;
  if (rules.empty() && !hasAdded) {
    items.push_back(std::move(item));
    return true;
  }
  // Added days, several rules (the union of their days) and changes of all later occurrences have no
  // counterpart among the patterns: such items are expanded.
  if (hasAdded || rules.size() != 1 || !overrides.Future.empty()) {
    expand = true;
    return true;
  }
  const icalrecurrencetype& rule = rules[0];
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

void Expand(icalcomponent* event, const TEventTimes& times, const std::vector<icalrecurrencetype>& rules,
            const TOverrides& overrides, TReadState& state, TCalendarItemReadResult& result) {
  const TExceptions exceptions = ExceptionsOf(event, times.Start);
  const auto leftOut = [&](const icaltimetype& occurrence) {
    return exceptions.Has(occurrence) || overrides.Single.count(OccurrenceKey(occurrence, times.Start)) > 0;
  };
  std::set<TDayKey> days;
  auto add = [&](icaltimetype occurrence) {
    occurrence.zone = times.Start.is_date ? nullptr : (occurrence.zone ? occurrence.zone : times.Start.zone);
    if (leftOut(occurrence)) return;
    TCalendarItem item;
    if (const TFutureChange* change = overrides.ChangeOf(OccurrenceKey(occurrence, times.Start))) {
      if (change->Cancelled) return;
      item = SingleItem(change->Times.Subject, Shifted(occurrence, *change), change->Times.Length);
    } else {
      item = SingleItem(times.Subject, occurrence, times.Length);
    }
    if (!InYears(item, state)) return;
    if (!days.insert({item.Start.Year, item.Start.Month, item.Start.Day}).second) return;
    if (!state.Full(result)) result.Items.push_back(std::move(item));
  };
  // The local years in the start's days, a few days wider for zone offsets and the event's own length.
  const icaltimetype until = UntilAfter(state.LastYear, times.Start);
  icaltimetype from = icaltime_from_day_of_year(1, state.FirstYear);
  icaltime_adjust(&from, -2 - std::abs(icaldurationtype_as_int(times.Length)) / 86400, 0, 0, 0);
  const auto ruleText = [](const icalrecurrencetype& rule) {
    return std::string("die Wiederholung ") + icalrecurrencetype_as_string(const_cast<icalrecurrencetype*>(&rule));
  };
  for (const icalrecurrencetype& rule : rules) {
    if (RuleNeverMatches(rule)) {
      state.Lose(times.Subject, ruleText(rule) + " trifft auf keinen Tag");
      continue;
    }
    if (IsSubDailyRule(rule)) {
      // By the hour, minute or second: decided day by day, the work bounded.
      std::int64_t work = kSubDailyWork;
      icaltimetype firstDay = from, lastDay = until;
      firstDay.is_date = lastDay.is_date = 1;
      const bool whole = ForEachSubDailyDay(
          rule, times.Start, firstDay, lastDay, work, [&](const icaltimetype& t) { return !leftOut(t); },
          [&](const icaltimetype& first, const icaltimetype& last) {
            add(first);
            add(last);
          });
      if (!whole) state.Lose(times.Subject, ruleText(rule) + " ist zu aufwendig und wurde gekürzt");
      if (state.Stopped) return;
      continue;
    }
    // Without a count the iteration may start shortly before the years instead of at the event's
    // start: a daily item of 1990 costs nothing for the years shown.
    const bool late = rule.count == 0 && icaltime_compare_date_only(from, times.Start) > 0;
    const icalrecurrencetype ending = EndingBy(rule, until);
    // By the month or the year the library is asked only for periods that have days in the years:
    // its set-up searches on for a day, over thousands of years when there is none.
    if (IsPeriodRule(rule)) {
      const TPeriodRuleReach reach = PeriodRuleReach(rule, times.Start, late ? from : times.Start, ending.until);
      if (reach == TPeriodRuleReach::Never) state.Lose(times.Subject, ruleText(rule) + " trifft auf keinen Tag");
      if (reach != TPeriodRuleReach::Within) continue;
    }
    std::unique_ptr<icalrecur_iterator, TIteratorFree> it(icalrecur_iterator_new(ending, times.Start));
    if (!it) continue;
    if (late) {
      icaltimetype begin = from;
      begin.is_date = times.Start.is_date;
      begin.zone = times.Start.zone;
      begin.hour = begin.minute = begin.second = 0;
      icalrecur_iterator_set_start(it.get(), begin);
    }
    while (state.Step()) {
      const icaltimetype next = icalrecur_iterator_next(it.get());
      if (icaltime_is_null_time(next)) break;
      add(next);
      if (state.Stopped) return;
    }
    if (state.Stopped) return;
  }
  if (rules.empty()) add(times.Start);  // the start is an occurrence of its own
  for (const icaltimetype& added : AddedDates(event)) {
    if (!state.Step()) return;
    add(added);
  }
}

}  // namespace ost
