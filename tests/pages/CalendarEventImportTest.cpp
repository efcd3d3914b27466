// iCalendar items taken into event trees: which repetition rules become which repeating events
// (checked on the days they give), multi-day items as ranges, texts that are no calendar, and the
// calendar tool's import-ics and events on a hand-written calendar file.
#include "pages/CalendarEventImport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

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

// The events of a calendar text imported over 2025 alone.
Ref<TCalendarStaticEventTree> Import2025(const std::string& text, TCalendarImportResult* out = nullptr,
                                         const TCalendarItemReadOptions* given = nullptr) {
  TIcsCalendarItemSource source(text, "kalender.ics");
  auto tree = Make<TCalendarStaticEventTree>();
  TCalendarItemReadOptions options;
  options.FirstYear = options.LastYear = 2025;
  const TCalendarImportResult result = ImportCalendarItems(source, *tree, given ? *given : options);
  if (out) *out = result;
  return tree;
}

// The days of 2025 on which any event of Tree occurs.
std::vector<std::string> DaysOf2025(const TCalendarEventTree& tree) {
  std::vector<std::string> days;
  for (TDateTime day = Day("2025-01-01"); day <= Day("2025-12-31"); day += 1)
    for (TCalendarEventItem* event : tree.Events())
      if (event->OccursOn(day)) {
        days.push_back(FormatIsoDate(day));
        break;
      }
  return days;
}

TEST_F(CalendarEventImportTest, RulesWithoutCounterpartAreExpandedOverTheYears) {
  struct TCase {
    const char* Lines;
    std::size_t Days;  // in 2025
    std::vector<const char*> On, Off;
  } cases[] = {
      {"DTSTART;VALUE=DATE:20250131\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=-1\r\n", 12, {"2025-02-28", "2025-04-30"}, {"2025-03-30"}},
      {"DTSTART:20250201T080000\r\nRRULE:FREQ=HOURLY;COUNT=5\r\n", 1, {"2025-02-01"}, {"2025-02-02"}},
      {"DTSTART;VALUE=DATE:20250106\r\nRRULE:FREQ=MONTHLY;BYDAY=1MO,3MO\r\n", 24, {"2025-01-20", "2025-12-01"}, {"2025-01-13"}},
      // Monday to Wednesday every week: a range for each week.
      {"DTSTART;VALUE=DATE:20250106\r\nDTEND;VALUE=DATE:20250109\r\nRRULE:FREQ=WEEKLY\r\n", 52 * 3,
       {"2025-01-06", "2025-01-08", "2025-12-31"}, {"2025-01-09", "2025-01-05"}},
      // A COUNT too large to run out within the years repeats through them.
      {"DTSTART;VALUE=DATE:20250101\r\nRRULE:FREQ=DAILY;INTERVAL=2;COUNT=1000000\r\n", 183, {"2025-12-31"}, {"2025-12-30"}},
      // Two rules: the Mondays and the 6th of every month, each day once.
      {"DTSTART;VALUE=DATE:20250106\r\nRRULE:FREQ=WEEKLY\r\nRRULE:FREQ=MONTHLY\r\n", 52 + 12 - 2,
       {"2025-01-13", "2025-02-06", "2025-10-06"}, {"2025-01-07", "2025-01-05"}},
  };
  for (const TCase& c : cases) {
    TCalendarImportResult result;
    const auto tree = Import2025(Calendar(c.Lines), &result);
    EXPECT_EQ(result.Errors, 0) << c.Lines;
    EXPECT_EQ(result.Message, "") << c.Lines;
    const auto days = DaysOf2025(*tree);
    EXPECT_EQ(days.size(), c.Days) << c.Lines;
    for (const char* day : c.On) EXPECT_NE(std::find(days.begin(), days.end(), day), days.end()) << c.Lines << day;
    for (const char* day : c.Off) EXPECT_EQ(std::find(days.begin(), days.end(), day), days.end()) << c.Lines << day;
  }
  // Items that cannot be read at all are counted, not guessed.
  for (const char* lines : {"DTEND;VALUE=DATE:20250109\r\n"}) {
    int errors = 0;
    EXPECT_FALSE(ImportOne(lines, &errors)) << lines;
    EXPECT_EQ(errors, 1) << lines;
  }
}

