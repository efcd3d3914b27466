#include "slideshow/SlideShowPlayerStopWatches.h"

#include "slideshow/SlideShowPlayerBase.h"

namespace ost {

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

}  // namespace ost
