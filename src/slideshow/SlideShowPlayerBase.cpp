// The player's construction and end, its hooks' defaults, its CPU benchmark, the drawing of one
// object and the lookup of registered player classes.
#include "slideshow/SlideShowPlayerBase.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/FailureReport.h"
#include "slideshow/SlideShowPlayerTools.h"
#include "slideshow/ThreadedInitialization.h"

namespace ost {

using namespace player_tools;

namespace {

const TSlideShowPlayerClassInfo* AsPlayerClass(TClass cls) {
  if (!cls || !cls->InheritsFrom(TBaseSlideShowPlayer::StaticClass())) return nullptr;
  return dynamic_cast<const TSlideShowPlayerClassInfo*>(cls);
}

}  // namespace

TBaseSlideShowPlayer::TBaseSlideShowPlayer() = default;

TBaseSlideShowPlayer::~TBaseSlideShowPlayer() {
  // A concrete player ends its run in its own destructor, while its clocks and buffers still exist;
  // what is left here is only freed.
  try {
    sound_.HighPriorityEvents().Clear();
    lists_.StopWorkers();
    run_.RemoveShowFonts();
  } catch (...) {
    ReportCaughtFailure("Die Wiedergabe konnte nicht beendet werden");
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

void TBaseSlideShowPlayer::WaitFrameInterval(std::int32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(std::max(ms, 0)));
}

void TBaseSlideShowPlayer::PresentRects(TRectList& presented, const TRectList& rects) {
  for (const TRect& r : rects) PresentRect(presented, r);
}

std::int32_t TBaseSlideShowPlayer::PlayObject(TSlideShowObject* obj, bool finalCall, bool& everyFrame) {
  // Objects that draw get the output and the restore bitmap; the others (chapters, sounds,
  // placeholders) play on the player's clock.
  everyFrame = false;
  if (TBitmap32* front = GetFrontBuffer())
    if (Ref<IPlayerFrame> frame = QueryAs<IPlayerFrame>(obj)) {
      const std::int32_t wait = frame->PlayFrame(*front, GetBackBuffer(), GetTime(), finalCall);
      everyFrame = wait < 0;
      return wait;
    }
  Ref<IPlayable> playable = PlayableOf(obj);
  return playable ? playable->Play(this, finalCall) : -1;
}

TClass FindDefaultPlayerClass(const TPlugins* registry) {
  if (!registry) return nullptr;
  TClass first = nullptr;
  for (int i = 0; i < registry->GetCount(); ++i) {
    const TSlideShowPlayerClassInfo* player = AsPlayerClass(registry->GetItem(i)->PluginClass());
    if (!player) continue;
    if (player->IsPreferredPlayerClass()) return player;
    if (!first) first = player;
  }
  return first;
}

TClass FindRegisteredPlayerClass(const TPlugins* registry, std::string_view className) {
  if (!registry || className.empty()) return nullptr;
  return AsPlayerClass(registry->FindPluginClass(className));
}

}  // namespace ost
