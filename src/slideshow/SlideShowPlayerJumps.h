// Pause, resume and the jumps of a player: the paused state, a pause position that a jump or a step
// plays on to, and the jumps to a time, to the next or previous start and to an object.
//
// Threads: the frame thread (see SlideShowPlayerBase.h).
//
// Keeps the pause state (State) that the frames and the object lists read. Uses the object lists
// (the lists follow a jump), the frames (a jump draws everything again) and the sound (the sound
// lists pause with the player, the music that follows the show starts again after a jump); reaches
// the player's clocks and its overridable DoPause, DoResume and DoJumpTo through the hooks.
#pragma once

#include <cstdint>

#include "slideshow/SlideShowPlayerOptions.h"
#include "slideshow/SlideShowPlayerPauseState.h"

namespace ost {

class TBaseSlideShowPlayer;
class TSlideShowObject;
class TSlideShowPlayerFrames;
class TSlideShowPlayerHooks;
class TSlideShowPlayerObjectLists;
class TSlideShowPlayerSound;

class TSlideShowPlayerJumps {
 public:
  // Player is what the objects told of a jump are given (the owning player); the jumps call nothing
  // on it.
  TSlideShowPlayerJumps(TSlideShowPlayerHooks& hooks, const TSlideShowPlayerOptions& options,
                        TSlideShowPlayerObjectLists& lists, TSlideShowPlayerFrames& frames,
                        TSlideShowPlayerSound& sound, TBaseSlideShowPlayer* player)
      : hooks_(hooks), options_(options), lists_(lists), frames_(frames), sound_(sound), forListeners_(player) {}
  TSlideShowPlayerJumps(const TSlideShowPlayerJumps&) = delete;
  TSlideShowPlayerJumps& operator=(const TSlideShowPlayerJumps&) = delete;

  const TSlideShowPlayerPauseState& State() const { return state_; }
  bool IsPaused() const { return state_.Paused; }
  bool IsPausePositionPending() const { return state_.PauseAtPosition; }
  std::int32_t GetPausePosition() const { return state_.PausePosition; }
  void SetPaused(bool value);
  void Pause();
  void Resume();
  void PauseNow();
  void DoPause(bool force);
  void DoResume(bool pauseAtPosition);
  // A run that starts paused: paused without the sound lists (nothing plays yet).
  void StartPaused() { state_.Paused = true; }

  void DoJumpTo(std::int32_t time, bool fullInit);
  void JumpTo(std::int32_t time, bool fullInit);
  void JumpNext(bool prepareStartPaused, bool fullInit);
  void JumpPrevious(bool fullInit);
  void JumpToObject(TSlideShowObject* obj, bool fullInit);

 private:
  TSlideShowPlayerHooks& hooks_;
  const TSlideShowPlayerOptions& options_;
  TSlideShowPlayerObjectLists& lists_;
  TSlideShowPlayerFrames& frames_;
  TSlideShowPlayerSound& sound_;
  TBaseSlideShowPlayer* forListeners_;
  TSlideShowPlayerPauseState state_;
};

}  // namespace ost
