// Change notifiers: a list of subscribers (a method and user data) called one after the other when
// their owner announces a change. The thread-safe variant delivers on the main thread.
//
// Threads: every operation of a notifier takes its recursive lock and may be called from any
// thread. TChangeNotifier calls the subscribers on the notifying thread (under the lock);
// TThreadSafeChangeNotifier hands the calls to the main thread and waits for them there, unless
// every subscriber is a relay (AddRelayListener): a subscriber that only passes the notification on
// to notifiers of its own, which decide for themselves where they deliver. So a document built and
// used by one worker thread alone (a page copy a render makes) notifies without the main thread,
// while a subscriber outside it still hears on the main thread.
#pragma once

#include <mutex>
#include <vector>

#include "framework/InterfaceFactoryInt.h"
#include "framework/InterfaceImp.h"
#include "platform/Method.h"

namespace ost {

using TChangeNotifyEvent = TMethod<void(const Ref<IInterface>& sender, void* param, std::int32_t userData)>;

class IChangeNotifier : public IInterface {
  OST_INTERFACE(IInterface, "{5E15835D-DD00-4C77-B65E-7FCA6E98C2F7}")
  // Subscribes Event; a method already subscribed only gets the new UserData and keeps its place.
  virtual void AddListener(std::int32_t userData, const TChangeNotifyEvent& event) = 0;
  virtual void RemoveListener(const TChangeNotifyEvent& event) = 0;
  virtual void ClearListeners() = 0;
  // Calls every subscriber with (Sender, Param, its UserData); nil Sender passes the notifier itself.
  // A subscriber's exception is dropped and the next one called.
  virtual void Notify(void* param, const Ref<IInterface>& sender) = 0;
};

inline bool SameMethod(const TChangeNotifyEvent& a, const TChangeNotifyEvent& b) { return a == b; }

struct TChangeNotifierItem {
  TChangeNotifyEvent Event;
  std::int32_t UserData = 0;
  // Called on the notifying thread, whichever it is (a relay to other notifiers).
  bool Relay = false;
};

class TChangeNotifier : public Implements<TInterfaceImp, IChangeNotifier> {
  OST_CLASS(TChangeNotifier, TInterfaceImp)

 public:
  void AddListener(std::int32_t userData, const TChangeNotifyEvent& event) override;
  void RemoveListener(const TChangeNotifyEvent& event) override;
  void ClearListeners() override;
  void Notify(void* param, const Ref<IInterface>& sender) override;
  int ListenerCount();
  // Subscribes Event as a relay: it only hands the notification on to other notifiers, so it may
  // be called on any thread. Otherwise as AddListener.
  void AddRelayListener(std::int32_t userData, const TChangeNotifyEvent& event);
  // Whether every subscriber is a relay (True without subscribers).
  bool OnlyRelays();

 protected:
  void Subscribe(std::int32_t userData, const TChangeNotifyEvent& event, bool relay);

  std::recursive_mutex lock_;
  std::vector<TChangeNotifierItem> listeners_;
};

// Delivers on the main thread: a worker thread that notifies waits until the main thread has called
// every subscriber. When all subscribers are relays, they are called on the notifying thread.
class TThreadSafeChangeNotifier : public TChangeNotifier {
  OST_CLASS(TThreadSafeChangeNotifier, TChangeNotifier)

 public:
  void Notify(void* param, const Ref<IInterface>& sender) override;
};

// Hands Notifier.Notify(Param, Sender) to the main thread, waiting for it when Wait is True.
void NotifyInMainThread(const Ref<IChangeNotifier>& notifier, void* param, bool wait,
                        const Ref<IInterface>& sender);

// Registered for IChangeNotifier on demand: every request makes a new notifier.
class TIChangeNotifierCreator : public Implements<TInterfaceImp, ICreator> {
  OST_CLASS(TIChangeNotifierCreator, TInterfaceImp)

 public:
  Ref<IInterface> CreateInstance() override;
};

}  // namespace ost
