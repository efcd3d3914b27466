// iCalendar texts of the constructs real calendar exports carry, each with the days RFC 5545 gives for
// it (worked out by hand): several rules, a rule part that cannot be read, moved occurrences named in
// another zone or form, series replaced by a higher SEQUENCE, changes of every later occurrence, a
// damaged BEGIN line, a misspelt END line, rules by the month or the year that select no day at all,
// properties whose value or line cannot be read. The calendar tool reads them from files, the dynamic
// event tree from the desktop's calendar store; both must give these days.
#pragma once

#include <string>
#include <vector>

namespace ost::test {

// One VEVENT of the given property lines.
inline std::string IcsEvent(const std::string& lines) {
  return "BEGIN:VEVENT\r\nDTSTAMP:20240101T000000Z\r\n" + lines + "END:VEVENT\r\n";
}

// A whole calendar of Events (VTIMEZONE components may stand among them).
inline std::string IcsCalendar(const std::string& events) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//DE\r\n" + events + "END:VCALENDAR\r\n";
}

// The zone of one of the other systems' naming, as its exports define it.
inline const char* const kOtherSystemsZone =
    "BEGIN:VTIMEZONE\r\nTZID:GMT Standard Time\r\n"
    "BEGIN:STANDARD\r\nDTSTART:16011028T020000\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\r\n"
    "TZOFFSETFROM:+0100\r\nTZOFFSETTO:-0000\r\nEND:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:16010325T010000\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\r\n"
    "TZOFFSETFROM:-0000\r\nTZOFFSETTO:+0100\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";

// The local zone the days below are worked out for (they hold in most others as well).
inline const char* const kExportCasesZone = "Europe/Berlin";

struct TIcsExportCase {
  const char* name;
  int year;
  std::string events;    // the calendar's components, without the VCALENDAR around them
  const char* expected;  // "YYYY-MM-DD\tTitle\n" for every day of Year and event on it, in order
  const char* said;      // a text the one line about what was not read holds; nullptr: nothing is said
};

// An event of one day (all day) on Date ("YYYYMMDD") titled Title.
inline std::string IcsDay(const std::string& title, const std::string& date) {
  return IcsEvent("UID:" + title + "@test\r\nSUMMARY:" + title + "\r\nDTSTART;VALUE=DATE:" + date + "\r\n");
}

// An event of a rule by the month or the year that selects no day, between two that are read
// (kAroundNoDay).
inline std::string NoDayBetween(const std::string& rule) {
  return IcsDay("Vorher", "20260301") +
         IcsEvent("UID:nie@test\r\nSUMMARY:Nie\r\nDTSTART;VALUE=DATE:20260105\r\nRRULE:" + rule + "\r\n") +
         IcsDay("Nachher", "20260302");
}
inline const char* const kAroundNoDay = "2026-03-01\tVorher\n2026-03-02\tNachher\n";

