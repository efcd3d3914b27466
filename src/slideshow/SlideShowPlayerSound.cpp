// The high-priority events and the fades of the sound and music lists.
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

void TBaseSlideShowPlayer::ClearHighPriorityEvents() {
  highPriority_.Clear();
  soundFade_.reset();
  musicFade_.reset();
}

void TBaseSlideShowPlayer::ProcessHighPriorityEvents() {
  if (eventsSuspended_) return;
  highPriority_.Process();
  if (!soundSystem_) return;
  Ref<ISoundListLock> lock = soundSystem_->LockSoundLists();
  lock->GetMusicList()->UpdateVolumes(GetMusicTime());
  lock->GetSoundList()->UpdateVolumes(GetTime());
}

void TBaseSlideShowPlayer::FadeSounds(std::int32_t volume, std::int32_t duration) {
  if (soundFade_) highPriority_.Remove(soundFade_.get());
  soundFade_ = std::make_unique<TFadeBackgroundMusicHighPriorityEvent>(this, kFadeModeSoundList, nullptr, volume, duration);
  highPriority_.Add(soundFade_.get());
}

void TBaseSlideShowPlayer::FadeMusic(std::int32_t volume, std::int32_t duration) {
  if (musicFade_) highPriority_.Remove(musicFade_.get());
  musicFade_ = std::make_unique<TFadeBackgroundMusicHighPriorityEvent>(this, kFadeModeMusicList, nullptr, volume, duration);
  highPriority_.Add(musicFade_.get());
}

void TBaseSlideShowPlayer::FadeAllSounds(std::int32_t volume, std::int32_t duration) {
  if (soundFade_) highPriority_.Remove(soundFade_.get());
  if (musicFade_) highPriority_.Remove(musicFade_.get());
  musicFade_.reset();
  soundFade_ = std::make_unique<TFadeBackgroundMusicHighPriorityEvent>(this, kFadeModeBothLists, nullptr, volume, duration);
  highPriority_.Add(soundFade_.get());
}

}  // namespace ost
