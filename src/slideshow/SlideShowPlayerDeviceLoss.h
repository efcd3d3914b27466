// A lost and restored output device: the workers pause their device use, the objects that listen are
// told, and the player pauses until the device is back, then takes up the pause state it had.
//
// Threads: the frame thread (see SlideShowPlayerBase.h); listeners are called on it.
//
// Uses the run (the show whose objects are told), the object lists (the workers) and the jumps (the
// pause); logs through the hooks.
#pragma once

#include <functional>

namespace ost {

class TBaseSlideShowPlayer;
class TSlideShowPlayerHooks;
class TSlideShowPlayerJumps;
class TSlideShowPlayerObjectLists;
class TSlideShowPlayerRun;

class TSlideShowPlayerDeviceLoss {
 public:
  // Player is what the listening objects are given (the owning player); nothing is called on it.
  TSlideShowPlayerDeviceLoss(TSlideShowPlayerHooks& hooks, const TSlideShowPlayerRun& run,
                             TSlideShowPlayerObjectLists& lists, TSlideShowPlayerJumps& jumps,
                             TBaseSlideShowPlayer* player)
      : hooks_(hooks), run_(run), lists_(lists), jumps_(jumps), forListeners_(player) {}
  TSlideShowPlayerDeviceLoss(const TSlideShowPlayerDeviceLoss&) = delete;
  TSlideShowPlayerDeviceLoss& operator=(const TSlideShowPlayerDeviceLoss&) = delete;

  // Pauses the workers' device use and the player and tells the prepared (or failed) objects that
  // listen.
  void HandleDeviceLost();
  // Tells every listening object, resumes the workers, calls Callback and brings the pause state back.
  void HandleDeviceRestore(const std::function<void()>& callback);

 private:
  TSlideShowPlayerHooks& hooks_;
  const TSlideShowPlayerRun& run_;
  TSlideShowPlayerObjectLists& lists_;
  TSlideShowPlayerJumps& jumps_;
  TBaseSlideShowPlayer* forListeners_;
  bool pausedBeforeLoss_ = false;
};

}  // namespace ost
