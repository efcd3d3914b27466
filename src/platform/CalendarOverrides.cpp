/*
 * Groups the components that replace occurrences of one series by the occurrence they name, and
 * moves occurrences under a change of all later ones. OverridesFor reads each readable
 * RECURRENCE-ID and keys it in the form of the series' start. It puts single replacements in
 * Single and Named, and THISANDFUTURE ones in Future in key order. Shifted then applies one Future
 * entry to an occurrence.
 */
#include "platform/CalendarOverrides.h"

#include <cstdint>

namespace ost {

namespace {

// Days from 1 January 1970 of a date.
std::int64_t DayNumber(const icaltimetype& t) {
  icaltimetype d = t;
  // With the zone and time of day dropped, the division counts whole calendar days whatever the
  // zone.
  d.is_date = 1;
  d.zone = nullptr;
  return icaltime_as_timet(d) / 86400;
}

}  // namespace

int SequenceOf(icalcomponent* c) { return icalcomponent_get_sequence(c); }

std::optional<icaltimetype> NamedOccurrence(icalcomponent* c) {
  icalproperty* id = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY);
  if (!id) return std::nullopt;
  const icaltimetype replaced = WithZone(icalproperty_get_recurrenceid(id), id, c);
  if (icaltime_is_null_time(replaced) || !icaltime_is_valid_time(replaced)) return std::nullopt;
  return replaced;
}

TOverrides OverridesFor(const std::vector<icalcomponent*>& components, const icaltimetype& start) {
  TOverrides result;
  std::map<TInstantKey, icalcomponent*> future;
  for (icalcomponent* c : components) {
    const std::optional<icaltimetype> replaced = NamedOccurrence(c);
    if (!replaced) continue;
    icalproperty* id = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY);
    icalparameter* range = icalproperty_get_first_parameter(id, ICAL_RANGE_PARAMETER);
    const bool thisAndFuture = range && icalparameter_get_range(range) == ICAL_RANGE_THISANDFUTURE;
    auto& into = thisAndFuture ? future : result.Single;
    icalcomponent*& slot = into[OccurrenceKey(*replaced, start)];
    // The test is >=, so on an equal SEQUENCE the later component in the list takes the slot.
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
    // A change that is not cancelled and has no readable times is left out, since it cannot say
    // where occurrences move.
    if (!change.Cancelled && !TimesOf(c, change.Times)) continue;
    result.Future.push_back(change);
  }
  return result;
}

icaltimetype Shifted(const icaltimetype& occurrence, const TFutureChange& change) {
  icaltimetype at = change.Times.Start;
  if (occurrence.is_date) {
    // Example: replaced on 3 March, occurrence on 10 March, change start 4 March: 7 days on,
    // giving 11 March.
    icaltime_adjust(&at, static_cast<int>(DayNumber(occurrence) - DayNumber(change.Replaced)), 0, 0, 0);
    return at;
  }
  icaltimetype a = occurrence, b = change.Replaced;
  // Zones are cleared so the difference is in wall-clock time. Example: 90000 seconds moves the
  // start 1 day and 3600 seconds.
  a.zone = b.zone = nullptr;
  const std::int64_t seconds = static_cast<std::int64_t>(icaltime_as_timet(a)) - icaltime_as_timet(b);
  // A date start moves only by whole days; the remaining seconds are dropped.
  if (at.is_date)
    icaltime_adjust(&at, static_cast<int>(seconds / 86400), 0, 0, 0);
  else
    icaltime_adjust(&at, static_cast<int>(seconds / 86400), 0, 0, static_cast<int>(seconds % 86400));
  return at;
}

}  // namespace ost
