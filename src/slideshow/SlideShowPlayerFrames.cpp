// The frame loop: the tick, drawing the active objects, their events and the frame-rate overlay.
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

void TBaseSlideShowPlayer::DoFrame() {
  const std::int32_t previous = frameStart_;
  frameStart_ = GetTime();
  std::int32_t wait = 0;
  ProcessTick(wait);
  if (OnFrame) OnFrame(previous, frameStart_);
  AfterFrame();
  frameEnd_ = GetTime();
  if (initialized_) PreInitialize(wait);
}

bool TBaseSlideShowPlayer::ProcessTick(std::int32_t& waitTime) {
  bool result;
  if (paused_ && !pauseAtPosition_) {
    waitTime = 0;
    result = true;
  } else {
    if (pauseAtPosition_ && GetTime() >= pausePosition_) {
      PauseNow();
      SetTime(pausePosition_);
    }
    if (FrameClockEnabled && std::int64_t{nextFrameDue_} - GetFrameInterval() - GetTime() > 0) {
      WaitFrameInterval(GetFrameInterval());
      if (ForceRender || renderRequested_ || lastWait_ < 0) {
        waitTime = RenderFrame();
        renderRequested_ = false;
      } else {
        // Nothing to draw yet, but the music and the fades keep their clock: its items start and
        // end on time, not at the next picture's frame.
        ProcessHighPriorityEvents();
        waitTime = nextFrameDue_ - GetTime();
      }
      result = false;
    } else {
      waitTime = RenderFrame();
      result = true;
    }
    nextFrameDue_ = Clamp32(std::int64_t{GetTime()} + std::max(waitTime, 0));
    lastWait_ = waitTime;
    waitTime = initialUpdate_ ? -1 : std::max(waitTime, 0);
  }
  if (workers_) {
    if (waitTime > 0)
      workers_->EnableIdleInitialization();
    else
      workers_->DisableIdleInitialization();
  }
  return result;
}

void TBaseSlideShowPlayer::CopyRectToFront(const TRect* rect) {
  TBitmap32* front = GetFrontBuffer();
  TBitmap32* back = GetBackBuffer();
  if (!front || !back) return;
  const TDrawMode mode = back->DrawMode();
  back->SetDrawMode(dmOpaque);
  if (rect)
    front->Draw(rect->Left, rect->Top, *rect, *back);
  else
    front->Draw(0, 0, *back);
  back->SetDrawMode(mode);
}

std::int32_t TBaseSlideShowPlayer::PlayObject(TSlideShowObject* obj, bool finalCall, bool& everyFrame) {
  // Objects that draw get the output and the restore bitmap; the others (chapters, sounds,
  // placeholders) play on the player's clock.
  everyFrame = false;
  if (TBitmap32* front = GetFrontBuffer())
    if (Ref<IPlayerFrame> frame = QueryAs<IPlayerFrame>(obj)) {
      const std::int32_t wait = frame->PlayFrame(*front, GetBackBuffer(), GetTime(), finalCall);
      everyFrame = wait < 0;
      return wait;
    }
  Ref<IPlayable> playable = PlayableOf(obj);
  return playable ? playable->Play(this, finalCall) : -1;
}

void TBaseSlideShowPlayer::FireEvent(TSlideShowObject* obj, TClass eventClass) {
  Ref<IPlayable> playable = PlayableOf(obj);
  TSlideShowObjectEventList* events = playable ? playable->GetEvents() : nullptr;
  if (!events) return;
  if (TSlideShowObjectEvent* event = events->FindByClass(eventClass)) playable->ExecuteEventActions(this, event);
}

void TBaseSlideShowPlayer::FireStartEvents(TSlideShowObject* obj) {
  Ref<IPlayable> playable = PlayableOf(obj);
  TSlideShowObjectEventList* events = playable ? playable->GetEvents() : nullptr;
  if (!events || eventsSuspended_) return;
  // The started event fires before the object's first frame.
  if (playable->GetState() == kPlayIdle || playable->GetState() == kPlayInitializing)
    FireEvent(obj, TSlideShowObjectEventObjectStarted::StaticClass());
  const std::int64_t since = std::int64_t{GetTime()} - playable->GetShowStartTime();
  for (int i = 0; i < events->GetCount(); ++i) {
    TSlideShowObjectEvent* event = events->GetItem(i);
    if (event->Raising() == TSlideShowObjectEvent::TRaising::Time) {
      if (event->TakeDue(since)) playable->ExecuteEventActions(this, event);
      continue;
    }
    if (event->Raising() == TSlideShowObjectEvent::TRaising::StartOrFinish) continue;
    // Other kinds fire once for each event of their class raised for this frame.
    for (int q = 0; q < queuedEvents_.GetCount(); ++q) {
      TSlideShowObjectEvent* queued = queuedEvents_.GetItem(q);
      if (queued->ClassType() != event->ClassType()) continue;
      event->AssignData(queued);
      playable->ExecuteEventActions(this, event);
    }
  }
}

