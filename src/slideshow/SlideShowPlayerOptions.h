// The settings and notifications of a player that its host sets: TBaseSlideShowPlayer takes them as
// a base, so a host writes player.ShowFrameRate, player.OnFrame and so on; the player's parts read
// them through a const reference.
//
// Threads: set before a run or on the frame thread; the notifications are called on the frame thread.
#pragma once

#include <cstdint>
#include <functional>

namespace ost {

class TSlideShow;
class TSlideShowObject;

struct TSlideShowPlayerOptions {
  // Draws the frame rate (frames per second since the previous frame) at the output's top left.
  bool ShowFrameRate = false;
  // The frame clock paces the frames (ProcessTick waits for a due frame); off, every tick draws.
  bool FrameClockEnabled = true;
  // Every frame step draws, due or not.
  bool ForceRender = false;
  // The volume of the sound list tree a run sets up (0..255).
  std::int32_t MasterVolume = 255;
  // A run starts paused, prepared up to the end of the first object.
  bool StartPaused = false;
  // Puts the show's objects into random order (ShuffleSlideShow with Random) before each run. The
  // show's settings store no such choice: the host that plays a show sets it.
  bool RandomOrder = false;
  std::function<std::int32_t(std::int32_t count)> Random;
  // Called with (previous frame time, this frame time) after every frame.
  std::function<void(std::int32_t, std::int32_t)> OnFrame;
  // Called when the player pauses or resumes.
  std::function<void(bool paused)> OnPauseChanged;
  // Asked by Restart for the show to play next (nullptr keeps the current one).
  std::function<TSlideShow*()> OnRestart;
  // Told on the frame thread, once per object while the player plays its show (restarts included),
  // of a picture that cannot be drawn and shows its placeholder instead.
  std::function<void(TSlideShowObject*)> OnObjectNotShown;
};

}  // namespace ost
