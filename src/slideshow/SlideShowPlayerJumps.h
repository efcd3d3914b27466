// Pause, resume and the jumps of a player: the paused state, a pause position that a jump or a step
// plays on to, and the jumps to a time, to the next or previous start and to an object.
//
// Threads: the frame thread (see SlideShowPlayerBase.h).
#pragma once

#include <cstdint>

namespace ost {

class TBaseSlideShowPlayer;
class TSlideShowObject;

class TSlideShowPlayerJumps {
 public:
  explicit TSlideShowPlayerJumps(TBaseSlideShowPlayer& player) : player_(player) {}
  TSlideShowPlayerJumps(const TSlideShowPlayerJumps&) = delete;
  TSlideShowPlayerJumps& operator=(const TSlideShowPlayerJumps&) = delete;

  bool IsPaused() const { return paused_; }
  bool IsPausePositionPending() const { return pauseAtPosition_; }
  std::int32_t GetPausePosition() const { return pausePosition_; }
  void SetPaused(bool value);
  void Pause();
  void Resume();
  void PauseNow();
  void DoPause(bool force);
  void DoResume(bool pauseAtPosition);
  // A run that starts paused: paused without the sound lists (nothing plays yet).
  void StartPaused() { paused_ = true; }

  void DoJumpTo(std::int32_t time, bool fullInit);
  void JumpTo(std::int32_t time, bool fullInit);
  void JumpNext(bool prepareStartPaused, bool fullInit);
  void JumpPrevious(bool fullInit);
  void JumpToObject(TSlideShowObject* obj, bool fullInit);

 private:
  TBaseSlideShowPlayer& player_;
  std::int32_t pausePosition_ = 0;
  bool paused_ = false;
  bool pauseAtPosition_ = false;
};

}  // namespace ost
