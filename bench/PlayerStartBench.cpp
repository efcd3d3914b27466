// The player's start over long picture lists: the headless player is given a list of N picture
// objects ("Bild", as `qvstool create` makes them, each showing the same small PNG) and draws its
// first frame at 960 x 540. Measured: the time from Start to the first frame, per list length (2,000
// to 20,000 objects). The work per object (expansion, run ids, start times, time list) is the same
// whatever the list's length, so the time grows linearly with it: counter ms_per_1000 stays level.
//
// No peer library does this work; the figures are ours alone.
//
//   build/bench/bench/PlayerStartBench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "desktop/ProgramModules.h"
#include "imaging/bitmap/Bitmap32.h"
#include "platform/codecs/PictureCodec.h"
#include "platform/codecs/PngCodec.h"
#include "slideshow/HeadlessSlideShowPlayer.h"
#include "slideshow/PictureSlideShowObject.h"
#include "slideshow/SlideShow.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

const std::string& PictureFile() {
  static const std::string file = [] {
    const fs::path folder = fs::temp_directory_path() / ("ost-player-start-" + std::to_string(getpid()));
    fs::create_directories(folder);
    TBitmap32 picture(64, 48);
    for (int y = 0; y < picture.Height(); ++y)
      for (int x = 0; x < picture.Width(); ++x)
        picture.ScanLine(y)[x] = Color32(static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 5), 90);
    const std::string name = (folder / "bild.png").string();
    WriteFileAtomically(name, EncodePng({picture.Bits(), picture.Width(), picture.Height()}));
    return name;
  }();
  return file;
}

TOwned<TSlideShow> PictureList(int count) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  for (int i = 0; i < count; ++i) {
    auto* picture = New<TPictureSlideShowObject>();
    show->Items()->AddObject(picture);
    picture->SetFileName(PictureFile());
  }
  show->ShowProperties()->SetEndAction(1);
  return show;
}

void BM_StartToFirstFrame(benchmark::State& state) {
  const TProgramModulesScope modules(TProgramModules::Pages);
  const int count = static_cast<int>(state.range(0));
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TOwned<TSlideShow> show = PictureList(count);
    TOwned<THeadlessSlideShowPlayer> player = MakeOwned<THeadlessSlideShowPlayer>();
    player->SetOutputSize(960, 540);
    const auto from = std::chrono::steady_clock::now();
    state.ResumeTiming();
    player->Start(show.get());
    player->RenderAt(0);
    state.PauseTiming();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    player->Stop();
    player.reset();
    show.reset();
    state.ResumeTiming();
  }
  state.counters["ms_per_1000"] = seconds * 1000 / static_cast<double>(state.iterations()) / (count / 1000.0);
}

BENCHMARK(BM_StartToFirstFrame)
    ->Arg(2000)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace
}  // namespace ost
