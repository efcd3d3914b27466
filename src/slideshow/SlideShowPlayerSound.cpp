/*
 * Carries a player's sound through a run. It reads the show's music properties and keeps a list of
 * high-priority events (the background music and at most two pending fades).
 * ProcessHighPriorityEvents runs those events, then advances the volume envelopes of both sound
 * lists. Every list change takes the sound-list lock of the run's sound system. With no sound
 * system, each list step returns early and the show plays silent. Without a show, Music is null
 * and the music steps do nothing. PrepareMusic appends a placeholder object that fades everything
 * out at the end, and RemoveMusicPlaceholder takes it out again.
 */
#include "slideshow/SlideShowPlayerSound.h"

#include "platform/FailureReport.h"
#include "slideshow/DummySlideShowObject.h"
#include "slideshow/MusicPlayList.h"
#include "slideshow/MusicProperties.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectEvents.h"
#include "slideshow/SlideShowPlayerHooks.h"
#include "slideshow/SoundSlideShowObject.h"
#include "slideshow/SoundSystem.h"

namespace ost {

TSlideShowPlayerSound::TSlideShowPlayerSound(TSlideShowPlayerHooks& hooks, ISoundPlayer& player)
    : hooks_(hooks), soundPlayer_(player) {}

TSlideShowPlayerSound::~TSlideShowPlayerSound() = default;

TMusicProperties* TSlideShowPlayerSound::Music() const {
  return show_ ? show_->MusicProperties() : nullptr;
}

// FollowShow picks the clock: music that follows the show pauses and jumps with the show clock,
// while other music, or no music at all, uses the real-time clock.
std::int32_t TSlideShowPlayerSound::MusicTime() {
  TMusicProperties* music = Music();
  return music && music->FollowShow ? hooks_.GetTime() : hooks_.GetRealTime();
}

void TSlideShowPlayerSound::ClearHighPriorityEvents() {
  highPriority_.Clear();
  soundFade_.reset();
  musicFade_.reset();
}

// The events run even without a sound system, since only the volume updates need the lock. Each
// list's envelope advances in its own clock: the sound player's music time for the music list, the
// show clock for the sound list.
void TSlideShowPlayerSound::ProcessHighPriorityEvents() {
  if (eventsSuspended_) return;
  highPriority_.Process();
  if (!system_) return;
  Ref<ISoundListLock> lock = system_->LockSoundLists();
  lock->GetMusicList()->UpdateVolumes(soundPlayer_.GetMusicTime());
  lock->GetSoundList()->UpdateVolumes(hooks_.GetTime());
}

// At most one sound fade is pending. The old one leaves the high-priority list before the unique
// pointer frees it, so the list never keeps a freed event.
void TSlideShowPlayerSound::FadeSounds(std::int32_t volume, std::int32_t duration) {
  if (soundFade_) highPriority_.Remove(soundFade_.get());
  soundFade_ =
      std::make_unique<TFadeBackgroundMusicHighPriorityEvent>(&soundPlayer_, kFadeModeSoundList, nullptr, volume, duration);
  highPriority_.Add(soundFade_.get());
}

void TSlideShowPlayerSound::FadeMusic(std::int32_t volume, std::int32_t duration) {
  if (musicFade_) highPriority_.Remove(musicFade_.get());
  musicFade_ =
      std::make_unique<TFadeBackgroundMusicHighPriorityEvent>(&soundPlayer_, kFadeModeMusicList, nullptr, volume, duration);
  highPriority_.Add(musicFade_.get());
}

// A fade of both lists replaces both pending fades and sits in the sound-fade slot. A later
// FadeSounds replaces it, while a later FadeMusic runs beside it.
void TSlideShowPlayerSound::FadeAllSounds(std::int32_t volume, std::int32_t duration) {
  if (soundFade_) highPriority_.Remove(soundFade_.get());
  if (musicFade_) highPriority_.Remove(musicFade_.get());
  musicFade_.reset();
  soundFade_ =
      std::make_unique<TFadeBackgroundMusicHighPriorityEvent>(&soundPlayer_, kFadeModeBothLists, nullptr, volume, duration);
  highPriority_.Add(soundFade_.get());
}

void TSlideShowPlayerSound::PrepareMusic() {
  TMusicProperties* music = Music();
  if (!music) return;
  music->PlayList()->Reset();
  // The playlist is reset even with music off. The music list's volume is set only when music is
  // on and there is a sound system.
  if (music->MusicOn && system_) {
    music->PlayList()->CurrentItem = -1;
    Ref<ISoundListLock> lock = system_->LockSoundLists();
    lock->GetMusicList()->SetVolume(music->MusicVolume);
  }
  // Only active music gets the end placeholder. Inactive music stops here after the reset.
  if (!music->IsActive()) return;
  // The placeholder runs after the last object for the end fade-out and fades every sound out.
  auto* placeholder = New<TDummySlideShowObject>();
  // The placeholder's duration and its fade's duration are both EndFadeOut, so the fade to volume
  // 0 spans the placeholder's whole time.
  placeholder->SetDuration(music->EndFadeOut);
  TSlideShowObjectEvent* started = New<TSlideShowObjectEventObjectStarted>();
  placeholder->CreateEvents()->Add(started);
  auto* action = New<TFadeSoundAction>();
  action->FadeSettings()->Volume = 0;
  action->FadeSettings()->Duration = music->EndFadeOut;
  action->FadeSettings()->Mode = kFadeBothLists;
  started->CreateActions()->Add(action);
  // Appended to the root list, the placeholder plays after the show's last object. The pointer is
  // kept so that RemoveMusicPlaceholder can find it.
  show_->Items()->AddObject(placeholder);
  musicPlaceholder_ = placeholder;
}

void TSlideShowPlayerSound::StartBackgroundMusic() {
  if (TMusicProperties* music = Music(); music && music->IsActive()) {
    // Ownership of the event passes to the high-priority list, unlike the two fades, which stay in
    // their unique pointers.
    auto event = std::make_unique<TBackgroundMusicHighPriorityEvent>(&soundPlayer_, show_);
    event->PrepareItems();
    highPriority_.Add(std::move(event));
  }
}

void TSlideShowPlayerSound::SetRunVolumes(std::int32_t masterVolume) {
  // Both lists go to 255 and the master volume is set on the tree, and only when the lock gives
  // one. Any failure is reported and the run goes on.
  if (!system_) return;
  try {
    Ref<ISoundListLock> lock = system_->LockSoundLists();
    lock->GetSoundList()->SetVolume(255);
    lock->GetMusicList()->SetVolume(255);
    if (TSoundListTree* tree = lock->GetSoundListTree()) tree->SetVolume(masterVolume);
  } catch (...) {
    ReportCaughtFailure("Die Lautstärke der Wiedergabe konnte nicht eingestellt werden");
  }
}

void TSlideShowPlayerSound::CloseMusicSounds() {
  if (TMusicProperties* music = Music())
    for (int i = 0; i < music->PlayList()->Count(); ++i) music->PlayList()->Item(i)->CloseSound();
}

TSlideShowObject* TSlideShowPlayerSound::MusicPlaceholder() const { return musicPlaceholder_; }

void TSlideShowPlayerSound::RemoveMusicPlaceholder() {
  // Does nothing without a placeholder or a show, and clears the pointer afterwards, so a second
  // call is harmless.
  if (!musicPlaceholder_ || !show_) return;
  show_->Items()->RemoveObject(musicPlaceholder_, true);
  musicPlaceholder_ = nullptr;
}

void TSlideShowPlayerSound::ReleaseSoundLists() {
  if (!system_) return;
  try {
    Ref<ISoundListLock> lock = system_->LockSoundLists();
    lock->GetMusicList()->ReleaseAll(false);
    lock->GetSoundList()->ReleaseAll(false);
  } catch (...) {
    ReportCaughtFailure("Die Klanglisten konnten nicht geleert werden");
  }
}

void TSlideShowPlayerSound::SetListsPaused(bool paused) {
  if (!system_) return;
  Ref<ISoundListLock> lock = system_->LockSoundLists();
  TMusicProperties* music = Music();
  // The music list pauses only when the music follows the show, and only then does
  // eventsSuspended_ follow the pause. Otherwise the music plays on through a pause with its
  // events running.
  if (music && music->FollowShow) {
    lock->GetMusicList()->SetPaused(paused);
    eventsSuspended_ = paused;
  }
  lock->GetSoundList()->SetPaused(paused);
}

void TSlideShowPlayerSound::RestartFollowingMusic() {
  TMusicProperties* music = Music();
  // Music that does not follow the show plays on untouched across a jump.
  if (!music || !music->FollowShow) return;
  // The sound-list lock before the playlist's, as the background music takes them.
  Ref<ISoundListLock> lock = system_ ? system_->LockSoundLists() : nullptr;
  music->PlayList()->Lock();
  if (lock) lock->GetMusicList()->StopAll();
  music->PlayList()->CurrentItem = -1;
  music->PlayList()->Unlock();
}

}  // namespace ost
