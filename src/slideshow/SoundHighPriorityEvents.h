// High-priority events: work the player runs on every frame before the objects paint, independently
// of the objects (volume fades of the sound lists and of single sounds, the background music).
// ISoundPlayer is what a player offers the events and the sound objects; THighPriorityEventList is
// the thread-safe list a player keeps them in.
//
// Ownership: an event handed over as std::unique_ptr belongs to the list, which frees it once it has
// finished, when it is removed, or when the list is cleared or destroyed. An event added by pointer
// is borrowed: it belongs to whoever made it (a sound object, the player's fade slots), who takes it
// out of the list (Remove, RemoveFromPlayer) before freeing it; the list only forgets it.
//
// Threads: the list may be used from any thread (its own lock); events run on the thread that
// processes the list (the player's frame thread), under the list's lock, and take the sound system's
// list lock themselves. So the list's lock comes first: nobody adds or removes an event while holding
// the sound lists' lock. Remove waits for an event that is running, after which its owner may free it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "platform/Interface.h"
#include "slideshow/SoundSystemInt.h"

namespace ost {

class THighPriorityEvent;
class TSlideShowObject;

class ISoundPlayer : public IInterface {
  OST_INTERFACE(IInterface, "{5C3E9A41-7B2D-4F18-A6E0-2D94B1C7F853}")
  // The show clock in ms.
  virtual std::int32_t GetTime() = 0;
  // The music clock in ms: the show clock when the music follows the show, else real time.
  virtual std::int32_t GetMusicTime() = 0;
  // nullptr while the player has none.
  virtual Ref<ISoundSystem> GetSoundSystem() = 0;
  // Joins a borrowed Event to the high-priority list; an event already in it is not added twice.
  virtual void AddHighPriorityEvent(THighPriorityEvent* event) = 0;
  // Takes Event out of the list without freeing it; nothing when it is not there.
  virtual void RemoveHighPriorityEvent(THighPriorityEvent* event) = 0;
  // Fades the sound list, the music list or both to Volume (0..255) over Duration ms.
  virtual void FadeSounds(std::int32_t volume, std::int32_t duration) = 0;
  virtual void FadeMusic(std::int32_t volume, std::int32_t duration) = 0;
  virtual void FadeAllSounds(std::int32_t volume, std::int32_t duration) = 0;
};

class THighPriorityEvent {
 public:
  // Player is not counted: the player outlives the events it runs.
  explicit THighPriorityEvent(ISoundPlayer* player) : player_(player) {}
  virtual ~THighPriorityEvent() = default;
  THighPriorityEvent(const THighPriorityEvent&) = delete;
  THighPriorityEvent& operator=(const THighPriorityEvent&) = delete;

  // One step; True when the event has finished.
  virtual bool Execute() { return true; }
  // Takes the event out of its player's list (it is not freed).
  void RemoveFromPlayer();
  Ref<ISoundSystem> GetSoundSystem() const;
  ISoundPlayer* Player() const { return player_; }

 private:
  ISoundPlayer* player_;
};

// An event that works on one object of the show (not counted: the object owns its events).
class THighPrioritySlideShowObjectEvent : public THighPriorityEvent {
 public:
  THighPrioritySlideShowObjectEvent(ISoundPlayer* player, TSlideShowObject* obj)
      : THighPriorityEvent(player), object_(obj) {}
  TSlideShowObject* Object() const { return object_; }

 private:
  TSlideShowObject* object_;
};

class THighPriorityEventList {
 public:
  THighPriorityEventList() = default;
  // Frees the events the list owns.
  ~THighPriorityEventList();
  THighPriorityEventList(const THighPriorityEventList&) = delete;
  THighPriorityEventList& operator=(const THighPriorityEventList&) = delete;

  // Borrows Event; nothing when it is already in the list or null.
  void Add(THighPriorityEvent* event);
  // Takes Event over and answers it (null for a null event; the same event cannot be in the list
  // already since nobody else owns it).
  THighPriorityEvent* Add(std::unique_ptr<THighPriorityEvent> event);
  // Takes Event out; an owned event is freed, a borrowed one forgotten. Waits while an event runs.
  void Remove(THighPriorityEvent* event);
  bool Contains(THighPriorityEvent* event);
  int Count();
  // From the last event to the first, over the events that were in the list when the round began:
  // Execute; a finished event leaves the list (and is freed when the list owns it). An event may add
  // or remove events meanwhile (the lock is reentrant): one added runs from the next round on, one
  // removed does not run any more. An event that raises counts as finished.
  void Process();
  // Frees the events the list owns and forgets the others.
  void Clear();

