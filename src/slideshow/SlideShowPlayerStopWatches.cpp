// The player's stop watches, the frame-rate text and the lookup of registered player classes.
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

namespace {

const TSlideShowPlayerClassInfo* AsPlayerClass(TClass cls) {
  if (!cls || !cls->InheritsFrom(TBaseSlideShowPlayer::StaticClass())) return nullptr;
  return dynamic_cast<const TSlideShowPlayerClassInfo*>(cls);
}

}  // namespace

TRealTimeSlideShowPlayerStopWatch::TRealTimeSlideShowPlayerStopWatch(TBaseSlideShowPlayer* player)
    : player_(player) {
  // The base constructor started on the base clock; start again on the player's.
  Restart(0);
}

std::uint32_t TRealTimeSlideShowPlayerStopWatch::Now() { return static_cast<std::uint32_t>(player_->GetRealTime()); }

TSlideShowPlayerStopWatch::TSlideShowPlayerStopWatch(TBaseSlideShowPlayer* player)
    : TRealTimeSlideShowPlayerStopWatch(player) {
  Restart(0);
}

std::uint32_t TSlideShowPlayerStopWatch::Now() { return static_cast<std::uint32_t>(Player()->GetTime()); }

std::string FormatFrameRate(std::int64_t frames, std::int64_t elapsedUs) {
  if (elapsedUs <= 0) return "? fps";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f fps", static_cast<double>(frames) * 1e6 / static_cast<double>(elapsedUs));
  return text;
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
