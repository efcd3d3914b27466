// The sound of a player: the sound system of a run, the high-priority events (the background music's
// rounds, items and fades) that run before the objects of every tick, the fades of the sound and
// music lists, the music placeholder that carries the end fade-out, and the sound lists' part in
// pause, resume, jumps and the run's start and end.
//
// Threads: the frame thread, except the high-priority list, which any thread may add to and remove
// from (it has a lock of its own).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/Interface.h"
#include "slideshow/SoundHighPriorityEvents.h"

namespace ost {

class TBaseSlideShowPlayer;
class TDummySlideShowObject;
class TFadeBackgroundMusicHighPriorityEvent;
class TMusicProperties;
class TSlideShow;

class TSlideShowPlayerSound {
 public:
  explicit TSlideShowPlayerSound(TBaseSlideShowPlayer& player);
  ~TSlideShowPlayerSound();
  TSlideShowPlayerSound(const TSlideShowPlayerSound&) = delete;
  TSlideShowPlayerSound& operator=(const TSlideShowPlayerSound&) = delete;

  // The sound system of the run; none is fine (the show plays silent).
  Ref<ISoundSystem> System() const { return system_; }
  void SetSystem(Ref<ISoundSystem> system) { system_ = std::move(system); }
  // The show clock when the show's music follows the show, else the real-time clock.
  std::int32_t MusicTime();

  THighPriorityEventList& HighPriorityEvents() { return highPriority_; }
  // Frees the high-priority events and the two fades.
  void ClearHighPriorityEvents();
  // Runs the high-priority events and the volume envelopes of both lists (not while events are
  // suspended).
  void ProcessHighPriorityEvents();
  void FadeSounds(std::int32_t volume, std::int32_t duration);
  void FadeMusic(std::int32_t volume, std::int32_t duration);
  void FadeAllSounds(std::int32_t volume, std::int32_t duration);

  // ---- the run
  // Resets the playlist and, with music on, sets the music volume; while the music is active, appends
  // the placeholder that runs after the last object for the end fade-out.
  void PrepareMusic();
  // Adds the background music's event when the show's music is active.
  void StartBackgroundMusic();
  // Both lists at full volume, the tree at the master volume; a failure is reported and the run goes
  // on at the volumes there are.
  void SetRunVolumes(std::int32_t masterVolume);
  // Closes the sounds of the playlist's items.
  void CloseMusicSounds();
  // Takes the music placeholder out of the run and the show and frees it.
  void RemoveMusicPlaceholder();
  // Empties both lists without releasing the sounds (their objects do); a failure is reported.
  void ReleaseSoundLists();

  // ---- pause, resume and jumps
  // Pauses or resumes the sound list, and the music list when the music follows the show (whose
  // events are then suspended or resumed with it).
  void SetListsPaused(bool paused);
  // After a jump: the music that follows the show stops and its playlist starts again from the new
  // time.
  void RestartFollowingMusic();

 private:
  TMusicProperties* Music() const;

  TBaseSlideShowPlayer& player_;
  Ref<ISoundSystem> system_;
  THighPriorityEventList highPriority_;
  std::unique_ptr<TFadeBackgroundMusicHighPriorityEvent> soundFade_;
  std::unique_ptr<TFadeBackgroundMusicHighPriorityEvent> musicFade_;
  TDummySlideShowObject* musicPlaceholder_ = nullptr;  // in the show's root list while a run lasts
};

}  // namespace ost
