// The frame clock and the frames of a player: the tick that paces frames on the frame interval, the
// drawing of the active objects with the events they raise, the rectangles restored from the restore
// bitmap and presented, and the frame-rate overlay.
//
// Threads: the frame thread only (see SlideShowPlayerBase.h).
//
// Uses the object lists (what is active, what is retired, the preparation in the time a frame
// leaves) and the sound (the high-priority events before each frame, whether events are suspended);
// reads the pause state the jumps keep and the player's settings; reaches the player's clocks,
// output and overridable steps (ProcessTick, RenderFrame, PauseNow, HandleShowEnd, PlayObject)
// through the hooks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "imaging/RectTools.h"
#include "platform/Object.h"
#include "slideshow/SlideShowObjectEvents.h"
#include "slideshow/SlideShowPlayerOptions.h"
#include "slideshow/SlideShowPlayerPauseState.h"

namespace ost {

class TSlideShowObject;
class TSlideShowPlayerHooks;
class TSlideShowPlayerObjectLists;
class TSlideShowPlayerSound;

// The text of the frame-rate overlay: "%.2f fps" of Frames over ElapsedUs microseconds, "? fps" when
// no time has passed.
std::string FormatFrameRate(std::int64_t frames, std::int64_t elapsedUs);

class TSlideShowPlayerFrames {
 public:
  // Player is what the objects' event actions are given (the owning player); the frames call nothing
  // on it.
  TSlideShowPlayerFrames(TSlideShowPlayerHooks& hooks, const TSlideShowPlayerOptions& options,
                         TSlideShowPlayerObjectLists& lists, TSlideShowPlayerSound& sound,
                         const TSlideShowPlayerPauseState& pause, TObject& player)
      : hooks_(hooks), options_(options), lists_(lists), sound_(sound), pause_(pause), forObjects_(player) {}
  TSlideShowPlayerFrames(const TSlideShowPlayerFrames&) = delete;
  TSlideShowPlayerFrames& operator=(const TSlideShowPlayerFrames&) = delete;

  // One frame: the tick, the frame listeners, AfterFrame and the preparation in the time left.
  void DoFrame();
  // One frame step: renders when a frame is due (or asked for), else waits one frame interval. Wait
  // gets the time until the next frame (-1 while a run is being set up). True when a frame was due.
  bool ProcessTick(std::int32_t& waitTime);
  // Draws the active objects; the milliseconds until an object wants the next frame (see
  // TBaseSlideShowPlayer::RenderFrame).
  std::int32_t RenderFrame();
  // Draws the restore bitmap onto the output: the whole bitmap without Rect, else that rectangle.
  void CopyRectToFront(const TRect* rect);

  // Queues an event raised for the current frame (the frames own it until the frame has run).
  void QueueObjectEvent(TSlideShowObjectEvent* event);
  const TSlideShowObjectEventList& QueuedObjectEvents() const { return queuedEvents_; }

  // The next frame draws even when no object asked for it.
  void RequestRender() { renderRequested_ = true; }
  // The next frame draws the whole output again.
  void RepaintAll();

  // A run starts: a new presented list and a frame due at once.
  void StartRun();
  // The run is set up: its first frame repaints everything (the dirty list holds the whole output, a
  // frame without objects copies the restore bitmap once), no render is pending yet.
  void PrepareFirstFrame();
  // The run plays Duration ms: a frame without active objects past it ends the show.
  void SetShowDuration(std::int32_t duration) { showDuration_ = duration; }
  // The frame rate is measured from now on.
  void ResetFrameRate();
  // The run ended: queued events and the presented list go.
  void EndRun();

 private:
  // Fires Obj's events due in this frame; gives the ms until its next timer is due, -1 for none.
  std::int64_t FireStartEvents(TSlideShowObject* obj);
  void FireEvent(TSlideShowObject* obj, TClass eventClass);
  void DrawFrameRate();

  TSlideShowPlayerHooks& hooks_;
  const TSlideShowPlayerOptions& options_;
  TSlideShowPlayerObjectLists& lists_;
  TSlideShowPlayerSound& sound_;
  const TSlideShowPlayerPauseState& pause_;
  TObject& forObjects_;
  TSlideShowObjectEventList queuedEvents_{true};
  TRectList dirty_;
  std::unique_ptr<TRectList> presented_;
  std::int64_t framesCounted_ = 0;
  std::int64_t frameRateStart_ = 0;
  std::int32_t nextFrameDue_ = 0;
  std::int32_t lastWait_ = 0;
  std::int32_t frameStart_ = 0;
  std::int32_t frameEnd_ = 0;
  std::int32_t showDuration_ = 0;
  // Between the run's first frame being prepared and the run's end: each frame prepares ahead.
  bool runSetUp_ = false;
  bool fullRepaint_ = false;
  bool renderRequested_ = false;
};

}  // namespace ost
