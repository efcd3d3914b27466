// The events of every day of a year collected from a tree of 1,000 events of all repeating kinds, as
// the calendar grid asks for them. Target: the whole year under 20 ms.
#include <benchmark/benchmark.h>

#include "desktop/ProgramModules.h"
#include "pages/CalculatedCalendarEventItems.h"
#include "pages/CalendarEventTools.h"
#include "pages/CalendarEventTree.h"

namespace ost {
namespace {

constexpr int kEvents = 1000;

Ref<TCalendarEventTree> BuildTree() {
  auto tree = Make<TCalendarStaticEventTree>();
  const TDateTime base = EncodeCalendarDay(2020, 1, 1);
  const std::vector<TClass> holidays = GetCalculatedHolidayClasses();
  for (int i = 0; i < kEvents; ++i) {
    Ref<ITreeItem> item;
    switch (i % 5) {
      case 4:
        item = CreateTreeItemPlugin(holidays[i % holidays.size()]);
        break;
      case 3: {
        item = CreateTreeItemPlugin(TCalendarRangeEventItem::StaticClass());
        auto& range = static_cast<TCalendarRangeEventProperties&>(
            dynamic_cast<TCalendarEventItem*>(item->GetSelf())->Properties());
        range.FromDate = base + i;
        range.ToDate = base + i + 3;
        break;
      }
      default: {
        item = CreateTreeItemPlugin(TCalendarFixedEventItem::StaticClass());
        auto& fixed = dynamic_cast<TCalendarFixedEventItem*>(item->GetSelf())->Fixed();
        static const std::uint8_t kinds[] = {kRecurOnce, kRecurYearly, kRecurMonthly, kRecurDaily, kRecurWeekly};
        fixed.Date = base + i * 3;
        fixed.Recurrence = kinds[i % 5];
        fixed.Interval = 1 + i % 3;
        fixed.NthWeekday = i % 7 == 0 ? 1 + i % 5 : 0;
        fixed.AnyMaskWeekday = i % 2 == 0;
        break;
      }
    }
    tree->AddEvent(item);
  }
  return tree;
}

void BM_CollectEventsOfAYear(benchmark::State& state) {
  // Copies of events travel through a memory stream made by the factory services.
  const TProgramModulesScope modules(TProgramModules::Documents);
  TCalendarEventTreeList list;
  list.Trees.push_back(BuildTree());
  const TDateTime first = EncodeCalendarDay(2025, 1, 1);
  std::int64_t found = 0;
  for (auto _ : state) {
    for (int day = 0; day < 365; ++day) {
      auto target = Make<TCalendarStaticEventTree>();
      list.CollectEventsForDate(target.get(), first + day);
      found += static_cast<std::int64_t>(target->Events().size());
    }
  }
  state.counters["events/year"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CollectEventsOfAYear)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ost
