// iCalendar items taken into event trees: which repetition rules become which repeating events
// (checked on the days they give), multi-day items as ranges, texts that are no calendar, and the
// calendar tool's import-ics and events on a hand-written calendar file.
#include "pages/CalendarEventImport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "pages/CalendarEventTools.h"
#include "pages/PagesTestTools.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

TDateTime Day(const std::string& text) {
  TDateTime value = 0;
  EXPECT_TRUE(ParseIsoDate(text, value)) << text;
  return value;
}

std::string Calendar(const std::string& eventLines) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//DE\r\nBEGIN:VEVENT\r\nUID:1@test\r\n"
         "DTSTAMP:20250101T000000Z\r\nSUMMARY:Termin A\r\n" +
         eventLines + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

// The one event made from a calendar with one item; nullptr when it was left out.
Ref<ITreeItem> ImportOne(const std::string& eventLines, int* errors = nullptr) {
  TIcsCalendarItemSource source(Calendar(eventLines));
  auto tree = Make<TCalendarStaticEventTree>();
  const TCalendarImportResult result = ImportCalendarItems(source, *tree);
  if (errors) *errors = result.Errors;
  const auto events = tree->Events();
  EXPECT_EQ(static_cast<int>(events.size()) + result.Errors, 1);
  return events.empty() ? nullptr : Ref<ITreeItem>(static_cast<ITreeItem*>(events[0]));
}

class CalendarEventImportTest : public test::TPagesServicesTest {};

TEST_F(CalendarEventImportTest, RepetitionRulesGiveTheirDays) {
  struct TCase {
    const char* Lines;
    std::vector<const char*> On, Off;
  } cases[] = {
      {"DTSTART;VALUE=DATE:20240229\r\nRRULE:FREQ=YEARLY\r\n", {"2024-02-29", "2028-02-29"}, {"2025-02-28", "2025-03-01"}},
      {"DTSTART;VALUE=DATE:20250131\r\nRRULE:FREQ=MONTHLY\r\n", {"2025-03-31", "2026-01-31"}, {"2025-02-28", "2025-04-30"}},
      {"DTSTART:20250131T090000\r\nRRULE:FREQ=MONTHLY;BYDAY=FR;BYSETPOS=-1\r\n",
       {"2025-02-28", "2025-05-30"},
       {"2025-02-21", "2025-05-23"}},
      {"DTSTART:20250106T180000\r\nRRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE\r\n",
       {"2025-01-08", "2025-01-20", "2025-01-22"},
       {"2025-01-13", "2025-01-15", "2025-01-21"}},
      {"DTSTART;VALUE=DATE:20250101\r\nRRULE:FREQ=DAILY;INTERVAL=3;COUNT=3\r\n",
       {"2025-01-01", "2025-01-04", "2025-01-07"},
       {"2025-01-05", "2025-01-10", "2024-12-29"}},
      {"DTSTART;VALUE=DATE:20241105\r\nRRULE:FREQ=YEARLY;INTERVAL=2;BYMONTH=11;BYDAY=1TU\r\n",
       {"2026-11-03", "2028-11-07"},
       {"2025-11-04", "2026-11-10"}},
      {"DTSTART;VALUE=DATE:20250101\r\nRRULE:FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR;UNTIL=20250110\r\n",
       {"2025-01-03", "2025-01-06", "2025-01-10"},
       {"2025-01-04", "2025-01-05", "2025-01-13"}},
  };
  for (const TCase& c : cases) {
    const Ref<ITreeItem> item = ImportOne(c.Lines);
    ASSERT_TRUE(item) << c.Lines;
    auto* event = dynamic_cast<TCalendarFixedEventItem*>(item->GetSelf());
    ASSERT_TRUE(event) << c.Lines;
    EXPECT_EQ(event->Properties().Title, "Termin A");
    for (const char* day : c.On) EXPECT_TRUE(event->OccursOn(Day(day))) << c.Lines << day;
    for (const char* day : c.Off) EXPECT_FALSE(event->OccursOn(Day(day))) << c.Lines << day;
  }
}

TEST_F(CalendarEventImportTest, RulesWithoutCounterpartAreCountedNotGuessed) {
  const char* const cases[] = {
      "DTSTART;VALUE=DATE:20250131\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=-1\r\n",
      "DTSTART:20250201T080000\r\nRRULE:FREQ=HOURLY;COUNT=5\r\n",
      "DTSTART;VALUE=DATE:20250106\r\nRRULE:FREQ=MONTHLY;BYDAY=1MO,3MO\r\n",
      "DTSTART;VALUE=DATE:20250106\r\nRRULE:FREQ=YEARLY;BYMONTH=3\r\n",
      "DTSTART;VALUE=DATE:20250106\r\nRRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,MO;WKST=SU\r\n",
      "DTSTART;VALUE=DATE:20250106\r\nRRULE:FREQ=DAILY;BYHOUR=8,9\r\n",
      "DTSTART;VALUE=DATE:20250106\r\nRRULE:FREQ=WEEKLY\r\nRRULE:FREQ=MONTHLY\r\n",
      // Several days each week: as a range it would lose its repetition.
      "DTSTART;VALUE=DATE:20250106\r\nDTEND;VALUE=DATE:20250109\r\nRRULE:FREQ=WEEKLY\r\n",
      "DTEND;VALUE=DATE:20250109\r\n",
  };
  for (const char* lines : cases) {
    int errors = 0;
    EXPECT_FALSE(ImportOne(lines, &errors)) << lines;
    EXPECT_EQ(errors, 1) << lines;
  }
}

