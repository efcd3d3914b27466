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

#include "platform/CalendarIcsText.h"
#include "platform/CalendarPeriodRule.h"
#include "platform/CalendarRulePattern.h"
#include "platform/CalendarSubDailyRule.h"
#include "platform/Streams.h"

namespace ost {

namespace {

// A COUNT up to this many occurrences is walked to find the last one for a pattern; larger counts
// are expanded within the read's years instead.
constexpr int kMaxCountedOccurrences = 1000;
// What one repetition by the hour, minute or second may cost (days and candidate times looked at)
// before it is cut: a few milliseconds.
constexpr std::int64_t kSubDailyWork = 2000000;
// Events named in the line that says what was lost; the rest are counted.
constexpr std::size_t kNamedLosses = 5;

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

// A text of the file as messages quote it: at most a few dozen characters (whole UTF-8 sequences).
std::string Excerpt(const std::string& text) {
  constexpr std::size_t kMost = 60;
  if (text.size() <= kMost) return text;
  std::size_t cut = kMost;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut) + "…";
}

TCalendarItemTime ItemTime(const icaltimetype& t) {
  if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t)) return {};
  if (t.year < 1 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31) return {};
  return {t.year, t.month, t.day, t.is_date ? 0 : t.hour, t.is_date ? 0 : t.minute, t.is_date ? 0 : t.second};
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
  // An event, or dates of one, that cannot be read or were cut: counted (Count) and named.
  void Lose(const std::string& event, const std::string& why, int count = 1) {
    Lost += count;
    Say(event, why);
  }
  // What was read otherwise than written (a part of a rule passed over): named, not counted.
  void Say(const std::string& event, const std::string& why) {
    Losses.push_back("„" + (event.empty() ? std::string("ohne Titel") : event) + "“: " + why);
  }
  // The one line that names the losses; empty when there are none.
  std::string LossLine() const {
    if (Losses.empty()) return {};
    std::string line = Name + ": nicht alles gelesen: ";
    for (std::size_t i = 0; i < Losses.size() && i < kNamedLosses; ++i) line += (i ? "; " : "") + Losses[i];
    if (Losses.size() > kNamedLosses) line += "; und " + std::to_string(Losses.size() - kNamedLosses) + " weitere";
    return line;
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
  int Lost = 0;
  std::vector<std::string> Losses;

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

icaltimezone* ZoneOfTime(const icaltimetype& t) {
  return icaltime_is_utc(t) ? icaltimezone_get_utc_timezone() : const_cast<icaltimezone*>(t.zone);
}

// A time that names an occurrence of an event (RECURRENCE-ID, EXDATE) in the form of the event's
// start, as calendar programs match them: for an all-day start the date as written, whatever zone it
// names (a zone of another system's naming included); for a timed start a date means the start's
// time on that day, a floating time is taken in the start's zone and a time of another zone is
// converted into it.
icaltimetype InStartForm(icaltimetype t, const icaltimetype& start) {
  if (start.is_date) {
    t.is_date = 1;
    t.hour = t.minute = t.second = 0;
    t.zone = nullptr;
    return t;
  }
  if (t.is_date) {
    icaltimetype r = start;
    r.year = t.year;
    r.month = t.month;
    r.day = t.day;
    return r;
  }
  if (IsFloating(start)) {
    t.zone = nullptr;
    return t;
  }
  if (IsFloating(t)) {
    t.zone = ZoneOfTime(start);
    return t;
  }
  return icaltime_convert_to_zone(t, ZoneOfTime(start));
}
TInstantKey OccurrenceKey(const icaltimetype& t, const icaltimetype& start) { return KeyOf(InStartForm(t, start)); }

// The exceptions of an event: whole occurrences, and days for EXDATEs given as dates on a timed start.
struct TExceptions {
  icaltimetype Start;
  std::set<TInstantKey> Instants;
  std::set<TDayKey> Days;
  bool Has(const icaltimetype& occurrence) const {
    return Instants.count(OccurrenceKey(occurrence, Start)) > 0 || Days.count(DayKeyOf(occurrence)) > 0;
  }
};

TExceptions ExceptionsOf(icalcomponent* event, const icaltimetype& start) {
  TExceptions result;
  result.Start = start;
  for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
       p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
    const icaltimetype t = WithZone(icalproperty_get_exdate(p), p, event);
    if (icaltime_is_null_time(t)) continue;
    if (t.is_date && !start.is_date)
      result.Days.insert(DayKeyOf(t));
    else
      result.Instants.insert(OccurrenceKey(t, start));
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

// How messages name an event: its SUMMARY, else its UID.
std::string EventName(icalcomponent* event) {
  if (const char* summary = icalcomponent_get_summary(event); summary && *summary) return summary;
  const char* uid = icalcomponent_get_uid(event);
  return uid ? uid : "";
}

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

// The rules of an event (RRULE), each once; a rule the library refused for one bad part is read
// without it, and said.
std::vector<icalrecurrencetype> RulesOf(icalcomponent* event, TReadState& state) {
  std::vector<icalrecurrencetype> rules;
  std::vector<std::string> texts;
  const auto take = [&](icalrecurrencetype rule) {
    std::string text = icalrecurrencetype_as_string(&rule);
    if (std::find(texts.begin(), texts.end(), text) != texts.end()) return;
    texts.push_back(std::move(text));
    rules.push_back(rule);
  };
  for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY); p;
       p = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY))
    take(icalproperty_get_rrule(p));
  std::vector<std::string> refused;
  for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_XLICERROR_PROPERTY); p;
       p = icalcomponent_get_next_property(event, ICAL_XLICERROR_PROPERTY))
    if (std::string text = RefusedRuleText(icalproperty_get_xlicerror(p)); !text.empty()) refused.push_back(text);
  for (const std::string& text : refused) {
    const TRepairedRule repaired = RepairRule(text);
    if (!repaired.Read) {
      state.Lose(EventName(event), "die Wiederholung RRULE:" + text + " ist nicht lesbar, nur der erste Termin gilt");
      continue;
    }
    for (const std::string& part : repaired.Dropped)
      state.Say(EventName(event), "der Teil " + part + " der Wiederholung ist ungültig und wurde übergangen");
    take(repaired.Rule);
  }
  return rules;
}

