// Pause, resume and the jumps in the show.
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

void TBaseSlideShowPlayer::SetPaused(bool value) {
  if (value == paused_) return;
  if (value)
    Pause();
  else
    Resume();
}

void TBaseSlideShowPlayer::Pause() {
  if (!paused_) DoPause(false);
}

void TBaseSlideShowPlayer::Resume() {
  if (paused_) DoResume(false);
}

void TBaseSlideShowPlayer::PauseNow() {
  pauseAtPosition_ = false;
  DoPause(true);
}

void TBaseSlideShowPlayer::DoPause(bool force) {
  if (paused_ && !force) return;
  paused_ = true;
  StopClock();
  if (soundSystem_) {
    Ref<ISoundListLock> lock = soundSystem_->LockSoundLists();
    TMusicProperties* music = show_ ? show_->MusicProperties() : nullptr;
    if (music && music->FollowShow) {
      lock->GetMusicList()->SetPaused(true);
      SuspendEvents();
    }
    lock->GetSoundList()->SetPaused(true);
  }
  if (OnPauseChanged) OnPauseChanged(true);
}

void TBaseSlideShowPlayer::DoResume(bool pauseAtPosition) {
  if (!paused_) return;
  if (soundSystem_) {
    Ref<ISoundListLock> lock = soundSystem_->LockSoundLists();
    TMusicProperties* music = show_ ? show_->MusicProperties() : nullptr;
    if (music && music->FollowShow) {
      lock->GetMusicList()->SetPaused(false);
      ResumeEvents();
    }
    lock->GetSoundList()->SetPaused(false);
  }
  pauseAtPosition_ = pauseAtPosition;
  RestartClock();
  if (!pauseAtPosition_) paused_ = false;
  if (OnPauseChanged) OnPauseChanged(paused_);
}

void TBaseSlideShowPlayer::DoJumpTo(std::int32_t time, bool fullInit) {
  StopClock();
  for (std::size_t i = active_.size(); i-- > 0;) {
    TSlideShowObject* obj = active_[i];
    const TTimeListItem* item = timeList_.FindItem(obj);
    if (!PlayableOf(obj) || !item || item->Begin > time || time > item->End) {
      ResetObject(obj);
      active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  SetTime(time);
  ReleaseStaleObjects();
  UpdateObjectLists(false, false);
  // A copy: a listener may not change the list it is told from.
  const std::vector<TSlideShowObject*> told = active_;
  for (TSlideShowObject* obj : told)
    if (Ref<IJumpListener> listener = QueryAs<IJumpListener>(obj)) listener->PlayerJumped(this, 2, time);
  InitializeObjects(fullInit ? -1 : 0);
  if (workers_ && fullInit) workers_->WaitForAllJobs();
  UpdateObjectLists(false, true);
  SyncActiveObjects();
  // Everything is drawn again at the new time.
  if (TBitmap32* front = GetFrontBuffer()) dirty_.Add(front->BoundsRect());
  renderRequested_ = true;
  RestartClock();
}

void TBaseSlideShowPlayer::JumpTo(std::int32_t time, bool fullInit) {
  DoJumpTo(time, fullInit);
  if (paused_) {
    pausePosition_ = time;
    pauseAtPosition_ = true;
  }
}

void TBaseSlideShowPlayer::JumpNext(bool prepareStartPaused, bool fullInit) {
  std::int32_t begin = -1;
  std::int32_t end = -1;
  if (prepareStartPaused) {
    if (!timeList_.FindNextEnd(GetTime(), begin, end)) return;
  } else if (paused_ && GetTime() == pausePosition_) {
    if (!timeList_.FindNextStart(GetTime(), false, begin, end)) return;
  } else if (!timeList_.FindNextStart(GetTime() + 1, true, begin, end)) {
    return;
  }
  CopyAllToFront();
  if (!prepareStartPaused) DoJumpTo(begin, fullInit);
  if (paused_) {
    pausePosition_ = end;
    if (prepareStartPaused)
      pauseAtPosition_ = true;
    else
      DoResume(true);
  }
}

void TBaseSlideShowPlayer::JumpPrevious(bool fullInit) {
  std::int32_t begin = -1;
  std::int32_t end = -1;
  if (!timeList_.FindPreviousRange(GetTime(), begin, end)) return;
  CopyAllToFront();
  DoJumpTo(begin, fullInit);
  if (paused_) {
    pausePosition_ = end;
    DoResume(true);
  }
}

void TBaseSlideShowPlayer::JumpToObject(TSlideShowObject* obj, bool fullInit) {
  if (Ref<IPlayable> playable = PlayableOf(obj)) DoJumpTo(playable->GetShowStartTime(), fullInit);
}

}  // namespace ost
