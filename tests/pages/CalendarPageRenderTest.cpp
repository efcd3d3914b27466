/*
 * Checks FindPageForDate: it returns the index of the page whose span holds a given day, each span
 * running from one page's date to the next page's and the last to the end; pages without a date
 * are skipped and -1 means no page.
 */
#include "pages/CalendarPageRender.h"

#include <gtest/gtest.h>

#include "pages/CalendarEventTools.h"

namespace ost {
namespace {

// Fails the test naming the string when it cannot be parsed; the returned value then stays 0.
TDateTime D(const char* iso) {
  TDateTime value = 0;
  EXPECT_TRUE(ParseIsoDate(iso, value)) << iso;
  return value;
}

TEST(FindPageForDateTest, SpansRunFromAPageToTheNextAndTheLastToTheEnd) {
  using Dates = std::vector<std::optional<TDateTime>>;
  const Dates months = {D("2026-01-01"), D("2026-02-01"), D("2026-03-01")};
  // Adding 0.99999 of a day puts the end near the close of 31 March, so that day still falls in
  // the last span.
  const TDateTime end = D("2026-03-31") + 0.99999;
  struct Case {
    const char* What;
    Dates Pages;
    const char* Today;
    std::int32_t Page;
  };
  const Case cases[] = {
      {"a page's own date", months, "2026-02-01", 1},
      {"inside a span", months, "2026-02-14", 1},
      {"the first page's date", months, "2026-01-01", 0},
      {"the last day before the end", months, "2026-03-31", 2},
      {"the later page wins the day two pages share",
       {D("2026-01-01"), D("2026-01-15"), D("2026-01-15")}, "2026-01-15", 2},
      {"before the first page", months, "2025-12-31", -1},
      {"after the project's end", months, "2026-04-01", -1},
      {"pages that are no calendar pages are passed over",
       {D("2026-01-01"), std::nullopt, D("2026-03-01")}, "2026-02-14", 0},
      {"no calendar pages at all", {std::nullopt, std::nullopt}, "2026-02-14", -1},
      {"no pages", {}, "2026-02-14", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(FindPageForDate(c.Pages, end, D(c.Today)), c.Page) << c.What;
}

}  // namespace
}  // namespace ost