// The properties of Event the reader takes that the library could not read, each counted and named:
// a value it removed, or a line it could not tell a property name in (a colon missing). The library
// leaves a note (X-LIC-ERROR) in their place. Empty values lose nothing, and rules it refused are
// named by RulesOf.
void LoseUnreadProperties(icalcomponent* event, TReadState& state) {
  static const char* const kRead[] = {"DTSTART", "DTEND",         "DURATION", "RRULE",    "RDATE",  "EXDATE",
                                      "RECURRENCE-ID", "STATUS", "SEQUENCE", "SUMMARY", "UID"};
  const auto isRead = [](const std::string& name, bool prefix) {
    return std::any_of(std::begin(kRead), std::end(kRead), [&](const char* read) {
      const std::string r = read;
      return prefix ? name.compare(0, r.size(), r) == 0 : name == r;
    });
  };
  static const std::string kValueNote = " property. Removing entire property: ";
  static const std::string kLineNote = "could not find a property name or component begin tag: ";
  // The notes first: naming the event walks its properties, which restarts the walk over them.
  std::vector<std::string> notes;
  for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_XLICERROR_PROPERTY); p;
       p = icalcomponent_get_next_property(event, ICAL_XLICERROR_PROPERTY))
    if (const char* error = icalproperty_get_xlicerror(p); error && RefusedRuleText(error).empty())
      notes.push_back(error);
  for (const std::string& note : notes) {
    if (const std::size_t at = note.find(kValueNote); note.rfind("Can't parse as ", 0) == 0 && at != std::string::npos) {
      // "Can't parse as DATE value in DTEND property. Removing entire property: 2026XX12"
      const std::size_t nameStart = note.rfind(' ', at - 1) + 1;
      const std::string name = note.substr(nameStart, at - nameStart);
      if (isRead(name, false))
        state.Lose(EventName(event), "die Eigenschaft " + name + ":" + Excerpt(note.substr(at + kValueNote.size())) +
                                         " ist nicht lesbar und wurde übergangen");
    } else if (const std::size_t line = note.find(kLineNote); line != std::string::npos) {
      const std::string text = note.substr(line + kLineNote.size());
      std::string name = text;
      for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (isRead(name, true))
        state.Lose(EventName(event), "die Zeile " + Excerpt(text) + " ist nicht lesbar und wurde übergangen");
    }
  }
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

// A change of an occurrence and all later ones (RECURRENCE-ID;RANGE=THISANDFUTURE): they move by
// as much as the named one and take the new length and subject, or go when it is cancelled.
struct TFutureChange {
  TInstantKey From;
  icaltimetype Replaced;  // in the start's form
  TEventTimes Times;
  bool Cancelled = false;
  icalcomponent* Component = nullptr;
};

