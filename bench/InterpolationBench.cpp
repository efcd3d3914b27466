// Evaluation of keyframe curves (run for every component of every track value, many times a frame)
// and the per-character cost of reading and flattening glyph outlines.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "ModulesMain.h"
#include "imaging/GlyphOutline.h"
#include "imaging/Interpolation.h"
#include "platform/fonts/GlyphSource.h"

namespace {

using namespace ost;

// Builds a curve of range(0) keys 100 ms apart with values sin(i), so 16 keys span 0 to 1500 ms;
// all keys are added before Recalculate, and the loop then only reads.
void BM_InterpolationGetValue(benchmark::State& state) {
  TInterpolation ip;
  const int keys = static_cast<int>(state.range(0));
  for (int i = 0; i < keys; ++i) {
    TBasicValue k;
    k.Time = i * 100.0;
    k.Value = static_cast<float>(std::sin(i));
    ip.Keys.push_back(k);
  }
  ip.Recalculate();
  double t = 0;
  const double end = (keys - 1) * 100.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ip.GetValue(-1, t));
    // A step of 7.3 ms is no divisor of 100, so successive times land at changing points between
    // keys; past the last key the time wraps to 0.
    t += 7.3;
    if (t > end) t = 0;
  }
}
BENCHMARK(BM_InterpolationGetValue)->Arg(2)->Arg(16)->Arg(256);

// Negates the y term of the glyph transform, turning the outline upside down.
const MAT2 kFlipY{FixedOne, 0, 0, -FixedOne};

void BM_GlyphSourceNativeOutline(benchmark::State& state) {
  TGlyphSource source(TFontDescription{"Arial", -48});
  std::vector<std::uint8_t> buffer(8192);
  GLYPHMETRICS gm;
  for (auto _ : state)
    benchmark::DoNotOptimize(source.GetGlyphOutlineW(u'&', GGO_NATIVE | GGO_UNHINTED, gm,
                                                     static_cast<std::uint32_t>(buffer.size()), buffer.data(), kFlipY));
}
BENCHMARK(BM_GlyphSourceNativeOutline);

void BM_GlyphOutlineToPolygon(benchmark::State& state) {
  TGlyphSource source(TFontDescription{"Arial", -static_cast<std::int32_t>(state.range(0))});
  GLYPHMETRICS gm;
  // A call with size 0 and no buffer returns the byte count the outline needs; the second call
  // fills it once, so the loop times only the flattening.
  const std::uint32_t size = source.GetGlyphOutlineW(u'&', GGO_NATIVE | GGO_UNHINTED, gm, 0, nullptr, kFlipY);
  std::vector<std::uint8_t> buffer(size);
  source.GetGlyphOutlineW(u'&', GGO_NATIVE | GGO_UNHINTED, gm, size, buffer.data(), kFlipY);
  TVectorTextPolygon32 polygon;
  for (auto _ : state) {
    // The same polygon is refilled on each turn.
    GlyphOutlineToPolygon(polygon, buffer.data(), size, kGlyphClipRect, gm, 0, 0, kGlyphTolerance);
    benchmark::DoNotOptimize(polygon.Points.data());
  }
}
BENCHMARK(BM_GlyphOutlineToPolygon)->Arg(48)->Arg(400);

}  // namespace

int main(int argc, char** argv) { return ost::bench::RunWithModules(argc, argv, ost::TProgramModules::Documents); }
