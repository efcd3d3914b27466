// A lost and restored output device: the workers pause their device use, the objects that listen are
// told, and the player pauses until the device is back, then takes up the pause state it had.
//
// Threads: the frame thread (see SlideShowPlayerBase.h); listeners are called on it.
#pragma once

#include <functional>

namespace ost {

class TBaseSlideShowPlayer;

class TSlideShowPlayerDeviceLoss {
 public:
  explicit TSlideShowPlayerDeviceLoss(TBaseSlideShowPlayer& player) : player_(player) {}
  TSlideShowPlayerDeviceLoss(const TSlideShowPlayerDeviceLoss&) = delete;
  TSlideShowPlayerDeviceLoss& operator=(const TSlideShowPlayerDeviceLoss&) = delete;

  // Pauses the workers' device use and the player and tells the prepared (or failed) objects that
  // listen.
  void HandleDeviceLost();
  // Tells every listening object, resumes the workers, calls Callback and brings the pause state back.
  void HandleDeviceRestore(const std::function<void()>& callback);

 private:
  TBaseSlideShowPlayer& player_;
  bool pausedBeforeLoss_ = false;
};

}  // namespace ost
