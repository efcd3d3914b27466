/*
 * Implements the timing, play state, staged initialization and storage of an object that takes
 * time in a show. The start inside the parent is cached in startTime_ and built from the end of
 * the nearest enabled predecessor on the same chapter track. Setting the offset clears that cache,
 * and changes to duration or offset pass through InvalidateStartTimesFromHere. Show start times
 * are summed along the object's path from the topmost list, or for a whole tree in one pre-order
 * walk. Initialization runs level by level from initList_, and ends with the ready flag that
 * SignalReady sets under readyLock_ and WaitUntilReady waits for.
 */
#include "slideshow/PlayableSlideShowObject.h"

#include <chrono>

#include "framework/Logging.h"
#include "imaging/Interpolation.h"
#include "platform/MainThread.h"
#include "persistence/PluginStreaming.h"
#include "slideshow/SlideShowObjectListImp.h"

namespace ost {

void TPlayableSlideShowObject::AssignSettings(TSlideShowObject* source) {
  TSlideShowObject::AssignSettings(source);
  auto* playable = dynamic_cast<TPlayableSlideShowObject*>(source);
  if (!playable) return;
  showStartTime_ = playable->showStartTime_;
  offset_ = playable->offset_;
  duration_ = playable->duration_;
  runID_ = playable->runID_;
  state_ = playable->state_;
  keywords_ = playable->keywords_;
  // A source without events, or with an empty list, leaves this object with no list at all, so
  // GetEvents answers nullptr as it does for a fresh object.
  if (playable->events_ && playable->events_->GetCount() > 0) {
    CreateEvents()->Assign(*playable->events_);
  } else {
    events_.reset();
  }
  // The cached start is not copied: it is recomputed from the copied offset and this object's own
  // predecessor.
  startTime_ = -1;
}

std::int32_t TPlayableSlideShowObject::GetDuration() {
  // -1 marks "use the show's default".
  if (duration_ != -1) return duration_;
  TSlideShowBase* show = GetSlideShow();
  return show ? show->GetDefaultObjectDuration() : 0;
}

void TPlayableSlideShowObject::SetDuration(std::int32_t value) {
  if (value == duration_) return;
  duration_ = value;
  // The own start does not depend on the own duration, so only the objects after this one need new
  // start times.
  InvalidateStartTimesFromHere();
  NotifyChanged(kChangeTiming, nullptr);
}

void TPlayableSlideShowObject::ScaleDuration(double factor) {
  TSlideShowObject::ScaleDuration(factor);
  // The offset is scaled and rounded with the duration, e.g. factor 1.5 turns an offset of 1000
  // into 1500; an unchanged result leaves every cached start alone.
  const std::int32_t offset = SafeRound(factor * offset_);
  if (offset == offset_) return;
  offset_ = offset;
  startTime_ = -1;
  InvalidateStartTimesFromHere();
}

std::uint32_t TPlayableSlideShowObject::GetCapabilities() {
  std::uint32_t caps = TSlideShowObject::GetCapabilities() | 4 | 16;
  // Timing flag bit 1 is set only while the object sits in another object's list.
  if (GetTimingFlags() & 2) caps |= 8;
  return caps;
}

std::int32_t TPlayableSlideShowObject::Play(TObject* /*player*/, bool /*finalCall*/) {
  state_ = kPlayPlaying;
  // -1 tells the player that no further Play call is needed.
  return -1;
}

void TPlayableSlideShowObject::Reset() {
  initList_.reset();
  state_ = kPlayIdle;
  {
    std::lock_guard<std::mutex> lock(readyLock_);
    // Cleared under the lock because initialization workers read the flag from other threads.
    ready_ = false;
  }
  initState_.store(kInitNone);
  if (!events_) return;
  for (int i = 0; i < events_->GetCount(); ++i)
    events_->GetItem(i)->ResetRun();
}

TSlideShowObjectEventList* TPlayableSlideShowObject::CreateEvents() {
  if (!events_) events_.reset(New<TSlideShowObjectEventList>(true));
  return events_.get();
}

std::vector<TClass> TPlayableSlideShowObject::GetSupportedEventClasses() {
  return {TSlideShowObjectEventObjectStarted::StaticClass(), TSlideShowObjectEventObjectFinished::StaticClass()};
}

void TPlayableSlideShowObject::ExecuteEventActions(TObject* player, TSlideShowObjectEvent* event) {
  if (event) event->ExecuteActions(player, this);
}

void TPlayableSlideShowObject::AddInitSteps(TObject*, std::int32_t) {
  if (initList_) initList_->Clear();
}

void TPlayableSlideShowObject::PrepareInitList(TObject* player, std::int32_t level) {
  if (!initList_) initList_ = std::make_unique<TSlideShowObjectInitializationList>();
  // With nothing to initialize the list goes straight to the done level, so IsInitialized answers
  // True and InitializeNow runs no step.
  if (GetMaxInitLevel() == -1) {
    initList_->SetLevel(kInitLevelDone);
    return;
  }
  initList_->SetLevel(level);
  AddInitSteps(player, level);
}

bool TPlayableSlideShowObject::NextInitLevel() {
  if (!initList_) return false;
  if (GetMaxInitLevel() == -1) return true;
  std::int32_t level = initList_->GetLevel() + 1;
  // Past the highest level the list is marked done, e.g. maximum 1 at level 1 gives 2 and then
  // done (True); level 0 gives 1 (False), and the caller fills in that level's steps.
  if (GetMaxInitLevel() < level) level = kInitLevelDone;
  initList_->SetLevel(level);
  return level == kInitLevelDone;
}

bool TPlayableSlideShowObject::InitializeNow(const Ref<IBitmap32>& target, TObject* player) {
  if (!initList_) PrepareInitList(player, 0);
  bool ok = true;
  while (ok && initList_->GetLevel() != kInitLevelDone) {
    while (ok && initList_->Count() > 0) {
      ok = InitializeStep(target, player, initList_->First()->Id);
      // The step is removed even when it failed, and the loops end at the next check.
      initList_->Delete(0);
    }
    // NextInitLevel is only reached after success; when it reports a new level rather than done,
    // the steps of that level are added.
    if (ok && !NextInitLevel()) PrepareInitList(player, initList_->GetLevel());
  }
  return ok;
}

std::int32_t TPlayableSlideShowObject::IdleInitialize(const TInitializationJob& job) {
  const auto cancelled = [&] { return job.Cancelled && job.Cancelled(); };
  try {
    if (cancelled()) return kIdleCancelled;
    MarkInitializing();
    if (cancelled()) return kIdleCancelled;
    if (!initList_) PrepareInitList(job.Player, 0);
    if (cancelled()) return kIdleCancelled;
    while (initList_->GetLevel() != kInitLevelDone) {
      while (initList_->Count() > 0) {
        const std::int32_t step = initList_->First()->Id;
        TInitLevelInfo info;
        // Only steps flagged to run close to the due time are held back.
        if (GetInitLevelInfo(step, info) && (info.Flags & 1)) {
          const std::int32_t now = job.PlayerTime ? job.PlayerTime() : 0;
          const std::int32_t due = GetShowStartTime();
          if (job.Idle) {
            LogMessageFmt(" Idle-Initialisierung: Curr = %d, Due = %d", now, due);
          } else {
            // The comparison is in 64 bits, so due - 1000 cannot overflow. E.g. now 3000, due
            // 5000: 3000 < 4000 gives kIdleTooEarly. The step stays on the list, so a later call
            // resumes with it.
            if (std::int64_t{now} < std::int64_t{due} - 1000) return kIdleTooEarly;
            LogMessageFmt(" Keine Zeit für Idle-Initialisierung: Curr = %d, Due = %d", now, due);
          }
        }
        // Unlike InitializeNow, a failing step stays on the list.
        if (!InitializeStep(job.Target, job.Player, step)) return kIdleFailed;
        initList_->Delete(0);
        if (cancelled()) return kIdleCancelled;
      }
      if (!NextInitLevel()) PrepareInitList(job.Player, initList_->GetLevel());
    }
    return kIdleDone;
  } catch (const std::exception&) {
    return kIdleFailed;
  }
}

void TPlayableSlideShowObject::SignalReady() {
  {
    std::lock_guard<std::mutex> lock(readyLock_);
    ready_ = true;
  }
  // Waiters are woken after the lock is released; they check ready_ under the lock.
  readyChanged_.notify_all();
}

bool TPlayableSlideShowObject::IsReady() {
  std::lock_guard<std::mutex> lock(readyLock_);
  return ready_;
}

void TPlayableSlideShowObject::WaitUntilReady() {
  const bool mainThread = IsMainThread();
  std::unique_lock<std::mutex> lock(readyLock_);
  // wait_for with a predicate answers False only when 1000 ms pass while the object is still not
  // ready.
  while (!readyChanged_.wait_for(lock, std::chrono::milliseconds(1000), [this] { return ready_; })) {
    if (!mainThread) continue;
    // The lock is released while queued main-thread calls run, so a worker that needs the main
    // thread can still take it to call SignalReady.
    lock.unlock();
    CheckSynchronize();
    lock.lock();
  }
}

bool GetAttributeFlag(TSlideShowObject* obj) {
  Ref<IAttributes> attributes = obj ? QueryAs<IAttributes>(static_cast<ITrack*>(obj)) : nullptr;
  if (!attributes) return false;
  std::uint8_t value = 0;
  std::int32_t type = 0;
  // One byte is read; any non-zero status counts as False.
  if (attributes->GetAttribute(0, &value, 1, type) != 0) return false;
  return value != 0;
}

namespace {

// The nearest enabled sibling before Obj when it shares Obj's track inside a chapter.
TPlayableSlideShowObject* PredecessorOnTrack(TPlayableSlideShowObject* obj) {
  TSlideShowObject* parent = obj->GetParentObject();
  if (!parent || !QueryAs<IChapter>(parent)) return nullptr;
  TSlideShowObject* sibling = obj->GetPreviousSibling();
  while (sibling && !sibling->GetEnabled()) sibling = sibling->GetPreviousSibling();
  auto* predecessor = dynamic_cast<TPlayableSlideShowObject*>(sibling);
  // Only the nearest enabled sibling is looked at: when it is on another track there is no
  // predecessor, even if an earlier sibling shares the track.
  return predecessor && predecessor->GetTrack() == obj->GetTrack() ? predecessor : nullptr;
}

}  // namespace

// Walks back to the first predecessor with a known start and computes forward from there, so a long
// track costs no recursion.
std::int32_t TPlayableSlideShowObject::GetStartTime() {
  if (startTime_ != -1) return startTime_;
  // The chain runs from this object back to the first cached predecessor or the first of the
  // track.
  std::vector<TPlayableSlideShowObject*> chain{this};
  for (TPlayableSlideShowObject* p = PredecessorOnTrack(this); p; p = PredecessorOnTrack(p)) {
    chain.push_back(p);
    if (p->startTime_ != -1) break;
  }
  std::int64_t previousEnd = 0;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    TPlayableSlideShowObject* obj = *it;
    // E.g. A (offset 0, duration 3000), B (offset 500, duration 2000), C (offset 0), none cached:
    // A starts at 0, B at 3500, C at 5500. Each object in the chain keeps its computed start.
    if (obj->startTime_ == -1) obj->startTime_ = SafeRound(static_cast<double>(previousEnd + obj->offset_));
    previousEnd = std::int64_t{obj->startTime_} + obj->GetDuration();
  }
  return startTime_;
}