// The components that replace occurrences of one event, by the occurrence they name (in the form of
// the event's start).
struct TOverrides {
  std::map<TInstantKey, icalcomponent*> Single;
  std::vector<icaltimetype> Named;  // what Single names, in the start's form
  std::vector<TFutureChange> Future;  // by From
  // The change that applies to an occurrence; nullptr for none.
  const TFutureChange* ChangeOf(const TInstantKey& key) const {
    const TFutureChange* found = nullptr;
    for (const TFutureChange& change : Future)
      if (change.From <= key) found = &change;
    return found;
  }
};

int SequenceOf(icalcomponent* c) { return icalcomponent_get_sequence(c); }

// The overrides of the event starting at Start among Components: of two for one occurrence the one
// with the higher SEQUENCE (the later on a tie).
TOverrides OverridesFor(const std::vector<icalcomponent*>& components, const icaltimetype& start) {
  TOverrides result;
  std::map<TInstantKey, icalcomponent*> future;
  for (icalcomponent* c : components) {
    icalproperty* id = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY);
    if (!id) continue;
    const icaltimetype replaced = WithZone(icalproperty_get_recurrenceid(id), id, c);
    if (icaltime_is_null_time(replaced) || !icaltime_is_valid_time(replaced)) continue;
    icalparameter* range = icalproperty_get_first_parameter(id, ICAL_RANGE_PARAMETER);
    const bool thisAndFuture = range && icalparameter_get_range(range) == ICAL_RANGE_THISANDFUTURE;
    auto& into = thisAndFuture ? future : result.Single;
    icalcomponent*& slot = into[OccurrenceKey(replaced, start)];
    if (!slot || SequenceOf(c) >= SequenceOf(slot)) slot = c;
  }
  for (const auto& [key, c] : result.Single) {
    icalproperty* id = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY);
    result.Named.push_back(InStartForm(WithZone(icalproperty_get_recurrenceid(id), id, c), start));
  }
  for (const auto& [key, c] : future) {
    TFutureChange change;
    change.From = key;
    icalproperty* id = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY);
    change.Replaced = InStartForm(WithZone(icalproperty_get_recurrenceid(id), id, c), start);
    change.Cancelled = IsCancelled(c);
    change.Component = c;
    if (!change.Cancelled && !TimesOf(c, change.Times)) continue;
    result.Future.push_back(change);
  }
  return result;
}

// Days from 1 January 1970 of a date.
std::int64_t DayNumber(const icaltimetype& t) {
  icaltimetype d = t;
  d.is_date = 1;
  d.zone = nullptr;
  return icaltime_as_timet(d) / 86400;
}

// An occurrence moved by a change: the change's start, as far on as the occurrence lies after the one
// the change names (counted in the start's wall-clock time, so that a change across a summer-time
// switch keeps its time of day).
icaltimetype Shifted(const icaltimetype& occurrence, const TFutureChange& change) {
  icaltimetype at = change.Times.Start;
  if (occurrence.is_date) {
    icaltime_adjust(&at, static_cast<int>(DayNumber(occurrence) - DayNumber(change.Replaced)), 0, 0, 0);
    return at;
  }
  icaltimetype a = occurrence, b = change.Replaced;
  a.zone = b.zone = nullptr;
  const std::int64_t seconds = static_cast<std::int64_t>(icaltime_as_timet(a)) - icaltime_as_timet(b);
  if (at.is_date)
    icaltime_adjust(&at, static_cast<int>(seconds / 86400), 0, 0, 0);
  else
    icaltime_adjust(&at, static_cast<int>(seconds / 86400), 0, 0, static_cast<int>(seconds % 86400));
  return at;
}

// Expands Event into single items on its days within the read's years: the rules' occurrences and
// the added dates, without the exceptions and the replaced occurrences (which are read as items of
// their own), with the changes of every later occurrence applied, one item per local day.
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

// False when the event is to be skipped. Fills Items with a single item, or with the repeating
// items that make up its repetition (one, or one for each stretch between days it leaves out) when
// the patterns express it exactly; sets Expand when it is to be expanded instead.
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

// The events of one UID: the series (the one of highest SEQUENCE, the later on a tie, replaces the
// others) and the components that replace occurrences of it.
struct TSeries {
  icalcomponent* Master = nullptr;
  int MasterCount = 0;
  std::vector<icalcomponent*> Overrides;
};

