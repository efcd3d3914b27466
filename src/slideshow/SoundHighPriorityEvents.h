// High-priority events: work the player runs on every frame before the objects paint, independently
// of the objects (volume fades of the sound lists and of single sounds, the background music).
// ISoundPlayer is what a player offers the events and the sound objects; THighPriorityEventList is
// the thread-safe list a player keeps them in.
//
// Ownership: an event marked OwnedByList is freed by the list once it has finished (or when the list
// is cleared); any other event belongs to whoever made it, who takes it out of the list before
// freeing it.
//
// Threads: the list may be used from any thread (its own lock); events run on the thread that
// processes the list (the player's frame thread), under the list's lock, and take the sound system's
// list lock themselves. So the list's lock comes first: nobody adds or removes an event while holding
// the sound lists' lock. Remove waits for an event that is running, after which its owner may free it.
#pragma once

#include <cstdint>
#include <mutex>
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
  // Joins Event to the high-priority list; an event already in it is not added twice.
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

  bool OwnedByList = false;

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
  ~THighPriorityEventList();
  THighPriorityEventList(const THighPriorityEventList&) = delete;
  THighPriorityEventList& operator=(const THighPriorityEventList&) = delete;

  // Nothing when Event is already in the list.
  void Add(THighPriorityEvent* event);
  void Remove(THighPriorityEvent* event);
  bool Contains(THighPriorityEvent* event);
  int Count();
  // From the last event to the first: Execute; a finished event leaves the list and is freed when
  // the list owns it. An event may add or remove events meanwhile (the lock is reentrant). An event
  // that raises counts as finished.
  void Process();
  // Frees the events the list owns and forgets the others.
  void Clear();

 private:
  std::recursive_mutex lock_;
  std::vector<THighPriorityEvent*> events_;
};

}  // namespace ost