// EXDATE, RDATE, moved and cancelled occurrences, and times in zones, each on a small calendar whose
// days are worked out by hand (the local zone is UTC in the tests unless TZ says otherwise).
TEST_F(CalendarEventImportTest, ExceptionsAddedDaysAndMovedOccurrences) {
  const std::string text =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//DE\r\n"
      "BEGIN:VEVENT\r\nUID:w@test\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:Woche\r\n"
      "DTSTART;VALUE=DATE:20250106\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\nEXDATE;VALUE=DATE:20250113\r\n"
      "RDATE;VALUE=DATE:20250301\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:w@test\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:Woche\r\n"
      "RECURRENCE-ID;VALUE=DATE:20250120\r\nDTSTART;VALUE=DATE:20250122\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:w@test\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:Woche\r\n"
      "RECURRENCE-ID;VALUE=DATE:20250127\r\nDTSTART;VALUE=DATE:20250127\r\nSTATUS:CANCELLED\r\nEND:VEVENT\r\n"
      "END:VCALENDAR\r\n";
  TCalendarImportResult result;
  const auto tree = Import2025(text, &result);
  EXPECT_EQ(result.Errors, 0);
  EXPECT_EQ(DaysOf2025(*tree), (std::vector<std::string>{"2025-01-06", "2025-01-22", "2025-03-01"}))
      << "13th excepted, 20th moved to the 22nd, 27th cancelled, 1 March added";
}

