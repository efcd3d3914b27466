// Test days written as ISO dates.
#pragma once

#include <gtest/gtest.h>

#include "pages/CalendarEventTools.h"

namespace ost::test {

// The day of an ISO date text ("2026-03-14"); a text that does not parse fails the test.
inline TDateTime Day(const char* text) {
  TDateTime value = 0;
  EXPECT_TRUE(ParseIsoDate(text, value)) << text;
  return value;
}

}  // namespace ost::test
