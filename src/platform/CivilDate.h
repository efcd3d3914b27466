// Proleptic Gregorian calendar dates and day counts since 1970-01-01, for every year the 64-bit count
// reaches (eras of 400 years, so days before the epoch land in the right year).
#pragma once

#include <cstdint>

namespace ost {

struct TCivilDate {
  std::int64_t Year;
  int Month;  // 1 to 12
  int Day;    // 1 to 31
};

// Days since 1970-01-01 of a date whose month is 1 to 12; Day may run past the month's end or
// below 1 and then counts on into the neighbouring months.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day);
TCivilDate CivilFromDays(std::int64_t days);

}  // namespace ost