// One import is bounded for the whole text, not per item: past its steps it stops with a message
// that names the source, keeping what it read.
TEST_F(CalendarEventImportTest, ImportStopsPastItsBudgetWithAMessage) {
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//DE\r\n";
  for (int i = 0; i < 200; ++i)
    text += "BEGIN:VEVENT\r\nUID:" + std::to_string(i) +
            "@test\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:Serie\r\nDTSTART:20250101T100000Z\r\n"
            "RRULE:FREQ=DAILY;BYHOUR=10;COUNT=100000\r\nEND:VEVENT\r\n";
  text += "END:VCALENDAR\r\n";
  TCalendarItemReadOptions options;
  options.FirstYear = options.LastYear = 2025;
  options.MaxSteps = 5000;
  TCalendarImportResult result;
  const auto tree = Import2025(text, &result, &options);
  EXPECT_NE(result.Message.find("kalender.ics"), std::string::npos) << result.Message;
  EXPECT_GT(result.Imported, 0);
  EXPECT_LT(result.Imported, 5000);
  // The same calendar within the default budget reads whole: 200 series of 365 days.
  options.MaxSteps = TCalendarItemReadOptions().MaxSteps;
  const auto whole = Import2025(text, &result, &options);
  EXPECT_EQ(result.Message, "");
  EXPECT_EQ(result.Imported, 200 * 365);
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

// A hand-written calendar cut at the start of every line and in the middle of every line but its END
// lines: the events read are exactly those whose END:VEVENT line lies before the cut, the cut is named,
// and the event the cut falls in is counted as left out. A cut before the calendar's BEGIN line is
// whole is no calendar.
TEST_F(CalendarEventImportTest, ACalendarCutAnywhereKeepsTheEventsBeforeTheCut) {
  std::ifstream in(std::string(OST_TEST_DATA_DIR) + "/calendar/import.ics", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(text.rfind("BEGIN:VCALENDAR\r\n", 0), 0u);
  std::vector<std::size_t> cuts;
  for (std::size_t line = 0; line < text.size(); line = text.find('\n', line) + 1) {
    const std::size_t end = text.find('\n', line);
    if (end == std::string::npos) break;
    cuts.push_back(line);
    if (text.compare(line, 4, "END:") != 0) cuts.push_back(line + (end - line) / 2);
  }
  ASSERT_GT(cuts.size(), 100u);
  for (const std::size_t cut : cuts) {
    const std::string part = text.substr(0, cut);
    SCOPED_TRACE("cut after \"" + part.substr(part.size() < 40 ? 0 : part.size() - 40) + "\"");
    TIcsCalendarItemSource source(part, "teil.ics");
    if (cut < std::string("BEGIN:VCALENDAR").size()) {
      EXPECT_THROW(source.ReadItems(), EIcsError);
      continue;
    }
    // The titles of the events whose END:VEVENT stands whole before the cut; whether the cut falls
    // inside an event.
    std::set<std::string> whole;
    std::string title;
    bool inside = false;
    for (std::size_t at = 0, end; (end = part.find("\r\n", at)) != std::string::npos; at = end + 2) {
      const std::string line = part.substr(at, end - at);
      if (line == "BEGIN:VEVENT") inside = true;
      if (line.rfind("SUMMARY:", 0) == 0) title = line.substr(8);
      if (line == "END:VEVENT") {
        whole.insert(title);
        inside = false;
      }
    }
    const TCalendarItemReadResult read = source.ReadItems(TCalendarItemReadOptions{2025, 2025});
    std::set<std::string> titles;
    for (const TCalendarItem& item : read.Items) titles.insert(item.Subject);
    EXPECT_EQ(titles, whole);
    EXPECT_EQ(read.Losses.rfind("teil.ics: nicht alles gelesen: die Datei endet ohne END:VCALENDAR", 0), 0u)
        << read.Losses;
    EXPECT_EQ(read.Skipped, inside ? 1 : 0) << read.Losses;
  }
}

#ifdef OST_CALENDARTOOL

test::TToolRun Tool(const std::string& args) {
  return test::RunTool(std::filesystem::temp_directory_path(),
                       std::string("env LC_ALL=de_DE.UTF-8 '") + OST_CALENDARTOOL + "' " + args);
}

std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  return lines;
}

// The days the tool lists for iCalendar files with exceptions, added days, moved occurrences, zones
// and UTC times agree day by day with python-dateutil's rrule and zoneinfo, in two local zones; the
// repetitions of patterns.ics (large counts, cancelled and moved occurrences of repetitions that stay
// patterns, a UTC evening that is the next day in Berlin in summer only) too.
TEST(CalendarToolImportTest, DaysAgreeWithDateutil) {
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3 for dateutil";
  const std::string data = std::string(OST_TEST_DATA_DIR) + "/calendar/";
  for (const char* file : {"exceptions.ics", "import.ics", "patterns.ics"}) {
    for (const char* zone : {"Europe/Berlin", "America/New_York"}) {
      for (const char* year : {"2025", "2026"}) {
        const std::string where = std::string(file) + " " + zone + " " + year;
        const test::TToolRun peer = test::RunTool(
            std::filesystem::temp_directory_path(),
            std::string("env TZ=") + zone + " /usr/bin/python3 '" + data + "dateutil_days.py' '" + data + file + "' " + year);
        if (peer.Status == 2) GTEST_SKIP() << peer.Err;
        ASSERT_EQ(peer.Status, 0) << where << peer.Err;
        const test::TToolRun run = test::RunTool(std::filesystem::temp_directory_path(),
                                                 std::string("env TZ=") + zone + " '" + OST_CALENDARTOOL + "' events '" +
                                                     data + file + "' " + year);
        ASSERT_EQ(run.Status, 0) << where << run.Err;
        EXPECT_EQ(SortedLines(run.Out), SortedLines(peer.Out)) << where;
      }
    }
  }
  // A file that is no calendar is named in the one line on stderr.
  const test::TToolRun bad = Tool("events '" + data + "../pages/pyphen_hyphenate.py.ics' 2025");
  EXPECT_EQ(bad.Status, 1);
  EXPECT_NE(bad.Err.find("pyphen_hyphenate.py.ics"), std::string::npos) << bad.Err;
}

TEST(CalendarToolImportTest, ImportedCalendarListsItsDays) {
  const auto dir = std::filesystem::temp_directory_path() / "calendartool-import";
  std::filesystem::create_directories(dir);
  const std::string ics = std::string(OST_TEST_DATA_DIR) + "/calendar/import.ics";
  const std::string out = (dir / "import.kal").string();
  const test::TToolRun import = Tool("import-ics '" + ics + "' '" + out + "' 2025 2026");
  ASSERT_EQ(import.Status, 0) << import.Err;
  // Seven items as patterns; the hourly one once on its day, and the last day of every month of the
  // two years expanded (24).
  EXPECT_EQ(import.Out, "32 imported, 0 left out\n");
  // The days as the calendar file's rules give them, worked out by hand.
  const test::TToolRun events = Tool("events '" + out + "' 2025");
  ASSERT_EQ(events.Status, 0) << events.Err;
  EXPECT_EQ(events.Out,
            "2025-01-06\tTraining\n2025-01-08\tTraining\n2025-01-20\tTraining\n2025-01-22\tTraining\n"
            "2025-01-31\tMonatsabschluss\n2025-01-31\tLetzter Freitag\n2025-01-31\tMonatsletzter\n"
            "2025-02-01\tStündlich\n2025-02-28\tLetzter Freitag\n2025-02-28\tMonatsletzter\n"
            "2025-03-14\tZahnarzt\n2025-03-28\tLetzter Freitag\n2025-03-31\tMonatsabschluss\n"
            "2025-03-31\tMonatsletzter\n2025-04-30\tMonatsletzter\n2025-05-01\tFeiertag\n"
            "2025-05-31\tMonatsabschluss\n2025-05-31\tMonatsletzter\n2025-06-15\tGeburtstag Anna\n"
            "2025-06-30\tMonatsletzter\n2025-07-01\tUrlaub\n2025-07-02\tUrlaub\n2025-07-03\tUrlaub\n"
            "2025-07-31\tMonatsabschluss\n2025-07-31\tMonatsletzter\n2025-08-31\tMonatsletzter\n"
            "2025-09-30\tMonatsletzter\n2025-10-31\tMonatsletzter\n2025-11-30\tMonatsletzter\n"
            "2025-12-31\tMonatsletzter\n");
  // Patterns go on past the expanded years; the expanded items do not.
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
