// One frame of a picture that zooms and pans while it fades in, as the player draws it: the extended
// picture object's PlayFrame into a 1920 x 1080 back buffer cleared to black, from a prepared
// 2400 x 1600 bitmap (warm: prepared once, before the timing), with the linear resampler, at
// successive times of its fade-in. Beside it libvips doing comparable work for each frame: the
// visible part cut out, scaled to the frame with bilinear interpolation (vips_affine) and faded
// over black (vips_linear), written into memory. Both on one thread and on all.
//
//   build/bench/bench/ExtBitmapPlayBench [--benchmark_repetitions=3]
// With repetitions the ratios use the median of each benchmark.
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "VipsPeer.h"
#include "desktop/ProgramModules.h"
#include "imaging/Bitmap32Int.h"
#include "imaging/bitmap/Resamplers.h"
#include "slideshow/BaseExtBitmapSlideShowObject.h"

namespace ost {
namespace {

constexpr int kFrameWidth = 1920, kFrameHeight = 1080;
constexpr int kPictureWidth = 2400, kPictureHeight = 1600;
constexpr int kFadeIn = 2000;  // ms

// The visible part of the picture at Time: from the whole picture to its middle 60 %, over 10 s.
TDoubleRect VisiblePart(double time) {
  const double f = 1 - 0.4 * time / 10000;
  return DoubleRect(0.5 - f / 2 + 0.1 * (1 - f), 0.5 - f / 2, 0.5 + f / 2 + 0.1 * (1 - f), 0.5 + f / 2);
}

void SetKey(TTimeRect* key, double time, const TDoubleRect& r) {
  key->SetTime(time);
  key->SetX((r.Left + r.Right) / 2);
  key->SetY((r.Top + r.Bottom) / 2);
  key->SetWidth(r.Right - r.Left);
  key->SetHeight(r.Bottom - r.Top);
}

TOwned<TBaseExtBitmapSlideShowObject> FadingPanZoom() {
  TOwned<TBaseExtBitmapSlideShowObject> obj = MakeOwned<TBaseExtBitmapSlideShowObject>();
  obj->SetPrescaleMode(0);
  obj->SetFitMode(kFitFill);
  obj->FreeTransition();
  obj->SetDuration(10000);
  obj->SetShowStartTime(0);
  obj->ClearPanZoomPath();
  SetKey(obj->GetPanZoomPath().AddKey(), 0, VisiblePart(0));
  SetKey(obj->GetPanZoomPath().AddKey(), 10000, VisiblePart(10000));
  TTransparencyCurve* curve = obj->CreateTransparencyCurve();
  TTimeInteger* from = curve->AddKey();
  from->SetTime(0);
  from->SetValue(0, 0);
  TTimeInteger* to = curve->AddKey();
  to->SetTime(kFadeIn);
  to->SetValue(0, 255);
  auto bitmap = std::make_unique<TBitmap32>();
  bitmap->Assign(bench::Source(kPictureWidth, kPictureHeight));
  SetBitmap32ResamplerIndex(*bitmap, kResamplerLinear);
  obj->SetBitmap(std::move(bitmap));
  return obj;
}

void BM_PlayFrameOurs(benchmark::State& state) {
  bench::SetThreads(static_cast<int>(state.range(0)));
  TOwned<TBaseExtBitmapSlideShowObject> obj = FadingPanZoom();
  TBitmap32 back(kFrameWidth, kFrameHeight);
  std::int32_t time = 1;
  for (auto _ : state) {
    back.Clear(0xFF000000);
    benchmark::DoNotOptimize(obj->PlayFrame(back, nullptr, time, false));
    time = time % (kFadeIn - 1) + 7;  // times all through the fade-in
  }
}

void BM_PlayFrameVips(benchmark::State& state) {
  bench::SetThreads(static_cast<int>(state.range(0)));
  VipsImage* source = bench::VipsView(bench::Source(kPictureWidth, kPictureHeight));
  std::int32_t time = 1;
  for (auto _ : state) {
    const TDoubleRect part = VisiblePart(time);
    const int left = static_cast<int>(part.Left * kPictureWidth), top = static_cast<int>(part.Top * kPictureHeight);
    const int width = static_cast<int>((part.Right - part.Left) * kPictureWidth);
    const int height = static_cast<int>((part.Bottom - part.Top) * kPictureHeight);
    VipsImage *cut = nullptr, *scaled = nullptr, *faded = nullptr;
    vips_extract_area(source, &cut, left, top, width, height, nullptr);
    VipsInterpolate* bilinear = vips_interpolate_new("bilinear");
    VipsArrayInt* area = vips_array_int_newv(4, 0, 0, kFrameWidth, kFrameHeight);
    vips_affine(cut, &scaled, static_cast<double>(kFrameWidth) / width, 0, 0, static_cast<double>(kFrameHeight) / height,
                "interpolate", bilinear, "oarea", area, nullptr);
    vips_area_unref(VIPS_AREA(area));
    const double alpha = std::min(1.0, static_cast<double>(time) / kFadeIn);
    double a[4] = {alpha, alpha, alpha, 1}, b[4] = {0, 0, 0, 0};
    vips_linear(scaled, &faded, a, b, 4, "uchar", TRUE, nullptr);
    bench::VipsRun(faded);
    g_object_unref(scaled);
    g_object_unref(cut);
    g_object_unref(bilinear);
    time = time % (kFadeIn - 1) + 7;
  }
  g_object_unref(source);
}

void ThreadArgs(benchmark::internal::Benchmark* b) {
  b->Arg(1);
  b->Arg(bench::kAllThreads);
}

BENCHMARK(BM_PlayFrameOurs)->Apply(ThreadArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_PlayFrameVips)->Apply(ThreadArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void PrintRatios(const std::map<std::string, double>& times) {
  std::printf("\nOne %dx%d frame of a %dx%d picture zooming and panning while it fades in.\n"
              "vs peer = peer time / our time (above 1: we are faster); x = one thread / all threads\n\n",
              kFrameWidth, kFrameHeight, kPictureWidth, kPictureHeight);
  bench::PrintRatioHeader();
  bench::PrintRatioLine(times, "pan-zoom frame, fading in", "BM_PlayFrameOurs", "BM_PlayFrameVips", "/1",
                        "/" + std::to_string(bench::kAllThreads));
}

}  // namespace
}  // namespace ost

int main(int argc, char** argv) {
  ost::InitProgramModules(ost::TProgramModules::Documents);
  return ost::bench::RunAgainstPeer(argc, argv, &ost::PrintRatios);
}
