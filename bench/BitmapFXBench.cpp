// Speed of the picture effects on one thread and on all (the bitmap layer's multi-threading switch
// and worker count; the peer's concurrency), beside libvips where it does comparable work:
// - the blur effect and the glow at radius 5, 20 and 60 on a 4000 x 3000 picture beside libvips'
//   gaussian blur (vips_gaussblur) of the same radius;
// - shadow + frame + mask applied as one effect tree to a 1920 x 1080 picture (no peer).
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
// - The glow of radius r is a halo whose opacity falls linearly from the shape's edge to nothing r
//   pixels out, so it spreads as far as the peer's gaussian mask of radius r. It is measured on a
//   cut-out (an opaque ellipse filling the picture on transparency, so the halo runs along a long
//   curved edge); the peer's rows are the same as for the blur (its cost does not depend on the
//   pixels).
//
//   build/bench/bench/BitmapFXBench [--benchmark_repetitions=3]
// With repetitions the ratios use the median of each benchmark.
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "desktop/ProgramModules.h"
#include "RatioReporter.h"
#include "VipsPeer.h"
#include "framework/DirManagerImp.h"
#include "imaging/Bitmap32CacheImp.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/Bitmap32Tools.h"
#include "imaging/effects/BitmapFXTools.h"
#include "imaging/effects/ContourTracer.h"
#include "imaging/effects/FXBlur.h"
#include "imaging/effects/FXFrame.h"
#include "imaging/effects/FXMask.h"
#include "imaging/effects/FXShadow.h"
#include "persistence/FileAccessImp.h"
#include "persistence/FileAccessTools.h"

