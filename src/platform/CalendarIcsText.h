// The raw iCalendar text around what the iCalendar library reads of it: date lists longer than the
// library takes in one line, events whose BEGIN line is damaged (the library leaves them out without
// a word), and repetition rules that the library refuses whole for one bad part.
//
// Threads: no state.
#pragma once

#include <libical/ical.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ost {

// The text as the library is to read it: every RDATE and EXDATE line of many values split into lines
// of a few hundred each (the library keeps the first 500 of one line), and the components' BEGIN and
// END lines made to match. The library ends the innermost component at any END line, whatever it
// names, and keeps nothing of a text whose components are not all ended:
// - a BEGIN of a kind the library reads as another (BEGIN:VEVENTT, a VEVENT to it) is read as that one;
// - an END of a kind not begun is dropped (its BEGIN line was damaged, and the library would end the
//   calendar there), unless the innermost component is never ended before the one around it ends
//   (or the text, for the outermost); then the line ends it (a misspelt END:VTOOD of a VTODO), or,
//   when it names a kind the library knows and the innermost one's BEGIN does not, the BEGIN line
//   was the damaged one and is read as the BEGIN of the END's kind (BEGIN:VEVNT up to END:VEVENT);
// - components left open where the component around them ends, where a calendar begins, where a
//   component begins that stands only directly in a calendar (an event, a to-do, a zone, ...), or
//   one of their own kind, are ended there: their END line was lost;
// - components still open where the text ends are ended after its last line, except an event (and
//   what stands in it): the text was cut in the middle of it, and the event is left out.
// Text is empty when the text needs none of this.
struct TPreparedIcsText {
  std::string Text;
  // Each line read as another: the line as written, and as read.
  std::vector<std::pair<std::string, std::string>> Misspelt;
  // END lines dropped that ended nothing begun, except those of a component whose BEGIN line is
  // damaged and whose start (DTSTART) DamagedEvents names.
  std::vector<std::string> Stray;
  // A component ended where its END line is missing: how messages name it (the SUMMARY, else UID, of
  // the event it is or stands in; "" for a calendar or a component of no event), its kind and the
  // line it was ended before.
  struct TUnended {
    std::string Event;
    std::string Kind;
    std::string Before;
  };
  std::vector<TUnended> Unended;
  // Where the text ends inside components: the kind of the outermost ("" when it ends whole), and the
  // event left out, named as above, when it ends inside one.
  std::string CutInside;
  std::optional<std::string> CutEvent;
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
