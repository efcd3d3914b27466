// The components that replace occurrences of an event (a RECURRENCE-ID of the event's UID): single
// moved or cancelled occurrences, and changes of an occurrence and every later one.
//
// Threads: no state.
#pragma once

#include <libical/ical.h>

#include <map>
#include <optional>
#include <vector>

#include "platform/CalendarIcsEvent.h"

namespace ost {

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

// The SEQUENCE of a component (0 without one).
int SequenceOf(icalcomponent* c);

// The occurrence a component names with its RECURRENCE-ID, with its zone; nullopt when it names none
// that can be read.
std::optional<icaltimetype> NamedOccurrence(icalcomponent* c);

// The overrides of the event starting at Start among Components: of two for one occurrence the one
// with the higher SEQUENCE (the later on a tie).
TOverrides OverridesFor(const std::vector<icalcomponent*>& components, const icaltimetype& start);

// An occurrence moved by a change: the change's start, as far on as the occurrence lies after the one
// the change names (counted in the start's wall-clock time, so that a change across a summer-time
// switch keeps its time of day).
icaltimetype Shifted(const icaltimetype& occurrence, const TFutureChange& change);

}  // namespace ost
