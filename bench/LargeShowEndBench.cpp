// A picture list of 2,000 and of 20,000 picture objects (one small PNG, no caption text) as
// `qvstool frames` meets it: the list loaded from its file, a headless player started on it at
// 320 x 240, its first frame drawn, the player stopped and everything let go. The figure is the time
// per picture; at 20,000 pictures it should stay close to that at 2,000, as nothing in loading,
// starting or ending a show ought to grow faster than the number of its pictures (every caption part
// holding a font face of its own once made the end quadratic).
//
// No peer library does this work; the figures are ours alone.
//
//   build/bench/bench/LargeShowEndBench [--benchmark_repetitions=3]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "desktop/ProgramModules.h"
#include "imaging/bitmap/Bitmap32.h"
#include "platform/codecs/PictureFormats.h"
#include "slideshow/HeadlessSlideShowPlayer.h"
#include "slideshow/PictureSlideShowObject.h"
#include "slideshow/SlideShow.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

fs::path& Folder() {
  static fs::path folder;
  return folder;
}

std::string ListFile(int pictures) { return (Folder() / ("liste" + std::to_string(pictures) + ".qvs")).string(); }

// One 16 x 16 picture and the lists that show it again and again.
void WriteFolder() {
  Folder() = fs::temp_directory_path() / ("ost-large-show-" + std::to_string(getpid()));
  fs::create_directories(Folder());
  TBitmap32 picture(16, 16);
  picture.Clear(0xFF336699);
  CreateGraphicByExtension("png")->SaveToFile((Folder() / "p.png").string(),
                                              {picture.Bits(), picture.Width(), picture.Height()});
  for (const int count : {2000, 20000}) {
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    show->SetFileName(ListFile(count));
    for (int i = 0; i < count; ++i) {
      auto* obj = New<TPictureSlideShowObject>();
      show->Items()->AddObject(obj);
      obj->SetFileName("p.png");
    }
    if (!show->SaveToFile(ListFile(count))) throw Exception("the list cannot be written");
  }
}

// Argument: the number of pictures in the list.
void BM_LoadFirstFrameAndEnd(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    show->SetFileName(ListFile(count));
    if (!(show->LoadFromFile(ListFile(count)) & kShowReadDocument)) throw Exception("the list cannot be read");
    TOwned<THeadlessSlideShowPlayer> player = MakeOwned<THeadlessSlideShowPlayer>();
    player->SetOutputSize(320, 240);
    player->Start(show.get());
    player->RenderAt(0);
    benchmark::DoNotOptimize(player->GetFrontBuffer());
    player->Stop();
    player.reset();
    show.reset();
  }
  state.counters["per_picture_us"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * count * 1e-6,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadFirstFrameAndEnd)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
}  // namespace ost

int main(int argc, char** argv) {
  ost::InitProgramModules(ost::TProgramModules::Pages);
  benchmark::Initialize(&argc, argv);
  ost::WriteFolder();  // made before any timing
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(ost::Folder());
  return 0;
}
