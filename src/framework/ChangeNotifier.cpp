#include "framework/ChangeNotifier.h"

#include <algorithm>

#include "platform/FailureReport.h"
#include "platform/MainThread.h"

namespace ost {

void TChangeNotifier::AddListener(std::int32_t userData, const TChangeNotifyEvent& event) {
  Subscribe(userData, event, false);
}

void TChangeNotifier::AddRelayListener(std::int32_t userData, const TChangeNotifyEvent& event) {
  Subscribe(userData, event, true);
}

void TChangeNotifier::Subscribe(std::int32_t userData, const TChangeNotifyEvent& event, bool relay) {
  std::lock_guard lock(lock_);
  for (auto& item : listeners_)
    if (SameMethod(item.Event, event)) {
      item.UserData = userData;
      item.Relay = relay;
      return;
    }
  listeners_.push_back({event, userData, relay});
}

bool TChangeNotifier::OnlyRelays() {
  std::lock_guard lock(lock_);
  return std::all_of(listeners_.begin(), listeners_.end(), [](const TChangeNotifierItem& item) { return item.Relay; });
}

void TChangeNotifier::RemoveListener(const TChangeNotifyEvent& event) {
  std::lock_guard lock(lock_);
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
    if (SameMethod(it->Event, event)) {
      listeners_.erase(it);
      return;
    }
}

void TChangeNotifier::ClearListeners() {
  std::lock_guard lock(lock_);
  listeners_.clear();
}

int TChangeNotifier::ListenerCount() {
  std::lock_guard lock(lock_);
  return static_cast<int>(listeners_.size());
}

void TChangeNotifier::Notify(void* param, const Ref<IInterface>& sender) {
  const Ref<IInterface> from = sender ? sender : QueryAs<IInterface>(this);
  std::lock_guard lock(lock_);
  // The walk uses the count taken at its start; subscribers removed meanwhile shorten it.
  const std::size_t count = listeners_.size();
  for (std::size_t i = 0; i < count && i < listeners_.size(); ++i) {
    const TChangeNotifierItem item = listeners_[i];
    try {
      item.Event(from, param, item.UserData);
    } catch (...) {
      // A failing subscriber must not keep the others from hearing about the change.
      ReportCaughtFailure("Ein Empfänger einer Änderungsmeldung ist fehlgeschlagen");
    }
  }
}

void TThreadSafeChangeNotifier::Notify(void* param, const Ref<IInterface>& sender) {
  if (ListenerCount() == 0) return;
  // Relays decide for themselves: the notifiers they pass on to deliver on the main thread where
  // somebody listens there.
  if (IsMainThread() || OnlyRelays()) {
    TChangeNotifier::Notify(param, sender);
    return;
  }
  NotifyInMainThread(Ref<IChangeNotifier>(this), param, true, sender);
}

void NotifyInMainThread(const Ref<IChangeNotifier>& notifier, void* param, bool wait, const Ref<IInterface>& sender) {
  if (!notifier) return;
  auto deliver = [notifier, param, sender] {
    // The thread-safe notifier delivers through its base on the main thread.
    if (auto* safe = dynamic_cast<TThreadSafeChangeNotifier*>(notifier.get()))
      safe->TChangeNotifier::Notify(param, sender);
    else
      notifier->Notify(param, sender);
  };
  if (wait)
    Synchronize(deliver);
  else
    QueueOnMainThread(deliver);
}

Ref<IInterface> TIChangeNotifierCreator::CreateInstance() {
  return QueryAs<IInterface>(New<TChangeNotifier>());
}

}  // namespace ost
