/*
 * Checks that FormatFixedNumber rounds halves away from zero in the decimal sense and pads to the
 * decimals asked for. It also checks that a value rounding to zero loses its sign, that the
 * separator argument is used, and that NaN gives a plain "0".
 */
#include <gtest/gtest.h>

#include <limits>

#include "editing/NumberText.h"

namespace ost {
namespace {

TEST(NumberText, HalvesRoundAwayFromZero) {
  const struct {
    double value;
    int decimals;
    const char* text;
  } rows[] = {
      {2.5, 1, "2.5"},
      {0.25, 1, "0.3"},    // printf rounds the binary value to even: "0.2"
      {-0.25, 1, "-0.3"},  // symmetric
      {1.25, 1, "1.3"},    // 450 degrees are 1.25 turns
      {2.5, 0, "3"},
      {-2.5, 0, "-3"},
      {-0.04, 1, "0.0"},  // no "-0.0"
      {1.5, 2, "1.50"},
      {8, 4, "8.0000"},
      {123456789.125, 2, "123456789.13"},
  };
  for (const auto& row : rows) EXPECT_EQ(FormatFixedNumber(row.value, row.decimals), row.text) << row.value;
  EXPECT_EQ(FormatFixedNumber(0.5, 1, ','), "0,5");
  EXPECT_EQ(FormatFixedNumber(std::numeric_limits<double>::quiet_NaN(), 1), "0");
}

}  // namespace
}  // namespace ost
