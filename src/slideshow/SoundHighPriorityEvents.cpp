#include "slideshow/SoundHighPriorityEvents.h"

#include <algorithm>
#include <memory>

namespace ost {

void THighPriorityEvent::RemoveFromPlayer() {
  if (player_) player_->RemoveHighPriorityEvent(this);
}

Ref<ISoundSystem> THighPriorityEvent::GetSoundSystem() const {
  return player_ ? player_->GetSoundSystem() : nullptr;
}

THighPriorityEventList::~THighPriorityEventList() { Clear(); }

void THighPriorityEventList::Add(THighPriorityEvent* event) {
  if (!event) return;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (std::find(events_.begin(), events_.end(), event) == events_.end()) events_.push_back(event);
}

void THighPriorityEventList::Remove(THighPriorityEvent* event) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  events_.erase(std::remove(events_.begin(), events_.end(), event), events_.end());
}

bool THighPriorityEventList::Contains(THighPriorityEvent* event) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return std::find(events_.begin(), events_.end(), event) != events_.end();
}

int THighPriorityEventList::Count() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return static_cast<int>(events_.size());
}

void THighPriorityEventList::Process() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // A copy: an event may add or remove events while it runs; each event of the copy runs only
  // while it is still in the list.
  const std::vector<THighPriorityEvent*> snapshot = events_;
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    THighPriorityEvent* event = *it;
    if (std::find(events_.begin(), events_.end(), event) == events_.end()) continue;
    bool finished = true;
    try {
      finished = event->Execute();
    } catch (const std::exception&) {
    }
    if (!finished) continue;
    events_.erase(std::remove(events_.begin(), events_.end(), event), events_.end());
    if (event->OwnedByList) delete event;
  }
}

void THighPriorityEventList::Clear() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  std::vector<THighPriorityEvent*> events;
  events.swap(events_);
  for (THighPriorityEvent* event : events)
    if (event->OwnedByList) delete event;
}

}  // namespace ost
