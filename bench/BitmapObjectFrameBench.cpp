// Preparing the frame of a bitmap object from a 24-megapixel JPEG file for an output of 1920 x 1080
// and of 3840 x 2160: the object loads the file under the decode lock (asking the decoder for the
// size it is prepared for) and scales it to its display size with the Lanczos kernel. Beside it,
// what "imgtool scale" does for the same file and box: the whole picture decoded, then
// ScaleBitmap32Into with the Lanczos kernel. Both run on all threads.
//
// After the timing table a second table gives the time ratio and the peak memory of each side: the
// growth of the resident set while one preparation runs, measured in a fresh process of this
// program ("--peak ours|imgtool WIDTH HEIGHT"), against the 96 MB the whole decoded picture takes.
//
//   build/bench/bench/BitmapObjectFrameBench [--benchmark_repetitions=3]
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <filesystem>
#include <string>

#include "desktop/ProgramModules.h"
#include "PeakMemory.h"
#include "RatioReporter.h"
#include "SyntheticPhoto.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/Bitmap32Tools.h"
#include "persistence/FileAccessImp.h"
#include "persistence/FileAccessTools.h"
#include "platform/Streams.h"
#include "slideshow/BaseBitmapSlideShowObject.h"

namespace ost {
namespace {

struct TOutput {
  int Width, Height;
};
constexpr TOutput kOutputs[] = {{1920, 1080}, {3840, 2160}};
constexpr double kDecodedMB = 4.0 * kPhotoWidth * kPhotoHeight / 1e6;

// The JPEG file: written by the benchmark process, named to the processes that measure peaks.
std::string& PhotoFile() {
  static std::string name;
  return name;
}

void WritePhotoFile() {
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  PhotoFile() = (dir / ("ost-bitmap-object-frame-" + std::to_string(getpid()) + ".jpg")).string();
  WriteFileAtomically(PhotoFile(), SyntheticPhotoJpeg());
}

// The object's way: load for the output, then scale to the display size.
void PrepareOurs(int width, int height) {
  TOwned<TBaseBitmapSlideShowObject> obj = MakeOwned<TBaseBitmapSlideShowObject>();
  obj->SetPrescaleMode(0);
  if (!obj->LoadPicture(width, height, PhotoFile(), 0)) throw Exception(obj->GetLoadError());
  if (!obj->ScalePreparedBitmap(TRect{0, 0, width, height}, kResamplerLanczos)) throw Exception("scaling failed");
  const TRect dest = obj->GetDisplayRect(width, height);
  if (obj->Bitmap()->Width() != RectWidth(dest) || obj->Bitmap()->Height() != height)
    throw Exception("wrong frame size");
  benchmark::DoNotOptimize(obj->Bitmap()->Bits());
}

// The path "imgtool scale" takes.
void PrepareImgtool(int width, int height) {
  Ref<IBitmap32> source = NewBitmap32();
  source->LoadFromFile(PhotoFile());
  source->SetResamplerIndex(kResamplerLanczos);
  Ref<IBitmap32> target = NewBitmap32();
  ScaleBitmap32Into(source, target, clBlack32, true, false, width, height);
  if (target->GetHeight() != height) throw Exception("wrong frame size");
  benchmark::DoNotOptimize(target->GetBits());
}

void BM_FrameOurs(benchmark::State& state) {
  const auto width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  for (auto _ : state) PrepareOurs(width, height);
}

void BM_FrameImgtool(benchmark::State& state) {
  const auto width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  for (auto _ : state) PrepareImgtool(width, height);
}

void OutputArgs(benchmark::internal::Benchmark* b) {
  for (const TOutput& o : kOutputs) b->Args({o.Width, o.Height});
}

BENCHMARK(BM_FrameOurs)->Apply(OutputArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FrameImgtool)->Apply(OutputArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// In a fresh process: how far one preparation grows the resident set (MB).
int MeasurePeak(const char* side, int width, int height) {
  const double before = ResidentMB();
  if (std::strcmp(side, "ours") == 0) PrepareOurs(width, height);
  else PrepareImgtool(width, height);
  PrintPeakGrowth(before);
  return 0;
}

double PeakOf(const char* self, const char* side, const TOutput& o) {
  const std::string command = std::string(self) + " --peak " + side + " " + std::to_string(o.Width) + " " +
                              std::to_string(o.Height) + " " + PhotoFile();
  return ReadPeakOf(command);
}

void PrintRatios(const char* self, const std::map<std::string, double>& times) {
  std::printf("\nFrame of a bitmap object from a %dx%d JPEG (decoded: %.0f MB).\n"
              "vs imgtool = imgtool time / our time (above 1: we are faster); peak = resident growth\n\n",
              kPhotoWidth, kPhotoHeight, kDecodedMB);
  std::printf("%10s %10s %10s %10s %11s %13s\n", "output", "ours", "imgtool", "vs imgtool", "peak ours",
              "peak imgtool");
  for (const TOutput& o : kOutputs) {
    const std::string args = std::to_string(o.Width) + "/" + std::to_string(o.Height);
    std::string ourName = "BM_FrameOurs/", peerName = "BM_FrameImgtool/";
    ourName += args;
    peerName += args;
    const auto ours = times.find(ourName);
    const auto peer = times.find(peerName);
    if (ours == times.end() || peer == times.end()) continue;
    const std::string output = std::to_string(o.Width) + "x" + std::to_string(o.Height);
    std::printf("%10s %8.1fms %8.1fms %9.2fx %8.1f MB %10.1f MB\n", output.c_str(), ours->second, peer->second,
                peer->second / ours->second, PeakOf(self, "ours", o), PeakOf(self, "imgtool", o));
  }
}

void InitServices() { InitProgramModules(TProgramModules::Pages); }

}  // namespace
}  // namespace ost

int main(int argc, char** argv) {
  if (argc == 6 && std::strcmp(argv[1], "--peak") == 0) {
    // The child of PeakOf: the parent's file, no benchmark library.
    ost::InitServices();
    ost::PhotoFile() = argv[5];
    return ost::MeasurePeak(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  }
  ost::InitServices();
  benchmark::Initialize(&argc, argv);
  ost::WritePhotoFile();  // made before any timing
  ost::TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  ost::PrintRatios(argv[0], reporter.times);
  benchmark::Shutdown();
  std::filesystem::remove(ost::PhotoFile());
  return 0;
}