void TPlayableSlideShowObject::SetOffset(std::int32_t value) {
  if (value == offset_) return;
  offset_ = value;
  startTime_ = -1;
  InvalidateStartTimesFromHere();
  NotifyChanged(kChangeTiming, nullptr);
}

std::int32_t TPlayableSlideShowObject::CalcShowStartTime() {
  if (!GetEnabled()) return -1;
  // The topmost list of the tree: the show's root list for an attached object.
  TSlideShowObjectList* list = OwnerList();
  // An object in no list starts at 0.
  if (!list) return 0;
  for (TSlideShowObject* p = GetParentObject(); p && p->OwnerList(); p = p->GetParentObject()) list = p->OwnerList();
  const Ref<IPath> path = Path();
  enum { kSequential, kChapter, kCollage } mode = kSequential;
  std::int64_t sum = 0;
  for (int level = 0; level < path->GetCount() && list; ++level) {
    const int k = path->GetItem(level);
    // In a sequence the enabled objects before index k add their durations. In a chapter only the
    // object at k adds its start inside the chapter. In a collage nothing is added.
    for (int j = 0; j <= k && j < list->GetCount(); ++j) {
      TSlideShowObject* item = list->Item(j);
      if (!item->GetEnabled()) continue;
      if (mode == kSequential && j < k) sum += item->GetDuration();
      if (mode == kChapter && j == k)
        if (Ref<IPlayable> playable = QueryAs<IPlayable>(item)) sum += playable->GetStartTime();
    }
    if (level + 1 == path->GetCount()) break;
    TSlideShowObject* item = list->Item(k);
    // A disabled ancestor on the path makes the whole answer -1.
    if (!item || !item->GetEnabled()) return -1;
    // Once inside a collage every deeper level starts with it.
    if (mode != kCollage) mode = QueryAs<IChapter>(item) ? kChapter : QueryAs<ICollage>(item) ? kCollage : kSequential;
    list = item->GetChildObjectList();
  }
  return SafeRound(static_cast<double>(sum));
}

