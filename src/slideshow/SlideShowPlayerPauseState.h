// The pause state of a player: whether it is paused and the pause position a jump or a step plays on
// to. The jumps part (SlideShowPlayerJumps.h) keeps and changes it; the frames and the object lists
// read it.
//
// Threads: the frame thread (see SlideShowPlayerBase.h).
#pragma once

#include <cstdint>

namespace ost {

struct TSlideShowPlayerPauseState {
  bool Paused = false;
  // Paused, but playing on until the show clock reaches PausePosition.
  bool PauseAtPosition = false;
  std::int32_t PausePosition = 0;
  // Paused with no position to play on to: nothing moves.
  bool Holding() const { return Paused && !PauseAtPosition; }
};

}  // namespace ost
