// The base class of slide-show players. A player is a plug-in class registered with the program's
// plug-in class registry (GetExternalPluginClasses); the show settings name the class that plays the
// show. TBaseSlideShowPlayer keeps the show clock's state, decides which objects are active, lets
// them paint into the output bitmap frame by frame, repaints only what changed, prepares objects
// ahead of time on worker threads, runs fades and the background music, and handles pause, jumps,
// the show's end and a lost output device. A concrete player supplies the clocks, the two bitmaps,
// the presentation of finished frames and the loop that calls DoFrame.
//
// The player is made of parts, one per concern, each with its own header. The player makes them and
// wires them together, and implements its interface by handing each operation to its part. A part
// is given, when it is made, references to the parts it uses; no part holds the player. What a part
// needs of the player goes through two narrow seams: TSlideShowPlayerHooks (SlideShowPlayerHooks.h),
// the clocks, bitmaps, presentation and overridable steps a concrete player supplies (so a concrete
// player's override is always the one that runs), and TSlideShowPlayerOptions
// (SlideShowPlayerOptions.h), the settings and notifications a host sets. Parts that hand the player
// to the show's objects (event actions, preparation, listeners) get it as a pointer they only pass on.
// Who uses whom (an arrow: holds a reference to and calls); there is no cycle:
// - TSlideShowPlayerRun (SlideShowPlayerRun.h): the show, setting a run up and ending it, the show's
//   end. -> Lists, Sound, Frames, Jumps; tells Lists and Sound the show whenever it changes.
// - TSlideShowPlayerDeviceLoss (SlideShowPlayerDeviceLoss.h): a lost and restored output device.
//   -> Run (the show), Lists (the workers), Jumps (the pause).
// - TSlideShowPlayerJumps (SlideShowPlayerJumps.h): pause, resume and the jumps; keeps the pause
//   state (SlideShowPlayerPauseState.h). -> Lists, Frames, Sound.
// - TSlideShowPlayerFrames (SlideShowPlayerFrames.h): the frame clock, drawing the active objects and
//   their events, the restored and presented rectangles. -> Lists, Sound; reads the pause state.
// - TSlideShowPlayerObjectLists (SlideShowPlayerObjectLists.h): the time list, the initializing and
//   active lists, the look-ahead preparation and the initialization workers. -> no part; reads the
//   pause state; the frames ask it whether an object became active (TakeActivated).
// - TSlideShowPlayerSound (SlideShowPlayerSound.h): the sound system, the high-priority events,
//   fades, the background music's placeholder and whether events are suspended. -> no part.
// - the stop watches on the player's clocks (SlideShowPlayerStopWatches.h), made by the player.
// The player knows the show's objects only through the interfaces they answer.
//
// The two bitmaps: the output (GetFrontBuffer) is what the objects paint into and what is presented;
// the restore buffer (GetBackBuffer) holds what lies under the objects, from which the changed areas
// of the output are restored before the objects paint again. An object that stays visible burns its
// last frame into the restore buffer.
//
// Threads and ownership:
// - The frame thread is the thread that calls SetSlideShow, InitSlideShow, StartPlayback, DoFrame,
//   the jumps, pause and resume and DoneSlideShow (the concrete player's loop). It alone owns the
//   show while a run lasts, the time list, the initializing and active lists, the dirty and presented
//   rectangles, the clock state and the flags. The lists hold borrowed pointers to objects of the
//   show; an object leaves them before it is reset or freed. Playable objects that do not answer
//   IInitializable are prepared step by step on this thread only (InitializeObjects), so their
//   initialization lists are the frame thread's too. The frame-rate counters and the stop watches
//   (which read the clocks) are the frame thread's; the benchmark has a lock of its own.
// - The initialization workers (TThreadedInitialization) touch an object only through IInitializable
//   between its queuing and its ready signal; the frame thread reads an object's prepared state only
//   after IsReady answered True or WaitUntilReady returned, and cancels every job before the objects
//   are reset at the end of a run.
// - The queue of object events raised for a frame is the frame thread's; the listener interfaces
//   (IJumpListener, IDeviceLossListener, IExpandedReady) are called on the frame thread.
// - The high-priority list has its own lock and may be added to and removed from on any thread; its
//   events run on the frame thread (RenderFrame). The player's two fade slots are the frame thread's.
// - A GUI thread that shows the frames never waits for the frame thread: it gets finished frames
//   through the concrete player's hand-over (PresentFrame / PresentRects copy them out).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/Plugins.h"
#include "imaging/bitmap/Bitmap32.h"
#include "imaging/RectTools.h"
#include "slideshow/Benchmark.h"
#include "slideshow/PlayableSlideShowObject.h"
#include "slideshow/PlayerFrameInt.h"
#include "slideshow/SlideShowObjectEvents.h"
#include "slideshow/SlideShowPlayerDeviceLoss.h"
#include "slideshow/SlideShowPlayerFrames.h"
#include "slideshow/SlideShowPlayerHooks.h"
#include "slideshow/SlideShowPlayerJumps.h"
#include "slideshow/SlideShowPlayerListeners.h"
#include "slideshow/SlideShowPlayerObjectLists.h"
#include "slideshow/SlideShowPlayerOptions.h"
#include "slideshow/SlideShowPlayerProperties.h"
#include "slideshow/SlideShowPlayerRun.h"
#include "slideshow/SlideShowPlayerSound.h"
#include "slideshow/SlideShowPlayerStopWatches.h"
#include "slideshow/SoundHighPriorityEvents.h"
#include "slideshow/TimeList.h"

