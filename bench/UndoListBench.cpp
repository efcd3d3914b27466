// Undoing the last of 100 steps of a document of 1,000 objects: the property change an editor takes
// back most often. Target: well under 50 ms.
#include <benchmark/benchmark.h>

#include "desktop/ProgramModules.h"
#include "slideshow/SlideShow.h"
#include "slideshow/VisibleSlideShowObject.h"

namespace ost {
namespace {

constexpr int kObjects = 1000;
constexpr int kSteps = 100;

void BM_UndoLastOfHundredSteps(benchmark::State& state) {
  const TProgramModulesScope modules(TProgramModules::Documents);
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  for (int i = 0; i < kObjects; ++i) {
    auto* obj = New<TVisibleSlideShowObject>();
    show->Items()->AddObject(obj);
    obj->SetDuration(1000 + i);
  }
  TSlideShowUndoList& undo = *show->GetUndoList();
  // 99 steps of every kind of change over the document, then the step each round undoes.
  for (int i = 0; i + 1 < kSteps; ++i) {
    TSlideShowObject* obj = show->Items()->Item((i * 37) % kObjects);
    if (i % 2 == 0) {
      undo.AddStep(obj, "", 0, kUndoModify);
      obj->SetDuration(2000 + i);
    } else {
      std::int32_t first = -1, last = -1;
      TEditOptions edit;
      edit.Undo = edit.UndoGroup = true;
      show->Items()->MoveObjects({obj}, first, last, (i * 11) % kObjects, edit);
    }
  }
  TSlideShowObject* target = show->Items()->Item(kObjects / 2);
  for (auto _ : state) {
    state.PauseTiming();
    undo.AddStep(target, "", 0, kUndoModify);
    target->SetDuration(target->GetDuration() + 1);
    state.ResumeTiming();
    benchmark::DoNotOptimize(undo.Undo(false));
    if (undo.GetStepCount() != kSteps - 1) state.SkipWithError("steps lost");
  }
}
BENCHMARK(BM_UndoLastOfHundredSteps)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ost
