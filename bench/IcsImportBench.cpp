// One iCalendar file of 2,000 events with large COUNT rules (daily, weekly, monthly; floating, UTC and
// zoned starts, some with exceptions) imported into an event tree for the years a calendar of 2026
// shows (its first and last grids reach into 2025 and 2027), as the desktop program's dynamic tree
// does before a rendering. Target: the whole file under 1 s. The import stops at its budget of items
// for one file; the label says when it did, and the counter how many entries it imported.
#include <benchmark/benchmark.h>

#include <string>

#include "desktop/ProgramModules.h"
#include "pages/CalendarEventImport.h"

namespace ost {
namespace {

constexpr int kEvents = 2000;

std::string BuildCalendar() {
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//Bench//DE\r\n";
  static const char* const kStarts[] = {"DTSTART:20250106T090000", "DTSTART:20250106T090000Z",
                                        "DTSTART;TZID=Europe/Berlin:20250106T090000", "DTSTART;VALUE=DATE:20250106"};
  static const char* const kRules[] = {"FREQ=WEEKLY;COUNT=100000", "FREQ=DAILY;INTERVAL=7;COUNT=50000",
                                       "FREQ=MONTHLY;BYDAY=2TU;COUNT=20000", "FREQ=WEEKLY;BYDAY=MO,TH;COUNT=100000"};
  for (int i = 0; i < kEvents; ++i) {
    text += "BEGIN:VEVENT\r\nUID:" + std::to_string(i) + "@bench\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:Serie " +
            std::to_string(i) + "\r\n" + kStarts[i % 4] + "\r\nRRULE:" + kRules[(i / 4) % 4] + "\r\n";
    if (i % 3 == 0) text += "EXDATE;VALUE=DATE:20250113\r\n";
    text += "END:VEVENT\r\n";
  }
  return text + "END:VCALENDAR\r\n";
}

void BM_ImportLargeCountRules(benchmark::State& state) {
  const TProgramModulesScope modules(TProgramModules::Documents);
  const std::string text = BuildCalendar();
  TCalendarItemReadOptions options;
  options.FirstYear = 2025;
  options.LastYear = 2027;
  for (auto _ : state) {
    auto tree = Make<TCalendarStaticEventTree>();
    TIcsCalendarItemSource source(text, "bench.ics");
    const TCalendarImportResult result = ImportCalendarItems(source, *tree, options);
    if (!result.Message.empty()) state.SetLabel("stopped at the budget: " + result.Message);
    state.counters["imported"] = static_cast<double>(result.Imported);
    benchmark::DoNotOptimize(result.Imported);
  }
}
BENCHMARK(BM_ImportLargeCountRules)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ost
