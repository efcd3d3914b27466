// Speed of the glow on a 4000 x 3000 picture at radius 5, 20 and 60, on one thread and on all (the
// bitmap layer's multi-threading switch). The picture is a cut-out: an opaque ellipse filling the
// frame on transparency, so the halo runs around a long curved edge.
//
//   build/rel/bench/FXGlowBench [--benchmark_filter=...] [--benchmark_repetitions=3]
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "imaging/Bitmap32Imp.h"
#include "imaging/bitmap/MultiThreadImp.h"
#include "imaging/effects/ContourTracer.h"

namespace ost {
namespace {

constexpr int kWidth = 4000, kHeight = 3000;

const Ref<IBitmap32>& CutOut() {
  static const Ref<IBitmap32> picture = [] {
    Ref<IBitmap32> bitmap = NewBitmap32();
    bitmap->SetSize(kWidth, kHeight);
    std::mt19937 random(1);
    const double rx = kWidth / 2.0, ry = kHeight / 2.0;
    for (int y = 0; y < kHeight; ++y) {
      TColor32* row = bitmap->GetScanLine(y);
      for (int x = 0; x < kWidth; ++x) {
        const double u = (x + 0.5 - rx) / rx, v = (y + 0.5 - ry) / ry;
        row[x] = u * u + v * v <= 1 ? 0xFF000000 | (random() & 0xFFFFFF) : 0;
      }
    }
    return bitmap;
  }();
  return picture;
}

void BM_Glow(benchmark::State& state) {
  const int radius = static_cast<int>(state.range(0));
  const bool allThreads = state.range(1) != 0;
  MultiThreadingEnabled.store(allThreads);
  TContourSettings settings;
  settings.Radius = radius;
  settings.Kind = TContourKind::Glow;
  settings.Color = 0xFFFFFF00;
  const Ref<IBitmap32>& picture = CutOut();
  for (auto _ : state) {
    Ref<IBitmap32> result = TContourTracer(settings).Trace(picture);
    benchmark::DoNotOptimize(result->GetBits());
  }
  MultiThreadingEnabled.store(true);
  state.SetLabel(allThreads ? "all threads" : "one thread");
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_Glow)
    ->ArgsProduct({{5, 20, 60}, {0, 1}})
    ->ArgNames({"radius", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace ost