namespace {

enum class TStartMode { Sequential, Chapter, Collage };

// The walk of VisitShowStartTimes: Base is the show start time of List's owner, Mode how List's
// objects take their places (one after the other, each at its start in a chapter, or all at the
// start of a collage), Enabled whether every ancestor is.
void VisitStartTimes(TSlideShowObjectList* list, std::int64_t base, TStartMode mode, bool enabled, int depth,
                     const std::function<void(TSlideShowObject*, std::int32_t)>& visit) {
  // The depth limit also ends the walk for a tree that contains itself.
  if (!list || depth > kMaxObjectTreeDepth) return;
  std::int64_t before = 0;  // the durations of the enabled objects before, in a sequence
  for (int j = 0; j < list->GetCount(); ++j) {
    TSlideShowObject* item = list->Item(j);
    if (!item) continue;
    const bool on = enabled && item->GetEnabled();
    std::int64_t start = base;
    if (mode == TStartMode::Sequential) start += before;
    if (mode == TStartMode::Chapter && item->GetEnabled())
      if (Ref<IPlayable> playable = QueryAs<IPlayable>(item)) start += playable->GetStartTime();
    // Disabled objects are still visited, with -1, and their children inherit the disabled state.
    visit(item, on ? SafeRound(static_cast<double>(start)) : -1);
    if (TSlideShowObjectList* children = item->GetChildObjectList()) {
      const TStartMode inner = mode == TStartMode::Collage ? TStartMode::Collage
                               : QueryAs<IChapter>(item)   ? TStartMode::Chapter
                               : QueryAs<ICollage>(item)   ? TStartMode::Collage
                                                           : TStartMode::Sequential;
      VisitStartTimes(children, start, inner, on, depth + 1, visit);
    }
    // Only enabled objects push later objects of a sequence back, matching CalcShowStartTime.
    if (mode == TStartMode::Sequential && item->GetEnabled()) before += item->GetDuration();
  }
}

}  // namespace

