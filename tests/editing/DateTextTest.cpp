// Dates typed in the language's form: the German and the English form read their own order and
// separator, the eight digits of a form without separators, and refuse everything that is no day
// (never reading it as another one, as a field that took "20.07.2028" for 0720-01-20 did). Day
// numbers below are counted from 1899-12-30 by Python's datetime.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "editing/DateText.h"

namespace ost {
namespace {

constexpr std::int64_t k20July2028 = 46954;
constexpr std::int64_t k1February2000 = 36557;
constexpr std::int64_t k29February2028 = 46812;
constexpr std::int64_t kFirstDay = -693593;   // 0001-01-01
constexpr std::int64_t kLastDay = 2958465;    // 9999-12-31
constexpr std::int64_t k20January720 = -430966;

TEST(DateText, FormsNameTheirFieldsAndSeparator) {
  struct TCase {
    const char* Pattern;
    const char* Order;
    char Separator;
  };
  const TCase cases[] = {
      {"TT.MM.JJJJ", "DMY", '.'}, {"MM/DD/YYYY", "MDY", '/'}, {"yyyy-mm-dd", "YMD", '-'},
      {"D/M/Y", "DMY", '/'}, {"TT MM JJJJ", "DMY", ' '},
      // Not usable: the German form instead.
      {"", "DMY", '.'}, {"TT.MM", "DMY", '.'}, {"TT.MM/JJJJ", "DMY", '.'}, {"TTMMJJJJ", "DMY", '.'},
      {"TT.TT.JJJJ", "DMY", '.'}, {".TT.MM.JJJJ", "DMY", '.'}, {"TT..MM.JJJJ", "DMY", '.'},
      {"TT.MM.JJJJ.", "DMY", '.'}, {"TT1MM1JJJJ", "DMY", '.'},
  };
  for (const TCase& c : cases) {
    const TUserDateForm form = UserDateFormOf(c.Pattern);
    EXPECT_EQ(std::string(form.Order, 3), c.Order) << c.Pattern;
    EXPECT_EQ(form.Separator, c.Separator) << c.Pattern;
  }
  EXPECT_EQ(UserDateFormOf("MM/DD/YYYY").Text, "MM/DD/YYYY");
  EXPECT_EQ(UserDateFormOf("TT.MM").Text, "TT.MM.JJJJ");
}

TEST(DateText, TypedTextsAreReadInTheFormOrRefused) {
  const TUserDateForm german = UserDateFormOf("TT.MM.JJJJ");
  const TUserDateForm english = UserDateFormOf("MM/DD/YYYY");
  struct TCase {
    const TUserDateForm* Form;
    const char* Text;
    std::optional<std::int64_t> Day;  // none: no date
  };
  const TCase cases[] = {
      {&german, "20.07.2028", k20July2028},
      {&german, "20.7.2028", k20July2028},
      {&german, " 01.02.2000 ", k1February2000},
      {&german, "1.2.2000", k1February2000},
      {&german, "20072028", k20July2028},
      {&german, "29.02.2028", k29February2028},
      {&german, "01.01.0001", kFirstDay},
      {&german, "31.12.9999", kLastDay},
      {&german, "20.01.0720", k20January720},
      {&english, "07/20/2028", k20July2028},
      {&english, "7/20/2028", k20July2028},
      {&english, "07202028", k20July2028},
      {&english, "02/01/2000", k1February2000},
      // No day: refused, never another day.
      {&german, "", std::nullopt},
      {&german, "20.07.28", std::nullopt},
      {&german, "20.07.202", std::nullopt},
      {&german, "20.07.20288", std::nullopt},
      {&german, "31.02.2028", std::nullopt},
      {&german, "29.02.2027", std::nullopt},
      {&german, "00.07.2028", std::nullopt},
      {&german, "20.13.2028", std::nullopt},
      {&german, "20.00.2028", std::nullopt},
      {&german, "01.01.0000", std::nullopt},
      {&german, "020.07.2028", std::nullopt},
      {&german, "20.07.2028.", std::nullopt},
      {&german, "20/07/2028", std::nullopt},
      {&german, "2007202", std::nullopt},
      {&german, "200720288", std::nullopt},
      {&german, "20.07.2o28", std::nullopt},
      {&german, "+1.07.2028", std::nullopt},
      {&german, "20. 07.2028", std::nullopt},
      {&english, "20.07.2028", std::nullopt},
      {&english, "20/07/2028", std::nullopt},
      {&english, "20072028", std::nullopt},
  };
  for (const TCase& c : cases) {
    std::int64_t day = 12345;
    const bool read = ParseUserDate(c.Text, *c.Form, day);
    EXPECT_EQ(read, c.Day.has_value()) << c.Text << " in " << c.Form->Text;
    EXPECT_EQ(day, c.Day.value_or(12345)) << c.Text << " in " << c.Form->Text;
  }
}

TEST(DateText, DaysAreShownWithTwoDigitDaysAndMonthsAndFourDigitYears) {
  const TUserDateForm german = UserDateFormOf("TT.MM.JJJJ");
  const TUserDateForm english = UserDateFormOf("MM/DD/YYYY");
  EXPECT_EQ(FormatUserDate(k1February2000, german), "01.02.2000");
  EXPECT_EQ(FormatUserDate(k1February2000, english), "02/01/2000");
  EXPECT_EQ(FormatUserDate(k20January720, german), "20.01.0720");
  EXPECT_EQ(FormatUserDate(kLastDay, english), "12/31/9999");
  // Outside the years 1 to 9999 there is nothing to show.
  EXPECT_EQ(FormatUserDate(kFirstDay - 1, german), "");
  EXPECT_EQ(FormatUserDate(kLastDay + 1, german), "");
  // What is shown reads back as the same day.
  for (const std::int64_t day : {kFirstDay, k20January720, k1February2000, k29February2028, kLastDay})
    for (const TUserDateForm* form : {&german, &english}) {
      std::int64_t back = 0;
      EXPECT_TRUE(ParseUserDate(FormatUserDate(day, *form), *form, back)) << day;
      EXPECT_EQ(back, day);
    }
}

}  // namespace
}  // namespace ost
