// Repetitions by the month or the year (FREQ=MONTHLY, YEARLY) decided by day arithmetic before the
// iCalendar library is asked for them. The library sets up such a rule one period (month or year) at
// a time until a period selects a day, through 18,000 years when none ever does, whatever the rule's
// COUNT or UNTIL, and looks for each next occurrence in the same way. Here each period is expanded as
// the library expands it (BYMONTH, BYWEEKNO, BYYEARDAY, BYMONTHDAY, BYDAY with its position in the
// month or the year, BYSETPOS over the period's set, the start's month and day where the rule names
// none), so that the library is only asked for a rule that has a day where it is looked for.
//
// The Gregorian calendar repeats every 400 years (4,800 months): a rule that selects no day in one
// such cycle of its periods selects none ever, and one that does selects a day in every cycle.
//
// Threads: no state.
#pragma once

#include <libical/ical.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace ost {

// Whether Rule is one of the two kinds above.
bool IsPeriodRule(const icalrecurrencetype& rule);

enum class TPeriodRuleReach {
  // A period of the rule from From to Until selects a day; also every rule the arithmetic leaves to
  // the library (another calendar scale, parts the library refuses, BYWEEKNO without BYDAY) and a
  // start before the Gregorian calendar began (1583), where the library counts in the Julian one.
  Within,
  // No period from From to Until selects a day, but others do: nothing to read in those days.
  Outside,
  // No period of the rule ever selects a day.
  Never,
};

// Where the periods of Rule from Start select days, as seen from the days From to Until (dates or
// times; only their dates count, widened by a day on either side for time zones). From before Start
// counts from Start. At most one cycle of 400 years of periods is expanded beyond the days.
TPeriodRuleReach PeriodRuleReach(const icalrecurrencetype& rule, const icaltimetype& start, const icaltimetype& from,
                                 const icaltimetype& until);

// The days from Start to Until (dates; days since 1 January 1970, in order) on which Rule from Start
// falls, period by period as the library expands them; nullopt for a rule the arithmetic leaves to
// the library (see Within above).
std::optional<std::vector<std::int64_t>> PeriodRuleDays(const icalrecurrencetype& rule, const icaltimetype& start,
                                                        const icaltimetype& until);

}  // namespace ost
