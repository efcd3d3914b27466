// How the repetition of an event becomes items: repeating items whose patterns express it exactly,
// else single items on its days within the read's years.
//
// Threads: no state of its own; a read's state is used by the thread that reads.
#pragma once

#include <libical/ical.h>

#include <vector>

#include "platform/CalendarIcsEvent.h"
#include "platform/CalendarItemSource.h"
#include "platform/CalendarOverrides.h"
#include "platform/CalendarReadState.h"

namespace ost {

// False when the event is to be skipped. Fills Items with a single item, or with the repeating
// items that make up its repetition (one, or one for each stretch between days it leaves out) when
// the patterns express it exactly; sets Expand when it is to be expanded instead.
bool ReadEvent(icalcomponent* event, const TEventTimes& times, const std::vector<icalrecurrencetype>& rules,
               const TOverrides& overrides, TReadState& state, std::vector<TCalendarItem>& items, bool& expand);

// Expands Event into single items on its days within the read's years: the rules' occurrences and
// the added dates, without the exceptions and the replaced occurrences (which are read as items of
// their own), with the changes of every later occurrence applied, one item per local day.
void Expand(icalcomponent* event, const TEventTimes& times, const std::vector<icalrecurrencetype>& rules,
            const TOverrides& overrides, TReadState& state, TCalendarItemReadResult& result);

}  // namespace ost
