// Speed of the pixel core beside libvips doing the same work on the same pixels, on one thread and on
// all: scaling 6000 x 4000 to 1920 x 1080 and 3840 x 2160 with every resampler, blending a 3840 x 2160
// layer with master alpha, and rotating a 1920 x 1080 picture. After the usual table a second table
// gives the ratios: our speed relative to the peer's, and all threads relative to one.
//
//   build/bench/bench/PixelCoreBench [--benchmark_filter=...] [--benchmark_repetitions=3]
// With repetitions the ratios use the median of each benchmark.
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cmath>
#include <numbers>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "imaging/bitmap/MultiThreadImp.h"
#include "imaging/bitmap/Bitmap32.h"
#include "imaging/bitmap/Resamplers.h"
#include "imaging/bitmap/Transforms.h"
#include "RatioReporter.h"
#include "VipsPeer.h"

namespace ost {
namespace {

using bench::kAllThreads;
using bench::SetThreads;
using bench::Source;
using bench::VipsRun;
using bench::VipsView;

// Indexed by the resampler number that SetBitmap32ResamplerIndex takes and that the benchmarks get
// as their first argument. The order must match kernels[] in BM_ScaleVips and the 0 to 6 loops in
// ScaleArgs and PrintRatios.
const char* kResamplerNames[] = {"nearest", "draft", "linear", "cosine", "spline", "lanczos", "mitchell"};

// Arguments are resampler number, output width, output height and thread count. The source is
// copied once, outside the timed loop. Each iteration draws the whole 6000 x 4000 rectangle into
// the whole output, so to 1920 x 1080 the factors are 3.125 across and about 3.70 down.
void BM_ScaleOurs(benchmark::State& state) {
  int number = static_cast<int>(state.range(0)), dw = static_cast<int>(state.range(1)), dh = static_cast<int>(state.range(2));
  SetThreads(static_cast<int>(state.range(3)));
  TBitmap32 src;
  src.Assign(Source(6000, 4000));
  SetBitmap32ResamplerIndex(src, number);
  TBitmap32 dst(dw, dh);
  for (auto _ : state) {
    dst.Draw(dst.BoundsRect(), src.BoundsRect(), src);
    benchmark::DoNotOptimize(dst.Bits());
  }
}

// The shrink factors are worked out the same way, for example 6000 / 1920 = 3.125 and 4000 / 1080
// ≈ 3.704. Wrapping the source and building the pipeline both happen inside the timed loop, so
// they count toward each iteration.
void BM_ScaleVips(benchmark::State& state) {
  int number = static_cast<int>(state.range(0)), dw = static_cast<int>(state.range(1)), dh = static_cast<int>(state.range(2));
  SetThreads(static_cast<int>(state.range(3)));
  const TBitmap32& src = Source(6000, 4000);
  double hs = 6000.0 / dw, vs = 4000.0 / dh;
  // The peer's nearest kernels of the same family; it has no raised-cosine kernel, the linear one
  // stands in, and its cubic (Catmull-Rom) stands in for the B-spline.
  VipsKernel kernels[] = {VIPS_KERNEL_NEAREST, VIPS_KERNEL_LINEAR, VIPS_KERNEL_LINEAR, VIPS_KERNEL_LINEAR,
                          VIPS_KERNEL_CUBIC,   VIPS_KERNEL_LANCZOS3, VIPS_KERNEL_MITCHELL};
  for (auto _ : state) {
    VipsImage* in = VipsView(src);
    VipsImage* out = nullptr;
    // Number 1, "draft", maps to libvips' box shrink. Every other number goes through vips_reduce
    // with the kernel chosen from kernels[] by the same index.
    int rc = number == 1 ? vips_shrink(in, &out, hs, vs, nullptr)
                         : vips_reduce(in, &out, hs, vs, "kernel", kernels[number], nullptr);
    // Released as soon as the operation is built. The operation keeps its own reference to its
    // input until out is evaluated.
    g_object_unref(in);
    if (rc != 0) {
      state.SkipWithError(vips_error_buffer());
      // This ends the timed loop at once, so a failed pipeline is not retried on every later
      // iteration.
      break;
    }
    VipsRun(out);
  }
}

// The destination is not reset between iterations, so each draw blends onto the previous result.
void BM_BlendOurs(benchmark::State& state) {
  SetThreads(static_cast<int>(state.range(0)));
  TBitmap32 layer;
  layer.Assign(Source(3840, 2160));
  for (int y = 0; y < layer.Height(); ++y)
    for (int x = 0; x < layer.Width(); ++x) layer.SetPixel(x, y, (layer.GetPixel(x, y) & 0x00FFFFFF) | ((x ^ y) & 0xFF) << 24);
  layer.SetDrawMode(dmBlend);
  layer.SetMasterAlpha(180);
  TBitmap32 dst;
  dst.Assign(Source(3840, 2160));
  for (auto _ : state) {
    dst.Draw(0, 0, layer);
    benchmark::DoNotOptimize(dst.Bits());
  }
}

// The layer is built exactly as in BM_BlendOurs. The timed pipeline then tags both images as sRGB,
// scales only the alpha band, casts back to bytes and composites the layer over the base.
void BM_BlendVips(benchmark::State& state) {
  SetThreads(static_cast<int>(state.range(0)));
  TBitmap32 layer;
  layer.Assign(Source(3840, 2160));
  for (int y = 0; y < layer.Height(); ++y)
    for (int x = 0; x < layer.Width(); ++x) layer.SetPixel(x, y, (layer.GetPixel(x, y) & 0x00FFFFFF) | ((x ^ y) & 0xFF) << 24);
  const TBitmap32& base = Source(3840, 2160);
  // Master alpha 180/255 on the layer's alpha, then the layer over the base.
  double scale[] = {1, 1, 1, 180.0 / 255.0}, offset[] = {0, 0, 0, 0};
  for (auto _ : state) {
    VipsImage* in = VipsView(layer);
    VipsImage* under = VipsView(base);
    VipsImage *layerRgb = nullptr, *underRgb = nullptr, *faded = nullptr, *fadedBytes = nullptr, *out = nullptr;
    int rc = vips_copy(in, &layerRgb, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
    // Each step runs only while rc is still 0. After the first failure the rest are skipped, and
    // rc holds 1, because || yields a bool.
    rc = rc || vips_copy(under, &underRgb, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
    rc = rc || vips_linear(layerRgb, &faded, scale, offset, 4, nullptr);
    rc = rc || vips_cast_uchar(faded, &fadedBytes, nullptr);
    rc = rc || vips_composite2(underRgb, fadedBytes, &out, VIPS_BLEND_MODE_OVER, nullptr);
    // The intermediate images are released whether or not a step failed. Steps that were skipped
    // left their pointer null, so they are passed over. out is kept for VipsRun.
    for (VipsImage* image : {fadedBytes, faded, underRgb, layerRgb, under, in})
      if (image) g_object_unref(image);
    if (rc != 0) {
      state.SkipWithError(vips_error_buffer());
      break;
    }
    VipsRun(out);
  }
}

// In degrees. Both rotations use this same angle.
constexpr double kAngle = 30.0;

void BM_RotateOurs(benchmark::State& state) {
  SetThreads(static_cast<int>(state.range(0)));
  TBitmap32 src;
  src.Assign(Source(1920, 1080));
  // Resampler 2 is "linear", to match the bilinear interpolator given to the peer.
  SetBitmap32ResamplerIndex(src, 2);
  TBitmap32 dst(1920, 1080);
  TAffineTransformation t;
  t.Rotate(960, 540, static_cast<float>(kAngle));
  for (auto _ : state) {
    Transform(dst, src, t);
    benchmark::DoNotOptimize(dst.Bits());
  }
}

void BM_RotateVips(benchmark::State& state) {
  SetThreads(static_cast<int>(state.range(0)));
  const TBitmap32& src = Source(1920, 1080);
  // 30 degrees is about 0.5236 radians, which gives c ≈ 0.866 and s = 0.5.
  double r = kAngle * std::numbers::pi / 180.0, c = std::cos(r), s = std::sin(r);
  VipsInterpolate* bilinear = vips_interpolate_new("bilinear");
  // The same mapping about the centre, into a 1920 x 1080 output.
  double odx = 960 - (c * 960 + s * 540), ody = 540 - (-s * 960 + c * 540);
  for (auto _ : state) {
    VipsImage* in = VipsView(src);
    VipsImage* out = nullptr;
    // Left, top, width, height of the output. This keeps the output at 1920 x 1080 rather than the
    // rotated picture's bounding box.
    VipsArrayInt* area = vips_array_int_newv(4, 0, 0, 1920, 1080);
    int rc = vips_affine(in, &out, c, s, -s, c, "interpolate", bilinear, "oarea", area, "odx", odx, "ody", ody, nullptr);
    vips_area_unref(VIPS_AREA(area));
    g_object_unref(in);
    if (rc != 0) {
      state.SkipWithError(vips_error_buffer());
      break;
    }
    VipsRun(out);
  }
  // Made once before the loop and released after it, so creating it is not timed.
  g_object_unref(bilinear);
}

// Two sizes times seven resamplers times two thread counts gives 28 runs for each of the two scale
// functions. The argument order is the one state.range(0..3) reads.
void ScaleArgs(benchmark::internal::Benchmark* b) {
  for (auto [w, h] : {std::pair{1920, 1080}, {3840, 2160}})
    for (int number = 0; number <= 6; ++number)
      for (int threads : {1, kAllThreads}) b->Args({number, w, h, threads});
}

// Lanczos to 1920 x 1080 on 1, 2, 4 and all threads: how the time falls with the thread count.
void CurveArgs(benchmark::internal::Benchmark* b) {
  // Only 2 and 4 are added here. The 1-thread and all-thread points of the curve are the ScaleArgs
  // runs with number 5 at 1920 x 1080.
  for (int threads : {2, 4}) b->Args({5, 1920, 1080, threads});
}

void ThreadArgs(benchmark::internal::Benchmark* b) {
  for (int threads : {1, kAllThreads}) b->Args({threads});
}

BENCHMARK(BM_ScaleOurs)->Apply(ScaleArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);
BENCHMARK(BM_ScaleVips)->Apply(ScaleArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);
// This is a second registration under the same function name. Its runs are named like
// "BM_ScaleOurs/5/1920/1080/2", beside the ScaleArgs runs.
BENCHMARK(BM_ScaleOurs)->Apply(CurveArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);
BENCHMARK(BM_ScaleVips)->Apply(CurveArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);
BENCHMARK(BM_BlendOurs)->Apply(ThreadArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);
BENCHMARK(BM_BlendVips)->Apply(ThreadArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);
BENCHMARK(BM_RotateOurs)->Apply(ThreadArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);
BENCHMARK(BM_RotateVips)->Apply(ThreadArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);

// Times are keyed by run name. ours and peer are run names without the thread count, which is the
// last argument. The last two arguments of line are the thread suffixes, "/1" and, for example,
// "/8" on eight threads.
void PrintRatios(const std::map<std::string, double>& times) {
  std::printf("\nRatios (all threads = %d). speed vs peer = peer time / our time (above 1: we are faster);\n"
              "scaling = one-thread time / all-threads time. The rows \"lanczos, 2\" and \"lanczos, 4\" put 2 and\n"
              "4 threads in the \"all\" columns.\n\n", kAllThreads);
  bench::PrintRatioHeader();
  auto line = [&](const std::string& label, const std::string& ours, const std::string& peer, const std::string& one,
                  const std::string& all) { bench::PrintRatioLine(times, label, ours, peer, one, all); };
  char all[16];
  std::snprintf(all, sizeof all, "/%d", kAllThreads);
  for (auto [w, h] : {std::pair{1920, 1080}, {3840, 2160}})
    for (int number = 0; number <= 6; ++number) {
      char args[64], label[64];
      // For example, "/5/1920/1080", matching how the ScaleArgs runs are named.
      std::snprintf(args, sizeof args, "/%d/%d/%d", number, w, h);
      std::snprintf(label, sizeof label, "scale %dx%d %s", w, h, kResamplerNames[number]);
      line(label, std::string("BM_ScaleOurs") + args, std::string("BM_ScaleVips") + args, "/1", all);
    }
  // In these rows the "all" column takes the 2- or 4-thread run, as the printed note says.
  for (int threads : {2, 4}) {
    char label[64], suffix[16];
    std::snprintf(label, sizeof label, "scale 1920x1080 lanczos, %d", threads);
    std::snprintf(suffix, sizeof suffix, "/%d", threads);
    line(label, "BM_ScaleOurs/5/1920/1080", "BM_ScaleVips/5/1920/1080", "/1", suffix);
  }
  line("blend 3840x2160 alpha 180", "BM_BlendOurs", "BM_BlendVips", "/1", all);
  line("rotate 1920x1080 linear", "BM_RotateOurs", "BM_RotateVips", "/1", all);
}

}  // namespace
}  // namespace ost

int main(int argc, char** argv) {
  // PrintRatios is handed over to print the second table from the measured times.
  return ost::bench::RunAgainstPeer(argc, argv, &ost::PrintRatios);
}
