#include "slideshow/SlideShowPlayerDeviceLoss.h"

#include <string>
#include <vector>

#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowPlayerBase.h"
#include "slideshow/SlideShowPlayerTools.h"
#include "slideshow/ThreadedInitialization.h"

namespace ost {

using namespace player_tools;

void TSlideShowPlayerDeviceLoss::HandleDeviceLost() {
  player_.Log("HandleDeviceLost");
  if (TThreadedInitialization* workers = player_.Workers()) workers->NotifyDeviceLost();
  if (TSlideShow* show = player_.GetSlideShow()) {
    std::vector<TSlideShowObject*> all;
    show->CollectObjects(all);
    for (TSlideShowObject* obj : all) {
      Ref<IDeviceLossListener> listener = QueryAs<IDeviceLossListener>(obj);
      Ref<IInitializable> init = QueryAs<IInitializable>(obj);
      if (!listener || !init || !PlayableOf(obj)) continue;
      // Only objects whose preparation has ended hold device resources; workers still preparing an
      // object were paused above.
      const std::int32_t state = init->GetInitState();
      if (state != kInitDone && state != kInitFailed) continue;
      player_.Log("benachrichtige Objekt \"" + obj->GetName() + "\" (State = " + std::to_string(state) + ")");
      listener->DeviceLossChanged(&player_, true);
    }
  }
  pausedBeforeLoss_ = player_.IsPaused();
  player_.SetPaused(true);
}

void TSlideShowPlayerDeviceLoss::HandleDeviceRestore(const std::function<void()>& callback) {
  if (TSlideShow* show = player_.GetSlideShow()) {
    std::vector<TSlideShowObject*> all;
    show->CollectObjects(all);
    for (TSlideShowObject* obj : all) {
      Ref<IDeviceLossListener> listener = QueryAs<IDeviceLossListener>(obj);
      if (!listener || !PlayableOf(obj)) continue;
      player_.Log("benachrichtige Objekt \"" + obj->GetName() + "\"");
      listener->DeviceLossChanged(&player_, false);
    }
  }
  if (TThreadedInitialization* workers = player_.Workers()) workers->NotifyDeviceRestored();
  if (callback) callback();
  player_.SetPaused(pausedBeforeLoss_);
}

}  // namespace ost
