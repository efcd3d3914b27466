// Runs the built calendartool: the holidays of a year with their dates in the fixed text form under
// a foreign locale, "Heute" only in today's year, German break points of words, and the refusals with one
// line on stderr.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "pages/CalendarEventTools.h"
#include "pages/CalendarEventTree.h"
#include "pages/PagesTestTools.h"
#include "support/DocumentMutants.h"
#include "support/ToolRun.h"

#ifdef OST_CALENDARTOOL

namespace ost {
namespace {

using test::TToolRun;

TToolRun Tool(const std::string& args) {
  return test::RunTool(std::filesystem::temp_directory_path(),
                       std::string("env LC_ALL=de_DE.UTF-8 LC_TIME=de_DE.UTF-8 '") + OST_CALENDARTOOL + "' " + args);
}

// 2024 as the public calendars give it (Easter Sunday on 31 March).
const char* const k2024 =
    "2024-02-08\tWeiberfastnacht\n"
    "2024-02-09\tRußiger Freitag\n"
    "2024-02-10\tSchmalziger Samstag\n"
    "2024-02-11\tTulpensonntag\n"
    "2024-02-12\tRosenmontag\n"
    "2024-02-13\tFastnacht\n"
    "2024-02-14\tAschermittwoch\n"
    "2024-03-28\tGründonnerstag\n"
    "2024-03-29\tKarfreitag\n"
    "2024-03-31\tOstersonntag\n"
    "2024-04-01\tOstermontag\n"
    "2024-05-09\tHimmelfahrt\n"
    "2024-05-19\tPfingstsonntag\n"
    "2024-05-20\tPfingstmontag\n"
    "2024-05-30\tFronleichnam\n"
    "2024-11-05\tUS Präsidentschaftswahlen\n"
    "2024-11-20\tBuß- und Bettag\n"
    "2024-12-01\t1. Advent\n"
    "2024-12-08\t2. Advent\n"
    "2024-12-15\t3. Advent\n"
    "2024-12-22\t4. Advent\n";

TEST(CalendarToolTest, HolidaysOfAYearSortedByDate) {
  const std::string today = FormatIsoDate(TodayDate());
  if (today.substr(0, 4) == "2024") GTEST_SKIP() << "the fixed year is today's year";
  const TToolRun run = Tool("holidays 2024");
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, k2024);
  EXPECT_EQ(run.Err, "");

  const TToolRun noElection = Tool("holidays 0033");
  EXPECT_EQ(noElection.Status, 0);
  EXPECT_EQ(noElection.Out.find("Wahlen"), std::string::npos) << "33 is no election year";
  EXPECT_EQ(noElection.Out.substr(0, 8), "0033-02-") << "a year before 1000 with four digits" << noElection.Out;
}

TEST(CalendarToolTest, TodayOnlyInItsYear) {
  const std::string today = FormatIsoDate(TodayDate());
  const TToolRun run = Tool("holidays " + today.substr(0, 4));
  ASSERT_EQ(run.Status, 0);
  // A run across midnight on New Year's Eve may see the next year.
  if (FormatIsoDate(TodayDate()) != today) GTEST_SKIP();
  EXPECT_NE(run.Out.find(today + "\tHeute\n"), std::string::npos) << run.Out;
  const TToolRun other = Tool("holidays " + std::to_string(std::stoi(today.substr(0, 4)) + 1));
  EXPECT_EQ(other.Out.find("Heute"), std::string::npos);
}

TEST(CalendarToolTest, HyphenateMarksBreakPointsOneWordALine) {
  const TToolRun run = Tool("hyphenate Kalender Geburtstag ab Straßenbahn");
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "Ka-len-der\nGe-burts-tag\nab\nStra-ßen-bahn\n");
  EXPECT_EQ(run.Err, "");
}

TEST(CalendarToolTest, RefusalsSayWhyOnOneLine) {
  const char* const kUsage = "calendartool: usage: calendartool holidays YEAR | events FILE YEAR | import-ics ICS OUT [FIRST LAST] | hyphenate WORD...\n";
  struct TCase {
    const char* args;
    const char* err;
  };
  const TCase cases[] = {
      {"", kUsage},
      {"feiertage 2024", kUsage},
      {"holidays", kUsage},
      {"hyphenate", kUsage},
      {"holidays 2024 2025", kUsage},
      {"holidays 0", "calendartool: 0: not a year from 1 to 9999\n"},
      {"holidays 10000", "calendartool: 10000: not a year from 1 to 9999\n"},
      {"holidays -1", "calendartool: -1: not a year from 1 to 9999\n"},
      {"holidays 2024x", "calendartool: 2024x: not a year from 1 to 9999\n"},
      {"holidays ' 2024'", "calendartool:  2024: not a year from 1 to 9999\n"},
  };
  for (const TCase& c : cases) {
    const TToolRun run = Tool(c.args);
    EXPECT_EQ(run.Status, 1) << c.args;
    EXPECT_EQ(run.Out, "") << c.args;
    EXPECT_EQ(run.Err, c.err) << c.args;
  }
}

