// The values of an iCalendar rule's BY lists, as the rule readers of this folder walk them.
//
// Threads: no state.
#pragma once

#include <libical/ical.h>

#include <cstddef>
#include <vector>

namespace ost {

// The values of one BY list of a rule (say by_month), up to the list's end mark.
template <std::size_t N>
std::vector<int> RuleValues(const short (&list)[N]) {
  std::vector<int> values;
  for (short v : list) {
    if (v == ICAL_RECURRENCE_ARRAY_MAX) break;
    values.push_back(v);
  }
  return values;
}

}  // namespace ost
