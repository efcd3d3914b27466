// The raw iCalendar text around what the iCalendar library reads of it: date lists longer than the
// library takes in one line, events whose BEGIN line is damaged (the library leaves them out without
// a word), and repetition rules that the library refuses whole for one bad part.
//
// Threads: no state.
#pragma once

#include <libical/ical.h>

#include <string>
#include <utility>
#include <vector>

namespace ost {

// The text as the library is to read it: every RDATE and EXDATE line of many values split into lines
// of a few hundred each (the library keeps the first 500 of one line), and END lines that close
// nothing begun mended. The library ends the innermost component at any END line, whatever it names:
// an END of a kind not begun is dropped (its BEGIN line was damaged, and the library would end the
// calendar there), unless the innermost component is never ended before the one around it ends (or
// the text, for the outermost); then the line ends it (a misspelt END:VTOOD of a VTODO). Text is
// empty when the text needs none of this; Misspelt names each END line read as another, with the line
// it was read as.
struct TPreparedIcsText {
  std::string Text;
  std::vector<std::pair<std::string, std::string>> Misspelt;
};
TPreparedIcsText PreparedIcsText(const std::string& text);

// The names (SUMMARY, else UID, else "") of the events whose properties stand outside any event: a
// start (DTSTART) directly in the calendar or in a component of no known kind.
std::vector<std::string> DamagedEvents(const std::string& text);

// A rule the library refused, read again without its parts that cannot be read (a negative COUNT, a
// COUNT beside an UNTIL, an unknown part); Dropped names them. Read is False when no FREQ is left.
struct TRepairedRule {
  bool Read = false;
  icalrecurrencetype Rule{};
  std::vector<std::string> Dropped;
};
TRepairedRule RepairRule(const std::string& text);

// The rule text of the library's note that it removed an RRULE it could not read (an X-LIC-ERROR
// value); empty when the note is about something else.
std::string RefusedRuleText(const char* error);

}  // namespace ost
