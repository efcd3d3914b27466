// The properties of one event (VEVENT) as the calendar reader takes them from the iCalendar library:
// its times in the user's local time, the zones its times name, the occurrences it names (exceptions,
// added dates, moved occurrences) in the form of its start, its rules, and the properties the library
// could not read.
//
// Threads: no state of its own; the library's zone data is loaded under the library's lock.
#pragma once

#include <libical/ical.h>

#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/CalendarItemSource.h"

namespace ost {

struct TReadState;

// A time of the library as an item's time; a null time for none or one out of range.
TCalendarItemTime ItemTime(const icaltimetype& t);

// A date, or a time without a zone.
bool IsFloating(const icaltimetype& t);

// The time as the user's local time: zoned and UTC times through the C library's local zone (TZ),
// floating times and dates as they stand.
TCalendarItemTime LocalTime(const icaltimetype& t);

// A key that names one instant (zoned and UTC times) or one floating time, to match exceptions and
// moved occurrences against the occurrences of a rule.
using TInstantKey = std::tuple<int, int, int, int, int, int>;
using TDayKey = std::tuple<int, int, int>;
TDayKey DayKeyOf(const icaltimetype& t);

// T with the zone Property names with its TZID (the event's calendar's VTIMEZONE, else the system's
// zone data), unless it is a date, UTC or zoned already.
icaltimetype WithZone(icaltimetype t, icalproperty* property, icalcomponent* event);

// A time that names an occurrence of an event (RECURRENCE-ID, EXDATE) in the form of the event's
// start, as calendar programs match them: for an all-day start the date as written, whatever zone it
// names (a zone of another system's naming included); for a timed start a date means the start's
// time on that day, a floating time is taken in the start's zone and a time of another zone is
// converted into it.
icaltimetype InStartForm(icaltimetype t, const icaltimetype& start);
TInstantKey OccurrenceKey(const icaltimetype& t, const icaltimetype& start);

// The exceptions of an event: whole occurrences, and days for EXDATEs given as dates on a timed start.
struct TExceptions {
  icaltimetype Start;
  std::set<TInstantKey> Instants;
  std::set<TDayKey> Days;
  bool Has(const icaltimetype& occurrence) const {
    return Instants.count(OccurrenceKey(occurrence, Start)) > 0 || Days.count(DayKeyOf(occurrence)) > 0;
  }
};
TExceptions ExceptionsOf(icalcomponent* event, const icaltimetype& start);

// The dates an event's RDATEs add, with their zones.
std::vector<icaltimetype> AddedDates(icalcomponent* event);

bool IsCancelled(icalcomponent* event);

// How messages name an event: its SUMMARY, else its UID.
std::string EventName(icalcomponent* event);

// The start, end and subject of one VEVENT; False when it has no usable start.
struct TEventTimes {
  icaltimetype Start, End;
  icaldurationtype Length;
  std::string Subject;
};
bool TimesOf(icalcomponent* event, TEventTimes& times);

// The rules of an event (RRULE), each once; a rule the library refused for one bad part is read
// without it, and said.
std::vector<icalrecurrencetype> RulesOf(icalcomponent* event, TReadState& state);

// The properties of Event the reader takes that the library could not read, each counted and named:
// a value it removed, or a line it could not tell a property name in (a colon missing, or the
// leading blank of a continuation of such a property's line). The library leaves a note
// (X-LIC-ERROR) in their place. Empty values lose nothing, and rules it refused are named by RulesOf.
void LoseUnreadProperties(icalcomponent* event, TReadState& state);

// The value of Event's RECURRENCE-ID when the library removed it because it could not read it;
// nullopt when the event has none or it was read.
std::optional<std::string> UnreadRecurrenceId(icalcomponent* event);

// One single item from a start and its length, in local time.
TCalendarItem SingleItem(const std::string& subject, const icaltimetype& start, const icaldurationtype& length);

}  // namespace ost
