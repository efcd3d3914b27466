/*
 * Tells the show's objects that the output device was lost or restored, and keeps the player
 * paused in between. On loss, the workers are told first, then the playable listeners whose
 * preparation has ended. The player's pause state is then saved and the player is paused. On
 * restore, every playable listener is told, then the workers resume, the callback runs and the
 * saved pause state comes back. A restore depends on the state its loss saved.
 */
#include "slideshow/SlideShowPlayerDeviceLoss.h"

#include <string>
#include <vector>

#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowPlayerHooks.h"
#include "slideshow/SlideShowPlayerJumps.h"
#include "slideshow/SlideShowPlayerListeners.h"
#include "slideshow/SlideShowPlayerObjectLists.h"
#include "slideshow/SlideShowPlayerRun.h"
#include "slideshow/SlideShowPlayerTools.h"
#include "slideshow/ThreadedInitialization.h"

namespace ost {

using namespace player_tools;

void TSlideShowPlayerDeviceLoss::HandleDeviceLost() {
  hooks_.Log("HandleDeviceLost");
  if (TThreadedInitialization* workers = lists_.Workers()) workers->NotifyDeviceLost();
  if (TSlideShow* show = run_.Show()) {
    std::vector<TSlideShowObject*> all;
    show->CollectObjects(all);
    for (TSlideShowObject* obj : all) {
      Ref<IDeviceLossListener> listener = QueryAs<IDeviceLossListener>(obj);
      Ref<IInitializable> init = QueryAs<IInitializable>(obj);
      // An object is told only if it listens, answers IInitializable and is playable.
      if (!listener || !init || !PlayableOf(obj)) continue;
      // Only objects whose preparation has ended hold device resources; workers still preparing an
      // object were paused above.
      const std::int32_t state = init->GetInitState();
      if (state != kInitDone && state != kInitFailed) continue;
      hooks_.Log("benachrichtige Objekt \"" + obj->GetName() + "\" (State = " + std::to_string(state) + ")");
      // forListeners_ is the pointer the objects receive; this part only passes it on.
      listener->DeviceLossChanged(forListeners_, true);
    }
  }
  // Saving the state first means a show that was paused before the loss stays paused after the
  // restore.
  pausedBeforeLoss_ = jumps_.IsPaused();
  jumps_.SetPaused(true);
}

void TSlideShowPlayerDeviceLoss::HandleDeviceRestore(const std::function<void()>& callback) {
  if (TSlideShow* show = run_.Show()) {
    std::vector<TSlideShowObject*> all;
    show->CollectObjects(all);
    for (TSlideShowObject* obj : all) {
      Ref<IDeviceLossListener> listener = QueryAs<IDeviceLossListener>(obj);
      // The restore does not filter by init state, so listeners still being prepared or never
      // prepared are told as well.
      if (!listener || !PlayableOf(obj)) continue;
      hooks_.Log("benachrichtige Objekt \"" + obj->GetName() + "\"");
      listener->DeviceLossChanged(forListeners_, false);
    }
  }
  // The workers resume only after every listener has been told.
  if (TThreadedInitialization* workers = lists_.Workers()) workers->NotifyDeviceRestored();
  if (callback) callback();
  jumps_.SetPaused(pausedBeforeLoss_);
}

}  // namespace ost
