// Reading and writing a stored object list of 2,000 visible objects, the bulk of loading a
// document of that size. Target: reading well under 50 ms.
#include <benchmark/benchmark.h>

#include "desktop/ProgramModules.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "slideshow/SlideShowObjectListImp.h"
#include "slideshow/VisibleSlideShowObject.h"

namespace ost {
namespace {

// Times reading and writing a bare object list of kObjects visible objects, without the document
// around it. WriteList empties a memory stream and writes the list into it through a
// TZirpStreamWinTypes stream stamped with the slide-show format type and version. The read
// benchmark writes once, then each round wraps the rewound bytes in a new stream with the same
// settings and reads them into a fresh list with its own read context. The run stops with an error
// if the count read back differs from kObjects.
constexpr int kObjects = 2000;

TOwned<TSlideShowObjectList> MakeList() {
  // The list made here uses the same constructor arguments as the list each read round fills.
  TOwned<TSlideShowObjectList> list = MakeOwned<TSlideShowObjectList>(nullptr, true);
  for (int i = 0; i < kObjects; ++i) {
    auto* obj = New<TVisibleSlideShowObject>();
    list->AddObject(obj);
    obj->SetDuration(1000 + i);
    obj->SetKeywords("Bild " + std::to_string(i));
  }
  return list;
}

void WriteList(TSlideShowObjectList& list, TMemoryStream& m) {
  m.SetSize(0);
  TZirpStreamWinTypes z(&m, zmNoHeader);
  // The format type and version are set by hand here, and the reader in BM_ReadObjectList sets the
  // same pair before it reads these bytes.
  z.SetFormatType(kSlideShowFormat);
  z.SetFormatVersion(kSlideShowVersion);
  list.WriteToStream(z);
}

void BM_ReadObjectList(benchmark::State& state) {
  const TProgramModulesScope modules(TProgramModules::Documents);
  TOwned<TSlideShowObjectList> source = MakeList();
  TMemoryStream m;
  WriteList(*source, m);
  for (auto _ : state) {
    TOwned<TSlideShowObjectList> list = MakeOwned<TSlideShowObjectList>(nullptr, true);
    m.SetPosition(0);
    // A new stream each round starts from the rewound memory stream with the settings WriteList
    // used.
    TZirpStreamWinTypes z(&m, zmNoHeader);
    z.SetFormatType(kSlideShowFormat);
    z.SetFormatVersion(kSlideShowVersion);
    TObjectListReadContext context;
    benchmark::DoNotOptimize(list->ReadFromStream(z, context));
    if (list->GetCount() != kObjects) state.SkipWithError("objects lost");
  }
}
BENCHMARK(BM_ReadObjectList)->Unit(benchmark::kMillisecond);

void BM_WriteObjectList(benchmark::State& state) {
  TOwned<TSlideShowObjectList> list = MakeList();
  TMemoryStream m;
  // WriteList empties the stream first, so each round writes the same bytes instead of appending.
  for (auto _ : state) WriteList(*list, m);
}
BENCHMARK(BM_WriteObjectList)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ost