 private:
  struct TEntry {
    THighPriorityEvent* Event = nullptr;  // null once removed during a round
    std::unique_ptr<THighPriorityEvent> Owned;
  };
  // Drops entry Index (under the lock): during a round it is only emptied, so that the indexes of
  // the round stay valid, and the list is compacted at its end.
  void DropAt(std::size_t index);
  std::size_t IndexOf(THighPriorityEvent* event) const;

  std::recursive_mutex lock_;
  std::vector<TEntry> entries_;
  // The events in the list, for duplicate checks without a walk.
  std::unordered_set<THighPriorityEvent*> members_;
  int processing_ = 0;
};

class TFMODSound;
class TMusicPlayListItem;
class TSlideShow;

// Fade modes: one sound, the sound list, the music list, both lists.
enum : std::uint8_t { kFadeModeSound = 0, kFadeModeSoundList = 1, kFadeModeMusicList = 2, kFadeModeBothLists = 3 };

// A volume fade along the music clock, run under the sound-list lock. The start volumes are the ones
// seen on the first step; with an end time before start + duration the fade is advanced so that it
// still completes at the end time (a fade-out that began late).
class TFadeBackgroundMusicHighPriorityEvent : public THighPriorityEvent {
 public:
  TFadeBackgroundMusicHighPriorityEvent(ISoundPlayer* player, std::uint8_t mode, TFMODSound* sound,
                                        std::int32_t targetVolume, std::int32_t duration);
  TFadeBackgroundMusicHighPriorityEvent(ISoundPlayer* player, std::int32_t endTime, std::uint8_t mode,
                                        TFMODSound* sound, std::int32_t targetVolume, std::int32_t duration);
  bool Execute() override;

  std::uint8_t Mode;
  TFMODSound* Sound;  // mode 0; not owned
  std::int32_t TargetVolume;
  std::int32_t Duration;
  std::int32_t StartTime = -1;
  std::int32_t StartVolume = 0;
  std::int32_t StartMusicVolume = 0;
  std::int32_t EndTime = -1;
};

// What the background music keeps per playlist item during a run.
struct TBackgroundMusicRuntimeData {
  std::int32_t StartTime = -1;  // within one playlist round; -1 while not known
  std::int32_t PlayLength = -1;  // the played part; -1 while not known
  std::unique_ptr<TFadeBackgroundMusicHighPriorityEvent> Fade;  // borrowed by the player's list
  bool FadingIn = false;
  bool FadingOut = false;
};

// Plays the show's playlist along the music clock, one item after the other, round after round
// while the loop option is on. Made per run by the player (which owns it through its list); the show
// outlives it.
class TBackgroundMusicHighPriorityEvent : public THighPriorityEvent {
 public:
  TBackgroundMusicHighPriorityEvent(ISoundPlayer* player, TSlideShow* show);
  ~TBackgroundMusicHighPriorityEvent() override;
  bool Execute() override;

  // Computes every item's start within a round: the delay before, the played part (to the out-point,
  // else to the end of the file) and the gap after. An item of unknown length ends the round at its
  // real end: the items after it start one after the other from there (see Execute).
  void PrepareItems();
  TBackgroundMusicRuntimeData& Data(int index) { return data_.at(static_cast<std::size_t>(index)); }
  int PlayingCount() const { return static_cast<int>(playing_.size()); }
  bool IsPlaying(int index) const;
  int Rounds() const { return rounds_; }

 private:
  void StartDueItems(std::int32_t t);
  void FadeAndStopItems(std::int32_t t);
  void StartItem(int index, std::int32_t position);
  // Opens the item's sound; a file that cannot be opened is named and the item passed over.
  void OpenItem(TMusicPlayListItem* item);
  // Opens the sounds of the items that play at the run's start position (PrepareItems ran).
  void OpenItemsDueAtStart(std::int64_t total, bool known);
  void StopItem(int index);
  void StopAll();
  void DropFade(int index);
  // Whether the item plays at T within the round (playing already or not).
  bool IsDue(int index, std::int32_t t);
  // The item's end within the round; -1 while the end is not known.
  std::int32_t ItemEnd(int index);

  TSlideShow* show_;
  std::vector<TBackgroundMusicRuntimeData> data_;
  std::vector<int> playing_;
  std::int64_t total_ = -2;
  int rounds_ = 0;
  // Where the current round began on the music clock: item times are taken within the round, fades
  // run on the music clock.
  std::int64_t roundStart_ = 0;
};

}  // namespace ost
