// TPlayableSlideShowObject: an object that takes time in a show: a duration that falls back to the
// show's default, a start offset behind its predecessor on the same track, the start time inside the
// parent and inside the whole show, the play state the player drives, and a keywords text.
//
// Stored after the base data, one sub-chunk: int32 duration (-1 = the show's default), int32 show
// start time, int32 cached start time (written, ignored on reading), int32 offset, the keywords
// string, the event list (int32 count, then one sub-chunk per event; see SlideShowObjectEvents.h).
// Documents below version 1024 store duration, show start time, offset, keywords and the event list
// without a sub-chunk.
//
// Threads: everything here belongs to the thread that owns the show; the player calls Play, Stop
// and the state operations on that thread. The exception is IInitializable: the initialization state,
// the new-worker flag and the ready event are shared with the initialization workers and may be used
// from any thread. The initializing side signals the ready event only after the object's
// initialization has finished (or failed); the player side uses an object only after IsReady
// answered True or WaitUntilReady returned, which orders every write of the initialization before
// the player's reads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "imaging/Bitmap32Int.h"
#include "slideshow/SlideShowObjectImp.h"
#include "slideshow/SlideShowObjectEvents.h"
#include "slideshow/SlideShowObjectInitialization.h"

namespace ost {

// Play states.
enum : std::uint8_t {
  kPlayIdle = 0,
  kPlayInitializing = 1,
  kPlayPlaying = 2,
  kPlayEnded = 3,
  kPlayStopped = 4,
  kPlayFinishedKept = 5,
};

// The default object duration IDuration reports as the class default.
inline constexpr std::int32_t kClassDefaultDuration = 5000;

class IDuration : public IInterface {
  OST_INTERFACE(IInterface, "{E021D85A-72E5-4ABC-96FB-438176C67B25}")
  virtual std::int32_t GetDuration() = 0;
  virtual void SetDuration(std::int32_t value) = 0;
  // The stored value, -1 while the show's default applies.
  virtual std::int32_t GetStoredDuration() = 0;
  virtual std::int32_t GetDefaultDuration() = 0;
};

class IStartOffset : public IInterface {
  OST_INTERFACE(IInterface, "{D39B6A1C-729C-492D-A758-0BCA8039FA2E}")
  virtual std::int32_t GetOffset() = 0;
  virtual void SetOffset(std::int32_t value) = 0;
};

class IKeywords : public IInterface {
  OST_INTERFACE(IInterface, "{49B09FCB-3850-47EF-A3F4-4EC1443967CE}")
  virtual std::string GetKeywords() = 0;
  virtual void SetKeywords(const std::string& text) = 0;
};

class ITimingInfo : public IInterface {
  OST_INTERFACE(IInterface, "{4E2EC90E-F160-4588-95D8-D232947E1542}")
  virtual bool IsChapter() = 0;
  virtual std::uint8_t GetTimingFlags() = 0;
};

class TSlideShowObjectEventList;
class TSlideShowObjectEvent;

// What the player asks of every object that takes time in a show.
class IPlayable : public ISlideShowObject {
  OST_INTERFACE(ISlideShowObject, "{FE2D8268-54F4-4D0E-A88B-2FF16A72193D}")
  // One step of the object's playing at Player's time (FinalCall: its last one, after its end);
  // milliseconds until the next call is needed, -1 none. Player may be nullptr (no clock).
  virtual std::int32_t Play(TObject* player, bool finalCall) = 0;
  // Positions the object's playing at a show time (sound objects seek; others do nothing).
  virtual void SeekTo(std::int32_t time) = 0;
  virtual bool IsInitialized() = 0;
  // The steps still to run at the current level; nullptr until prepared.
  virtual TSlideShowObjectInitializationList* GetInitList() = 0;
  virtual void PrepareInitList(TObject* player, std::int32_t level) = 0;
  // Advances to the next level; True once everything is done.
  virtual bool NextInitLevel() = 0;
  virtual bool InitializeStep(const Ref<IBitmap32>& target, TObject* player, std::int32_t step) = 0;
  virtual bool InitializeNow(const Ref<IBitmap32>& target, TObject* player) = 0;
  // Lets go of what playing took (a sound object its sound).
  virtual void ReleaseResources() = 0;
  // The object's events; nullptr while it has none.
  virtual TSlideShowObjectEventList* GetEvents() = 0;
  virtual void ExecuteEventActions(TObject* player, TSlideShowObjectEvent* event) = 0;
  virtual bool IsFinished() = 0;
  virtual void Stop() = 0;
  virtual std::uint8_t GetState() = 0;
  virtual void MarkInitializing() = 0;
  virtual void MarkFinished() = 0;
  virtual void Reset() = 0;
  virtual std::int32_t GetShowStartTime() = 0;
  virtual void SetShowStartTime(std::int32_t value) = 0;
  virtual std::int32_t GetStartTime() = 0;
  virtual std::int32_t GetOffset() = 0;
  virtual void SetOffset(std::int32_t value) = 0;
  virtual std::int32_t CalcShowStartTime() = 0;
  virtual void SetRunID(std::int32_t value) = 0;
  virtual std::int32_t GetRunID() = 0;
  virtual void InvalidateStartTime() = 0;
};

// What a worker, or the player's idle time, hands to IdleInitialize.
struct TInitializationJob {
  Ref<IBitmap32> Target;
  TObject* Player = nullptr;
  // True once the work is to stop; asked without waiting between the steps.
  std::function<bool()> Cancelled;
  // Set when the work runs in the player's idle time.
  bool Idle = false;
  // The player's current show time in ms.
  std::function<std::int32_t()> PlayerTime;
};

// Answers of IdleInitialize.
enum : std::int32_t { kIdleCancelled = 0, kIdleDone = 1, kIdleFailed = 2, kIdleTooEarly = 3 };

// What GetInitLevelInfo tells of a step; flag bit 0: the step runs only close to the due time.
struct TInitLevelInfo {
  std::uint32_t Flags = 0;
};

// Initialization states kept by the initializing side.
enum : std::int32_t {
  kInitNone = 0,
  kInitQueued = 1,
  kInitRunning = 2,
  kInitDone = 3,
  kInitFailed = 4,  // failed or cancelled
  kInitIdle = 5,    // deferred to idle time
};

// The hand-over between the initializing side and the player (any thread).
class IInitializable : public IInterface {
  OST_INTERFACE(IInterface, "{33D150EE-E92E-4D82-AD6A-E6896A22CFC4}")
  virtual std::int32_t GetInitState() = 0;
  virtual void SetInitState(std::int32_t value) = 0;
  virtual void SetNewWorker(bool value) = 0;
  virtual bool GetNewWorker() = 0;
  // The show start time: when the object is due.
  virtual std::int32_t GetDueTime() = 0;
  virtual std::string GetDisplayName() = 0;
  virtual std::string GetObjectClassName() = 0;
  // Signals the ready event; called by the initializing side when the object is ready.
  virtual void SignalReady() = 0;
  virtual bool IsReady() = 0;
  // Waits for the ready event in waits of 1000 ms; on the main thread the calls queued for it are
  // served between the waits, so that a worker waiting for the main thread cannot block both.
  virtual void WaitUntilReady() = 0;
  // Runs the object's initialization for a worker or the player's idle time (kIdle... answers).
  virtual std::int32_t IdleInitialize(const TInitializationJob& job) = 0;
};

class TPlayableSlideShowObject : public Implements<TSlideShowObject, IPlayable, IDuration, IStartOffset, IKeywords,
                                                   ITimingInfo, IInitializable> {
  OST_CLASS(TPlayableSlideShowObject, TSlideShowObject)

 public:
  OST_SLIDESHOW_OBJECT_OPERATIONS

  // Also copies show start time, offset, duration, run id, play state, keywords and the events.
  void AssignSettings(TSlideShowObject* source) override;
  // The own duration, or the show's default; 0 for a default duration outside a show.
  std::int32_t GetDuration() override;
  void SetDuration(std::int32_t value) override;
  std::int32_t GetStoredDuration() override { return duration_; }
  std::int32_t GetDefaultDuration() override { return kClassDefaultDuration; }
  bool HasOwnDuration() override { return duration_ != -1; }
  // Inherited scaling, then the offset by the same factor.
  void ScaleDuration(double factor) override;
  std::uint32_t GetCapabilities() override;
  bool WriteToStream(IZirpStream& stream) override;
  bool ReadFromStream(IZirpStream& stream, TPropertyHeader& header) override;
  bool ReadFromOldStream(IZirpStream& stream) override;

  // Play state 2; no further call needed.
  std::int32_t Play(TObject* player, bool finalCall) override;
  void SeekTo(std::int32_t /*time*/) override {}
  bool IsFinished() override { return state_ == kPlayEnded || state_ == kPlayStopped || state_ == kPlayFinishedKept; }
  void Stop() override { state_ = kPlayStopped; }
  std::uint8_t GetState() override { return state_; }
  void MarkInitializing() override { state_ = kPlayInitializing; }
  void MarkFinished() override { state_ = kPlayFinishedKept; }
  // Initialization list dropped, play state 0, initialization state 0, the ready event reset, every
  // timer event ready to fire again.
  void Reset() override;
  std::int32_t GetShowStartTime() override { return showStartTime_; }
  void SetShowStartTime(std::int32_t value) override { showStartTime_ = value; }
  virtual void SetStartTime(std::int32_t value) { startTime_ = value; }
  // Start inside the parent: the end of the nearest enabled sibling before it when that one is on
  // the same track of a chapter, plus the offset.
  std::int32_t GetStartTime() override;
  std::int32_t GetOffset() override { return offset_; }
  void SetOffset(std::int32_t value) override;
  // Start inside the whole show; -1 for a disabled object or one inside a disabled parent.
  std::int32_t CalcShowStartTime() override;
  void SetRunID(std::int32_t value) override { runID_ = value; }
  std::int32_t GetRunID() override { return runID_; }
  void InvalidateStartTime() override { startTime_ = -1; }
  bool IsChapter() override { return false; }
  // Bits 0 and 2; bit 1 inside another object.
  std::uint8_t GetTimingFlags() override;
  std::string GetKeywords() override { return keywords_; }
  // Always stores and notifies kind 8.
  void SetKeywords(const std::string& text) override;

  // Staged initialization: steps in levels, run by the player, a worker or idle time (one at a time;
  // see the ready event).
  // Fills the list with the steps of Level (kInitAllLevels: of every level); the base clears it.
  virtual void AddInitSteps(TObject* player, std::int32_t level);
  // The highest level; -1: nothing to initialize.
  virtual std::int32_t GetMaxInitLevel() { return -1; }
  bool IsInitialized() override { return initList_ && initList_->GetLevel() == kInitLevelDone; }
  virtual std::int32_t GetInitOption() { return 0; }
  TSlideShowObjectInitializationList* GetInitList() override { return initList_.get(); }
  void PrepareInitList(TObject* player, std::int32_t level) override;
  // Advances to the next level; True once everything is done.
  bool NextInitLevel() override;
  bool InitializeStep(const Ref<IBitmap32>&, TObject*, std::int32_t) override { return true; }
  // Runs every remaining step and level; False at the first failing step.
  bool InitializeNow(const Ref<IBitmap32>& target, TObject* player) override;
  virtual bool GetInitLevelInfo(std::int32_t, TInitLevelInfo&) { return false; }
  // The steps as InitializeNow runs them, stopping when cancelled (kIdleCancelled), before a step
  // meant for close to the due time while the due time is more than a second away
  // (kIdleTooEarly; outside idle time only), or at a failing step (kIdleFailed). Never raises.
  std::int32_t IdleInitialize(const TInitializationJob& job) override;
  void ReleaseResources() override {}

  std::int32_t GetInitState() override { return initState_.load(); }
  void SetInitState(std::int32_t value) override { initState_.store(value); }
  void SetNewWorker(bool value) override { newWorker_.store(value); }
  bool GetNewWorker() override { return newWorker_.load(); }
  std::int32_t GetDueTime() override { return showStartTime_; }
  std::string GetDisplayName() override { return GetName(); }
  std::string GetObjectClassName() override { return ClassName(); }
  void SignalReady() override;
  bool IsReady() override;
  void WaitUntilReady() override;

  // The object's events; nullptr while it has none.
  TSlideShowObjectEventList* GetEvents() override { return events_.get(); }
  // The event list, made empty when missing.
  TSlideShowObjectEventList* CreateEvents();
  // The event kinds an object of the class can raise: started and finished.
  virtual std::vector<TClass> GetSupportedEventClasses();
  // Runs the actions of Event in list order with this object.
  void ExecuteEventActions(TObject* player, TSlideShowObjectEvent* event) override;

 protected:
  void SetPlayState(std::uint8_t value) { state_ = value; }

 private:
  bool WriteEvents(IZirpStream& stream);
  bool ReadEvents(IZirpStream& stream);

  std::int32_t showStartTime_ = -1;
  std::int32_t offset_ = 0;
  std::int32_t duration_ = -1;
  std::int32_t runID_ = 0;
  std::uint8_t state_ = kPlayIdle;
  TOwned<TSlideShowObjectEventList> events_;
  std::string keywords_;
  std::int32_t startTime_ = -1;
  std::unique_ptr<TSlideShowObjectInitializationList> initList_;
  std::atomic<std::int32_t> initState_{kInitNone};
  std::atomic<bool> newWorker_{false};
  std::mutex readyLock_;
  std::condition_variable readyChanged_;
  bool ready_ = false;
};

// Attribute kind 0 of the object as a flag; False when the object has no attribute query or the
// query reports a non-zero status.
bool GetAttributeFlag(TSlideShowObject* obj);

// The show start time of every object in the tree of List, the topmost list (a show's root list), as
// CalcShowStartTime answers it for each (-1 for a disabled object or one inside a disabled parent),
// found in one walk: asked one by one, every object sums the durations of the objects before it, and
// a list of n objects costs n * n / 2 durations. Visit(object, start) comes for each object of the
// lists, in pre-order; the parts of composites are not visited.
void VisitShowStartTimes(TSlideShowObjectList* list, const std::function<void(TSlideShowObject*, std::int32_t)>& visit);

}  // namespace ost
