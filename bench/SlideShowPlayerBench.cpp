// The whole player: the headless player plays the default picture list (the twelve nature
// photographs the desktop program carries, from /usr/share/backgrounds/mate/nature) frame by frame
// at 33 ms steps of its clock, each picture panning and zooming for 5 s with a 1 s fade-in, prepared
// ahead by the initialization workers. Measured per output size: frames rendered per second of wall
// time (counter fps), the share of frames after the first second whose drawing took longer than the
// 33 ms tick (counter missed_pct), and the growth of the resident set's high-water mark (peak_mb).
// The frame work of one picture is compared with a well-known library in ExtBitmapPlayBench; here the
// figure is the player's own pace with its workers.
//
//   build/bench/bench/SlideShowPlayerBench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "PeakMemory.h"
#include "desktop/ProgramModules.h"
#include "slideshow/HeadlessSlideShowPlayer.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"

namespace ost {
namespace {

constexpr const char* kPhotos = "/usr/share/backgrounds/mate/nature";
constexpr std::int32_t kPictureTime = 5000;
constexpr std::int32_t kShowTime = 20000;  // four pictures of the list per run

void SetKey(TTimeRect* key, double time, double x, double y, double size) {
  key->SetTime(time);
  key->SetX(x);
  key->SetY(y);
  key->SetWidth(size);
  key->SetHeight(size);
}

TOwned<TSlideShow> DefaultList() {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(kPhotos, error))
    if (entry.path().extension() == ".jpg") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  for (std::size_t i = 0; i < files.size(); ++i) {
    auto* obj = New<TExtPicSlideShowObject>();
    obj->SetFileName(files[i]);
    obj->SetDuration(kPictureTime);
    obj->ClearPanZoomPath();
    SetKey(obj->GetPanZoomPath().AddKey(), 0, 0.5, 0.5, 1.0);
    SetKey(obj->GetPanZoomPath().AddKey(), kPictureTime, i % 2 ? 0.45 : 0.55, 0.5, 0.7);
    TTransparencyCurve* curve = obj->CreateTransparencyCurve();
    TTimeInteger* from = curve->AddKey();
    from->SetTime(0);
    from->SetValue(0, 0);
    TTimeInteger* to = curve->AddKey();
    to->SetTime(1000);
    to->SetValue(0, 255);
    show->Items()->AddObject(obj);
  }
  show->ShowProperties()->SetEndAction(1);
  return show;
}

void BM_PlayDefaultList(benchmark::State& state) {
  const TProgramModulesScope modules(TProgramModules::Pages);
  if (!std::filesystem::exists(kPhotos)) {
    state.SkipWithError("the default photographs are missing (Debian package mate-backgrounds)");
    return;
  }
  const double before = ResidentMB();
  using Clock = std::chrono::steady_clock;
  std::int64_t frames = 0, late = 0, counted = 0;
  double seconds = 0;
  for (auto _ : state) {
    TOwned<TSlideShow> show = DefaultList();
    TOwned<THeadlessSlideShowPlayer> player = MakeOwned<THeadlessSlideShowPlayer>();
    player->SetOutputSize(static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)));
    player->Start(show.get());
    const auto start = Clock::now();
    for (std::int32_t t = 0; t < kShowTime; t += 33) {
      const auto a = Clock::now();
      player->RenderAt(t);
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - a).count();
      ++frames;
      if (t >= 1000) {
        ++counted;
        if (ms > 33) ++late;
      }
    }
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    player->Stop();
  }
  state.counters["fps"] = seconds > 0 ? static_cast<double>(frames) / seconds : 0;
  state.counters["missed_pct"] = counted ? 100.0 * static_cast<double>(late) / static_cast<double>(counted) : 0;
  state.counters["peak_mb"] = ResidentMB() - before;
}
BENCHMARK(BM_PlayDefaultList)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace ost
