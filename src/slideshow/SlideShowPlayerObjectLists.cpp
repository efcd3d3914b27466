/*
 * Keeps the object lists of a run. These are the time list loaded from the show, the list of
 * objects being prepared, and the active list that the frames draw. UpdateObjectLists rebuilds the
 * preparation list from a window of the time list, activates the prepared objects that are due,
 * and prepares due objects on the spot. InitializeObjects runs the preparation steps of
 * frame-thread objects within a time budget, while objects answering IInitializable go to the
 * worker pool. A failed object is removed with its dependants unless a placeholder picture can
 * stand in. Retire and ResetObject release what an object prepared.
 */
#include "slideshow/SlideShowPlayerObjectLists.h"

#include <algorithm>

#include "imaging/Bitmap32Imp.h"
#include "platform/InterfaceList.h"
#include "slideshow/BaseBitmapSlideShowObjectPropertiesInt.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowPlayerHooks.h"
#include "slideshow/SlideShowPlayerTools.h"
#include "slideshow/ThreadedInitialization.h"

namespace ost {

using namespace player_tools;

namespace {

// The most pictures that begin after the current time the player prepares ahead, whatever its
// look-ahead: with pictures of a second each the workers' 30 s would hold thirty prepared bitmaps.
constexpr int kMaxPicturesAhead = 6;

}  // namespace

// The properties start as defaults until SetProperties replaces them.
TSlideShowPlayerObjectLists::TSlideShowPlayerObjectLists(TSlideShowPlayerHooks& hooks,
                                                         const TSlideShowPlayerOptions& options,
                                                         const TSlideShowPlayerPauseState& pause, TObject& player)
    : hooks_(hooks), options_(options), pause_(pause), forObjects_(player), properties_(MakeOwned<TSlideShowPlayerProperties>()) {}

TSlideShowPlayerObjectLists::~TSlideShowPlayerObjectLists() = default;

// The source is copied, not held. A missing source or one of another class leaves the current
// properties in place.
void TSlideShowPlayerObjectLists::SetProperties(TProperties* source) {
  if (!source || !source->InheritsFrom(TSlideShowPlayerProperties::StaticClass())) return;
  TOwned<TSlideShowPlayerProperties> properties = MakeOwned<TSlideShowPlayerProperties>();
  properties->Assign(source);
  properties_ = std::move(properties);
}

bool TSlideShowPlayerObjectLists::IsActive(TSlideShowObject* obj) const { return Contains(active_, obj); }

void TSlideShowPlayerObjectLists::ClearLists() {
  initializing_.clear();
  active_.clear();
}

void TSlideShowPlayerObjectLists::LoadTimeList(TSlideShow* show) {
  timeList_.Clear();
  timeList_.LoadFromSlideShow(show);
}

void TSlideShowPlayerObjectLists::EndRun() {
  initializing_.clear();
  active_.clear();
  timeList_.Clear();
}

// Unlike Retire, this takes the object out of the time list but does not reset it.
void TSlideShowPlayerObjectLists::RemoveFromRun(TSlideShowObject* obj) {
  Erase(active_, obj);
  Erase(initializing_, obj);
  timeList_.Remove(obj);
}

// Retire resets the object but keeps it in the time list, so a later update can prepare it again.
void TSlideShowPlayerObjectLists::Retire(TSlideShowObject* obj) {
  ResetObject(obj);
  Erase(active_, obj);
}

void TSlideShowPlayerObjectLists::ResetObject(TSlideShowObject* obj) {
  Ref<IPlayable> playable = PlayableOf(obj);
  if (!playable) return;
  playable->Reset();
  playable->ReleaseResources();
  // Metadata read from the object's file on demand (a picture's orientation, asked while it was
  // prepared) goes too: a long show would otherwise keep the metadata blocks of every picture it
  // showed. The next question reads them again; metadata the document holds stays.
  if (TMetaData* metaData = obj->MetaData(); metaData && metaData->LoadedOnDemand()) metaData->Clear();
}

void TSlideShowPlayerObjectLists::Activate(TSlideShowObject* obj) {
  if (Contains(active_, obj)) return;
  active_.push_back(obj);
  // The frames take this flag through TakeActivated to ask for a render.
  activated_ = true;
}

// For example, 8 processors give 4 workers, and 0 or 1 processors give 1.
int TSlideShowPlayerObjectLists::WorkerCountFor(unsigned processors) {
  return processors > 1 ? static_cast<int>(processors / 2) : 1;
}

void TSlideShowPlayerObjectLists::StartWorkers(int count) {
  // The workers' clock reads the player's time through the captured hooks, so the workers must be
  // stopped before the hooks go.
  workers_ = std::make_unique<TThreadedInitialization>(count, [&hooks = hooks_] { return hooks.GetTime(); });
}

void TSlideShowPlayerObjectLists::CancelWorkerJobs() {
  if (workers_) workers_->CancelAllJobs();
}

void TSlideShowPlayerObjectLists::StopWorkers() { workers_.reset(); }

void TSlideShowPlayerObjectLists::PreInitialize(std::int32_t availableTime) {
  InitializeObjects(availableTime);
  UpdateObjectLists(false, true);
}

// A worker's object counts as done only when its state is done and it is ready.
bool TSlideShowPlayerObjectLists::IsDone(TSlideShowObject* obj) {
  if (Ref<IInitializable> init = QueryAs<IInitializable>(obj))
    return init->GetInitState() == kInitDone && init->IsReady();
  Ref<IPlayable> playable = PlayableOf(obj);
  return playable && playable->IsInitialized();
}

// Dependencies are added first, recursively, so they come before the object in both lists. A
// dependency takes its own begin from the time list, or else the begin of the object that needs
// it.
void TSlideShowPlayerObjectLists::AddForPreparation(TSlideShowObject* obj, std::int32_t begin,
                                             std::vector<TSlideShowObject*>& added) {
  Ref<IInterfaceList> deps = CollectDependencies(obj, true, false);
  for (int i = 0; deps && i < deps->GetCount(); ++i) {
    Ref<ISlideShowObjectDependency> dep = deps->Get(i).As<ISlideShowObjectDependency>();
    TSlideShowObject* target = dep ? dep->GetObject() : nullptr;
    if (!target || target == obj || !PlayableOf(target)) continue;
    const TTimeListItem* item = timeList_.FindItem(target);
    AddForPreparation(target, item ? item->Begin : begin, added);
  }
  if (Ref<IInitializable> init = QueryAs<IInitializable>(obj)) {
    // Worker objects are added whatever their begin, because the worker look-ahead already bounded
    // the candidates.
    if (init->GetInitState() == kInitNone && !Contains(initializing_, obj)) {
      init->SetNewWorker(false);
      initializing_.push_back(obj);
      added.push_back(obj);
    }
    return;
  }
  Ref<IPlayable> playable = PlayableOf(obj);
  if (!playable || playable->IsInitialized() || Contains(initializing_, obj)) return;
  // Objects prepared on the frame thread are touched only within the look-ahead.
  if (std::int64_t{hooks_.GetTime()} + properties_->LookAhead < begin) return;
  playable->MarkInitializing();
  initializing_.push_back(obj);
  added.push_back(obj);
}

void TSlideShowPlayerObjectLists::UpdateObjectLists(bool currentOnly, bool initDueObjects) {
  if (!show_) return;
  initializing_.clear();
  const std::int32_t now = hooks_.GetTime();
  // For example, with now 10,000, a LookAhead of 5,000 and a WorkerLookAhead of 30,000, the window
  // is 10,000 to 40,000.
  std::unique_ptr<TTimeList> candidates =
      currentOnly ? timeList_.CopyItemsAt(now)
                  : timeList_.CopyItemsInRange(
                        now, Clamp32(std::int64_t{now} + std::max(properties_->LookAhead, properties_->WorkerLookAhead)),
                        true);
  // The candidates come in the order they begin: past the pictures ahead the player may hold, the
  // later ones wait for a later update.
  int picturesAhead = 0;
  for (int i = 0; i < candidates->GetCount(); ++i) {
    const TTimeListItem& item = candidates->GetItem(i);
    // Only pictures that begin after now are counted, so the seventh such picture stops the loop.
    if (item.Begin > now && Supports<IBaseBitmapSlideShowObjectProperties>(item.Object) &&
        ++picturesAhead > kMaxPicturesAhead)
      break;
    std::vector<TSlideShowObject*> added;
    AddForPreparation(item.Object, item.Begin, added);
    if (!added.empty())
      if (Ref<IInitializable> first = QueryAs<IInitializable>(added.front())) first->SetNewWorker(true);
  }
  // The loop runs in reverse because it erases. A prepared object is activated once its start time
  // has come.
  for (std::size_t i = initializing_.size(); i-- > 0;) {
    TSlideShowObject* obj = initializing_[i];
    Ref<IPlayable> playable = PlayableOf(obj);
    if (IsDone(obj) && playable && playable->GetShowStartTime() <= now) {
      Activate(obj);
      initializing_.erase(initializing_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  TOwned<TSlideShowObjectList> current = timeList_.GetObjectsAt(now);
  std::vector<TSlideShowObject*> due;
  for (int i = 0; current && i < current->GetCount(); ++i) due.push_back(current->Item(i));
  for (TSlideShowObject* obj : due) {
    // With initDueObjects false, a due object that is not done is left as it is.
    if (IsDone(obj)) {
      Activate(obj);
      continue;
    }
    if (!initDueObjects) continue;
    Ref<IInitializable> init = QueryAs<IInitializable>(obj);
    const std::int32_t state = init ? init->GetInitState() : kInitNone;
    if (init && (state == kInitQueued || state == kInitRunning || state == kInitIdle)) {
      // The object is due: the frame thread waits for its worker (and lets the workers use the time).
      if (workers_) workers_->EnableIdleInitialization();
      init->WaitUntilReady();
      if (workers_) workers_->DisableIdleInitialization();
    } else if (!init || state == kInitNone) {
      Ref<IInterfaceList> deps = CollectDependencies(obj, true, false);
      Ref<IBitmap32> target = MakeTarget();
      for (int i = 0; deps && i < deps->GetCount(); ++i) {
        Ref<ISlideShowObjectDependency> dep = deps->Get(i).As<ISlideShowObjectDependency>();
        TSlideShowObject* needed = dep ? dep->GetObject() : nullptr;
        Ref<IPlayable> prepared = needed ? PlayableOf(needed) : nullptr;
        if (prepared && !prepared->IsInitialized()) {
          prepared->MarkInitializing();
          if (!prepared->InitializeNow(target, &forObjects_))
            if (Ref<IInitializable> state = QueryAs<IInitializable>(needed)) state->SetInitState(kInitFailed);
        }
      }
      // An object without IInitializable is prepared here and now; its state is kept only where it
      // answers IInitializable.
      if (Ref<IPlayable> playable = PlayableOf(obj)) {
        playable->MarkInitializing();
        const bool ok = playable->InitializeNow(target, &forObjects_);
        if (init) {
          init->SetInitState(ok ? kInitDone : kInitFailed);
          init->SignalReady();
        }
      }
    }
    const std::int32_t after = init ? init->GetInitState() : kInitNone;
    // An object that ends up not done or failed is removed with its dependants, unless a
    // placeholder stands in.
    if ((!IsDone(obj) || after == kInitFailed) && !KeepWithPlaceholder(obj)) {
      hooks_.Log("Fehler bei der Initialisierung von " + obj->GetName() + ". Objekt und Abhängigkeiten werden entfernt.");
      RemoveFailed(obj);
    } else {
      Activate(obj);
    }
  }
  SortLists();
  // The initial update is over after the first update that has a show.
  initialUpdate_ = false;
}

// Only a placeholder picture that answers IInitializable and whose load failed qualifies.
// OnObjectNotShown is told once for each object.
bool TSlideShowPlayerObjectLists::KeepWithPlaceholder(TSlideShowObject* obj) {
  Ref<IPlaceholderPicture> picture = QueryAs<IPlaceholderPicture>(obj);
  Ref<IInitializable> init = QueryAs<IInitializable>(obj);
  if (!picture || !init || !picture->LoadFailed()) return false;
  if (options_.OnObjectNotShown && std::find(notShown_.begin(), notShown_.end(), obj) == notShown_.end()) {
    notShown_.push_back(obj);
    options_.OnObjectNotShown(obj);
  }
  // The picture's later steps need the picture it could not load: they are left out, and the object
  // paints its placeholder for its time. What depends on it cannot be prepared from it.
  RemoveDependants(obj);
  init->SetInitState(kInitDone);
  init->SignalReady();
  return true;
}

// Dependants that are not active are only taken out of the time list and the preparation list.
void TSlideShowPlayerObjectLists::RemoveDependants(TSlideShowObject* obj) {
  for (TSlideShowObject* dependant : DependantsOf(obj, true)) {
    hooks_.Log("Entferne abhängendes Objekt " + dependant->GetName());
    timeList_.Remove(dependant);
    Erase(initializing_, dependant);
    if (Contains(active_, dependant)) {
      ResetObject(dependant);
      Erase(active_, dependant);
    }
  }
}

void TSlideShowPlayerObjectLists::RemoveFailed(TSlideShowObject* obj) {
  RemoveDependants(obj);
  timeList_.Remove(obj);
  Erase(initializing_, obj);
  Erase(active_, obj);
}

void TSlideShowPlayerObjectLists::SortLists() {
  // Objects are ordered by run ID, then by start, then by position when they share an owner list.
  // Any others compare equal, and the stable sort keeps their order.
  const auto order = [](TSlideShowObject* a, TSlideShowObject* b) {
    Ref<IPlayable> pa = PlayableOf(a);
    Ref<IPlayable> pb = PlayableOf(b);
    const std::int32_t ra = pa ? pa->GetRunID() : 0;
    const std::int32_t rb = pb ? pb->GetRunID() : 0;
    if (ra != rb) return ra < rb;
    const std::int32_t sa = pa ? pa->GetShowStartTime() : 0;
    const std::int32_t sb = pb ? pb->GetShowStartTime() : 0;
    if (sa != sb) return sa < sb;
    if (a->OwnerList() && a->OwnerList() == b->OwnerList()) return a->OwnerList()->IndexOf(a) < b->OwnerList()->IndexOf(b);
    return false;
  };
  std::stable_sort(initializing_.begin(), initializing_.end(), order);
  std::stable_sort(active_.begin(), active_.end(), order);
}

void TSlideShowPlayerObjectLists::QueueForWorkers() {
  if (!workers_) return;
  Ref<IInterfaceList> list = Make<TInterfaceList>();
  // Only objects no worker has started are queued, with a fresh bitmap of the output's size.
  for (TSlideShowObject* obj : initializing_)
    if (Ref<IInitializable> init = QueryAs<IInitializable>(obj); init && init->GetInitState() == kInitNone)
      list->Add(Ref<IInterface>(init));
  if (list->GetCount() == 0) return;
  workers_->QueueObjects(*list, MakeTarget(), &forObjects_);
}

Ref<IBitmap32> TSlideShowPlayerObjectLists::MakeTarget() {
  // Objects prepare for the output's size; they get a bitmap of that size of their own, so that no
  // worker touches the output the frame thread paints.
  Ref<IBitmap32> target;
  // Without an output the bitmap stays null.
  if (TBitmap32* front = hooks_.GetFrontBuffer()) {
    target = Make<TBitmap32Imp>();
    target->SetSize(front->Width(), front->Height());
  }
  return target;
}

void TSlideShowPlayerObjectLists::InitializeObjects(std::int32_t availableTime) {
  QueueForWorkers();
  if (initializing_.empty()) return;
  // A budget of -1 or a holding pause means no limit. Otherwise 50 ms of the available time are
  // kept back.
  const bool limit = availableTime != -1 && !pause_.Holding();
  std::unique_ptr<TStopWatch> watch = hooks_.MakeStopWatch();
  watch->Restart(0);
  if (limit) availableTime = std::max(availableTime - 50, 0);
  Ref<IBitmap32> target;
  std::vector<TPreparationStep> steps;
  bool anyDue = false;
  while (!initializing_.empty()) {
    // Once a round has found a due object, later rounds collect only due steps when the time is
    // limited. The loop stops when nothing is left or the time is up. It also stops when only
    // over-budget steps remained and none of them were due.
    const int collected = CollectSteps(steps, std::int64_t{availableTime} - watch->GetTime(), limit, anyDue, anyDue);
    if (collected != 1 && !(collected == 2 && anyDue)) break;
    // A round that finds no step makes no progress: what is left waits for the next call (with a
    // clock that stands still, as a caller-turned clock may, waiting here would never end).
    if (steps.empty()) break;
    // Nothing ran when the first step did not fit; the rest waits for the next call rather than
    // spinning here until the time is up.
    if (!RunSteps(steps, limit, availableTime, *watch, target)) break;
    // While paused, the preparation gives up after 200 ms.
    if (pause_.Paused && watch->GetTime() > 200) break;
  }
}

// Returns 0 when the time is up or no frame-thread object is left. Returns 2 when every step found
// was skipped for its cost. Returns 1 otherwise.
int TSlideShowPlayerObjectLists::CollectSteps(std::vector<TPreparationStep>& steps, std::int64_t remaining, bool limit,
                                       bool dueOnly, bool& anyDue) {
  if (limit && remaining < 0) return 0;
  int result = 0;
  const std::int32_t now = hooks_.GetTime();
  for (TSlideShowObject* obj : initializing_) {
    Ref<IPlayable> playable = PlayableOf(obj);
    // Objects that answer IInitializable are the workers'.
    if (!playable || QueryAs<IInitializable>(obj) || playable->IsInitialized()) continue;
    const std::int32_t due = playable->GetShowStartTime();
    if (dueOnly && limit && due > now) continue;
    const bool isDue = due <= now;
    if (isDue) anyDue = true;
    // An object whose list of the current level is empty moves on through levels until one has
    // steps or levels end.
    if (!playable->GetInitList()) playable->PrepareInitList(&forObjects_, 0);
    while (playable->GetInitList()->Count() == 0 && !playable->NextInitLevel())
      playable->PrepareInitList(&forObjects_, playable->GetInitList()->GetLevel());
    result = std::max(result, 1);
    if (playable->GetInitList()->GetLevel() == kInitLevelDone || !AreDependenciesInitialized(obj, true, false))
      continue;
    const TSlideShowObjectInitializationList& list = *playable->GetInitList();
    for (int i = 0; i < list.Count(); ++i) {
      const TSlideShowObjectInitialization& step = list.GetItem(i);
      // A due object's steps are taken even over the budget, so remaining can go negative.
      if (limit && step.Cost > remaining && !isDue) {
        result = 2;
        continue;
      }
      steps.push_back({obj, playable, step.Cost, step.Id, due});
      remaining -= step.Cost;
    }
  }
  if (result == 2 && !steps.empty()) result = 1;
  return result;
}

bool TSlideShowPlayerObjectLists::RunSteps(std::vector<TPreparationStep>& steps, bool limit, std::int32_t available,
                                    TStopWatch& watch, Ref<IBitmap32>& target) {
  // Steps run soonest-due first, then cheapest first. For example, (due 5000, cost 30) and (due
  // 2000, cost 80) run the 2000 step first.
  std::stable_sort(steps.begin(), steps.end(), [](const TPreparationStep& a, const TPreparationStep& b) {
    return a.Due != b.Due ? a.Due < b.Due : a.Cost < b.Cost;
  });
  bool ran = false;
  std::size_t next = 0;
  while (next < steps.size()) {
    const TPreparationStep step = steps[next];
    // The loop stops at the first step that is not due and does not fit in the time left.
    if (limit && std::int64_t{step.Cost} >= std::int64_t{available} - watch.GetTime() && step.Due > hooks_.GetTime()) break;
    if (!target) target = MakeTarget();
    const std::int32_t started = hooks_.GetTime();
    const std::int32_t level = step.Playable->GetInitList() ? step.Playable->GetInitList()->GetLevel() : 0;
    ran = true;
    if (!step.Playable->InitializeStep(target, &forObjects_, step.Id)) {
      hooks_.Log("Initialisierung von " + step.Object->GetName() + ", Level " + std::to_string(level) +
          " nicht erfolgreich");
      if (!KeepWithPlaceholder(step.Object)) {
        // Its other steps go with it; what depends on it cannot be prepared any more either.
        RemoveFailed(step.Object);
        ResetObject(step.Object);
      }
      // The failed object's remaining steps, including this one, are erased. Index next then
      // points at the next object's step.
      steps.erase(std::remove_if(steps.begin() + static_cast<std::ptrdiff_t>(next), steps.end(),
                                 [&](const TPreparationStep& s) { return s.Object == step.Object; }),
                  steps.end());
      continue;
    }
    hooks_.Log("Initialisierung von " + step.Object->GetName() + " abgeschlossen (Start " + std::to_string(started) +
        " ms, Zeit " + std::to_string(hooks_.GetTime()) + " ms, verfügbar " + std::to_string(available) + " ms, Schritt " +
        std::to_string(step.Id) + ", Level " + std::to_string(level) + ")");
    hooks_.Log("Initialisierung von " + step.Object->GetName() + ", Level " + std::to_string(level) + " abgeschlossen");
    TSlideShowObjectInitializationList* list = step.Playable->GetInitList();
    if (list) list->DeleteById(step.Id);
    // The level is done: the next round collects the next level's steps.
    if (list && list->Count() == 0 && !step.Playable->IsInitialized()) break;
    ++next;
  }
  steps.clear();
  // This returns false only when the first step did not fit.
  return ran;
}

void TSlideShowPlayerObjectLists::ReleaseStaleObjects() {
  const std::int32_t now = hooks_.GetTime();
  // Objects being prepared that start before now or beyond the look-ahead are reset. The whole
  // list is rebuilt by the next update.
  for (std::size_t i = initializing_.size(); i-- > 0;) {
    TSlideShowObject* obj = initializing_[i];
    Ref<IPlayable> playable = PlayableOf(obj);
    if (playable && (playable->GetShowStartTime() < now ||
                     std::int64_t{playable->GetShowStartTime()} > std::int64_t{now} + properties_->LookAhead))
      playable->Reset();
  }
  initializing_.clear();
  for (std::size_t i = active_.size(); i-- > 0;) {
    TSlideShowObject* obj = active_[i];
    Ref<IPlayable> playable = PlayableOf(obj);
    if (!playable) continue;
    const std::int64_t start = playable->GetShowStartTime();
    // For example, with start 1000 and duration 500, an active object is seeked to now from 1000
    // to 1500. At 1501 it is reset and removed.
    if (start <= now && now - 1 < start + DurationOf(obj)) {
      playable->SeekTo(now);
    } else {
      ResetObject(obj);
      active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

void TSlideShowPlayerObjectLists::SyncActiveObjects() {
  // Each active object seeks to the current time, as after a jump.
  for (TSlideShowObject* obj : active_)
    if (Ref<IPlayable> playable = PlayableOf(obj)) playable->SeekTo(hooks_.GetTime());
}


}  // namespace ost
