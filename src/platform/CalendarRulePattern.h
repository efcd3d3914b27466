// The repetition patterns of calendar items (TCalendarItemPattern) for iCalendar rules that have one.
//
// Threads: no state.
#pragma once

#include <libical/ical.h>

#include <cstdint>

#include "platform/CalendarItemSource.h"

namespace ost {

// Maps Rule onto the pattern kinds; False when it has no counterpart there.
bool MapRule(const icalrecurrencetype& rule, const icaltimetype& start, TCalendarItemPattern& pattern);

// More occurrences than Rule can have from Start to the end of LastYear (a bound, not a count): a
// COUNT above it cannot end within the years.
std::int64_t MostOccurrencesUpTo(const icalrecurrencetype& rule, const icaltimetype& start, int lastYear);

}  // namespace ost
