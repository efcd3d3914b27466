// Arbitrary bytes loaded as an event-tree file, its events asked for the days of a year and the tree
// written back: nothing may crash, hang, leak or allocate beyond what the input holds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pages/CalendarEventTools.h"
#include "pages/CalendarEventTree.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "desktop/ProgramModules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ost;
  static const bool registered = (InitProgramModules(TProgramModules::Documents), true);
  (void)registered;
  auto tree = Make<TCalendarStaticEventTree>();
  try {
    TMemoryStream memory;
    memory.WriteBuffer(data, static_cast<std::int32_t>(size));
    TZirpStreamWinTypes z(&memory, zmRead);
    tree->LoadFromZirpStream(z);
  } catch (const Exception&) {
    // A header that is no chunked stream: refused before the tree reads anything.
  }
  TCalendarEventTreeList list;
  list.Trees.push_back(tree);
  const TDateTime first = EncodeCalendarDay(2024, 1, 1);
  for (int day = 0; day < 366; day += 7) {
    auto target = Make<TCalendarStaticEventTree>();
    list.CollectEventsForDate(target.get(), first + day);
    for (TCalendarEventItem* event : target->Events()) {
      std::string text;
      event->GetDisplayText(text, first + day);
      if (const TCalendarEventTreeStyle* style = tree->StyleOf(*event)) (void)style->Color;
    }
  }
  TMemoryStream out;
  TZirpStreamWinTypes z(&out, zmCreate);
  tree->SaveToZirpStream(z);
  z.Finish();
  return 0;
}