void ReadCalendar(icalcomponent* calendar, TReadState& state, TCalendarItemReadResult& result) {
  std::map<std::string, TSeries> series;
  for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event;
       event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
    const char* uid = icalcomponent_get_uid(event);
    if (!uid) continue;
    TSeries& s = series[uid];
    if (icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY)) {
      s.Overrides.push_back(event);
    } else {
      ++s.MasterCount;
      if (!s.Master || SequenceOf(event) >= SequenceOf(s.Master)) s.Master = event;
    }
  }
  // What replaces occurrences, by series; the components read as items of their own.
  std::map<std::string, TOverrides> overrides;
  std::set<icalcomponent*> readAlone;
  for (auto& [uid, s] : series) {
    // A replaced series takes its moved occurrences with it: those older than the new series go.
    if (s.MasterCount > 1) {
      const int masterSequence = SequenceOf(s.Master);
      std::erase_if(s.Overrides, [masterSequence](icalcomponent* c) { return SequenceOf(c) < masterSequence; });
    }
    TEventTimes times;
    const bool hasMaster = s.Master && !IsCancelled(s.Master) && TimesOf(s.Master, times);
    // Without its series an override is an item of its own, keyed as written.
    const TOverrides found = OverridesFor(s.Overrides, hasMaster ? times.Start : icaltime_null_time());
    for (const auto& [key, c] : found.Single) readAlone.insert(c);
    if (!hasMaster)
      for (const TFutureChange& change : found.Future) readAlone.insert(change.Component);
    overrides[uid] = found;
  }
  static const TOverrides kNone;
  for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
       event && !state.Stopped; event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
    if (!state.Step()) break;
    TEventTimes times;
    const bool replacing = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY) != nullptr;
    const char* uid = icalcomponent_get_uid(event);
    if (replacing && uid && !readAlone.count(event)) continue;  // replaced, or part of its series' reading
    if (!replacing && uid && series[uid].Master != event) continue;  // a series replaced by a newer one
    if (IsCancelled(event)) continue;  // a cancelled event or occurrence shows nothing
    if (!TimesOf(event, times)) {
      state.Lose(EventName(event), "kein lesbarer Beginn (DTSTART)");
      continue;
    }
    LoseUnreadProperties(event, state);
    if (replacing) {
      // A moved occurrence is a single item on its new day; it takes the place of the one it names.
      TCalendarItem item = SingleItem(times.Subject, times.Start, times.Length);
      if (item.Start.IsNull())
        state.Lose(EventName(event), "kein lesbarer Beginn (DTSTART)");
      else if (!state.Full(result))
        result.Items.push_back(std::move(item));
      continue;
    }
    const auto found = uid ? overrides.find(uid) : overrides.end();
    const TOverrides& moved = found == overrides.end() ? kNone : found->second;
    const std::vector<icalrecurrencetype> rules = RulesOf(event, state);
    std::vector<TCalendarItem> items;
    bool expand = false;
    if (!ReadEvent(event, times, rules, moved, state, items, expand)) {
      if (!state.Stopped) state.Lose(EventName(event), "nicht lesbar");
      continue;
    }
    if (expand) {
      Expand(event, times, rules, moved, state, result);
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
  // Long date lists in lines the library takes whole, stray END lines left out or mended.
  const TPreparedIcsText prepared = PreparedIcsText(text_);
  const std::string& text = prepared.Text.empty() ? text_ : prepared.Text;
  std::unique_ptr<icalcomponent, TComponentFree> root(icalparser_parse_string(text.c_str()));
  if (!root) throw EIcsError(name_ + ": kein iCalendar-Text");
  TReadState state(options, name_);
  TCalendarItemReadResult result;
  for (const auto& [line, readAs] : prepared.Misspelt)
    state.Say(Excerpt(line), "die Zeile ist beschädigt und wurde als " + Excerpt(readAs) + " gelesen");
  // Events the library left out because their BEGIN line is damaged.
  for (const std::string& event : DamagedEvents(text)) state.Lose(event, "die Zeile BEGIN:VEVENT fehlt oder ist beschädigt");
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
      // Events that a damaged line cut off from their calendar stand beside it.
      if (!state.Stopped) ReadCalendar(root.get(), state, result);
      break;
    }
    default:
      throw EIcsError(name_ + ": kein iCalendar-Text");
  }
  result.Skipped += state.Lost;
  result.Losses = state.LossLine();
  return result;
}

}  // namespace ost