void VisitShowStartTimes(TSlideShowObjectList* list, const std::function<void(TSlideShowObject*, std::int32_t)>& visit) {
  // The topmost list is treated as a sequence starting at 0.
  VisitStartTimes(list, 0, TStartMode::Sequential, true, 0, visit);
}

std::uint8_t TPlayableSlideShowObject::GetTimingFlags() {
  std::uint8_t flags = 5;
  if (OwnerList() && OwnerList()->OwnerObject()) flags |= 2;
  return flags;
}

void TPlayableSlideShowObject::SetKeywords(const std::string& text) {
  keywords_ = text;
  // Notifies even when the text did not change.
  NotifyChanged(kChangeDisplay, nullptr);
}

bool TPlayableSlideShowObject::WriteEvents(IZirpStream& stream) {
  if (!events_) {
    // A count of 0 is what ReadEvents reads back as an empty list.
    stream.WriteInteger(0);
    return true;
  }
  return events_->WriteToStream(stream);
}

// Events of kinds that are not registered are passed over; an empty list leaves none.
bool TPlayableSlideShowObject::ReadEvents(IZirpStream& stream) {
  CreateEvents();
  const bool ok = events_->ReadFromStream(stream);
  // An empty list is dropped so GetEvents answers nullptr; the reading result is still returned.
  if (events_->GetCount() == 0) events_.reset();
  return ok;
}

bool TPlayableSlideShowObject::WriteToStream(IZirpStream& stream) {
  if (!TSlideShowObject::WriteToStream(stream)) return false;
  try {
    TWriteSubChunkScope chunk(stream);
    // The order of these fields must match ReadFromStream.
    stream.WriteInteger(duration_);
    stream.WriteInteger(showStartTime_);
    stream.WriteInteger(startTime_);
    stream.WriteInteger(offset_);
    stream.WriteString(keywords_);
    const bool ok = WriteEvents(stream);
    chunk.Close();
    return ok;
  } catch (const std::exception&) {
    return false;
  }
}

bool TPlayableSlideShowObject::ReadFromStream(IZirpStream& stream, TPropertyHeader& header) {
  if (!TSlideShowObject::ReadFromStream(stream, header)) return false;
  try {
    TReadSubChunkScope chunk(stream);
    duration_ = stream.ReadInteger();
    showStartTime_ = stream.ReadInteger();
    (void)stream.ReadInteger();
    // The cached start time read just before is dropped and recomputed on demand, because it
    // depends on the siblings where the object now stands.
    startTime_ = -1;
    offset_ = stream.ReadInteger();
    keywords_ = stream.ReadString();
    return ReadEvents(stream);
  } catch (const std::exception&) {
    return false;
  }
}

bool TPlayableSlideShowObject::ReadFromOldStream(IZirpStream& stream) {
  if (!TSlideShowObject::ReadFromOldStream(stream)) return false;
  try {
    duration_ = stream.ReadInteger();
    showStartTime_ = stream.ReadInteger();
    // Old documents have no cached start field between show start time and offset.
    offset_ = stream.ReadInteger();
    keywords_ = stream.ReadString();
    startTime_ = -1;
    return ReadEvents(stream);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace ost
