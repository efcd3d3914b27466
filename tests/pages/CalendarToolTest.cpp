// Runs the built calendartool: the holidays of a year with their dates in the fixed text form under
// a foreign locale, "Heute" only in today's year, German break points of words, and the refusals with one
// line on stderr.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pages/CalendarEventTools.h"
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

}  // namespace
}  // namespace ost

#endif
