// A picture list of 200 picture objects (each a 1600 x 1200 JPEG with a caption) as a player meets
// it: the list loaded from its file, then for each picture object its expansion built, its picture
// prepared for a 1920 x 1080 output, one frame of it drawn into the back buffer and everything let
// go again before the next one (a player keeps only the objects around the current time). Times of
// the load alone and of load plus one frame of each; then, in a fresh process of this program
// ("--peak FOLDER"), how far that whole run grows the resident set, against the size of one prepared
// 1920 x 1080 frame and of 200 of them.
//
// No peer library does this work; the figures are ours alone.
//
//   build/bench/bench/PictureListMemoryBench [--benchmark_repetitions=3]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "PeakMemory.h"
#include "desktop/ProgramModules.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/bitmap/Bitmap32.h"
#include "platform/Streams.h"
#include "platform/codecs/JpegCodec.h"
#include "slideshow/PictureSlideShowObject.h"
#include "slideshow/SlideShow.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

constexpr int kPictures = 200, kFiles = 8;
constexpr int kPictureWidth = 1600, kPictureHeight = 1200;
constexpr int kOutputWidth = 1920, kOutputHeight = 1080;
constexpr double kFrameMB = 4.0 * kOutputWidth * kOutputHeight / 1e6;

fs::path& Folder() {
  static fs::path folder;
  return folder;
}

std::string ListFile() { return (Folder() / "liste.qvs").string(); }

// Eight photograph-like pictures and the list that shows them in turn.
void WriteFolder() {
  Folder() = fs::temp_directory_path() / ("ost-picture-list-" + std::to_string(getpid()));
  fs::create_directories(Folder());
  std::mt19937 random(11);
  for (int f = 0; f < kFiles; ++f) {
    TBitmap32 picture(kPictureWidth, kPictureHeight);
    for (int y = 0; y < kPictureHeight; ++y) {
      TColor32* row = picture.ScanLine(y);
      for (int x = 0; x < kPictureWidth; ++x) {
        const int n = static_cast<int>(random() % 16);
        row[x] = Color32(static_cast<std::uint8_t>((x * 200 / kPictureWidth + 30 * f + n) & 0xFF),
                         static_cast<std::uint8_t>((y * 200 / kPictureHeight + n) & 0xFF),
                         static_cast<std::uint8_t>(((x / 9) ^ (y / 7)) + n));
      }
    }
    WriteFileAtomically((Folder() / ("bild" + std::to_string(f) + ".jpg")).string(),
                        EncodeJpeg({picture.Bits(), picture.Width(), picture.Height()}));
  }
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  show->SetFileName(ListFile());
  for (int i = 0; i < kPictures; ++i) {
    auto* picture = New<TPictureSlideShowObject>();
    show->Items()->AddObject(picture);
    picture->SetFileName("bild" + std::to_string(i % kFiles) + ".jpg");
    picture->TextPart()->SetWideText("Bild " + std::to_string(i + 1));
  }
  if (!show->SaveToFile(ListFile())) throw Exception("the list cannot be written");
}

TOwned<TSlideShow> LoadList() {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  show->SetFileName(ListFile());
  if (!(show->LoadFromFile(ListFile()) & kShowReadDocument)) throw Exception("the list cannot be read");
  if (show->Items()->GetCount() != kPictures) throw Exception("the list lost pictures");
  return show;
}

// One frame of each picture object, as the player draws it from the object's expansion.
void PlayEach(TSlideShow& show) {
  Ref<TBitmap32Imp> back = Make<TBitmap32Imp>();
  back->SetSize(kOutputWidth, kOutputHeight);
  const Ref<IBitmap32> target(static_cast<IBitmap32*>(back.get()));
  for (int i = 0; i < show.Items()->GetCount(); ++i) {
    auto* picture = dynamic_cast<TPictureSlideShowObject*>(show.Items()->Item(i));
    if (!picture) throw Exception("not a picture object");
    TSlideShowObjectList* expansion = picture->GetExpansion();
    auto* chapter = dynamic_cast<TParallelSlideShowObject*>(expansion->Item(0));
    auto* expanded = chapter ? dynamic_cast<TExtPicSlideShowObject*>(chapter->GetItems()->Item(0)) : nullptr;
    if (!expanded) throw Exception("no expanded picture");
    expanded->SetShowStartTime(0);
    if (!expanded->PrepareBitmap(target) || !expanded->Bitmap()) throw Exception("the picture was not prepared");
    back->Clear(0xFF000000);
    benchmark::DoNotOptimize(expanded->PlayFrame(*back, nullptr, 1000, false));
    picture->FreeExpansion();
  }
}

void BM_LoadList(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(LoadList().get());
}

void BM_LoadAndPlayAFrameOfEach(benchmark::State& state) {
  for (auto _ : state) {
    TOwned<TSlideShow> show = LoadList();
    PlayEach(*show);
  }
}

BENCHMARK(BM_LoadList)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_LoadAndPlayAFrameOfEach)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// In a fresh process: the growth of the resident set over load and one frame of each (MB).
int MeasurePeak() {
  const double before = ResidentMB();
  TOwned<TSlideShow> show = LoadList();
  PlayEach(*show);
  PrintPeakGrowth(before);
  return 0;
}

void InitServices() { InitProgramModules(TProgramModules::Pages); }

}  // namespace
}  // namespace ost

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--peak") == 0) {
    ost::InitServices();
    ost::Folder() = argv[2];
    return ost::MeasurePeak();
  }
  ost::InitServices();
  benchmark::Initialize(&argc, argv);
  ost::WriteFolder();  // made before any timing
  benchmark::RunSpecifiedBenchmarks();
  const double peak = ost::ReadPeakOf(std::string(argv[0]) + " --peak '" + ost::Folder().string() + "'");
  std::printf("\n%d picture objects, one 1920x1080 frame of each: peak growth %.1f MB "
              "(one prepared frame %.1f MB, %d of them %.0f MB)\n",
              ost::kPictures, peak, ost::kFrameMB, ost::kPictures, ost::kFrameMB * ost::kPictures);
  benchmark::Shutdown();
  std::filesystem::remove_all(ost::Folder());
  return 0;
}
