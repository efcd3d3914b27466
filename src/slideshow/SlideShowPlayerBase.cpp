// The player's construction and end, its CPU benchmark, fonts of the show and settings.
#include "slideshow/SlideShowPlayerBase.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <thread>

#include "imaging/Bitmap32Imp.h"
#include "imaging/Bitmap32Text.h"
#include "imaging/Bitmap32Tools.h"
#include "platform/InterfaceList.h"
#include "platform/fonts/FontLookup.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/MusicPlayList.h"
#include "slideshow/MusicProperties.h"
#include "slideshow/PictureSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectEvents.h"
#include "slideshow/SoundSystem.h"
#include "slideshow/ThreadedInitialization.h"
#include "slideshow/Watermark.h"
#include "slideshow/SlideShowPlayerTools.h"

namespace ost {

using namespace player_tools;

TBaseSlideShowPlayer::TBaseSlideShowPlayer() : properties_(MakeOwned<TSlideShowPlayerProperties>()) {}

TBaseSlideShowPlayer::~TBaseSlideShowPlayer() {
  // A concrete player ends its run in its own destructor, while its clocks and buffers still exist;
  // what is left here is only freed.
  try {
    highPriority_.Clear();
    workers_.reset();
    RemoveShowFonts();
  } catch (...) {
  }
}

std::unique_ptr<TStopWatch> TBaseSlideShowPlayer::MakeStopWatch() {
  return std::make_unique<TSlideShowPlayerStopWatch>(this);
}

std::unique_ptr<TStopWatch> TBaseSlideShowPlayer::MakeBenchmarkStopWatch() {
  return std::make_unique<TSlideShowPlayerStopWatch>(this);
}

void TBaseSlideShowPlayer::RunCPUBenchmark() {
  constexpr std::int32_t kIterations = 1000000;
  std::unique_ptr<TStopWatch> watch = MakeBenchmarkStopWatch();
  watch->Restart(0);
  // Volatile keeps the loop from being folded away.
  volatile double value = 1.0;
  for (std::int32_t i = 0; i < kIterations; ++i) value = value * 1.0000001 + 0.5 / (i + 1.0);
  std::int32_t elapsed = watch->Stop();
  if (elapsed <= 0) elapsed = 1;
  BenchmarkValuePtr measured = TIntegerBenchmarkValue::Create(kIterations);
  measured->SetTime(elapsed);
  benchmark_.AddValue("CPU", std::move(measured));
}

std::int64_t TBaseSlideShowPlayer::ProcessClockMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void TBaseSlideShowPlayer::InstallShowFonts() {
  RemoveShowFonts();
  if (show_->GetFileName().empty()) return;
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(show_->GetFileName()).parent_path() / "Fonts";
  std::error_code error;
  if (!fs::is_directory(folder, error)) return;
  std::vector<std::string> files;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error))
    if (it->is_regular_file(error)) files.push_back(it->path().string());
  std::sort(files.begin(), files.end());
  // Files that are no fonts are passed over; the show plays with the fonts there are.
  for (const std::string& file : files)
    if (AddApplicationFont(file)) showFonts_.push_back(file);
}

void TBaseSlideShowPlayer::RemoveShowFonts() {
  for (const std::string& file : showFonts_) RemoveApplicationFont(file);
  showFonts_.clear();
}

int TBaseSlideShowPlayer::WorkerCountFor(unsigned processors) {
  return processors > 1 ? static_cast<int>(processors / 2) : 1;
}

std::int32_t TBaseSlideShowPlayer::GetMusicTime() {
  TMusicProperties* music = show_ ? show_->MusicProperties() : nullptr;
  return music && music->FollowShow ? GetTime() : GetRealTime();
}

void TBaseSlideShowPlayer::WaitFrameInterval(std::int32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(std::max(ms, 0)));
}

void TBaseSlideShowPlayer::PresentRects(TRectList& presented, const TRectList& rects) {
  for (const TRect& r : rects) PresentRect(presented, r);
}

void TBaseSlideShowPlayer::InitSoundSystem() { soundSystem_ = MakeSoundSystem(); }

void TBaseSlideShowPlayer::SetPlayerProperties(TProperties* source) {
  if (!source || !source->InheritsFrom(TSlideShowPlayerProperties::StaticClass())) return;
  TOwned<TSlideShowPlayerProperties> properties = MakeOwned<TSlideShowPlayerProperties>();
  properties->Assign(source);
  properties_ = std::move(properties);
}

}  // namespace ost