// iCalendar files libical cannot make sense of, or only partly: the tool says so in one line that
// names the file, or lists what it could read, naming what it could not in one line; libical's own
// complaints never reach the terminal.
TEST(CalendarToolTest, BadCalendarsGiveOneLineNamingTheFile) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "calendartool-bad-ics";
  std::filesystem::create_directories(dir);
  const std::string event = "BEGIN:VEVENT\r\nUID:a@test\r\nDTSTART;VALUE=DATE:20260301\r\nSUMMARY:Termin\r\nEND:VEVENT\r\n";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"text.ics", "kein Kalender"},
      {"leer.ics", ""},
      {"binaer.ics", std::string("\0\x01\xFF\xFE BEGIN:VCALENDAR\0", 21)},
      {"offen.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + event},
      {"ohne-ende.ics", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20260301\r\nSUMMARY:Termin\r\n"},
      {"kaputt.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nkeine Eigenschaft\r\n;;;:\r\n" + event +
                         "BEGIN:VEVENT\r\nDTSTART:2026XX01T99\r\nRRULE:FREQ=NIE;COUNT=-5\r\nSUMMARY:X\r\nEND:VEVENT\r\n"
                         "END:VTODO\r\nEND:VCALENDAR\r\n"},
      {"fremd.ics", "BEGIN:VCARD\r\nFN:Anna\r\nEND:VCARD\r\n"},
  };
  for (const auto& c : cases) {
    std::ofstream(dir / c.name, std::ios::binary) << c.text;
    const std::string file = (dir / c.name).string();
    const TToolRun run = Tool("events '" + file + "' 2026");
    if (run.Status == 0) {
      // Events it could not read are named in one line, the rest listed.
      if (!run.Err.empty()) {
        EXPECT_EQ(run.Err.rfind("calendartool: " + file + ": ", 0), 0u) << run.Err;
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
      }
      continue;
    }
    EXPECT_EQ(run.Status, 1) << c.name;
    EXPECT_EQ(run.Out, "") << c.name;
    EXPECT_EQ(run.Err.rfind("calendartool: " + file + ": ", 0), 0u) << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
  }
  std::filesystem::remove_all(dir);
}

// An event-tree file that cannot be read: the one line names the file and the reader's reason.
TEST(CalendarToolTest, AnUnreadableEventTreeIsNamedWithWhy) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "calendartool-bad-tree";
  std::filesystem::create_directories(dir);
  const struct {
    const char* name;
    std::string bytes;
    const char* why;
  } cases[] = {
      {"text.kal", "ZIRP kaputt", "Stream-Lesefehler"},
      {"nullen.kal", std::string(40, '\0'), "Keine Zirp-Datei!"},
  };
  for (const auto& c : cases) {
    std::ofstream(dir / c.name, std::ios::binary) << c.bytes;
    const std::string file = (dir / c.name).string();
    const TToolRun run = Tool("events '" + file + "' 2026");
    EXPECT_EQ(run.Status, 1) << c.name;
    EXPECT_EQ(run.Out, "") << c.name;
    EXPECT_EQ(run.Err, "calendartool: " + file + ": not a readable event-tree file: " + c.why + "\n");
  }
  std::filesystem::remove_all(dir);
}

// The words of an event-tree file that give its structure, walked from the layout: the header's
// count and size, the byte count of the tree's class name (which may only grow), each event chunk's
// size and the byte count of its class name, and the length of the settings holder that ends the
// file.
std::vector<test::TMutableWord> EventTreeWords(const test::TDocument& bytes) {
  std::vector<test::TMutableWord> words = {{16}, {24}, {32, true}};
  std::size_t pos = 32 + 4 + static_cast<std::size_t>(test::WordAt(bytes, 32));
  for (std::int32_t i = 0; i < test::WordAt(bytes, 16) && pos + 12 <= bytes.size(); ++i) {
    words.push_back({pos + 8});
    words.push_back({pos + 12, true});
    pos += static_cast<std::size_t>(test::WordAt(bytes, pos + 8));
  }
  words.push_back({pos});
  return words;
}

class CalendarToolMutantTest : public test::TPagesServicesTest {};

// An event tree the tool imported itself, mutated: the tree loader takes a mutant only when it is the
// file as written, and the tool lists the days of that one alone.
TEST_F(CalendarToolMutantTest, MutantsOfItsOwnEventTreesAreWholeOrRefused) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "calendartool-mutants";
  std::filesystem::create_directories(dir);
  std::string ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//DE\r\n";
  for (int i = 1; i <= 24; ++i) {
    char date[32];
    std::snprintf(date, sizeof date, "2026%02d%02d", (i - 1) % 12 + 1, i);
    ics += "BEGIN:VEVENT\r\nUID:termin-" + std::to_string(i) + "@test\r\nDTSTART;VALUE=DATE:" + date +
           "\r\nSUMMARY:Termin " + std::to_string(i) + "\r\n" + (i % 3 == 0 ? "RRULE:FREQ=YEARLY\r\n" : "") +
           "END:VEVENT\r\n";
  }
  ics += "END:VCALENDAR\r\n";
  std::ofstream(dir / "termine.ics", std::ios::binary) << ics;
  const TToolRun import = test::RunTool(dir, std::string("'") + OST_CALENDARTOOL + "' import-ics termine.ics baum.kal 2026 2026");
  ASSERT_EQ(import.Status, 0) << import.Err;
  const std::string text = test::ReadFileText(dir / "baum.kal");
  const test::TDocument original(text.begin(), text.end());
  const std::vector<test::TMutant> mutants =
      test::MakeDocumentMutants(original, EventTreeWords(original), 600, 5);
  EXPECT_GE(mutants.size(), 1000u);

  const std::string file = (dir / "mutant.kal").string();
  const auto put = [&](const test::TDocument& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  const auto loads = [&](const test::TDocument& bytes) {
    put(bytes);
    return Make<TCalendarStaticEventTree>()->LoadFromFile(file);
  };
  const auto events = [&](const test::TDocument& bytes, std::string& name) {
    put(bytes);
    name = "mutant.kal";
    return test::RunTool(dir, std::string("'") + OST_CALENDARTOOL + "' events mutant.kal 2026");
  };
  ASSERT_TRUE(loads(original));
  test::CheckMutants(mutants, original, loads, events, "calendartool: ", 50);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ost

#endif
