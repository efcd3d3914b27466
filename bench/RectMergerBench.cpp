// Cost of uniting one frame's dirty rectangles on a full-HD screen: N small rectangles scattered
// over the frame, merged into bands and read back as the covered rectangles.
#include <benchmark/benchmark.h>

#include <random>

#include "imaging/RectTools.h"

namespace ost {
namespace {

TRectList ScatteredRects(int count) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> x(-50, 1900), y(-50, 1060), size(8, 200);
  TRectList list;
  for (int i = 0; i < count; ++i) {
    const int l = x(rng), t = y(rng);
    list.Add({l, t, l + size(rng), t + size(rng)});
  }
  return list;
}

void BM_MergeDirtyRects(benchmark::State& state) {
  const TRectList input = ScatteredRects(static_cast<int>(state.range(0)));
  TRectMerger merger;
  TRectList output;
  for (auto _ : state) {
    merger.Reset({0, 0, 1920, 1080});
    merger.AddRects(&input);
    merger.MergeBands();
    output.Clear();
    merger.GetRects(output, true);
    benchmark::DoNotOptimize(output.Count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MergeDirtyRects)->Arg(16)->Arg(128)->Arg(1024);

}  // namespace
}  // namespace ost
