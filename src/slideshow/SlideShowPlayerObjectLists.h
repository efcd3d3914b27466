// The object lists of a player: the time list of the run, the initializing list (objects being
// prepared because they start soon) and the active list (objects running now); the look-ahead that
// fills the first, the preparation on the initialization workers and, step by step, on the frame
// thread in the time left by a frame, the move of prepared objects into the active list and the
// clean-up after a jump.
//
// Threads: the lists, the time list and the preparation steps belong to the frame thread (see
// SlideShowPlayerBase.h); the workers touch an object only through IInitializable.
//
// Uses no other part: it reads the pause state the jumps keep, the player's clocks, output and log
// through the hooks, and is told the show by the run (SetShow). Whoever draws asks TakeActivated
// whether an object joined the active list since.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "imaging/Bitmap32Int.h"
#include "platform/Interface.h"
#include "slideshow/PlayableSlideShowObject.h"
#include "slideshow/SlideShowPlayerOptions.h"
#include "slideshow/SlideShowPlayerPauseState.h"
#include "slideshow/SlideShowPlayerProperties.h"
#include "slideshow/TimeList.h"

namespace ost {

class TObject;
class TSlideShow;
class TSlideShowObject;
class TSlideShowPlayerHooks;
class TStopWatch;
class TThreadedInitialization;

class TSlideShowPlayerObjectLists {
 public:
  // Player is what the objects are given when they are prepared (the owning player); the lists call
  // nothing on it.
  TSlideShowPlayerObjectLists(TSlideShowPlayerHooks& hooks, const TSlideShowPlayerOptions& options,
                              const TSlideShowPlayerPauseState& pause, TObject& player);
  ~TSlideShowPlayerObjectLists();
  TSlideShowPlayerObjectLists(const TSlideShowPlayerObjectLists&) = delete;
  TSlideShowPlayerObjectLists& operator=(const TSlideShowPlayerObjectLists&) = delete;

  // ---- the look-ahead settings
  TSlideShowPlayerProperties* Properties() const { return properties_.get(); }
  // Replaces the settings by a copy of Source when it is player settings; anything else is passed over.
  void SetProperties(TProperties* source);

  // The show of the lists (borrowed; nullptr without a show): without one, nothing is updated.
  void SetShow(TSlideShow* show) { show_ = show; }

  // ---- the lists
  const std::vector<TSlideShowObject*>& ActiveObjects() const { return active_; }
  const std::vector<TSlideShowObject*>& InitializingObjects() const { return initializing_; }
  TTimeList& TimeList() { return timeList_; }
  // Whether the active list holds Obj.
  bool IsActive(TSlideShowObject* obj) const;
  // A run starts: both lists are emptied and the time list is loaded from Show.
  void ClearLists();
  void LoadTimeList(TSlideShow* show);
  // The run ended: the lists and the time list are emptied (the objects stay as they are).
  void EndRun();
  // Obj leaves the run: the time list and both lists let go of it (it is not reset).
  void RemoveFromRun(TSlideShowObject* obj);
  // Obj has played: it is reset, lets go of what it prepared and leaves the active list.
  void Retire(TSlideShowObject* obj);
  // Resets Obj and lets go of what it prepared (its prepared pictures and the metadata it read from
  // its file on demand).
  void ResetObject(TSlideShowObject* obj);
  // A new show: the pictures told of as not shown may be told of again.
  void ForgetNotShown() { notShown_.clear(); }
  // Whether an object joined the active list since the last call (the next frame should draw).
  bool TakeActivated() { return std::exchange(activated_, false); }
  // A run is being set up: set until its first list update.
  void BeginInitialUpdate() { initialUpdate_ = true; }
  bool InInitialUpdate() const { return initialUpdate_; }

  // ---- preparation
  // InitializeObjects in AvailableTime, then UpdateObjectLists (False, True).
  void PreInitialize(std::int32_t availableTime);
  void UpdateObjectLists(bool currentOnly, bool initDueObjects);
  // See TBaseSlideShowPlayer::InitializeObjects.
  void InitializeObjects(std::int32_t availableTime);
  void ReleaseStaleObjects();
  void SyncActiveObjects();

  // ---- the initialization workers of a run
  // The number of initialization workers of a run: half the processors, at least one.
  static int WorkerCountFor(unsigned processors);
  // Count workers that read the player's show clock.
  void StartWorkers(int count);
  // Cancels every job; the objects stay as they are.
  void CancelWorkerJobs();
  void StopWorkers();
  TThreadedInitialization* Workers() const { return workers_.get(); }

 private:
  // One preparation step chosen for the frame thread.
  struct TPreparationStep {
    TSlideShowObject* Object = nullptr;
    Ref<IPlayable> Playable;
    std::int32_t Cost = 0;
    std::int32_t Id = 0;
    std::int32_t Due = 0;
  };
  // 0 nothing, 1 steps or work pending, 2 steps exist but none fits (Remaining < 0 with a limit).
  int CollectSteps(std::vector<TPreparationStep>& steps, std::int64_t remaining, bool limit, bool dueOnly,
                   bool& anyDue);
  // Whether a step ran.
  bool RunSteps(std::vector<TPreparationStep>& steps, bool limit, std::int32_t available, TStopWatch& watch,
                Ref<IBitmap32>& target);
  // A picture that cannot be loaded stays in the run and shows its placeholder; only what depends on
  // it leaves. True when Obj is such a picture (it then counts as prepared).
  bool KeepWithPlaceholder(TSlideShowObject* obj);
  bool IsDone(TSlideShowObject* obj);
  void AddForPreparation(TSlideShowObject* obj, std::int32_t begin, std::vector<TSlideShowObject*>& added);
  // Removes every object that depends on Obj from the run.
  void RemoveDependants(TSlideShowObject* obj);
  // Removes Obj and every object that depends on it from the run.
  void RemoveFailed(TSlideShowObject* obj);
  // Obj joins the active list when it is not there yet; the next frame draws (TakeActivated).
  void Activate(TSlideShowObject* obj);
  void SortLists();
  void QueueForWorkers();
  // A bitmap of the output's size for preparing objects; nullptr without an output.
  Ref<IBitmap32> MakeTarget();

  TSlideShowPlayerHooks& hooks_;
  const TSlideShowPlayerOptions& options_;
  const TSlideShowPlayerPauseState& pause_;
  TObject& forObjects_;
  TSlideShow* show_ = nullptr;
  TOwned<TSlideShowPlayerProperties> properties_;
  TTimeList timeList_;
  std::vector<TSlideShowObject*> initializing_;
  std::vector<TSlideShowObject*> active_;
  // The objects OnObjectNotShown told of since the show was set.
  std::vector<TSlideShowObject*> notShown_;
  std::unique_ptr<TThreadedInitialization> workers_;
  bool activated_ = false;
  bool initialUpdate_ = false;
};

}  // namespace ost
