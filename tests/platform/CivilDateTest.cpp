// Day counts and calendar dates both ways, across era and epoch boundaries.
#include "platform/CivilDate.h"

#include <gtest/gtest.h>

namespace ost {
namespace {

// Each case is checked both ways, with days counted from 1970-01-01. For 2000-02-29, 30 years
// holding 7 leap days give 10957 days to 2000-01-01, and adding 31 + 28 gives 11016.
TEST(CivilDateTest, KnownDays) {
  struct TCase {
    std::int64_t year;
    int month, day;
    std::int64_t days;
    const char* why;
  };
  const TCase cases[] = {
      {1970, 1, 1, 0, "the epoch"},
      {1969, 12, 31, -1, "the day before"},
      {2000, 2, 29, 11016, "a century leap day"},
      {1900, 3, 1, -25508, "after a century that is no leap year"},
      {1, 1, 1, -719162, "the first day of year 1"},
      {0, 12, 31, -719163, "the year before it"},
      {-400, 3, 1, -865565, "one era further back"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(DaysFromCivil(c.year, c.month, c.day), c.days) << c.why;
    const TCivilDate date = CivilFromDays(c.days);
    EXPECT_EQ(date.Year, c.year) << c.why;
    EXPECT_EQ(date.Month, c.month) << c.why;
    EXPECT_EQ(date.Day, c.day) << c.why;
  }
  // DaysFromCivil accepts a day past the end of the month and counts on into the next one.
  EXPECT_EQ(DaysFromCivil(2023, 12, 32), DaysFromCivil(2024, 1, 1)) << "days past the month's end count on";
}

TEST(CivilDateTest, EveryDayRoundTripsAndFollowsItsPredecessor) {
  TCivilDate previous = CivilFromDays(-900000);
  // ASSERT stops this walk of about 3.9 million days, which starts before year 0, at the first bad
  // day.
  for (std::int64_t n = -899999; n <= 3000000; ++n) {
    const TCivilDate date = CivilFromDays(n);
    ASSERT_EQ(DaysFromCivil(date.Year, date.Month, date.Day), n);
    const bool nextDay = date.Year == previous.Year && date.Month == previous.Month && date.Day == previous.Day + 1;
    // A first of the month follows the month before in the same year, or December of the year
    // before.
    const bool nextMonth = date.Day == 1 && ((date.Year == previous.Year && date.Month == previous.Month + 1) ||
                                             (date.Year == previous.Year + 1 && date.Month == 1 && previous.Month == 12));
    ASSERT_TRUE(nextDay || nextMonth) << n;
    previous = date;
  }
}

}  // namespace
}  // namespace ost
