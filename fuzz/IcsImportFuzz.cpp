// Arbitrary text read as an iCalendar file and imported into an event tree whose events are then
// asked for the days of a year: nothing may crash, hang, leak or allocate beyond what the input holds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pages/CalendarEventImport.h"
#include "pages/CalendarEventTools.h"
#include "desktop/ProgramModules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ost;
  static const bool registered = (InitProgramModules(TProgramModules::Documents), true);
  (void)registered;
  auto tree = Make<TCalendarStaticEventTree>();
  try {
    TIcsCalendarItemSource source(std::string(reinterpret_cast<const char*>(data), size));
    // Fixed years, so that a run does not depend on today; the import's own bound holds the work.
    TCalendarItemReadOptions options;
    options.FirstYear = 2024;
    options.LastYear = 2026;
    ImportCalendarItems(source, *tree, options);
  } catch (const EIcsError&) {
    return 0;
  }
  const TDateTime first = EncodeCalendarDay(2025, 1, 1);
  for (TCalendarEventItem* event : tree->Events())
    for (int day = 0; day < 365; day += 5) event->OccursOn(first + day);
  return 0;
}