void TBaseSlideShowPlayer::QueueObjectEvent(TSlideShowObjectEvent* event) {
  if (event) queuedEvents_.Add(event);
}

std::int32_t TBaseSlideShowPlayer::RenderFrame() {
  ProcessHighPriorityEvents();
  std::int32_t result = -1;
  TBitmap32* front = GetFrontBuffer();
  if (active_.empty()) {
    if (fullRepaint_) {
      fullRepaint_ = false;
      CopyRectToFront(nullptr);
      if (presented_ && front) {
        presented_->Clear();
        presented_->Add(front->BoundsRect());
        PresentFrame(*presented_);
      }
    }
    if (!initialUpdate_ && showDuration_ < GetTime()) HandleShowEnd(false);
    return result;
  }
  fullRepaint_ = true;
  if (presented_) presented_->Clear();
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
  const std::int32_t now = GetTime();
  bool everyFrame = false;
  for (std::size_t i = 0; i < active_.size();) {
    TSlideShowObject* obj = active_[i];
    Ref<IPlayable> playable = PlayableOf(obj);
    if (!playable || !PlaysItself(obj)) {
      ++i;
      continue;
    }
    const std::int32_t start = playable->GetShowStartTime();
    if (paused_ && pauseAtPosition_ && start >= pausePosition_) {
      ++i;
      continue;
    }
    Ref<IVisible> visible = QueryAs<IVisible>(obj);
    if (!playable->IsFinished() && std::int64_t{start} + DurationOf(obj) >= now) {
      FireStartEvents(obj);
      // An animation asks for every frame: no other object's longer wait may hold it back.
      bool animates = false;
      const std::int32_t wait = PlayObject(obj, false, animates);
      everyFrame = everyFrame || animates;
      if (wait >= 0) result = result < 0 ? wait : std::min(result, wait);
      if (visible) dirty_.AddList(visible->GetUpdateRects());
      ++i;
      continue;
    }
    if (playable->GetState() != kPlayFinishedKept) {
      bool animates = false;
      PlayObject(obj, true, animates);
      renderRequested_ = true;
      if (visible) dirty_.AddList(visible->GetUpdateRects());
      if (!eventsSuspended_) FireEvent(obj, TSlideShowObjectEventObjectFinished::StaticClass());
    }
    bool kept = false;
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
      ResetObject(obj);
      active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  queuedEvents_.Clear();
  merger.Reset(bounds);
  merger.AddRects(&dirty_);
  merger.MergeBands();
  TRectList merged;
  merger.GetRects(merged, true);
  if (merged.Count() > 0 && presented_) {
    presented_->AddList(&merged);
    PresentRects(*presented_, merged);
  }
  if (ShowFrameRate) DrawFrameRate();
  return everyFrame ? -1 : result;
}

void TBaseSlideShowPlayer::DrawFrameRate() {
  // The overlay is a help for the eye: whatever goes wrong in it leaves the frame as it is.
  try {
    ++framesCounted_;
    const std::int64_t now = ProcessClockMicroseconds();
    TBitmap32* front = GetFrontBuffer();
    if (front) {
      const TFont font;
      const std::int32_t height = MeasureText(font, "Wg", kDTSingleLine).cy;
      const TRect area{0, 0, 100, height};
      front->FillRectS(area, 0xFFFFFFFF);
      DrawTextOnBitmap32(*front, font, area, FormatFrameRate(framesCounted_, now - frameRateStart_), 0xFF000000,
                         kDTLeft | kDTSingleLine);
      if (presented_) {
        presented_->Add(area);
        PresentRect(*presented_, area);
      }
    }
    framesCounted_ = 0;
    frameRateStart_ = now;
  } catch (...) {
  }
}

}  // namespace ost
