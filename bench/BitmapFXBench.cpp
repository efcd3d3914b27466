// Speed of the blur effect beside libvips' gaussian blur of the same standard deviation, on a
// 4000 x 3000 picture, on one thread and on all, for blur radii 5, 20 and 60.
//
// How a radius becomes a sigma and a strength:
// - Radius r is the half-width of the peer's gaussian mask: vips_gaussblur cuts its mask where the
//   gaussian falls below its default minimum amplitude 0.2, at sigma * sqrt(2 ln 5), so
//   sigma = r / sqrt(2 ln 5) = r / 1.794 (r 5, 20, 60: sigma 2.79, 11.15, 33.44).
// - Our blur shrinks the picture to a factor f of its size and enlarges it back, both with the
//   Mitchell kernel (standard deviation 1/3 pixel); scaled by 1 / f twice, its impulse response has
//   sigma = sqrt(2) / (3 f). So f = sqrt(2) / (3 sigma) and the effect's Strength is 1 - f
//   (r 5, 20, 60: Strength 0.831, 0.958, 0.986).
// - The effect uses Strength only up to 0.9 (f = 0.1, sigma 4.71, radius 8.5): at radii 20 and 60 it
//   blurs less than asked. The rows "effect" measure the effect as it is (Strength clamped, quality
//   on, so the soft edge spreads past the picture); the rows "shrink" measure the same routine with
//   the factor the radius asks for; the row "peer r8.5" is the peer at the sigma the effect reaches
//   at its strongest.
//
//   build/bench/bench/BitmapFXBench [--benchmark_repetitions=3]
// With repetitions the ratios use the median of each benchmark.
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "../tests/support/StreamingServices.h"
#include "RatioReporter.h"
#include "VipsPeer.h"
#include "imaging/Bitmap32Tools.h"
#include "imaging/effects/FXBlur.h"

namespace ost {
namespace {

constexpr int kWidth = 4000, kHeight = 3000;
// Radii in tenths: 5, 20, 60 and the 8.5 the effect reaches at Strength 0.9.
constexpr int kRadiiTenths[] = {50, 200, 600, 85};

double SigmaOfRadius(double radius) { return radius / std::sqrt(2 * std::log(5.0)); }
float ShrinkFactorOfSigma(double sigma) { return static_cast<float>(std::sqrt(2.0) / (3 * sigma)); }

// A fresh copy of the source in Picture, outside the timing.
void Refill(benchmark::State& state, Ref<IBitmap32>& picture) {
  state.PauseTiming();
  picture = NewBitmap32();
  GetTBitmap32(picture)->Assign(bench::Source(kWidth, kHeight));
  state.ResumeTiming();
}

void BM_BlurEffect(benchmark::State& state) {
  const double radius = static_cast<double>(state.range(0)) / 10;
  bench::SetThreads(static_cast<int>(state.range(1)));
  Ref<TFXBlur> blur = Make<TFXBlur>();
  blur->Settings()->Strength = 1 - ShrinkFactorOfSigma(SigmaOfRadius(radius));
  blur->SetQuality(1);
  Ref<IBitmap32> picture;
  for (auto _ : state) {
    Refill(state, picture);
    TFloatMatrix matrix = IdentityMatrix;
    blur->Apply(picture, matrix);
    benchmark::DoNotOptimize(picture->GetBits());
  }
}

void BM_BlurShrink(benchmark::State& state) {
  const double radius = static_cast<double>(state.range(0)) / 10;
  bench::SetThreads(static_cast<int>(state.range(1)));
  const float factor = ShrinkFactorOfSigma(SigmaOfRadius(radius));
  Ref<IBitmap32> picture;
  for (auto _ : state) {
    Refill(state, picture);
    TFloatMatrix matrix = IdentityMatrix;
    BlurBitmap32ByShrinking(picture, factor, true, matrix);
    benchmark::DoNotOptimize(picture->GetBits());
  }
}

void BM_GaussVips(benchmark::State& state) {
  const double sigma = SigmaOfRadius(static_cast<double>(state.range(0)) / 10);
  bench::SetThreads(static_cast<int>(state.range(1)));
  const TBitmap32& source = bench::Source(kWidth, kHeight);
  for (auto _ : state) {
    VipsImage* in = bench::VipsView(source);
    VipsImage* out = nullptr;
    const int rc = vips_gaussblur(in, &out, sigma, nullptr);
    g_object_unref(in);
    if (rc != 0) {
      state.SkipWithError(vips_error_buffer());
      break;
    }
    bench::VipsRun(out);
  }
}

void RadiusArgs(benchmark::internal::Benchmark* b) {
  for (int tenths : kRadiiTenths)
    for (int threads : {1, bench::kAllThreads}) b->Args({tenths, threads});
}

BENCHMARK(BM_BlurEffect)->Apply(RadiusArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_BlurShrink)->Apply(RadiusArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_GaussVips)->Apply(RadiusArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

void PrintRatios(const std::map<std::string, double>& times) {
  std::printf("\nRatios (all threads = %d). vs peer = peer time / our time (above 1: we are faster);\n"
              "ours x, peer x = one-thread time / all-threads time. Radius r means sigma r / 1.794.\n\n",
              bench::kAllThreads);
  bench::PrintRatioHeader();
  char all[16];
  std::snprintf(all, sizeof all, "/%d", bench::kAllThreads);
  for (int tenths : {50, 200, 600}) {
    const std::string args = "/" + std::to_string(tenths);
    const std::string r = std::to_string(tenths / 10);
    bench::PrintRatioLine(times, "blur r" + r + " effect", "BM_BlurEffect" + args, "BM_GaussVips" + args, "/1", all);
    bench::PrintRatioLine(times, "blur r" + r + " shrink", "BM_BlurShrink" + args, "BM_GaussVips" + args, "/1", all);
  }
  bench::PrintRatioLine(times, "effect at 0.9 vs peer r8.5", "BM_BlurEffect/600", "BM_GaussVips/85", "/1", all);
}

}  // namespace
}  // namespace ost

int main(int argc, char** argv) {
  // Effects and their settings objects ask the factories for their services.
  ost::test::RegisterStreamingServices();
  return ost::bench::RunAgainstPeer(argc, argv, &ost::PrintRatios);
}