TEST_F(CalendarEventImportTest, ItemsOverSeveralDaysBecomeRangesOfTheirDays) {
  struct TCase {
    const char* Lines;
    const char* From;
    const char* To;
  } cases[] = {
      {"DTSTART;VALUE=DATE:20250301\r\nDTEND;VALUE=DATE:20250304\r\n", "2025-03-01", "2025-03-03"},
      {"DTSTART:20250301T100000\r\nDTEND:20250303T120000\r\n", "2025-03-01", "2025-03-03"},
      {"DTSTART:20250301T100000\r\nDURATION:P2D\r\nDTSTAMP:20250101T000000Z\r\n", "2025-03-01", "2025-03-03"},
  };
  for (const TCase& c : cases) {
    const Ref<ITreeItem> item = ImportOne(c.Lines);
    ASSERT_TRUE(item) << c.Lines;
    auto* range = dynamic_cast<TCalendarRangeEventItem*>(item->GetSelf());
    ASSERT_TRUE(range) << c.Lines;
    const auto& p = static_cast<TCalendarRangeEventProperties&>(range->Properties());
    EXPECT_EQ(FormatIsoDate(p.FromDate), c.From) << c.Lines;
    EXPECT_EQ(FormatIsoDate(p.ToDate), c.To) << c.Lines;
  }
  // One day, timed or all day, stays a single fixed event.
  for (const char* lines : {"DTSTART;VALUE=DATE:20250301\r\nDTEND;VALUE=DATE:20250302\r\n",
                            "DTSTART;VALUE=DATE:20250301\r\n", "DTSTART:20250301T230000\r\nDTEND:20250302T010000\r\n"}) {
    const Ref<ITreeItem> item = ImportOne(lines);
    ASSERT_TRUE(item) << lines;
    auto* fixed = dynamic_cast<TCalendarFixedEventItem*>(item->GetSelf());
    ASSERT_TRUE(fixed) << lines;
    EXPECT_EQ(FormatIsoDate(fixed->Fixed().Date), "2025-03-01");
    EXPECT_EQ(fixed->Fixed().Recurrence, kRecurOnce);
  }
}

TEST_F(CalendarEventImportTest, TextsThatAreNoCalendarAreRefused) {
  for (const std::string& text : {std::string(), std::string("kein Kalender"), std::string("BEGIN:VCALENDAR\0x", 17),
                                 std::string("BEGIN:VTODO\r\nEND:VTODO\r\n")}) {
    TIcsCalendarItemSource source(text);
    auto tree = Make<TCalendarStaticEventTree>();
    EXPECT_THROW(ImportCalendarItems(source, *tree), EIcsError) << text;
  }
  EXPECT_THROW(TIcsCalendarItemSource::FromFile("/nonexistent/kalender.ics"), EIcsError);
}

#ifdef OST_CALENDARTOOL

test::TToolRun Tool(const std::string& args) {
  return test::RunTool(std::filesystem::temp_directory_path(),
                       std::string("env LC_ALL=de_DE.UTF-8 '") + OST_CALENDARTOOL + "' " + args);
}

TEST(CalendarToolImportTest, ImportedCalendarListsItsDays) {
  const auto dir = std::filesystem::temp_directory_path() / "calendartool-import";
  std::filesystem::create_directories(dir);
  const std::string ics = std::string(OST_TEST_DATA_DIR) + "/calendar/import.ics";
  const std::string out = (dir / "import.kal").string();
  const test::TToolRun import = Tool("import-ics '" + ics + "' '" + out + "'");
  ASSERT_EQ(import.Status, 0) << import.Err;
  EXPECT_EQ(import.Out, "7 imported, 2 left out\n");
  // The days as the calendar file's rules give them, worked out by hand.
  const test::TToolRun events = Tool("events '" + out + "' 2025");
  ASSERT_EQ(events.Status, 0) << events.Err;
  EXPECT_EQ(events.Out,
            "2025-01-06\tTraining\n2025-01-08\tTraining\n2025-01-20\tTraining\n2025-01-22\tTraining\n"
            "2025-01-31\tMonatsabschluss\n2025-01-31\tLetzter Freitag\n2025-02-28\tLetzter Freitag\n"
            "2025-03-14\tZahnarzt\n2025-03-28\tLetzter Freitag\n2025-03-31\tMonatsabschluss\n"
            "2025-05-01\tFeiertag\n2025-05-31\tMonatsabschluss\n2025-06-15\tGeburtstag Anna\n"
            "2025-07-01\tUrlaub\n2025-07-02\tUrlaub\n2025-07-03\tUrlaub\n2025-07-31\tMonatsabschluss\n");
  EXPECT_EQ(Tool("events '" + out + "' 2028").Out, "2028-06-15\tGeburtstag Anna\n");

  std::ofstream(dir / "text.txt") << "kein Kalender";
  const std::string cases[] = {
      "import-ics '" + (dir / "missing.ics").string() + "' '" + out + "'",
      "import-ics '" + (dir / "text.txt").string() + "' '" + out + "'",
      "import-ics '" + ics + "' '" + (dir / "no-folder" / "x.kal").string() + "'",
      "events '" + (dir / "text.txt").string() + "' 2025",
      "events '" + out + "' 20x5",
      "events '" + out + "'",
  };
  for (const std::string& args : cases) {
    const test::TToolRun run = Tool(args);
    EXPECT_EQ(run.Status, 1) << args;
    EXPECT_EQ(run.Out, "") << args;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << args << run.Err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "no-folder"));
  std::filesystem::remove_all(dir);
}

#endif

}  // namespace
}  // namespace ost
