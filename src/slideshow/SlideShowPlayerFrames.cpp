/*
 * Paces and draws a player's frames. DoFrame runs the tick through the hooks, so a concrete
 * player's ProcessTick override is the one that runs. It then calls the frame listeners and
 * AfterFrame, and once a run is set up it prepares objects in the wait the tick left. ProcessTick
 * chooses between rendering now and waiting one frame interval, using nextFrameDue_ and the render
 * request. RenderFrame restores the dirty rectangles from the back buffer, plays each active
 * object, fires its events, retires finished objects and presents the merged changed rectangles.
 * StartRun creates the presented list that presenting needs, and EndRun drops it.
 */
#include "slideshow/SlideShowPlayerFrames.h"

#include <algorithm>
#include <cstdio>

#include "imaging/Bitmap32Text.h"
#include "imaging/Bitmap32Tools.h"
#include "platform/FailureReport.h"
#include "slideshow/SlideShowPlayerHooks.h"
#include "slideshow/SlideShowPlayerObjectLists.h"
#include "slideshow/SlideShowPlayerSound.h"
#include "slideshow/SlideShowPlayerTools.h"
#include "slideshow/ThreadedInitialization.h"

namespace ost {

using namespace player_tools;

// The rate is frames times 1e6 over the microseconds. For example, 120 frames over 2,000,000 µs
// gives "60.00 fps". A span of zero or less is never divided by.
std::string FormatFrameRate(std::int64_t frames, std::int64_t elapsedUs) {
  if (elapsedUs <= 0) return "? fps";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f fps", static_cast<double>(frames) * 1e6 / static_cast<double>(elapsedUs));
  return text;
}

// The previous frame's start goes to OnFrame together with the new one. The wait that the tick
// leaves becomes the preparation's time budget, and a wait of -1 lets that preparation run without
// a limit.
void TSlideShowPlayerFrames::DoFrame() {
  const std::int32_t previous = frameStart_;
  frameStart_ = hooks_.GetTime();
  std::int32_t wait = 0;
  hooks_.ProcessTick(wait);
  if (options_.OnFrame) options_.OnFrame(previous, frameStart_);
  hooks_.AfterFrame();
  frameEnd_ = hooks_.GetTime();
  if (runSetUp_) lists_.PreInitialize(wait);
}

// While the pause holds, nothing renders and the result is true with a wait of 0.
bool TSlideShowPlayerFrames::ProcessTick(std::int32_t& waitTime) {
  // An object that joined the active list since the last tick asks for a frame.
  if (lists_.TakeActivated()) renderRequested_ = true;
  bool result;
  if (pause_.Holding()) {
    waitTime = 0;
    result = true;
  } else {
    // A pending pause position has been reached. The clock is set back to that exact position, so
    // a tick that overshot does not carry the show past it.
    if (pause_.PauseAtPosition && hooks_.GetTime() >= pause_.PausePosition) {
      hooks_.PauseNow();
      hooks_.SetTime(pause_.PausePosition);
    }
    // This waits only while the next frame is more than one interval away. For example, with due
    // 1000, interval 40 and now 900, the value is 60 > 0 and it waits. At now 970 the value is
    // -10, so it renders at once. The sum is taken in 64 bits.
    if (options_.FrameClockEnabled &&
        std::int64_t{nextFrameDue_} - hooks_.GetFrameInterval() - hooks_.GetTime() > 0) {
      hooks_.WaitFrameInterval(hooks_.GetFrameInterval());
      // A negative last wait means an object asked for every frame, so a render follows each
      // interval.
      if (options_.ForceRender || renderRequested_ || lastWait_ < 0) {
        waitTime = hooks_.RenderFrame();
        renderRequested_ = false;
        // This render also covers the objects activated since the last tick, so their flag is
        // cleared.
        lists_.TakeActivated();
      } else {
        // Nothing to draw yet, but the music and the fades keep their clock: its items start and
        // end on time, not at the next picture's frame.
        sound_.ProcessHighPriorityEvents();
        waitTime = nextFrameDue_ - hooks_.GetTime();
      }
      result = false;
    } else {
      waitTime = hooks_.RenderFrame();
      result = true;
    }
    // A negative wait makes the next frame due now. The sum is clamped to 32 bits.
    nextFrameDue_ = Clamp32(std::int64_t{hooks_.GetTime()} + std::max(waitTime, 0));
    lastWait_ = waitTime;
    // During the initial update the wait is -1, which lets DoFrame prepare without a time limit.
    waitTime = lists_.InInitialUpdate() ? -1 : std::max(waitTime, 0);
  }
  // The workers use idle time only when the frame leaves some to spare.
  if (TThreadedInitialization* workers = lists_.Workers()) {
    if (waitTime > 0)
      workers->EnableIdleInitialization();
    else
      workers->DisableIdleInitialization();
  }
  return result;
}

// The back buffer is drawn opaque, so that its alpha replaces the output instead of blending with
// it. The rectangle lands at its own position, and the draw mode is put back afterwards.
void TSlideShowPlayerFrames::CopyRectToFront(const TRect* rect) {
  TBitmap32* front = hooks_.GetFrontBuffer();
  TBitmap32* back = hooks_.GetBackBuffer();
  if (!front || !back) return;
  const TDrawMode mode = back->DrawMode();
  back->SetDrawMode(dmOpaque);
  if (rect)
    front->Draw(rect->Left, rect->Top, *rect, *back);
  else
    front->Draw(0, 0, *back);
  back->SetDrawMode(mode);
}

void TSlideShowPlayerFrames::RepaintAll() {
  // The whole output becomes dirty, so the next frame with active objects restores all of it from
  // the back buffer.
  if (TBitmap32* front = hooks_.GetFrontBuffer()) dirty_.Add(front->BoundsRect());
}

void TSlideShowPlayerFrames::StartRun() {
  presented_ = std::make_unique<TRectList>();
  // A due time of 0 makes the first tick's wait test fail, so the first frame renders at once.
  nextFrameDue_ = 0;
}

void TSlideShowPlayerFrames::PrepareFirstFrame() {
  renderRequested_ = false;
  lists_.TakeActivated();
  dirty_.Clear();
  RepaintAll();
  fullRepaint_ = true;
  runSetUp_ = true;
}

void TSlideShowPlayerFrames::ResetFrameRate() {
  framesCounted_ = 0;
  frameRateStart_ = hooks_.ProcessClockMicroseconds();
}

void TSlideShowPlayerFrames::EndRun() {
  runSetUp_ = false;
  queuedEvents_.Clear();
  presented_.reset();
}

// Only the first event of that class in the object's list fires.
void TSlideShowPlayerFrames::FireEvent(TSlideShowObject* obj, TClass eventClass) {
  Ref<IPlayable> playable = PlayableOf(obj);
  TSlideShowObjectEventList* events = playable ? playable->GetEvents() : nullptr;
  if (!events) return;
  if (TSlideShowObjectEvent* event = events->FindByClass(eventClass)) playable->ExecuteEventActions(&forObjects_, event);
}

// Returns -1 when the object has no events or events are suspended. Otherwise it returns the
// soonest next timer. For example, timers due in 300 and 120 ms give 120.
std::int64_t TSlideShowPlayerFrames::FireStartEvents(TSlideShowObject* obj) {
  Ref<IPlayable> playable = PlayableOf(obj);
  TSlideShowObjectEventList* events = playable ? playable->GetEvents() : nullptr;
  if (!events || sound_.EventsSuspended()) return -1;
  // The started event fires before the object's first frame.
  if (playable->GetState() == kPlayIdle || playable->GetState() == kPlayInitializing)
    FireEvent(obj, TSlideShowObjectEventObjectStarted::StaticClass());
  // Time events are measured from the object's own show start, not from the show's zero.
  const std::int64_t since = std::int64_t{hooks_.GetTime()} - playable->GetShowStartTime();
  std::int64_t nextDue = -1;
  for (int i = 0; i < events->GetCount(); ++i) {
    TSlideShowObjectEvent* event = events->GetItem(i);
    if (event->Raising() == TSlideShowObjectEvent::TRaising::Time) {
      if (event->TakeDue(since)) playable->ExecuteEventActions(&forObjects_, event);
      if (const std::int64_t due = event->DueIn(since); due >= 0) nextDue = nextDue < 0 ? due : std::min(nextDue, due);
      continue;
    }
    // The started event fires above and the finished event fires in RenderFrame.
    if (event->Raising() == TSlideShowObjectEvent::TRaising::StartOrFinish) continue;
    // Other kinds fire once for each event of their class raised for this frame.
    for (int q = 0; q < queuedEvents_.GetCount(); ++q) {
      TSlideShowObjectEvent* queued = queuedEvents_.GetItem(q);
      if (queued->ClassType() != event->ClassType()) continue;
      // The object's event takes the queued event's data before its actions run.
      event->AssignData(queued);
      playable->ExecuteEventActions(&forObjects_, event);
    }
  }
  return nextDue;
}

void TSlideShowPlayerFrames::QueueObjectEvent(TSlideShowObjectEvent* event) {
  if (event) queuedEvents_.Add(event);
}

// Returns -1 when no object gives a wait. It also returns -1 when an object animates.
std::int32_t TSlideShowPlayerFrames::RenderFrame() {
  sound_.ProcessHighPriorityEvents();
  std::int32_t result = -1;
  TBitmap32* front = hooks_.GetFrontBuffer();
  const std::vector<TSlideShowObject*>& active = lists_.ActiveObjects();
  if (active.empty()) {
    // The first frame without objects copies the back buffer over the whole output and presents it
    // once. Clearing fullRepaint_ stops repeats until a frame with objects sets it again.
    if (fullRepaint_) {
      fullRepaint_ = false;
      CopyRectToFront(nullptr);
      if (presented_ && front) {
        presented_->Clear();
        presented_->Add(front->BoundsRect());
        hooks_.PresentFrame(*presented_);
      }
    }
    // The show ends only after its duration has passed, and never during the initial update.
    if (!lists_.InInitialUpdate() && showDuration_ < hooks_.GetTime()) hooks_.HandleShowEnd(false);
    return result;
  }
  fullRepaint_ = true;
  if (presented_) presented_->Clear();
  // The rectangles the objects drew last frame are restored from the back buffer before the
  // objects draw again.
  TRectMerger merger;
  const TRect bounds = front ? front->BoundsRect() : TRect{};
  merger.Reset(bounds);
  merger.AddRects(&dirty_);
  merger.MergeBands();
  {
    TRectList restore;
    merger.GetRects(restore, true);
    for (const TRect& r : restore) CopyRectToFront(&r);
  }
  dirty_.Clear();
  const std::int32_t now = hooks_.GetTime();
  bool everyFrame = false;
  // The index advances only when the object stays. Retire erases from this same list, which shifts
  // the next object into index i.
  for (std::size_t i = 0; i < active.size();) {
    TSlideShowObject* obj = active[i];
    Ref<IPlayable> playable = PlayableOf(obj);
    if (!playable || !PlaysItself(obj)) {
      ++i;
      continue;
    }
    const std::int32_t start = playable->GetShowStartTime();
    // While paused short of a pause position, objects that start at or after that position do not
    // play yet.
    if (pause_.Paused && pause_.PauseAtPosition && start >= pause_.PausePosition) {
      ++i;
      continue;
    }
    Ref<IVisible> visible = QueryAs<IVisible>(obj);
    // An object is still running while it is unfinished and its start plus its duration has not
    // passed.
    if (!playable->IsFinished() && std::int64_t{start} + DurationOf(obj) >= now) {
      // A timer gets its frame even while the object stands still: the wait ends at it.
      const std::int64_t timerDue = FireStartEvents(obj);
      // An animation asks for every frame: no other object's longer wait may hold it back.
      bool animates = false;
      std::int32_t wait = hooks_.PlayObject(obj, false, animates);
      // For example, a play wait of 500 and a timer due in 120 give 120.
      if (timerDue >= 0 && (wait < 0 || timerDue < wait)) wait = Clamp32(timerDue);
      everyFrame = everyFrame || animates;
      if (wait >= 0) result = result < 0 ? wait : std::min(result, wait);
      if (visible) dirty_.AddList(visible->GetUpdateRects());
      ++i;
      continue;
    }
    // A finished object gets its final PlayObject call only once. Objects already kept as finished
    // skip it.
    if (playable->GetState() != kPlayFinishedKept) {
      bool animates = false;
      hooks_.PlayObject(obj, true, animates);
      renderRequested_ = true;
      if (visible) dirty_.AddList(visible->GetUpdateRects());
      if (!sound_.EventsSuspended()) FireEvent(obj, TSlideShowObjectEventObjectFinished::StaticClass());
    }
    bool kept = false;
    // The object stays, marked finished, while any of its dependants is still initializing or
    // playing.
    for (TSlideShowObject* dependant : DependantsOf(obj, false)) {
      Ref<IPlayable> d = PlayableOf(dependant);
      if (d && (d->GetState() == kPlayInitializing || d->GetState() == kPlayPlaying)) kept = true;
    }
    if (kept) {
      playable->MarkFinished();
      ++i;
    } else {
      // What it prepared goes with it: a show of any length keeps only the pictures of its
      // look-ahead. Played again (a jump back, the next round) it is prepared afresh.
      lists_.Retire(obj);
    }
  }
  // Every object has seen the queued events by now, so they are cleared.
  queuedEvents_.Clear();
  // The second merge collects the rectangles the objects just updated. These are presented and
  // added to the presented list.
  merger.Reset(bounds);
  merger.AddRects(&dirty_);
  merger.MergeBands();
  TRectList merged;
  merger.GetRects(merged, true);
  if (merged.Count() > 0 && presented_) {
    presented_->AddList(&merged);
    hooks_.PresentRects(*presented_, merged);
  }
  if (options_.ShowFrameRate) DrawFrameRate();
  return everyFrame ? -1 : result;
}

// The counter and the start are reset after each drawing, so the figure is the rate of the latest
// frame. For example, one frame 40,000 µs after the previous one gives "25.00 fps".
void TSlideShowPlayerFrames::DrawFrameRate() {
  // The overlay is a help for the eye: whatever goes wrong in it leaves the frame as it is and is
  // said in the log.
  try {
    ++framesCounted_;
    const std::int64_t now = hooks_.ProcessClockMicroseconds();
    TBitmap32* front = hooks_.GetFrontBuffer();
    if (front) {
      const TFont font;
      // The box is as high as one line of text, measured with the sample string, and 100 pixels
      // wide. Only that area is presented.
      const std::int32_t height = MeasureText(font, "Wg", kDTSingleLine).cy;
      const TRect area{0, 0, 100, height};
      front->FillRectS(area, 0xFFFFFFFF);
      DrawTextOnBitmap32(*front, font, area, FormatFrameRate(framesCounted_, now - frameRateStart_), 0xFF000000,
                         kDTLeft | kDTSingleLine);
      if (presented_) {
        presented_->Add(area);
        hooks_.PresentRect(*presented_, area);
      }
    }
    framesCounted_ = 0;
    frameRateStart_ = now;
  } catch (...) {
    ReportCaughtFailure("Die Bildrate konnte nicht angezeigt werden");
  }
}

}  // namespace ost
