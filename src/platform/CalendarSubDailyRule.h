// Repetitions by the hour, minute or second (FREQ=HOURLY, MINUTELY, SECONDLY) reduced to the days
// they fall on. The iCalendar library steps such a rule one instant at a time, and a rule whose parts
// never meet (BYMONTH=2 with BYMONTHDAY=30) keeps it stepping for centuries; here every day is
// decided by arithmetic: its date parts against the BYxxx lists, then its candidate instants (start
// plus a multiple of the interval) against BYHOUR, BYMINUTE and BYSECOND, counting whichever is
// fewer, the candidates or the allowed times of day.
//
// Times are wall-clock times of the start's own zone, as the library steps them.
//
// Threads: no state; callers run it on their own thread.
#pragma once

#include <libical/ical.h>

#include <cstdint>
#include <functional>

namespace ost {

// Whether Rule is one of the three kinds above.
bool IsSubDailyRule(const icalrecurrencetype& rule);

// Whether the BYMONTH and BYMONTHDAY parts of Rule leave no day of any year (30 February, 31 April).
bool RuleNeverMatches(const icalrecurrencetype& rule);

// Calls Take for each day from FirstDay to LastDay (dates) on which the sub-daily Rule from Start has
// occurrences that Accept lets pass, with the earliest and the latest of them (Start's zone and
// form). Days before FirstDay are walked only to count a COUNT. Every day and every candidate looked
// at costs one unit of Work; False when Work ran out before LastDay (the rule is cut there).
bool ForEachSubDailyDay(const icalrecurrencetype& rule, const icaltimetype& start, const icaltimetype& firstDay,
                        const icaltimetype& lastDay, std::int64_t& work,
                        const std::function<bool(const icaltimetype&)>& accept,
                        const std::function<void(const icaltimetype&, const icaltimetype&)>& take);

}  // namespace ost
