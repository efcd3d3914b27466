// Decoding a 24-megapixel JPEG and scaling it into a 1920 x 1080 box with the Lanczos kernel, into a
// bitmap, beside libvips doing the same on the same file in the same run (jpeg load, then resize with
// lanczos3 to the same 1620 x 1080, written to memory so all of it is computed). The JPEG is made at
// start-up with our own writer from a synthetic photograph-like picture, so no large file is checked
// in. After the usual table a second table gives our speed relative to the peer's per thread count.
//
//   build/bench/bench/BitmapDecodeBench [--benchmark_repetitions=3]
// With repetitions the ratios use the median of each benchmark.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "desktop/ProgramModules.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/Bitmap32Tools.h"
#include "imaging/bitmap/MultiThreadImp.h"
#include "platform/codecs/JpegCodec.h"

#ifdef OST_BENCH_HAVE_VIPS
#include <vips/vips.h>
#endif

#include "RatioReporter.h"
#include "SyntheticPhoto.h"

namespace ost {
namespace {

constexpr int kSourceWidth = kPhotoWidth, kSourceHeight = kPhotoHeight;  // 24 megapixels
constexpr int kBoxWidth = 1920, kBoxHeight = 1080;
const int kAllThreads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

const std::vector<std::uint8_t>& SourceJpeg() { return SyntheticPhotoJpeg(); }

void SetThreads(int threads) {
  SetProcessorCount(threads);
  MultiThreadingEnabled.store(threads > 1);
#ifdef OST_BENCH_HAVE_VIPS
  vips_concurrency_set(threads);
#endif
}

void BM_DecodeScaleOurs(benchmark::State& state) {
  SetThreads(static_cast<int>(state.range(0)));
  const std::vector<std::uint8_t>& jpeg = SourceJpeg();
  for (auto _ : state) {
    Ref<IBitmap32> picture = NewBitmap32();
    LoadGraphicByExtension(TPictureSource::FromBytes(jpeg), "jpg", *GetTBitmap32(picture));
    picture->SetResamplerIndex(kResamplerLanczos);
    Ref<IBitmap32> target = NewBitmap32();
    ScaleBitmap32Into(picture, target, clBlack32, true, false, kBoxWidth, kBoxHeight);
    if (target->GetWidth() != 1620 || target->GetHeight() != kBoxHeight) state.SkipWithError("wrong size");
    benchmark::DoNotOptimize(target->GetBits());
  }
  state.counters["file_MB"] = static_cast<double>(jpeg.size()) / 1e6;
}

#ifdef OST_BENCH_HAVE_VIPS
void BM_DecodeScaleVips(benchmark::State& state) {
  SetThreads(static_cast<int>(state.range(0)));
  const std::vector<std::uint8_t>& jpeg = SourceJpeg();
  const double scale = static_cast<double>(kBoxHeight) / kSourceHeight;  // 1620 x 1080, as ours
  for (auto _ : state) {
    VipsImage* in = vips_image_new_from_buffer(jpeg.data(), jpeg.size(), "", nullptr);
    VipsImage* out = nullptr;
    if (!in || vips_resize(in, &out, scale, "kernel", VIPS_KERNEL_LANCZOS3, nullptr)) {
      state.SkipWithError(vips_error_buffer());
      if (in) g_object_unref(in);
      break;
    }
    std::size_t size = 0;
    void* memory = vips_image_write_to_memory(out, &size);
    if (out->Xsize != 1620 || out->Ysize != kBoxHeight) state.SkipWithError("wrong size");
    benchmark::DoNotOptimize(memory);
    g_free(memory);
    g_object_unref(out);
    g_object_unref(in);
  }
}
#endif

void ThreadArgs(benchmark::internal::Benchmark* b) {
  for (int threads : {1, 2, 4, kAllThreads}) b->Args({threads});
}

BENCHMARK(BM_DecodeScaleOurs)->Apply(ThreadArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
#ifdef OST_BENCH_HAVE_VIPS
BENCHMARK(BM_DecodeScaleVips)->Apply(ThreadArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
#endif

void PrintRatios(const std::map<std::string, double>& times) {
  std::printf("\nDecode %dx%d JPEG + Lanczos into %dx%d. vs peer = peer time / our time (above 1: we are faster)\n\n",
              kSourceWidth, kSourceHeight, kBoxWidth, kBoxHeight);
  std::printf("%8s %10s %10s %8s\n", "threads", "ours", "peer", "vs peer");
  for (int threads : {1, 2, 4, kAllThreads}) {
    // Appended piece by piece: GCC 12 misreads "/" + std::string as an overlapping copy.
    std::string ourName = "BM_DecodeScaleOurs/", peerName = "BM_DecodeScaleVips/";
    ourName += std::to_string(threads);
    peerName += std::to_string(threads);
    const auto ours = times.find(ourName);
    const auto peer = times.find(peerName);
    if (ours == times.end()) continue;
    if (peer == times.end())
      std::printf("%8d %9.1fms %10s %8s\n", threads, ours->second, "-", "-");
    else
      std::printf("%8d %9.1fms %9.1fms %7.2fx\n", threads, ours->second, peer->second, peer->second / ours->second);
  }
}

}  // namespace
}  // namespace ost

int main(int argc, char** argv) {
#ifdef OST_BENCH_HAVE_VIPS
  if (VIPS_INIT(argv[0])) return 1;
  vips_cache_set_max(0);
#endif
  const ost::TProgramModulesScope modules(ost::TProgramModules::Documents);
  benchmark::Initialize(&argc, argv);
  ost::SourceJpeg();  // made before any timing
  ost::TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  ost::PrintRatios(reporter.times);
  benchmark::Shutdown();
#ifdef OST_BENCH_HAVE_VIPS
  vips_shutdown();
#endif
  return 0;
}
