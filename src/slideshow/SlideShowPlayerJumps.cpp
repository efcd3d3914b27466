#include "slideshow/SlideShowPlayerJumps.h"

#include "slideshow/SlideShowPlayerBase.h"
#include "slideshow/SlideShowPlayerTools.h"
#include "slideshow/ThreadedInitialization.h"

namespace ost {

using namespace player_tools;

void TSlideShowPlayerJumps::SetPaused(bool value) {
  if (value == paused_) return;
  if (value)
    Pause();
  else
    Resume();
}

void TSlideShowPlayerJumps::Pause() {
  if (!paused_) player_.DoPause(false);
}

void TSlideShowPlayerJumps::Resume() {
  if (paused_) player_.DoResume(false);
}

void TSlideShowPlayerJumps::PauseNow() {
  pauseAtPosition_ = false;
  player_.DoPause(true);
}

void TSlideShowPlayerJumps::DoPause(bool force) {
  if (paused_ && !force) return;
  paused_ = true;
  player_.StopClock();
  player_.Sound().SetListsPaused(true);
  if (player_.OnPauseChanged) player_.OnPauseChanged(true);
}

void TSlideShowPlayerJumps::DoResume(bool pauseAtPosition) {
  if (!paused_) return;
  player_.Sound().SetListsPaused(false);
  pauseAtPosition_ = pauseAtPosition;
  player_.RestartClock();
  if (!pauseAtPosition_) paused_ = false;
  if (player_.OnPauseChanged) player_.OnPauseChanged(paused_);
}

void TSlideShowPlayerJumps::DoJumpTo(std::int32_t time, bool fullInit) {
  TSlideShowPlayerObjectLists& lists = player_.Lists();
  player_.StopClock();
  const std::vector<TSlideShowObject*>& active = lists.ActiveObjects();
  for (std::size_t i = active.size(); i-- > 0;) {
    TSlideShowObject* obj = active[i];
    const TTimeListItem* item = lists.TimeList().FindItem(obj);
    if (!PlayableOf(obj) || !item || item->Begin > time || time > item->End) lists.Retire(obj);
  }
  player_.SetTime(time);
  lists.ReleaseStaleObjects();
  lists.UpdateObjectLists(false, false);
  // A copy: a listener may not change the list it is told from.
  const std::vector<TSlideShowObject*> told = lists.ActiveObjects();
  for (TSlideShowObject* obj : told)
    if (Ref<IJumpListener> listener = QueryAs<IJumpListener>(obj)) listener->PlayerJumped(&player_, 2, time);
  lists.InitializeObjects(fullInit ? -1 : 0);
  if (lists.Workers() && fullInit) lists.Workers()->WaitForAllJobs();
  lists.UpdateObjectLists(false, true);
  lists.SyncActiveObjects();
  // Everything is drawn again at the new time.
  player_.Frames().RepaintAll();
  player_.Frames().RequestRender();
  player_.RestartClock();
}

void TSlideShowPlayerJumps::JumpTo(std::int32_t time, bool fullInit) {
  player_.DoJumpTo(time, fullInit);
  if (paused_) {
    pausePosition_ = time;
    pauseAtPosition_ = true;
  }
}

void TSlideShowPlayerJumps::JumpNext(bool prepareStartPaused, bool fullInit) {
  TTimeList& timeList = player_.TimeList();
  std::int32_t begin = -1;
  std::int32_t end = -1;
  if (prepareStartPaused) {
    if (!timeList.FindNextEnd(player_.GetTime(), begin, end)) return;
  } else if (paused_ && player_.GetTime() == pausePosition_) {
    if (!timeList.FindNextStart(player_.GetTime(), false, begin, end)) return;
  } else if (!timeList.FindNextStart(player_.GetTime() + 1, true, begin, end)) {
    return;
  }
  player_.Frames().CopyRectToFront(nullptr);
  if (!prepareStartPaused) player_.DoJumpTo(begin, fullInit);
  if (paused_) {
    pausePosition_ = end;
    if (prepareStartPaused)
      pauseAtPosition_ = true;
    else
      player_.DoResume(true);
  }
}

void TSlideShowPlayerJumps::JumpPrevious(bool fullInit) {
  std::int32_t begin = -1;
  std::int32_t end = -1;
  if (!player_.TimeList().FindPreviousRange(player_.GetTime(), begin, end)) return;
  player_.Frames().CopyRectToFront(nullptr);
  player_.DoJumpTo(begin, fullInit);
  if (paused_) {
    pausePosition_ = end;
    player_.DoResume(true);
  }
}

void TSlideShowPlayerJumps::JumpToObject(TSlideShowObject* obj, bool fullInit) {
  if (Ref<IPlayable> playable = PlayableOf(obj)) player_.DoJumpTo(playable->GetShowStartTime(), fullInit);
}

}  // namespace ost
