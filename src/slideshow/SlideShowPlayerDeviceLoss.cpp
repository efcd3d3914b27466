// Telling the objects of a lost and a restored output device.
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

void TBaseSlideShowPlayer::HandleDeviceLost() {
  Log("HandleDeviceLost");
  if (workers_) workers_->NotifyDeviceLost();
  if (show_) {
    std::vector<TSlideShowObject*> all;
    show_->CollectObjects(all);
    for (TSlideShowObject* obj : all) {
      Ref<IDeviceLossListener> listener = QueryAs<IDeviceLossListener>(obj);
      Ref<IInitializable> init = QueryAs<IInitializable>(obj);
      if (!listener || !init || !PlayableOf(obj)) continue;
      // Only objects whose preparation has ended hold device resources; workers still preparing an
      // object were paused above.
      const std::int32_t state = init->GetInitState();
      if (state != kInitDone && state != kInitFailed) continue;
      Log("benachrichtige Objekt \"" + obj->GetName() + "\" (State = " + std::to_string(state) + ")");
      listener->DeviceLossChanged(this, true);
    }
  }
  pausedBeforeDeviceLoss_ = paused_;
  SetPaused(true);
}

void TBaseSlideShowPlayer::HandleDeviceRestore(const std::function<void()>& callback) {
  if (show_) {
    std::vector<TSlideShowObject*> all;
    show_->CollectObjects(all);
    for (TSlideShowObject* obj : all) {
      Ref<IDeviceLossListener> listener = QueryAs<IDeviceLossListener>(obj);
      if (!listener || !PlayableOf(obj)) continue;
      Log("benachrichtige Objekt \"" + obj->GetName() + "\"");
      listener->DeviceLossChanged(this, false);
    }
  }
  if (workers_) workers_->NotifyDeviceRestored();
  if (callback) callback();
  SetPaused(pausedBeforeDeviceLoss_);
}

}  // namespace ost
