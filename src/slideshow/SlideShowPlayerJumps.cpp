/*
 * Keeps a player's pause state and carries out its pauses and jumps. The public calls go through
 * the hooks to DoPause, DoResume and DoJumpTo, so a concrete player's overrides run. Those calls
 * stop and restart the clock, pause the sound lists and report to OnPauseChanged. A pause position
 * lets a paused player play on to a time and stop there. DoResume(true) restarts the clock but
 * leaves Paused set with PauseAtPosition, and the frames' tick calls PauseNow once the clock
 * reaches that position.
 */
#include "slideshow/SlideShowPlayerJumps.h"

#include "slideshow/SlideShowPlayerFrames.h"
#include "slideshow/SlideShowPlayerHooks.h"
#include "slideshow/SlideShowPlayerListeners.h"
#include "slideshow/SlideShowPlayerObjectLists.h"
#include "slideshow/SlideShowPlayerSound.h"
#include "slideshow/SlideShowPlayerTools.h"
#include "slideshow/ThreadedInitialization.h"

namespace ost {

using namespace player_tools;

void TSlideShowPlayerJumps::SetPaused(bool value) {
  if (value == state_.Paused) return;
  if (value)
    Pause();
  else
    Resume();
}

void TSlideShowPlayerJumps::Pause() {
  if (!state_.Paused) hooks_.DoPause(false);
}

void TSlideShowPlayerJumps::Resume() {
  if (state_.Paused) hooks_.DoResume(false);
}

// Forcing pauses again even though Paused is still true, because a pending pause position keeps it
// set. This stops the clock and the sound once more.
void TSlideShowPlayerJumps::PauseNow() {
  state_.PauseAtPosition = false;
  hooks_.DoPause(true);
}

void TSlideShowPlayerJumps::DoPause(bool force) {
  if (state_.Paused && !force) return;
  state_.Paused = true;
  hooks_.StopClock();
  sound_.SetListsPaused(true);
  if (options_.OnPauseChanged) options_.OnPauseChanged(true);
}

// With a pause position, Paused stays true while the clock runs, and the listeners are told true.
void TSlideShowPlayerJumps::DoResume(bool pauseAtPosition) {
  if (!state_.Paused) return;
  sound_.SetListsPaused(false);
  state_.PauseAtPosition = pauseAtPosition;
  hooks_.RestartClock();
  if (!state_.PauseAtPosition) state_.Paused = false;
  if (options_.OnPauseChanged) options_.OnPauseChanged(state_.Paused);
}

void TSlideShowPlayerJumps::DoJumpTo(std::int32_t time, bool fullInit) {
  TSlideShowPlayerObjectLists& lists = lists_;
  hooks_.StopClock();
  const std::vector<TSlideShowObject*>& active = lists.ActiveObjects();
  // The loop runs from the end because Retire erases from the active list. An object is retired
  // when its time-list span does not cover the new time.
  for (std::size_t i = active.size(); i-- > 0;) {
    TSlideShowObject* obj = active[i];
    const TTimeListItem* item = lists.TimeList().FindItem(obj);
    if (!PlayableOf(obj) || !item || item->Begin > time || time > item->End) lists.Retire(obj);
  }
  // The time is set before the stale objects are released, so they are judged against the new
  // time.
  hooks_.SetTime(time);
  lists.ReleaseStaleObjects();
  sound_.RestartFollowingMusic();
  lists.UpdateObjectLists(false, false);
  // A copy: a listener may not change the list it is told from.
  const std::vector<TSlideShowObject*> told = lists.ActiveObjects();
  for (TSlideShowObject* obj : told)
    if (Ref<IJumpListener> listener = QueryAs<IJumpListener>(obj)) listener->PlayerJumped(forListeners_, 2, time);
  // A full preparation has no time limit (-1) and waits for every worker job. The second update
  // then activates the due objects.
  lists.InitializeObjects(fullInit ? -1 : 0);
  if (lists.Workers() && fullInit) lists.Workers()->WaitForAllJobs();
  lists.UpdateObjectLists(false, true);
  lists.SyncActiveObjects();
  // Everything is drawn again at the new time.
  frames_.RepaintAll();
  frames_.RequestRender();
  hooks_.RestartClock();
}

void TSlideShowPlayerJumps::JumpTo(std::int32_t time, bool fullInit) {
  hooks_.DoJumpTo(time, fullInit);
  // A paused player stays paused at the time it jumped to.
  if (state_.Paused) {
    state_.PausePosition = time;
    state_.PauseAtPosition = true;
  }
}

void TSlideShowPlayerJumps::JumpNext(bool prepareStartPaused, bool fullInit) {
  TTimeList& timeList = lists_.TimeList();
  std::int32_t begin = -1;
  std::int32_t end = -1;
  // There are three cases. A paused start prepares only its pause at the next end, without
  // jumping. A player paused at its position looks for a start from now. Otherwise the search
  // starts one millisecond past now. If nothing is found, nothing changes.
  if (prepareStartPaused) {
    if (!timeList.FindNextEnd(hooks_.GetTime(), begin, end)) return;
  } else if (state_.Paused && hooks_.GetTime() == state_.PausePosition) {
    if (!timeList.FindNextStart(hooks_.GetTime(), false, begin, end)) return;
  } else if (!timeList.FindNextStart(hooks_.GetTime() + 1, true, begin, end)) {
    return;
  }
  frames_.CopyRectToFront(nullptr);
  if (!prepareStartPaused) hooks_.DoJumpTo(begin, fullInit);
  // While paused, the player plays from the new start and stops at that range's end.
  if (state_.Paused) {
    state_.PausePosition = end;
    if (prepareStartPaused)
      state_.PauseAtPosition = true;
    else
      hooks_.DoResume(true);
  }
}

void TSlideShowPlayerJumps::JumpPrevious(bool fullInit) {
  std::int32_t begin = -1;
  std::int32_t end = -1;
  if (!lists_.TimeList().FindPreviousRange(hooks_.GetTime(), begin, end)) return;
  frames_.CopyRectToFront(nullptr);
  hooks_.DoJumpTo(begin, fullInit);
  if (state_.Paused) {
    // For example, a previous range of 4000 to 9000 jumps to 4000 and, while paused, plays on to
    // 9000 and pauses there.
    state_.PausePosition = end;
    hooks_.DoResume(true);
  }
}

void TSlideShowPlayerJumps::JumpToObject(TSlideShowObject* obj, bool fullInit) {
  // An object that is not playable does not jump.
  if (Ref<IPlayable> playable = PlayableOf(obj)) hooks_.DoJumpTo(playable->GetShowStartTime(), fullInit);
}

}  // namespace ost