namespace ost {
namespace {

constexpr int kWidth = 4000, kHeight = 3000;
// Radii in tenths: 5, 20, 60 and the 8.5 the effect reaches at Strength 0.9.
constexpr int kRadiiTenths[] = {50, 200, 600, 85};

double SigmaOfRadius(double radius) { return radius / std::sqrt(2 * std::log(5.0)); }
float ShrinkFactorOfSigma(double sigma) { return static_cast<float>(std::sqrt(2.0) / (3 * sigma)); }

constexpr int kTreeWidth = 1920, kTreeHeight = 1080;
constexpr const char* kMaskFile = OST_BENCH_DATA_DIR "/mask.png";
constexpr const char* kEffectsDir = OST_TEST_DATA_DIR "/imaging/effects";
constexpr const char* kFrameDefinition = "blocks/frame.ini";  // in the effect folder's "Frames/"

// A fresh copy of the source of the given size in Picture, outside the timing.
void Refill(benchmark::State& state, Ref<IBitmap32>& picture, int width = kWidth, int height = kHeight) {
  state.PauseTiming();
  picture = NewBitmap32();
  GetTBitmap32(picture)->Assign(bench::Source(width, height));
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

// An opaque ellipse of noise filling a 4000 x 3000 picture on transparency; made once.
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

// The glow effect's work: the tracer makes a new, padded bitmap, so the cut-out is never changed.
void BM_Glow(benchmark::State& state) {
  bench::SetThreads(static_cast<int>(state.range(1)));
  TContourSettings settings;
  settings.Radius = static_cast<int>(state.range(0) / 10);
  settings.Kind = TContourKind::Glow;
  settings.Color = 0xFFFFFF00;
  const Ref<IBitmap32>& picture = CutOut();
  for (auto _ : state) {
    Ref<IBitmap32> result = TContourTracer(settings).Trace(picture);
    benchmark::DoNotOptimize(result->GetBits());
  }
}

void GlowArgs(benchmark::internal::Benchmark* b) {
  for (int tenths : {50, 200, 600})
    for (int threads : {1, bench::kAllThreads}) b->Args({tenths, threads});
}

BENCHMARK(BM_Glow)->Apply(GlowArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

// A new effect appended to the tree's top level.
template <class T>
T* AddEffect(const Ref<TBitmapFXTree>& tree) {
  T* effect = New<T>();
  tree->GetItems()->Add(Ref<ITreeItem>(static_cast<ITreeItem*>(effect)));
  return effect;
}

// Mask, frame and shadow in one tree, applied in that order at 96 dpi: the soft ellipse of
// bench/data/mask.png cutting the picture, the test frame of solid pieces at four times their size
// around it, and a shadow 20 px down and right, blurred by 10 px. Frame pieces and mask come from the
// bitmap cache after the first iteration, as when a page is drawn again.
Ref<TBitmapFXTree> ShadowFrameMaskTree() {
  Ref<TBitmapFXTree> tree = Make<TBitmapFXTree>();
  AddEffect<TFXMask>(tree)->Settings()->FileName = kMaskFile;
  TFXFrameProperty* frame = AddEffect<TFXFrame>(tree)->Settings();
  frame->FileName = kFrameDefinition;
  frame->Size = 400;
  TFXShadowProperty* shadow = AddEffect<TFXShadow>(tree)->Settings();
  shadow->Unit = 4;  // pixels
  shadow->Distance = 20 * std::sqrt(2.0f);
  shadow->Blur = 10;
  return tree;
}

void BM_ShadowFrameMask(benchmark::State& state) {
  // The mask and the frame leave the picture alone when their files are missing: measure nothing then.
  if (!std::filesystem::exists(kMaskFile) ||
      !std::filesystem::exists(std::string(kEffectsDir) + "/Frames/" + kFrameDefinition)) {
    state.SkipWithError("mask picture or frame definition missing");
    return;
  }
  bench::SetThreads(static_cast<int>(state.range(0)));
  const Ref<TBitmapFXTree> tree = ShadowFrameMaskTree();
  const Ref<IInterface> treeInterface(static_cast<IBitmapFXTree*>(tree.get()));
  Ref<IBitmap32> picture;
  for (auto _ : state) {
    Refill(state, picture, kTreeWidth, kTreeHeight);
    TFloatMatrix matrix = IdentityMatrix;
    ApplyBitmapFXTree(treeInterface, picture, matrix, false, 96, 1);
    benchmark::DoNotOptimize(picture->GetBits());
  }
  state.counters["width"] = picture ? picture->GetWidth() : 0;
  state.counters["height"] = picture ? picture->GetHeight() : 0;
}

BENCHMARK(BM_ShadowFrameMask)
    ->Arg(1)
    ->Arg(bench::kAllThreads)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.5);

// The folders the frame and the mask load their pictures from (the program's start-up gives the
// file access and the bitmap cache): the test pictures' folder as the user's effect folder.
void RegisterEffectFolders() {
  const Ref<TDirManager> dirs = Make<TDirManager>();
  dirs->SetDir(kUserBitmapFXDir, kEffectsDir, HInstance());
  RegisterSingletonInterface<IDirManager>(dirs.As<IInterface>());
}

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
  for (int tenths : {50, 200, 600}) {
    const std::string args = "/" + std::to_string(tenths);
    bench::PrintRatioLine(times, "glow r" + std::to_string(tenths / 10), "BM_Glow" + args, "BM_GaussVips" + args, "/1",
                          all);
  }
  bench::PrintRatioLine(times, "effect at 0.9 vs peer r8.5", "BM_BlurEffect/600", "BM_GaussVips/85", "/1", all);
  const double one = bench::FindTime(times, "BM_ShadowFrameMask/1"),
               every = bench::FindTime(times, std::string("BM_ShadowFrameMask") + all);
  if (one > 0 && every > 0)
    std::printf("\nshadow + frame + mask, %d x %d: %.1fms one thread, %.1fms all threads, %.2fx\n", kTreeWidth,
                kTreeHeight, one, every, one / every);
}

}  // namespace
}  // namespace ost

int main(int argc, char** argv) {
  // Effects and their settings objects ask the factories for their services.
  ost::InitProgramModules(ost::TProgramModules::Pages);
  ost::RegisterEffectFolders();
  return ost::bench::RunAgainstPeer(argc, argv, &ost::PrintRatios);
}
