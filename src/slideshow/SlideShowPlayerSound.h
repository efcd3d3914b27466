// The sound of a player: the sound system of a run, the high-priority events (the background music's
// rounds, items and fades) that run before the objects of every tick, the fades of the sound and
// music lists, the music placeholder that carries the end fade-out, and the sound lists' part in
// pause, resume, jumps and the run's start and end.
//
// Threads: the frame thread, except the high-priority list, which any thread may add to and remove
// from (it has a lock of its own).
//
// Uses no other part: the run tells it the show (SetShow); the player's clocks come through the hooks
// and the player's sound interface is what the music's and the fades' events are given.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/Interface.h"
#include "slideshow/SoundHighPriorityEvents.h"

namespace ost {

class ISoundPlayer;
class TDummySlideShowObject;
class TFadeBackgroundMusicHighPriorityEvent;
class TMusicProperties;
class TSlideShow;
class TSlideShowObject;
class TSlideShowPlayerHooks;

class TSlideShowPlayerSound {
 public:
  // Player is what the music's and the fades' events are given (the owning player's sound interface).
  TSlideShowPlayerSound(TSlideShowPlayerHooks& hooks, ISoundPlayer& player);
  ~TSlideShowPlayerSound();
  TSlideShowPlayerSound(const TSlideShowPlayerSound&) = delete;
  TSlideShowPlayerSound& operator=(const TSlideShowPlayerSound&) = delete;

  // The show whose music plays (borrowed; nullptr without a show).
  void SetShow(TSlideShow* show) { show_ = show; }

  // The sound system of the run; none is fine (the show plays silent).
  Ref<ISoundSystem> System() const { return system_; }
  void SetSystem(Ref<ISoundSystem> system) { system_ = std::move(system); }
  // The show clock when the show's music follows the show, else the real-time clock.
  std::int32_t MusicTime();

  THighPriorityEventList& HighPriorityEvents() { return highPriority_; }
  // Frees the high-priority events and the two fades.
  void ClearHighPriorityEvents();
  // While suspended, no object event and no high-priority event runs (the frames ask EventsSuspended
  // before the objects' events).
  void SuspendEvents() { eventsSuspended_ = true; }
  void ResumeEvents() { eventsSuspended_ = false; }
  bool EventsSuspended() const { return eventsSuspended_; }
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
  // The placeholder PrepareMusic appended, while the run lasts; the run takes it out of the object lists
  // before RemoveMusicPlaceholder.
  TSlideShowObject* MusicPlaceholder() const;
  // Takes the music placeholder out of the show and frees it.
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

  TSlideShowPlayerHooks& hooks_;
  ISoundPlayer& soundPlayer_;
  TSlideShow* show_ = nullptr;
  Ref<ISoundSystem> system_;
  THighPriorityEventList highPriority_;
  std::unique_ptr<TFadeBackgroundMusicHighPriorityEvent> soundFade_;
  std::unique_ptr<TFadeBackgroundMusicHighPriorityEvent> musicFade_;
  TDummySlideShowObject* musicPlaceholder_ = nullptr;  // in the show's root list while a run lasts
  bool eventsSuspended_ = true;
};

}  // namespace ost
