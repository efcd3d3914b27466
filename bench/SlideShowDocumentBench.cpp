// Loading and saving a whole slide-show document of 2,000 visible objects: header,
// property sets, the object tree, the upgrades and unique GUIDs. Target: loading under 50 ms.
#include <benchmark/benchmark.h>

#include "desktop/ProgramModules.h"
#include "persistence/StreamImp.h"
#include "slideshow/SlideShow.h"
#include "slideshow/VisibleSlideShowObject.h"

namespace ost {
namespace {

// Builds one show of kObjects visible objects, each with its own duration and keywords, and times
// two paths over it. The first loads a saved copy from a memory stream into a fresh show, inside a
// module scope, and stops the run with an error if the object count read back differs from
// kObjects. The second saves the show into a memory stream that is emptied each round.
constexpr int kObjects = 2000;

TOwned<TSlideShow> MakeShow() {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  for (int i = 0; i < kObjects; ++i) {
    auto* obj = New<TVisibleSlideShowObject>();
    show->Items()->AddObject(obj);
    obj->SetDuration(1000 + i);
    obj->SetKeywords("Bild " + std::to_string(i));
  }
  show->InfoProperties()->Title = "Jahreskalender";
  return show;
}

void BM_LoadDocument(benchmark::State& state) {
  const TProgramModulesScope modules(TProgramModules::Documents);
  TOwned<TSlideShow> source = MakeShow();
  TMemoryStream m;
  source->SaveToStream(m);
  for (auto _ : state) {
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    // Each load moves the stream position forward, so the saved bytes are re-read from the start
    // every round.
    m.SetPosition(0);
    benchmark::DoNotOptimize(show->LoadFromStream(m));
    if (show->GetObjectCount() != kObjects) state.SkipWithError("objects lost");
  }
}
BENCHMARK(BM_LoadDocument)->Unit(benchmark::kMillisecond);

void BM_SaveDocument(benchmark::State& state) {
  TOwned<TSlideShow> show = MakeShow();
  TMemoryStream m;
  for (auto _ : state) {
    // Truncating and rewinding gives every round the same work, writing from an empty stream
    // rather than appending to the last save.
    m.SetSize(0);
    m.SetPosition(0);
    benchmark::DoNotOptimize(show->SaveToStream(m));
  }
}
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ost