inline std::vector<TIcsExportCase> IcsExportCases() {
  std::string twentyNever;
  for (int i = 1; i <= 20; ++i)
    twentyNever += IcsEvent("UID:nie" + std::to_string(i) + "@test\r\nSUMMARY:Nie " + std::to_string(i) +
                            "\r\nDTSTART;VALUE=DATE:20260105\r\nRRULE:FREQ=MONTHLY;BYSETPOS=2;BYDAY=MO;"
                            "BYMONTHDAY=1,2,3,4,5,6,7\r\n");
  return {
      {"the same rule twice counts once", 2024,
       IcsEvent("UID:a@test\r\nSUMMARY:Monat\r\nDTSTART;VALUE=DATE:20240101\r\nRRULE:FREQ=MONTHLY;COUNT=3\r\n"
                "RRULE:FREQ=MONTHLY;COUNT=3\r\n"),
       "2024-01-01\tMonat\n2024-02-01\tMonat\n2024-03-01\tMonat\n", nullptr},
      {"two rules: the union of their days", 2024,
       IcsEvent("UID:b@test\r\nSUMMARY:Beide\r\nDTSTART;VALUE=DATE:20240101\r\nRRULE:FREQ=MONTHLY;COUNT=3\r\n"
                "RRULE:FREQ=WEEKLY;COUNT=2\r\n"),
       "2024-01-01\tBeide\n2024-01-08\tBeide\n2024-02-01\tBeide\n2024-03-01\tBeide\n", nullptr},
      // Every fourth Monday from Monday 1 January up to 31 March; the COUNT beside UNTIL is passed over.
      {"an invalid COUNT beside UNTIL", 2024,
       IcsEvent("UID:c@test\r\nSUMMARY:Vierwochen\r\nDTSTART;VALUE=DATE:20240101\r\n"
                "RRULE:FREQ=WEEKLY;UNTIL=20240331;COUNT=-1;INTERVAL=4;BYDAY=MO\r\n"),
       "2024-01-01\tVierwochen\n2024-01-29\tVierwochen\n2024-02-26\tVierwochen\n2024-03-25\tVierwochen\n",
       "COUNT=-1"},
      // Thursdays 9, 16 and 23 April 2020; the 16th moved to the 17th by an occurrence named in a zone
      // of the other systems' naming (midnight there is 23:00 UTC the day before).
      {"a moved occurrence named in another system's zone", 2020,
       std::string(kOtherSystemsZone) +
           IcsEvent("UID:d@test\r\nSUMMARY:Treffen\r\nDTSTART;VALUE=DATE:20200409\r\nDTEND;VALUE=DATE:20200410\r\n"
                    "RRULE:FREQ=WEEKLY;COUNT=3\r\n") +
           IcsEvent("UID:d@test\r\nSUMMARY:Treffen\r\nRECURRENCE-ID;TZID=GMT Standard Time:20200416T000000\r\n"
                    "DTSTART;VALUE=DATE:20200417\r\nDTEND;VALUE=DATE:20200418\r\n"),
       "2020-04-09\tTreffen\n2020-04-17\tTreffen\n2020-04-23\tTreffen\n", nullptr},
      // The newer series (SEQUENCE 1) replaces the older, and the older one's moved occurrence goes with it.
      {"the higher SEQUENCE replaces the series", 2024,
       IcsEvent("UID:e@test\r\nSEQUENCE:0\r\nSUMMARY:Alt\r\nDTSTART;VALUE=DATE:20240105\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\n") +
           IcsEvent("UID:e@test\r\nSEQUENCE:0\r\nSUMMARY:Alt verschoben\r\nRECURRENCE-ID;VALUE=DATE:20240112\r\n"
                    "DTSTART;VALUE=DATE:20240113\r\n") +
           IcsEvent("UID:e@test\r\nSEQUENCE:1\r\nSUMMARY:Neu\r\nDTSTART;VALUE=DATE:20240110\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\n"),
       "2024-01-10\tNeu\n2024-01-17\tNeu\n", nullptr},
      // Tuesdays from 2 January; from the 16th on every occurrence is a day later under a new title.
      {"RANGE=THISANDFUTURE changes the later occurrences", 2024,
       IcsEvent("UID:f@test\r\nSUMMARY:Kurs\r\nDTSTART;TZID=Europe/Berlin:20240102T100000\r\nDURATION:PT1H\r\n"
                "RRULE:FREQ=WEEKLY;COUNT=5\r\n") +
           IcsEvent("UID:f@test\r\nSUMMARY:Kurs neu\r\nRECURRENCE-ID;RANGE=THISANDFUTURE;TZID=Europe/Berlin:20240116T100000\r\n"
                    "DTSTART;TZID=Europe/Berlin:20240117T100000\r\nDURATION:PT1H\r\n"),
       "2024-01-02\tKurs\n2024-01-09\tKurs\n2024-01-17\tKurs neu\n2024-01-24\tKurs neu\n2024-01-31\tKurs neu\n", nullptr},
      {"a cancelled occurrence stays off", 2024,
       IcsEvent("UID:g@test\r\nSUMMARY:Woche\r\nDTSTART;VALUE=DATE:20240101\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n") +
           IcsEvent("UID:g@test\r\nSUMMARY:Woche\r\nRECURRENCE-ID;VALUE=DATE:20240108\r\nDTSTART;VALUE=DATE:20240108\r\n"
                    "STATUS:CANCELLED\r\n"),
       "2024-01-01\tWoche\n2024-01-15\tWoche\n", nullptr},
      // Every 25 hours from midnight: 1 January 00:00, 2 January 01:00, 3 January 02:00.
      {"by the hour", 2024,
       IcsEvent("UID:h@test\r\nSUMMARY:Stunden\r\nDTSTART:20240101T000000\r\nRRULE:FREQ=HOURLY;INTERVAL=25;COUNT=3\r\n"),
       "2024-01-01\tStunden\n2024-01-02\tStunden\n2024-01-03\tStunden\n", nullptr},
      // A thousand minutes from midnight of the first Tuesday of November 2024 (Friday the 1st).
      {"by the minute, on a weekday of one month", 2024,
       IcsEvent("UID:i@test\r\nSUMMARY:Wahl\r\nDTSTART:20240101T000000\r\nRRULE:FREQ=MINUTELY;COUNT=1000;BYMONTH=11;BYDAY=1TU\r\n"),
       "2024-11-05\tWahl\n", nullptr},
      {"a rule by the minute that never matches", 2024,
       IcsEvent("UID:j@test\r\nSUMMARY:Nie\r\nDTSTART:20240101T100000\r\nRRULE:FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30\r\n"),
       "", "Nie"},
      {"a rule by the second that never matches", 2024,
       IcsEvent("UID:k@test\r\nSUMMARY:Niemals\r\nDTSTART:20240101T100000\r\nRRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30\r\n"),
       "", "Niemals"},
      // Every second on the last day of February only: 29 February in a leap year.
      {"by the second on one day", 2024,
       IcsEvent("UID:l@test\r\nSUMMARY:Schalttag\r\nDTSTART:20240101T000000\r\nRRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=-1\r\n"),
       "2024-02-29\tSchalttag\n", nullptr},
      // An unknown FREQ: the event keeps its first day, and the rule that cannot be read is said.
      {"a misspelt FREQ", 2024,
       IcsEvent("UID:m@test\r\nSUMMARY:Monatlich\r\nDTSTART;VALUE=DATE:20240105\r\nRRULE:FREQ=MONTLY\r\n"),
       "2024-01-05\tMonatlich\n", "FREQ=MONTLY"},
      // The damaged event's lines end up in the calendar; the one after it is read.
      {"a damaged BEGIN line", 2024,
       "BEGN:VEVENT\r\nUID:n@test\r\nSUMMARY:Beschädigt\r\nDTSTART;VALUE=DATE:20240201\r\nEND:VEVENT\r\n" +
           IcsEvent("UID:o@test\r\nSUMMARY:Heil\r\nDTSTART;VALUE=DATE:20240301\r\n"),
       "2024-03-01\tHeil\n", "Beschädigt"},
      // A misspelt END of a to-do between two events ends the to-do; the events around it are read.
      {"a misspelt END line of a to-do", 2026,
       IcsDay("Vorher", "20260301") + "BEGIN:VTODO\r\nUID:t@test\r\nSUMMARY:Aufgabe\r\nEND:VTOOD\r\n" +
           IcsDay("Nachher", "20260302"),
       "2026-03-01\tVorher\n2026-03-02\tNachher\n", "„END:VTOOD“: die Zeile ist beschädigt und wurde als END:VTODO gelesen"},
      {"a misspelt END line of an event", 2026,
       "BEGIN:VEVENT\r\nUID:v@test\r\nSUMMARY:Vorher\r\nDTSTART;VALUE=DATE:20260301\r\nEND:VEVNT\r\n" +
           IcsDay("Nachher", "20260302"),
       "2026-03-01\tVorher\n2026-03-02\tNachher\n", "END:VEVNT"},
      // Rules whose months or years never have the day they name: said at once, as is each of twenty.
      {"the second of one Monday", 2026, NoDayBetween("FREQ=MONTHLY;BYSETPOS=2;BYDAY=MO;BYMONTHDAY=1,2,3,4,5,6,7"),
       kAroundNoDay, "„Nie“: die Wiederholung FREQ=MONTHLY;BYDAY=MO;BYMONTHDAY=1,2,3,4,5,6,7;BYSETPOS=2 trifft auf keinen Tag"},
      {"the last but one of one Monday", 2026, NoDayBetween("FREQ=MONTHLY;BYSETPOS=-2;BYDAY=MO;BYMONTHDAY=1,2,3,4,5,6,7"),
       kAroundNoDay, "BYSETPOS=-2 trifft auf keinen Tag"},
      {"the seventh Monday of a month, counted", 2026, NoDayBetween("FREQ=MONTHLY;BYDAY=MO;BYSETPOS=7;COUNT=5"),
       kAroundNoDay, "BYSETPOS=7 trifft auf keinen Tag"},
      {"the 366th Monday of a month, until a day", 2026, NoDayBetween("FREQ=MONTHLY;BYDAY=MO;BYSETPOS=366;UNTIL=20270101"),
       kAroundNoDay, "BYSETPOS=366 trifft auf keinen Tag"},
      {"the 366th Monday of a year", 2026, NoDayBetween("FREQ=YEARLY;BYDAY=MO;BYSETPOS=366;UNTIL=20300101"),
       kAroundNoDay, "BYSETPOS=366 trifft auf keinen Tag"},
      {"a day of February only in months of other names", 2026,
       NoDayBetween("FREQ=MONTHLY;BYMONTH=2;BYMONTHDAY=30,31,1;BYSETPOS=3"), kAroundNoDay, "BYSETPOS=3 trifft auf keinen Tag"},
      {"twenty events of a rule without a day", 2026,
       IcsDay("Vorher", "20260301") + twentyNever + IcsDay("Nachher", "20260302"),
       kAroundNoDay,
       "„Nie 5“: die Wiederholung FREQ=MONTHLY;BYDAY=MO;BYMONTHDAY=1,2,3,4,5,6,7;BYSETPOS=2 trifft auf keinen Tag; "
       "und 15 weitere"},
      // The last day of a leap year has no day in 2026, which loses nothing.
      {"a day only leap years have", 2026, NoDayBetween("FREQ=YEARLY;BYYEARDAY=366"), kAroundNoDay, nullptr},
      {"a day only leap years have, in one", 2028,
       IcsEvent("UID:s@test\r\nSUMMARY:Silvester\r\nDTSTART;VALUE=DATE:20240101\r\nRRULE:FREQ=YEARLY;BYYEARDAY=366\r\n"),
       "2028-12-31\tSilvester\n", nullptr},
      // Values and lines the library cannot read: the event keeps what it can, the rest is named.
      {"an end date that cannot be read", 2026,
       IcsEvent("UID:e@test\r\nSUMMARY:Zwei Tage\r\nDTSTART;VALUE=DATE:20260310\r\nDTEND;VALUE=DATE:2026XX12\r\n"),
       "2026-03-10\tZwei Tage\n", "„Zwei Tage“: die Eigenschaft DTEND:2026XX12 ist nicht lesbar und wurde übergangen"},
      {"a rule line without its colon", 2026,
       IcsEvent("UID:j@test\r\nSUMMARY:Jahrestag\r\nDTSTART;VALUE=DATE:20250310\r\nRRULE*FREQ=YEARLY\r\n") +
           IcsDay("Danach", "20260401"),
       "2026-04-01\tDanach\n", "„Jahrestag“: die Zeile RRULE*FREQ=YEARLY ist nicht lesbar und wurde übergangen"},
      {"a date of a list that cannot be read", 2026,
       IcsEvent("UID:l@test\r\nSUMMARY:Liste\r\nDTSTART;VALUE=DATE:20260310\r\nRDATE;VALUE=DATE:20260320,2026XX21\r\n"),
       "2026-03-10\tListe\n2026-03-20\tListe\n", "die Eigenschaft RDATE:2026XX21 ist nicht lesbar"},
      // Empty values, as exports write them, lose nothing.
      {"empty properties", 2026,
       IcsEvent("UID:x@test\r\nSUMMARY:Leer\r\nLOCATION:\r\nDESCRIPTION:\r\nDTSTART;VALUE=DATE:20260310\r\n"),
       "2026-03-10\tLeer\n", nullptr},
  };
}

}  // namespace ost::test
