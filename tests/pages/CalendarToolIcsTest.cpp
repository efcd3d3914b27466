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

#include "pages/CalendarExportCases.h"
#include "support/ToolRun.h"

#ifdef OST_CALENDARTOOL

namespace ost {
namespace {

using test::IcsEvent;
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
    std::ofstream(dir_ / file, std::ios::binary) << test::IcsCalendar(events);
    return file;
  }
  TToolRun Tool(const std::string& args) {
    return test::RunTool(
        dir_, std::string("env TZ=") + test::kExportCasesZone + " LC_ALL=C.UTF-8 '" + OST_CALENDARTOOL + "' " + args);
  }

  std::filesystem::path dir_;
};

TEST_F(CalendarToolIcsTest, ConstructsOfRealExportsGiveTheDaysTheStandardGives) {
  int i = 0;
  for (const test::TIcsExportCase& c : test::IcsExportCases()) {
    const std::string file = Write("fall" + std::to_string(++i) + ".ics", c.events);
    const TToolRun run = Tool("events " + file + " " + std::to_string(c.year));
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
  std::string events = IcsEvent("UID:s@test\r\nSUMMARY:Serie\r\nDTSTART;TZID=Europe/Berlin:20240101T090000\r\n"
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
      events += IcsEvent("UID:s@test\r\nSEQUENCE:1\r\nSUMMARY:Serie verschoben\r\n" + id +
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

// A misspelt END line ends the component it stands for, down to the calendar itself; the line is
// named and every event read. An END whose BEGIN line is damaged is still left out (see the export
// cases).
TEST_F(CalendarToolIcsTest, MisspeltEndLinesEndWhatTheyStandFor) {
  const std::string days = "2026-03-01\tVorher\n2026-03-02\tNachher\n";
  const struct {
    const char* name;
    std::string text;
    const char* said;
  } cases[] = {
      {"kalender.ics",
       "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + test::IcsDay("Vorher", "20260301") + test::IcsDay("Nachher", "20260302") +
           "END:VCALENDR\r\n",
       "„END:VCALENDR“: die Zeile ist beschädigt und wurde als END:VCALENDAR gelesen"},
      {"erinnerung.ics",
       test::IcsCalendar("BEGIN:VEVENT\r\nUID:v@test\r\nSUMMARY:Vorher\r\nDTSTART;VALUE=DATE:20260301\r\n"
                         "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nEND:VALRM\r\nEND:VEVENT\r\n" +
                         test::IcsDay("Nachher", "20260302")),
       "„END:VALRM“: die Zeile ist beschädigt und wurde als END:VALARM gelesen"},
  };
  for (const auto& c : cases) {
    std::ofstream(dir_ / c.name, std::ios::binary) << c.text;
    const TToolRun run = Tool(std::string("events ") + c.name + " 2026");
    EXPECT_EQ(run.Status, 0) << c.name << ": " << run.Err;
    EXPECT_EQ(run.Out, days) << c.name;
    EXPECT_EQ(run.Err, std::string("calendartool: ") + c.name + ": nicht alles gelesen: " + c.said + "\n") << c.name;
  }
}

// Files cut short, or whose BEGIN and END lines do not match, and lines the reader cannot read: every
// event whose lines are whole is listed, and the one line on stderr names the cut and what was left
// out or read otherwise than written, as the line stands in the file. An event the file ends in may
// have lost any of its lines, the last one half written (a COUNT=1 that was COUNT=12): it is left
// out. Only a text without a calendar is no calendar.
TEST_F(CalendarToolIcsTest, FilesCutShortOrDamagedKeepTheirWholeEventsAndNameTheRest) {
  const std::string head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//DE\r\n";
  const std::string before = test::IcsDay("Vorher", "20260301"), after = test::IcsDay("Nachher", "20260302");
  const std::string unended = "BEGIN:VEVENT\r\nUID:n@test\r\nSUMMARY:Nachher\r\nDTSTART;VALUE=DATE:20260302\r\n";
  const std::string bothDays = "2026-03-01\tVorher\n2026-03-02\tNachher\n", firstDay = "2026-03-01\tVorher\n";
  const std::string cutEvent = "die Datei endet ohne END:VCALENDAR; „Nachher“: das Ereignis endet mit der Datei, "
                               "ohne END:VEVENT, und wurde ausgelassen";
  // Mondays 2 to 16 March 2026 (three), and a series of six days from 20 March.
  const auto weekly = [](const std::string& ruleLine) {
    return test::IcsCalendar(
        IcsEvent("UID:w@test\r\nSUMMARY:Woche\r\nDTSTART;VALUE=DATE:20260302\r\n" + ruleLine + "\r\n"));
  };
  const std::string series =
      IcsEvent("UID:s@test\r\nSUMMARY:Serie\r\nDTSTART;VALUE=DATE:20260320\r\nRRULE:FREQ=DAILY;COUNT=6\r\n");
  const std::string unplaced =
      IcsEvent("UID:s@test\r\nSUMMARY:Verschoben\r\nRECURRENCE-ID;VALUE=DATE:2026XX24\r\nDTSTART;VALUE=DATE:20260330\r\n");
  const struct {
    const char* name;
    std::string text;
    int status;
    std::string out;
    std::string said;  // the stderr line after "calendartool: FILE: "; "" for none
  } cases[] = {
      // Cut short.
      {"ohne-kalenderende.ics", head + before + after, 0, bothDays,
       "nicht alles gelesen: die Datei endet ohne END:VCALENDAR"},
      {"im-ereignis.ics", head + before + unended, 0, firstDay, "nicht alles gelesen: " + cutEvent},
      {"in-der-regel.ics", head + before + unended + "RRULE:FREQ=DAILY;COUNT=1", 0, firstDay,
       "nicht alles gelesen: " + cutEvent},
      {"in-der-erinnerung.ics", head + before + unended + "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIG", 0, firstDay,
       "nicht alles gelesen: " + cutEvent},
      {"in-der-ersten-zeile.ics", "BEGIN:VCALEN", 1, "", "kein iCalendar-Text"},
      {"nur-ein-ereignis.ics", before, 1, "", "kein iCalendar-Text"},
      // END lines lost: the component ends where the next line shows it must have.
      {"letztes-ohne-ende.ics", head + before + unended + "END:VCALENDAR\r\n", 0, bothDays,
       "nicht alles gelesen: „Nachher“: die Zeile END:VEVENT fehlt und wurde vor END:VCALENDAR ergänzt"},
      {"vor-dem-naechsten.ics", head + unended + before + "END:VCALENDAR\r\n", 0, bothDays,
       "nicht alles gelesen: „Nachher“: die Zeile END:VEVENT fehlt und wurde vor BEGIN:VEVENT ergänzt"},
      {"erinnerung-ohne-ende.ics",
       test::IcsCalendar(unended + "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nEND:VEVENT\r\n" + before), 0,
       bothDays, "nicht alles gelesen: „Nachher“: die Zeile END:VALARM fehlt und wurde vor END:VEVENT ergänzt"},
      // BEGIN and END lines that do not match: the line named is the one in the file.
      {"fremdes-ende.ics",
       test::IcsCalendar(IcsEvent("UID:v@test\r\nSUMMARY:Vorher\r\nDTSTART;VALUE=DATE:20260301\r\nEND:VALARM\r\n") + after),
       0, bothDays, "nicht alles gelesen: „END:VALARM“: die Zeile beendet nichts, was begonnen wurde, und wurde übergangen"},
      {"verlaengerter-beginn.ics",
       test::IcsCalendar("BEGIN:VEVENTT\r\nUID:v@test\r\nSUMMARY:Vorher\r\nDTSTART;VALUE=DATE:20260301\r\nEND:VEVENT\r\n" + after),
       0, bothDays, "nicht alles gelesen: „BEGIN:VEVENTT“: die Zeile ist beschädigt und wurde als BEGIN:VEVENT gelesen"},
      {"verschriebener-beginn.ics",
       test::IcsCalendar("BEGIN:VEVNT\r\nUID:v@test\r\nSUMMARY:Vorher\r\nDTSTART;VALUE=DATE:20260301\r\nEND:VEVENT\r\n" + after),
       0, bothDays, "nicht alles gelesen: „BEGIN:VEVNT“: die Zeile ist beschädigt und wurde als BEGIN:VEVENT gelesen"},
      // Lines without their colon, with a semicolon: the library quotes them up to it; the event keeps its
      // first day.
      {"regel-stern.ics", weekly("RRULE*FREQ=WEEKLY;COUNT=3"), 0, "2026-03-02\tWoche\n",
       "nicht alles gelesen: „Woche“: die Zeile RRULE*FREQ=WEEKLY… ist nicht lesbar und wurde übergangen"},
      {"regel-leerzeichen.ics", weekly("RRULE FREQ=WEEKLY;COUNT=3"), 0, "2026-03-02\tWoche\n",
       "nicht alles gelesen: „Woche“: die Zeile RRULE FREQ=WEEKLY… ist nicht lesbar und wurde übergangen"},
      {"regel-gleich.ics", weekly("RRULE=FREQ=WEEKLY;COUNT=3"), 0, "2026-03-02\tWoche\n",
       "nicht alles gelesen: „Woche“: die Zeile RRULE=FREQ=WEEKLY… ist nicht lesbar und wurde übergangen"},
      {"regel-lesbar.ics", weekly("RRULE:FREQ=WEEKLY;COUNT=3"), 0,
       "2026-03-02\tWoche\n2026-03-09\tWoche\n2026-03-16\tWoche\n", ""},
      // A continuation of the title that lost its leading blank.
      {"gefaltet.ics",
       test::IcsCalendar(IcsEvent("UID:t@test\r\nSUMMARY:Ter\r\nmin\r\nDTSTART;VALUE=DATE:20260301\r\n")), 0,
       "2026-03-01\tTer\n", "nicht alles gelesen: „Ter“: die Zeile min ist nicht lesbar und wurde übergangen"},
      // A change of one occurrence that names none it can be placed on leaves the series whole; without
      // a series it is an event of its own.
      {"aenderung-ohne-termin.ics", test::IcsCalendar(series + unplaced), 0,
       "2026-03-20\tSerie\n2026-03-21\tSerie\n2026-03-22\tSerie\n2026-03-23\tSerie\n2026-03-24\tSerie\n"
       "2026-03-25\tSerie\n",
       "nicht alles gelesen: „Verschoben“: die Eigenschaft RECURRENCE-ID:2026XX24 ist nicht lesbar: die Änderung ist "
       "keinem Termin der Serie zuzuordnen und wurde ausgelassen"},
      {"aenderung-ohne-serie.ics", test::IcsCalendar(unplaced), 0, "2026-03-30\tVerschoben\n",
       "nicht alles gelesen: „Verschoben“: die Eigenschaft RECURRENCE-ID:2026XX24 ist nicht lesbar und wurde übergangen"},
  };
  for (const auto& c : cases) {
    std::ofstream(dir_ / c.name, std::ios::binary) << c.text;
    const TToolRun run = Tool(std::string("events ") + c.name + " 2026");
    EXPECT_EQ(run.Status, c.status) << c.name << ": " << run.Err;
    EXPECT_EQ(run.Out, c.out) << c.name;
    EXPECT_EQ(run.Err, c.said.empty() ? "" : std::string("calendartool: ") + c.name + ": " + c.said + "\n") << c.name;
  }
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
      Write("viele.ics", IcsEvent("UID:r@test\r\nSUMMARY:Tage\r\nDTSTART;VALUE=DATE:19991231\r\nRDATE;VALUE=DATE:" + dates + "\r\n"));
  const TToolRun all = Tool("import-ics " + many + " viele.kal 1999 2027");
  EXPECT_EQ(all.Status, 0) << all.Err;
  EXPECT_EQ(all.Out, "10000 imported, 0 left out\n");
  EXPECT_EQ(all.Err, "");

  const std::string damaged = Write(
      "teils.ics", "BEGIN:VEVENX\r\nUID:x@test\r\nSUMMARY:Unbekannt\r\nDTSTART;VALUE=DATE:20240201\r\nEND:VEVENX\r\n" +
                       IcsEvent("UID:y@test\r\nSUMMARY:Falsch\r\nDTSTART;VALUE=DATE:20240105\r\nRRULE:FREQ=MONTLY\r\n") +
                       IcsEvent("UID:z@test\r\nSUMMARY:Gut\r\nDTSTART;VALUE=DATE:20240301\r\n"));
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