namespace ost {

class TBaseSlideShowPlayer;
class TSlideShow;
class TSlideShowObjectList;
class TThreadedInitialization;

// Answered by player classes that ask to be chosen before the other registered players when a show
// names no player of its own.
class IPreferredSlideShowPlayer : public IInterface {
  OST_INTERFACE(IInterface, "{9EFDA2D7-E2ED-4605-B73D-ABD85DB7E3C8}")
};

// Switches the watermark of the shows a player plays.
class IPlayerWatermark : public IInterface {
  OST_INTERFACE(IInterface, "{6093AE68-24EB-4CEE-B854-795104E43EBE}")
  virtual void SetWatermarkEnabled(bool value) = 0;
  virtual bool GetWatermarkEnabled() = 0;
};

// The metaclass of player classes: whether the class implements IPreferredSlideShowPlayer, known
// without making a player.
class TSlideShowPlayerClassInfo : public TPluginClassInfo {
 public:
  using TPluginClassInfo::TPluginClassInfo;
  virtual bool IsPreferredPlayerClass() const = 0;
};

template <class T>
class TSlideShowPlayerMeta : public TPluginMeta<T, TSlideShowPlayerClassInfo> {
 public:
  using TPluginMeta<T, TSlideShowPlayerClassInfo>::TPluginMeta;
  bool IsPreferredPlayerClass() const override { return std::is_base_of_v<IPreferredSlideShowPlayer, T>; }
};

class TBaseSlideShowPlayer : public Implements<TInterfacedPlugin, ISoundPlayer, IPlayerWatermark>,
                             public TSlideShowPlayerOptions,
                             private TSlideShowPlayerHooks {
  OST_CLASS(TBaseSlideShowPlayer, TInterfacedPlugin)

 public:
  template <class T>
  using ClassFunctions = TSlideShowPlayerMeta<T>;

  TBaseSlideShowPlayer();
  // Ends a run still set up and frees what the player owns; never raises.
  ~TBaseSlideShowPlayer() override;

  // ---- the clocks and buffers a concrete player supplies
  void SetTime(std::int32_t time) override = 0;
  std::int32_t GetTime() override = 0;
  void SetRealTime(std::int32_t time) override = 0;
  std::int32_t GetRealTime() override = 0;
  // The show clock when the show's music follows the show, else the real-time clock.
  std::int32_t GetMusicTime() override { return sound_.MusicTime(); }
  TBitmap32* GetFrontBuffer() override = 0;
  TBitmap32* GetBackBuffer() override = 0;
  // Hooks; empty in the base.
  void StartClock(std::int32_t /*position*/) override {}
  void StopClock() override {}
  void RestartClock() override { SetTime(GetTime()); }
  void StartOutput(std::int32_t /*position*/) override {}
  void StopOutput() override {}
  void PresentFrame(TRectList& /*presented*/) override {}
  void PresentRect(TRectList& /*presented*/, const TRect& /*rect*/) override {}
  void PresentRects(TRectList& presented, const TRectList& rects) override;
  void AfterFrame() override {}
  // Waits Ms between two frames when no frame is due; the base sleeps.
  void WaitFrameInterval(std::int32_t ms) override;
  // A line for the log; the base drops it.
  void Log(const std::string& /*line*/) override {}
  std::int32_t GetFrameInterval() override { return 33; }
  virtual bool IsReady() { return true; }
  // The answer to the question at the show's end (end actions 2 and 3); the base answers 1.
  std::uint8_t QueryEndOfShow() override { return 1; }
  virtual bool NeedsShowCopy() { return false; }

  // ---- time measurement
  // The stop watch of the preparation budget (InitializeObjects) and the one of the CPU benchmark;
  // both run on the show clock.
  std::unique_ptr<TStopWatch> MakeStopWatch() override;
  virtual std::unique_ptr<TStopWatch> MakeBenchmarkStopWatch();
  // Times a fixed loop of 1,000,000 floating-point iterations with the benchmark stop watch and adds
  // the time (at least 1 ms) to the player's benchmark under "CPU" with the amount 1,000,000. A
  // concrete player runs it at the end of its constructor, once its clocks exist.
  virtual void RunCPUBenchmark();
  // The player's own benchmark (the object kinds use the program-wide one).
  TBenchmark& Benchmark() { return benchmark_; }
  // Microseconds of the process clock (monotonic), for the frame-rate overlay.
  std::int64_t ProcessClockMicroseconds() override;

  // ---- sound
  // Takes the sound system the concrete player offers (MakeSoundSystem); none is fine.
  void InitSoundSystem() override { sound_.SetSystem(MakeSoundSystem()); }
  void DoneSoundSystem() override { sound_.SetSystem(nullptr); }
  // The sound system of a run; the base has none. A player with sound makes and initializes one.
  virtual Ref<ISoundSystem> MakeSoundSystem() { return nullptr; }
  Ref<ISoundSystem> GetSoundSystem() override { return sound_.System(); }
  void AddHighPriorityEvent(THighPriorityEvent* event) override { sound_.HighPriorityEvents().Add(event); }
  void RemoveHighPriorityEvent(THighPriorityEvent* event) override { sound_.HighPriorityEvents().Remove(event); }
  void FadeSounds(std::int32_t volume, std::int32_t duration) override { sound_.FadeSounds(volume, duration); }
  void FadeMusic(std::int32_t volume, std::int32_t duration) override { sound_.FadeMusic(volume, duration); }
  void FadeAllSounds(std::int32_t volume, std::int32_t duration) override { sound_.FadeAllSounds(volume, duration); }

  // ---- the show and the run
  // Takes Show (a copy the player owns with MakeCopy) and the player settings the show keeps.
  void SetSlideShow(TSlideShow* show, bool makeCopy) { run_.SetSlideShow(show, makeCopy); }
  TSlideShow* GetSlideShow() const { return run_.Show(); }
  // The list the run plays (the show's objects inside the watermark chapters); nullptr without a run.
  TSlideShowObjectList* ObjectsToPlay() const { return run_.ObjectsToPlay(); }
  void InitSlideShow(std::int32_t startTime, TSlideShowObject* startObject) override {
    Log(std::string(ClassName()) + ".InitSlideShow");
    run_.InitSlideShow(startTime, startObject);
  }
  void DoneSlideShow() override { run_.DoneSlideShow(); }
  void StartPlayback() { run_.StartPlayback(); }
  // One frame: the tick, the frame listeners, AfterFrame and the preparation in the time left.
  void DoFrame() { frames_.DoFrame(); }
  bool ProcessTick(std::int32_t& waitTime) override { return frames_.ProcessTick(waitTime); }
  // The milliseconds until an object wants the next frame: the shortest wait the played objects
  // answered; -1 when an object that draws its frames asks for every frame, or when no object wants
  // a further frame. An object's positive wait never holds back another object's animation.
  std::int32_t RenderFrame() override { return frames_.RenderFrame(); }
  std::uint8_t HandleShowEnd(bool flag) override { return run_.HandleShowEnd(flag); }
  void Restart() override { run_.Restart(); }
  void SetFinished() override { run_.SetFinished(); }
  bool IsFinished() const { return run_.IsFinished(); }
  bool IsInitialized() const { return run_.IsInitialized(); }
  // The settings and notifications (ShowFrameRate, FrameClockEnabled, ForceRender, MasterVolume,
  // StartPaused, RandomOrder and Random, OnFrame, OnPauseChanged, OnRestart, OnObjectNotShown) come
  // from TSlideShowPlayerOptions (SlideShowPlayerOptions.h).

  // The font files of the show's folder "Fonts" (subfolders included) that the run installed for this
  // process; they are removed again by the next run, RemoveShowFonts and the player's end.
  const std::vector<std::string>& ShowFonts() const { return run_.ShowFonts(); }
  void RemoveShowFonts() { run_.RemoveShowFonts(); }

  // ---- pause and jumps
  void SetPaused(bool value) { jumps_.SetPaused(value); }
  bool IsPaused() const { return jumps_.IsPaused(); }
  void Pause() { jumps_.Pause(); }
  void Resume() { jumps_.Resume(); }
  void PauseNow() override { jumps_.PauseNow(); }
  void DoPause(bool force) override { jumps_.DoPause(force); }
  void DoResume(bool pauseAtPosition) override { jumps_.DoResume(pauseAtPosition); }
  bool IsPausePositionPending() const { return jumps_.IsPausePositionPending(); }
  std::int32_t GetPausePosition() const { return jumps_.GetPausePosition(); }
  // Queues an event raised for the current frame (frame thread only; the player owns it). In the
  // frame, every active object that has an event of the same class runs that event's actions, with
  // the queued event's data assigned to it first; the queue is emptied after the frame.
  void QueueObjectEvent(TSlideShowObjectEvent* event) { frames_.QueueObjectEvent(event); }
  const TSlideShowObjectEventList& QueuedObjectEvents() const { return frames_.QueuedObjectEvents(); }
  void DoJumpTo(std::int32_t time, bool fullInit) override { jumps_.DoJumpTo(time, fullInit); }
  void JumpTo(std::int32_t time, bool fullInit) { jumps_.JumpTo(time, fullInit); }
  void JumpNext(bool prepareStartPaused, bool fullInit) { jumps_.JumpNext(prepareStartPaused, fullInit); }
  void JumpPrevious(bool fullInit) { jumps_.JumpPrevious(fullInit); }
  void JumpToObject(TSlideShowObject* obj, bool fullInit) { jumps_.JumpToObject(obj, fullInit); }

  // ---- the lost output device
  // Pauses the workers' device use and the player and tells the prepared (or failed) objects that
  // listen; restoring tells every listening object, resumes the workers, calls Callback and brings
  // the pause state back.
  void HandleDeviceLost() { deviceLoss_.HandleDeviceLost(); }
  void HandleDeviceRestore(const std::function<void()>& callback) { deviceLoss_.HandleDeviceRestore(callback); }

  // ---- look-ahead and object lists
  TSlideShowPlayerProperties* PlayerProperties() const { return lists_.Properties(); }
  void SetPlayerProperties(TProperties* source) { lists_.SetProperties(source); }
  void UpdateObjectLists(bool currentOnly, bool initDueObjects) { lists_.UpdateObjectLists(currentOnly, initDueObjects); }
  // Prepares the objects of the initializing list: hands the objects the workers prepare to them and
  // runs the steps of the other playable objects on the frame thread, cheapest due step first, within
  // AvailableTime less 50 ms as the show clock measures it (-1: no limit; no limit either while paused
  // without a pause position). A step that does not fit stays for a later call, unless its object is
  // due; a failing step takes its object (and what depends on it) out of the run.
  void InitializeObjects(std::int32_t availableTime) { lists_.InitializeObjects(availableTime); }
  // After a jump: the objects that do not play at the current time are reset, the others sought to
  // it, and the music that follows the show starts its playlist again.
  void ReleaseStaleObjects() {
    lists_.ReleaseStaleObjects();
    sound_.RestartFollowingMusic();
  }
  void SyncActiveObjects() { lists_.SyncActiveObjects(); }
  const std::vector<TSlideShowObject*>& ActiveObjects() const { return lists_.ActiveObjects(); }
  const std::vector<TSlideShowObject*>& InitializingObjects() const { return lists_.InitializingObjects(); }
  TTimeList& TimeList() { return lists_.TimeList(); }
  // The number of initialization workers of a run: half the processors, at least one.
  static int WorkerCountFor(unsigned processors) { return TSlideShowPlayerObjectLists::WorkerCountFor(processors); }
  TThreadedInitialization* Workers() const { return lists_.Workers(); }

  // ---- IPlayerWatermark
  void SetWatermarkEnabled(bool value) override { run_.SetWatermarkAllowed(value); }
  bool GetWatermarkEnabled() override { return run_.WatermarkAllowed(); }

 protected:
  // Draws Obj's frame at the current time (FinalCall: its last one); the milliseconds until it wants
  // the next frame. The two kinds of object mean different things by -1: one that draws its frames
  // (IPlayerFrame) needs every frame then, and EveryFrame is set; any other (a chapter, a sound)
  // needs no further call.
  std::int32_t PlayObject(TSlideShowObject* obj, bool finalCall, bool& everyFrame) override;
  void CopyRectToFront(const TRect* rect) { frames_.CopyRectToFront(rect); }
  void CopyAllToFront() { frames_.CopyRectToFront(nullptr); }
  // Whether the active list holds Obj.
  bool IsActive(TSlideShowObject* obj) const { return lists_.IsActive(obj); }

 private:
  // Declared in this order so that they end in the reverse one: the frames' queued events and the
  // sound's fades before the lists and their workers, the show the run owns last. The jumps come
  // before the lists, which read their pause state from the start; a part may be given a reference
  // to a part declared after it, as long as it does not use it while it is being made.
  TSlideShowPlayerRun run_{*this, *this, lists_, sound_, frames_, jumps_, this};
  TSlideShowPlayerJumps jumps_{*this, *this, lists_, frames_, sound_, this};
  TSlideShowPlayerObjectLists lists_{*this, *this, jumps_.State(), *this};
  TSlideShowPlayerSound sound_{*this, *this};
  TSlideShowPlayerDeviceLoss deviceLoss_{*this, run_, lists_, jumps_, this};
  TSlideShowPlayerFrames frames_{*this, *this, lists_, sound_, jumps_.State(), *this};
  TBenchmark benchmark_;
};

// The player class a show gets when it names none: among the classes of Registry that derive from
// TBaseSlideShowPlayer, in registration order, the first preferred one, else the first one; nullptr
// when there is none or no registry.
TClass FindDefaultPlayerClass(const TPlugins* registry);
// The registered class of that name when it is a player class; nullptr otherwise.
TClass FindRegisteredPlayerClass(const TPlugins* registry, std::string_view className);

}  // namespace ost
