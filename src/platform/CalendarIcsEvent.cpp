#include "platform/CalendarIcsEvent.h"

#include <algorithm>
#include <ctime>
#include <iterator>
#include <utility>

#include "platform/CalendarIcsText.h"
#include "platform/CalendarReadState.h"

namespace ost {

namespace {

TInstantKey KeyOf(icaltimetype t) {
  if (!IsFloating(t)) t = icaltime_convert_to_zone(t, icaltimezone_get_utc_timezone());
  return {t.year, t.month, t.day, t.is_date ? 0 : t.hour, t.is_date ? 0 : t.minute, t.is_date ? 0 : t.second};
}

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

icaltimezone* ZoneOfTime(const icaltimetype& t) {
  return icaltime_is_utc(t) ? icaltimezone_get_utc_timezone() : const_cast<icaltimezone*>(t.zone);
}

// The name and the value of a property the library removed because it could not read the value
// (its note "Can't parse as DATE value in DTEND property. Removing entire property: 2026XX12").
std::optional<std::pair<std::string, std::string>> RemovedValue(const std::string& note) {
  static const std::string kValueNote = " property. Removing entire property: ";
  const std::size_t at = note.find(kValueNote);
  if (note.rfind("Can't parse as ", 0) != 0 || at == std::string::npos) return std::nullopt;
  const std::size_t nameStart = note.rfind(' ', at - 1) + 1;
  return std::make_pair(note.substr(nameStart, at - nameStart), note.substr(at + kValueNote.size()));
}

}  // namespace

TCalendarItemTime ItemTime(const icaltimetype& t) {
  if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t)) return {};
  if (t.year < 1 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31) return {};
  return {t.year, t.month, t.day, t.is_date ? 0 : t.hour, t.is_date ? 0 : t.minute, t.is_date ? 0 : t.second};
}

bool IsFloating(const icaltimetype& t) { return t.is_date || (!t.zone && !icaltime_is_utc(t)); }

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

TDayKey DayKeyOf(const icaltimetype& t) { return {t.year, t.month, t.day}; }

icaltimetype WithZone(icaltimetype t, icalproperty* property, icalcomponent* event) {
  if (t.is_date || icaltime_is_utc(t) || t.zone) return t;
  if (icaltimezone* zone = ZoneOf(property, event)) t.zone = zone;
  return t;
}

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

std::string EventName(icalcomponent* event) {
  if (const char* summary = icalcomponent_get_summary(event); summary && *summary) return summary;
  const char* uid = icalcomponent_get_uid(event);
  return uid ? uid : "";
}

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

std::optional<std::string> UnreadRecurrenceId(icalcomponent* event) {
  for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_XLICERROR_PROPERTY); p;
       p = icalcomponent_get_next_property(event, ICAL_XLICERROR_PROPERTY))
    if (const char* error = icalproperty_get_xlicerror(p))
      if (auto removed = RemovedValue(error); removed && removed->first == "RECURRENCE-ID") return removed->second;
  return std::nullopt;
}

void LoseUnreadProperties(icalcomponent* event, TReadState& state) {
  static const char* const kRead[] = {"DTSTART", "DTEND",         "DURATION", "RRULE",    "RDATE",  "EXDATE",
                                      "RECURRENCE-ID", "STATUS", "SEQUENCE", "SUMMARY", "UID"};
  const auto isRead = [](const std::string& name, bool prefix) {
    return std::any_of(std::begin(kRead), std::end(kRead), [&](const char* read) {
      const std::string r = read;
      return prefix ? name.compare(0, r.size(), r) == 0 : name == r;
    });
  };
  static const std::string kLineNote = "could not find a property name or component begin tag: ";
  static const std::string kNameNote = "Parse error in property name: ";
  // The notes first, each with the name of the property before it (the line a line that lost its
  // leading blank continues): naming the event walks its properties, which restarts the walk.
  std::vector<std::pair<std::string, std::string>> notes;
  std::string previous;
  for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_ANY_PROPERTY); p;
       p = icalcomponent_get_next_property(event, ICAL_ANY_PROPERTY)) {
    if (icalproperty_isa(p) != ICAL_XLICERROR_PROPERTY) {
      const char* name = icalproperty_kind_to_string(icalproperty_isa(p));
      previous = name ? name : "";
    } else if (const char* error = icalproperty_get_xlicerror(p); error && RefusedRuleText(error).empty()) {
      notes.emplace_back(error, previous);
    }
  }
  for (const auto& [note, before] : notes) {
    if (const auto removed = RemovedValue(note)) {
      // "Can't parse as DATE value in DTEND property. Removing entire property: 2026XX12"
      if (isRead(removed->first, false))
        state.Lose(EventName(event), "die Eigenschaft " + removed->first + ":" + Excerpt(removed->second) +
                                         " ist nicht lesbar und wurde übergangen");
      continue;
    }
    // A line without a property name the library can tell: its colon missing, or a continuation of
    // the line before that lost its leading blank. With a semicolon or a colon in it the library
    // quotes the line up to there.
    std::string text;
    if (const std::size_t line = note.find(kLineNote); line != std::string::npos)
      text = Excerpt(note.substr(line + kLineNote.size()));
    else if (note.rfind(kNameNote, 0) == 0)
      text = Excerpt(note.substr(kNameNote.size()) + "…");
    else
      continue;
    std::string name = text;
    for (char& c : name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (isRead(name, true) || isRead(before, false))
      state.Lose(EventName(event), "die Zeile " + text + " ist nicht lesbar und wurde übergangen");
  }
}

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

}  // namespace ost
