// Runs the built calendartool on iCalendar files of the constructs real calendar exports use: the
// days listed are the ones RFC 5545 gives (worked out by hand for each fixture), and whatever cannot
// be read, or is cut, is said in one line on stderr naming the file and the event, the rest listed
// with status 0. Rules that never match, or match every second, end at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/ToolRun.h"

#ifdef OST_CALENDARTOOL

namespace ost {
namespace {

using test::TToolRun;

class CalendarToolIcsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("calendartool-ics-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Writes a calendar of Events (VTIMEZONE components may stand among them) as File.
  std::string Write(const std::string& file, const std::string& events) {
    std::ofstream(dir_ / file, std::ios::binary)
        << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//DE\r\n" << events << "END:VCALENDAR\r\n";
    return file;
  }
  TToolRun Tool(const std::string& args) {
    return test::RunTool(dir_, std::string("env TZ=Europe/Berlin LC_ALL=C.UTF-8 '") + OST_CALENDARTOOL + "' " + args);
  }

  std::filesystem::path dir_;
};

std::string Event(const std::string& lines) {
  return "BEGIN:VEVENT\r\nDTSTAMP:20240101T000000Z\r\n" + lines + "END:VEVENT\r\n";
}

// The zone of one of the other systems' naming, as its exports define it.
const char* const kWindowsZone =
    "BEGIN:VTIMEZONE\r\nTZID:GMT Standard Time\r\n"
    "BEGIN:STANDARD\r\nDTSTART:16011028T020000\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\r\n"
    "TZOFFSETFROM:+0100\r\nTZOFFSETTO:-0000\r\nEND:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:16010325T010000\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\r\n"
    "TZOFFSETFROM:-0000\r\nTZOFFSETTO:+0100\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";

TEST_F(CalendarToolIcsTest, ConstructsOfRealExportsGiveTheDaysTheStandardGives) {
  struct TCase {
    const char* name;
    const char* year;
    std::string events;
    const char* expected;
    const char* said;  // a text the stderr line holds; nullptr: stderr stays empty
  };
  const TCase cases[] = {
      {"the same rule twice counts once", "2024",
       Event("UID:a@test\r\nSUMMARY:Monat\r\nDTSTART;VALUE=DATE:20240101\r\nRRULE:FREQ=MONTHLY;COUNT=3\r\n"
             "RRULE:FREQ=MONTHLY;COUNT=3\r\n"),
       "2024-01-01\tMonat\n2024-02-01\tMonat\n2024-03-01\tMonat\n", nullptr},
      {"two rules: the union of their days", "2024",
       Event("UID:b@test\r\nSUMMARY:Beide\r\nDTSTART;VALUE=DATE:20240101\r\nRRULE:FREQ=MONTHLY;COUNT=3\r\n"
             "RRULE:FREQ=WEEKLY;COUNT=2\r\n"),
       "2024-01-01\tBeide\n2024-01-08\tBeide\n2024-02-01\tBeide\n2024-03-01\tBeide\n", nullptr},
      // Every fourth Monday from Monday 1 January up to 31 March; the COUNT beside UNTIL is passed over.
      {"an invalid COUNT beside UNTIL", "2024",
       Event("UID:c@test\r\nSUMMARY:Vierwochen\r\nDTSTART;VALUE=DATE:20240101\r\n"
             "RRULE:FREQ=WEEKLY;UNTIL=20240331;COUNT=-1;INTERVAL=4;BYDAY=MO\r\n"),
       "2024-01-01\tVierwochen\n2024-01-29\tVierwochen\n2024-02-26\tVierwochen\n2024-03-25\tVierwochen\n",
       "COUNT=-1"},
      // Thursdays 9, 16 and 23 April 2020; the 16th moved to the 17th by an occurrence named in a zone
      // of the other systems' naming (midnight there is 23:00 UTC the day before).
      {"a moved occurrence named in another system's zone", "2020",
       std::string(kWindowsZone) +
           Event("UID:d@test\r\nSUMMARY:Treffen\r\nDTSTART;VALUE=DATE:20200409\r\nDTEND;VALUE=DATE:20200410\r\n"
                 "RRULE:FREQ=WEEKLY;COUNT=3\r\n") +
           Event("UID:d@test\r\nSUMMARY:Treffen\r\nRECURRENCE-ID;TZID=GMT Standard Time:20200416T000000\r\n"
                 "DTSTART;VALUE=DATE:20200417\r\nDTEND;VALUE=DATE:20200418\r\n"),
       "2020-04-09\tTreffen\n2020-04-17\tTreffen\n2020-04-23\tTreffen\n", nullptr},
      // The newer series (SEQUENCE 1) replaces the older, and the older one's moved occurrence goes with it.
      {"the higher SEQUENCE replaces the series", "2024",
       Event("UID:e@test\r\nSEQUENCE:0\r\nSUMMARY:Alt\r\nDTSTART;VALUE=DATE:20240105\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\n") +
           Event("UID:e@test\r\nSEQUENCE:0\r\nSUMMARY:Alt verschoben\r\nRECURRENCE-ID;VALUE=DATE:20240112\r\n"
                 "DTSTART;VALUE=DATE:20240113\r\n") +
           Event("UID:e@test\r\nSEQUENCE:1\r\nSUMMARY:Neu\r\nDTSTART;VALUE=DATE:20240110\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\n"),
       "2024-01-10\tNeu\n2024-01-17\tNeu\n", nullptr},
      // Tuesdays from 2 January; from the 16th on every occurrence is a day later under a new title.
      {"RANGE=THISANDFUTURE changes the later occurrences", "2024",
       Event("UID:f@test\r\nSUMMARY:Kurs\r\nDTSTART;TZID=Europe/Berlin:20240102T100000\r\nDURATION:PT1H\r\n"
             "RRULE:FREQ=WEEKLY;COUNT=5\r\n") +
           Event("UID:f@test\r\nSUMMARY:Kurs neu\r\nRECURRENCE-ID;RANGE=THISANDFUTURE;TZID=Europe/Berlin:20240116T100000\r\n"
                 "DTSTART;TZID=Europe/Berlin:20240117T100000\r\nDURATION:PT1H\r\n"),
       "2024-01-02\tKurs\n2024-01-09\tKurs\n2024-01-17\tKurs neu\n2024-01-24\tKurs neu\n2024-01-31\tKurs neu\n", nullptr},
      {"a cancelled occurrence stays off", "2024",
       Event("UID:g@test\r\nSUMMARY:Woche\r\nDTSTART;VALUE=DATE:20240101\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n") +
           Event("UID:g@test\r\nSUMMARY:Woche\r\nRECURRENCE-ID;VALUE=DATE:20240108\r\nDTSTART;VALUE=DATE:20240108\r\n"
                 "STATUS:CANCELLED\r\n"),
       "2024-01-01\tWoche\n2024-01-15\tWoche\n", nullptr},
      // Every 25 hours from midnight: 1 January 00:00, 2 January 01:00, 3 January 02:00.
      {"by the hour", "2024",
       Event("UID:h@test\r\nSUMMARY:Stunden\r\nDTSTART:20240101T000000\r\nRRULE:FREQ=HOURLY;INTERVAL=25;COUNT=3\r\n"),
       "2024-01-01\tStunden\n2024-01-02\tStunden\n2024-01-03\tStunden\n", nullptr},
      // A thousand minutes from midnight of the first Tuesday of November 2024 (Friday the 1st).
      {"by the minute, on a weekday of one month", "2024",
       Event("UID:i@test\r\nSUMMARY:Wahl\r\nDTSTART:20240101T000000\r\nRRULE:FREQ=MINUTELY;COUNT=1000;BYMONTH=11;BYDAY=1TU\r\n"),
       "2024-11-05\tWahl\n", nullptr},
      {"a rule by the minute that never matches", "2024",
       Event("UID:j@test\r\nSUMMARY:Nie\r\nDTSTART:20240101T100000\r\nRRULE:FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30\r\n"), "",
       "Nie"},
      {"a rule by the second that never matches", "2024",
       Event("UID:k@test\r\nSUMMARY:Niemals\r\nDTSTART:20240101T100000\r\nRRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30\r\n"),
       "", "Niemals"},
      // Every second on the last day of February only: 29 February in a leap year.
      {"by the second on one day", "2024",
       Event("UID:l@test\r\nSUMMARY:Schalttag\r\nDTSTART:20240101T000000\r\nRRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=-1\r\n"),
       "2024-02-29\tSchalttag\n", nullptr},
      // An unknown FREQ: the event keeps its first day, and the rule that cannot be read is said.
      {"a misspelt FREQ", "2024",
       Event("UID:m@test\r\nSUMMARY:Monatlich\r\nDTSTART;VALUE=DATE:20240105\r\nRRULE:FREQ=MONTLY\r\n"),
       "2024-01-05\tMonatlich\n", "FREQ=MONTLY"},
      // The damaged event's lines end up in the calendar; the one after it is read.
      {"a damaged BEGIN line", "2024",
       "BEGN:VEVENT\r\nUID:n@test\r\nSUMMARY:Beschädigt\r\nDTSTART;VALUE=DATE:20240201\r\nEND:VEVENT\r\n" +
           Event("UID:o@test\r\nSUMMARY:Heil\r\nDTSTART;VALUE=DATE:20240301\r\n"),
       "2024-03-01\tHeil\n", "Beschädigt"},
  };
  int i = 0;
  for (const TCase& c : cases) {
    const std::string file = Write("fall" + std::to_string(++i) + ".ics", c.events);
    const TToolRun run = Tool("events " + file + " " + c.year);
    EXPECT_EQ(run.Status, 0) << c.name << ": " << run.Err;
    EXPECT_EQ(run.Out, c.expected) << c.name;
    if (!c.said) {
      EXPECT_EQ(run.Err, "") << c.name;
      continue;
    }
    EXPECT_EQ(run.Err.rfind("calendartool: " + file + ": ", 0), 0u) << c.name << ": " << run.Err;
    EXPECT_NE(run.Err.find(c.said), std::string::npos) << c.name << ": " << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << c.name << ": " << run.Err;
  }
}

// A daily series (9:00 Berlin) of which 300 occurrences moved to 11:00 the same day, named half in
// the series' zone and half in UTC (07:00 or 08:00 Z by summer time, 31 March to 26 October 2024),
// as exports of web calendars write them: every day of 2024 once, the moved ones under their title.
TEST_F(CalendarToolIcsTest, ManyMovedOccurrencesLoseAndDoubleNone) {
  std::string events = Event("UID:s@test\r\nSUMMARY:Serie\r\nDTSTART;TZID=Europe/Berlin:20240101T090000\r\n"
                             "DURATION:PT30M\r\nRRULE:FREQ=DAILY\r\n");
  std::string expected;
  int moved = 0;
  for (int month = 1; month <= 12; ++month) {
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int day = 1; day <= kDays[month - 1]; ++day) {
      char date[32];
      std::snprintf(date, sizeof date, "2024%02d%02d", month, day);
      const bool move = (month * 31 + day) % 6 != 0 && moved < 300;
      std::string iso = std::string(date).substr(0, 4) + "-" + std::string(date).substr(4, 2) + "-" + std::string(date).substr(6, 2);
      expected += iso + (move ? "\tSerie verschoben\n" : "\tSerie\n");
      if (!move) continue;
      const bool summer = (month > 3 || (month == 3 && day >= 31)) && (month < 10 || (month == 10 && day <= 26));
      const std::string id = moved % 2 ? std::string("RECURRENCE-ID:") + date + (summer ? "T070000Z" : "T080000Z")
                                       : std::string("RECURRENCE-ID;TZID=Europe/Berlin:") + date + "T090000";
      events += Event("UID:s@test\r\nSEQUENCE:1\r\nSUMMARY:Serie verschoben\r\n" + id +
                      "\r\nDTSTART;TZID=Europe/Berlin:" + date + "T110000\r\nDURATION:PT30M\r\n");
      ++moved;
    }
  }
  ASSERT_EQ(moved, 300);
  const TToolRun run = Tool("events " + Write("serie.ics", events) + " 2024");
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(run.Out, expected);
}

// The import counts what it leaves out and names it; a list of 9,999 added dates is read whole.
TEST_F(CalendarToolIcsTest, ImportCountsAndNamesWhatItLeavesOut) {
  std::string dates;
  for (int i = 0; i < 9999; ++i) {
    // Days 1 January 2000 on, through the civil calendar.
    const int z = 10957 + i + 719468;  // days since 1970 plus the shift to 1 March of year 0
    const int era = z / 146097, doe = z - era * 146097;
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
    const int d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9, y = yoe + era * 400 + (m <= 2);
    char date[48];
    std::snprintf(date, sizeof date, "%s%04d%02d%02d", i ? "," : "", y, m, d);
    dates += date;
  }
  ASSERT_EQ(dates.substr(dates.size() - 8), "20270517") << "9,999 days from 1 January 2000";
  const std::string many =
      Write("viele.ics", Event("UID:r@test\r\nSUMMARY:Tage\r\nDTSTART;VALUE=DATE:19991231\r\nRDATE;VALUE=DATE:" + dates + "\r\n"));
  const TToolRun all = Tool("import-ics " + many + " viele.kal 1999 2027");
  EXPECT_EQ(all.Status, 0) << all.Err;
  EXPECT_EQ(all.Out, "10000 imported, 0 left out\n");
  EXPECT_EQ(all.Err, "");

  const std::string damaged = Write(
      "teils.ics", "BEGIN:VEVENX\r\nUID:x@test\r\nSUMMARY:Unbekannt\r\nDTSTART;VALUE=DATE:20240201\r\nEND:VEVENX\r\n" +
                       Event("UID:y@test\r\nSUMMARY:Falsch\r\nDTSTART;VALUE=DATE:20240105\r\nRRULE:FREQ=MONTLY\r\n") +
                       Event("UID:z@test\r\nSUMMARY:Gut\r\nDTSTART;VALUE=DATE:20240301\r\n"));
  const TToolRun part = Tool("import-ics " + damaged + " teils.kal 2024 2024");
  EXPECT_EQ(part.Status, 0) << part.Err;
  EXPECT_EQ(part.Out, "2 imported, 2 left out\n");
  EXPECT_EQ(part.Err.rfind("calendartool: " + damaged + ": ", 0), 0u) << part.Err;
  EXPECT_NE(part.Err.find("Unbekannt"), std::string::npos) << part.Err;
  EXPECT_NE(part.Err.find("Falsch"), std::string::npos) << part.Err;
  EXPECT_EQ(std::count(part.Err.begin(), part.Err.end(), '\n'), 1) << part.Err;
}

}  // namespace
}  // namespace ost

#endif
