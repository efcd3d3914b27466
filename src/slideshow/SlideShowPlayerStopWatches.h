// The player's stop watches: they measure in the player's clocks, so that a player whose clock its
// caller turns (the headless player) measures in the caller's time, and a paused show clock stops
// them too.
//
// Threads: a stop watch belongs to the frame thread, like the clocks it reads.
#pragma once

#include <cstdint>

#include "slideshow/Benchmark.h"

namespace ost {

class TBaseSlideShowPlayer;

// A stop watch on the player's real-time clock (GetRealTime). It keeps the player, which must outlive
// it.
class TRealTimeSlideShowPlayerStopWatch : public TStopWatch {
 public:
  explicit TRealTimeSlideShowPlayerStopWatch(TBaseSlideShowPlayer* player);

 protected:
  std::uint32_t Now() override;
  TBaseSlideShowPlayer* Player() const { return player_; }

 private:
  TBaseSlideShowPlayer* player_;
};

// A stop watch on the player's show clock (GetTime): it stands still while the show clock does, and
// a player whose clock its caller turns measures in the caller's time.
class TSlideShowPlayerStopWatch : public TRealTimeSlideShowPlayerStopWatch {
 public:
  explicit TSlideShowPlayerStopWatch(TBaseSlideShowPlayer* player);

 protected:
  std::uint32_t Now() override;
};

}  // namespace ost
