// Reading one small iCalendar file whose only event repeats by a rule that makes the iCalendar
// library step through every instant: rules by the hour, minute or second that never match, or
// match a single day of the year, read for the years a calendar of 2026 shows. Target: under 50 ms
// each. The counter says how many items the read gave (0 for the rules that never match).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/CalendarItemSource.h"

namespace ost {
namespace {

const char* const kRules[] = {
    "FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30",
    "FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30",
    "FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=30",
    "FREQ=MINUTELY;COUNT=1000;BYMONTH=11;BYDAY=1TU",
    "FREQ=SECONDLY;BYMONTH=4;BYMONTHDAY=31;BYHOUR=23;BYMINUTE=59;BYSECOND=59",
    "FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=-1;BYHOUR=23;BYMINUTE=59;BYSECOND=59",
    "FREQ=MINUTELY;INTERVAL=7",
    // The first Tuesday never falls on the 10th: every day is looked at and none matches.
    "FREQ=MINUTELY;BYDAY=1TU;BYMONTHDAY=10",
};

void BM_ReadUnboundedRule(benchmark::State& state) {
  const std::string rule = kRules[state.range(0)];
  const std::string text =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//Bench//DE\r\nBEGIN:VEVENT\r\nUID:a@bench\r\n"
      "SUMMARY:Regel\r\nDTSTART:20250101T100000\r\nRRULE:" +
      rule + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  TCalendarItemReadOptions options;
  options.FirstYear = 2025;
  options.LastYear = 2027;
  state.SetLabel(rule);
  for (auto _ : state) {
    TIcsCalendarItemSource source(text, "bench.ics");
    const TCalendarItemReadResult result = source.ReadItems(options);
    state.counters["items"] = static_cast<double>(result.Items.size());
    benchmark::DoNotOptimize(result.Items.data());
  }
}
BENCHMARK(BM_ReadUnboundedRule)->DenseRange(0, sizeof kRules / sizeof kRules[0] - 1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ost
