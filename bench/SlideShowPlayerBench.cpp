// The whole player: the headless player plays the default picture list (the twelve nature
// photographs the desktop program carries, from /usr/share/backgrounds/mate/nature) frame by frame
// at 33 ms steps of its clock, each picture panning and zooming for 5 s with a 1 s fade-in, prepared
// ahead by the initialization workers. Measured per output size: frames rendered per second of wall
// time (counter fps), the share of frames after the first second whose drawing took longer than the
// 33 ms tick (counter missed_pct), and the growth of the resident set's high-water mark (peak_mb);
// and the memory over a list of 100 and of 500 pictures (BM_MemoryOverALongList).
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

// The default photographs, one picture object each, or Count objects going round them when Count is
// given, each lasting PictureTime.
TOwned<TSlideShow> DefaultList(std::size_t count = 0, std::int32_t pictureTime = kPictureTime) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(kPhotos, error))
    if (entry.path().extension() == ".jpg") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  if (files.empty()) return show;
  if (count == 0) count = files.size();
  for (std::size_t i = 0; i < count; ++i) {
    auto* obj = New<TExtPicSlideShowObject>();
    obj->SetFileName(files[i % files.size()]);
    obj->SetDuration(pictureTime);
    obj->ClearPanZoomPath();
    SetKey(obj->GetPanZoomPath().AddKey(), 0, 0.5, 0.5, 1.0);
    SetKey(obj->GetPanZoomPath().AddKey(), pictureTime, i % 2 ? 0.45 : 0.55, 0.5, 0.7);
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

// Memory over a long list: Count pictures of 1 s each (going round the default photographs, each
// object preparing its own bitmap) played at 1920 x 1080, a frame every 40 ms as qvstool frames
// draws them. Counters: the resident set's growth at its highest (peak_mb), after the first fifth of
// the list (fifth_mb) and at the end (end_mb); flat means peak_mb stays near fifth_mb whatever Count.
void BM_MemoryOverALongList(benchmark::State& state) {
  const TProgramModulesScope modules(TProgramModules::Pages);
  if (!std::filesystem::exists(kPhotos)) {
    state.SkipWithError("the default photographs are missing (Debian package mate-backgrounds)");
    return;
  }
  const auto count = static_cast<std::size_t>(state.range(0));
  constexpr std::int32_t kTime = 1000;
  const double before = ResidentMB();
  double peak = 0, fifth = 0, end = 0;
  for (auto _ : state) {
    TOwned<TSlideShow> show = DefaultList(count, kTime);
    TOwned<THeadlessSlideShowPlayer> player = MakeOwned<THeadlessSlideShowPlayer>();
    player->SetOutputSize(1920, 1080);
    player->Start(show.get());
    const auto total = static_cast<std::int32_t>(count) * kTime;
    for (std::int32_t t = 0; t < total; t += 40) {
      player->RenderAt(t);
      if (t % 1000 == 0) {
        const double now = ResidentMB() - before;
        peak = std::max(peak, now);
        if (t <= total / 5) fifth = now;
      }
    }
    end = ResidentMB() - before;
    player->Stop();
  }
  state.counters["peak_mb"] = peak;
  state.counters["fifth_mb"] = fifth;
  state.counters["end_mb"] = end;
}
BENCHMARK(BM_MemoryOverALongList)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1);

// A still picture whose file is missing beside one that is there: the frame rate of a 1920 x 1080
// output over five seconds of a picture that shows its placeholder (arg 1) and of one that shows the
// first default photograph (arg 0), a frame every 33 ms as the window player draws them. Counter
// fps; the missing picture must cost no more than the present one.
void BM_MissingPictureFrames(benchmark::State& state) {
  const TProgramModulesScope modules(TProgramModules::Pages);
  std::string file = "/nonexistent/fehlt.jpg";
  if (state.range(0) == 0) {
    TOwned<TSlideShow> photos = DefaultList();
    const Ref<IFileReferences> first =
        photos->Items()->GetCount() > 0 ? QueryAs<IFileReferences>(photos->Items()->Item(0)) : nullptr;
    if (!first) {
      state.SkipWithError("the default photographs are missing (Debian package mate-backgrounds)");
      return;
    }
    file = first->GetStoredFileName();
  }
  using Clock = std::chrono::steady_clock;
  std::int64_t frames = 0;
  double seconds = 0;
  for (auto _ : state) {
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    show->ShowProperties()->SetEndAction(1);
    auto* obj = New<TExtPicSlideShowObject>();
    show->Items()->AddObject(obj);
    obj->SetFileName(file);
    obj->SetDuration(kPictureTime);
    TOwned<THeadlessSlideShowPlayer> player = MakeOwned<THeadlessSlideShowPlayer>();
    player->SetOutputSize(1920, 1080);
    player->Start(show.get());
    const auto start = Clock::now();
    for (std::int32_t t = 0; t < kPictureTime; t += 33, ++frames) player->RenderAt(t);
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    player->Stop();
  }
  state.counters["fps"] = seconds > 0 ? static_cast<double>(frames) / seconds : 0;
}
BENCHMARK(BM_MissingPictureFrames)->Arg(0)->Arg(1)->ArgName("missing")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace ost
