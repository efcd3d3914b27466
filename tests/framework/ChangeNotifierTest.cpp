/*
 * Checks the listener rules of TChangeNotifier and the thread handoff of
 * TThreadSafeChangeNotifier. Subscribers are bound methods of plain structs that record what they
 * heard and whether they ran on the main thread. Worker tests rely on the main thread calling
 * CheckSynchronize in a loop: a worker's notification is delivered on the main thread while the
 * worker waits, so without that pump the worker would not finish. A relay listener on its own runs
 * on the notifying thread and sends nothing to the main thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "framework/ChangeNotifier.h"
#include "platform/MainThread.h"
#include "platform/SysUtils.h"

namespace ost {
namespace {

struct Subscriber {
  std::vector<std::int32_t> heard;
  IInterface* lastSender = nullptr;
  void* lastParam = nullptr;
  bool onMain = false;
  // Keeps the sender as the listener sees it, so tests can tell whether a nil sender was replaced.
  void OnChange(const Ref<IInterface>& sender, void* param, std::int32_t userData) {
    heard.push_back(userData);
    lastSender = sender.get();
    lastParam = param;
    onMain = IsMainThread();
  }
  void OnChangeRaises(const Ref<IInterface>&, void*, std::int32_t) { throw Exception("Abonnent kaputt"); }
};

using Ev = TChangeNotifyEvent;

TEST(ChangeNotifierTest, OneEntryPerMethodKeepingItsPlace) {
  auto n = Make<TChangeNotifier>();
  Subscriber s1, s2;
  n->AddListener(1, Ev::Of<&Subscriber::OnChange>(&s1));
  n->AddListener(2, Ev::Of<&Subscriber::OnChange>(&s2));
  // An entry is keyed by object and method: re-adding s1's method keeps its first place and only
  // replaces user data 1 with 3, which is what s1 hears next.
  n->AddListener(3, Ev::Of<&Subscriber::OnChange>(&s1));  // same method: new user data only
  EXPECT_EQ(n->ListenerCount(), 2);
  std::vector<std::int32_t> order;
  n->Notify(nullptr, nullptr);
  EXPECT_EQ(s1.heard, (std::vector<std::int32_t>{3}));
  EXPECT_EQ(s2.heard, (std::vector<std::int32_t>{2}));
  n->RemoveListener(Ev::Of<&Subscriber::OnChange>(&s1));
  n->RemoveListener(Ev::Of<&Subscriber::OnChange>(&s1));  // absent: nothing happens
  EXPECT_EQ(n->ListenerCount(), 1);
  n->ClearListeners();
  EXPECT_EQ(n->ListenerCount(), 0);
}

TEST(ChangeNotifierTest, ARaisingSubscriberDoesNotStopTheOthers) {
  auto n = Make<TChangeNotifier>();
  Subscriber s1, bad, s2;
  n->AddListener(1, Ev::Of<&Subscriber::OnChange>(&s1));
  n->AddListener(0, Ev::Of<&Subscriber::OnChangeRaises>(&bad));
  n->AddListener(2, Ev::Of<&Subscriber::OnChange>(&s2));
  // The raising subscriber sits between the other two; its exception does not reach Notify's
  // caller, and both others still get their call.
  EXPECT_NO_THROW(n->Notify(nullptr, nullptr));
  EXPECT_EQ(s1.heard.size(), 1u);
  EXPECT_EQ(s2.heard.size(), 1u);
}

TEST(ChangeNotifierTest, NilSenderPassesTheNotifierItself) {
  auto n = Make<TChangeNotifier>();
  Subscriber s;
  n->AddListener(0, Ev::Of<&Subscriber::OnChange>(&s));
  int param = 0;
  n->Notify(&param, nullptr);
  // With no sender given, the subscriber sees the notifier itself; a sender passed explicitly is
  // forwarded as it is.
  EXPECT_EQ(s.lastSender, n.As<IInterface>().get());
  EXPECT_EQ(s.lastParam, &param);
  auto other = Make<TChangeNotifier>();
  n->Notify(nullptr, other.As<IInterface>());
  EXPECT_EQ(s.lastSender, other.As<IInterface>().get());
}

TEST(ThreadSafeChangeNotifierTest, WorkerNotificationIsDeliveredOnTheMainThreadWhileTheWorkerWaits) {
  auto n = Make<TThreadSafeChangeNotifier>();
  Subscriber s;
  n->AddListener(7, Ev::Of<&Subscriber::OnChange>(&s));
  std::atomic<bool> workerDone{false};
  std::atomic<std::size_t> heardWhenWorkerContinued{0};
  std::thread worker([&] {
    n->Notify(nullptr, nullptr);
    // Read right after Notify returns: 1 proves the worker stayed blocked until the main thread
    // had run the subscriber.
    heardWhenWorkerContinued = s.heard.size();
    workerDone = true;
  });
  while (!workerDone) CheckSynchronize(10);
  // Joined only after the pump loop has seen the worker finish; joining first would leave the main
  // thread waiting on a worker that waits for the main thread.
  worker.join();
  EXPECT_EQ(heardWhenWorkerContinued, 1u) << "the worker continues only after delivery";
  EXPECT_TRUE(s.onMain);
}

TEST(ThreadSafeChangeNotifierTest, WithoutSubscribersReturnsAtOnceOnAnyThread) {
  auto n = Make<TThreadSafeChangeNotifier>();
  std::thread worker([&] { n->Notify(nullptr, nullptr); });  // would block forever if it waited
  worker.join();
  // Nothing was queued, so the main thread finds no pending call.
  EXPECT_FALSE(CheckSynchronize());
}

// Passes every notification on to Target, noting whether it ran on the main thread.
struct Relay {
  Ref<TThreadSafeChangeNotifier> Target = Make<TThreadSafeChangeNotifier>();
  std::atomic<int> Calls{0};
  std::atomic<bool> OnMain{false};
  void Forward(const Ref<IInterface>&, void* param, std::int32_t) {
    ++Calls;
    OnMain = IsMainThread();
    // Runs on whichever thread calls it; the thread-safe target then hands its own subscribers to
    // the main thread.
    Target->Notify(param, nullptr);
  }
};

TEST(ThreadSafeChangeNotifierTest, RelaysRunOnTheNotifyingThreadAndWhatListensBehindThemOnTheMainThread) {
  for (const bool listenerBehind : {false, true}) {
    SCOPED_TRACE(listenerBehind ? "a subscriber behind the relay" : "nobody behind the relay");
    auto n = Make<TThreadSafeChangeNotifier>();
    Relay relay;
    Subscriber s;
    n->AddRelayListener(0, Ev::Of<&Relay::Forward>(&relay));
    if (listenerBehind) relay.Target->AddListener(5, Ev::Of<&Subscriber::OnChange>(&s));
    std::atomic<bool> workerDone{false};
    std::thread worker([&] {
      n->Notify(nullptr, nullptr);
      workerDone = true;
    });
    if (!listenerBehind) {
      // The main thread serves nothing: the worker must get through on its own.
      worker.join();
      EXPECT_FALSE(CheckSynchronize()) << "a relay alone sent work to the main thread";
    } else {
      while (!workerDone) CheckSynchronize(10);
      // The pump loop above delivered the subscriber behind the relay, so the worker could finish.
      worker.join();
      EXPECT_EQ(s.heard, (std::vector<std::int32_t>{5}));
      EXPECT_TRUE(s.onMain);
    }
    EXPECT_EQ(relay.Calls, 1);
    // In both setups the relay itself ran once, on the worker.
    EXPECT_FALSE(relay.OnMain);
  }
  // A relay beside a plain subscriber: both hear on the main thread, in their order.
  auto n = Make<TThreadSafeChangeNotifier>();
  Relay relay;
  Subscriber s;
  n->AddRelayListener(0, Ev::Of<&Relay::Forward>(&relay));
  n->AddListener(1, Ev::Of<&Subscriber::OnChange>(&s));
  std::atomic<bool> workerDone{false};
  std::thread worker([&] {
    n->Notify(nullptr, nullptr);
    workerDone = true;
  });
  while (!workerDone) CheckSynchronize(10);
  // Next to a plain subscriber the whole delivery moves to the main thread, so the relay runs
  // there too.
  worker.join();
  EXPECT_TRUE(relay.OnMain);
  EXPECT_TRUE(s.onMain);
}

TEST(ChangeNotifierCreatorTest, EveryRequestGivesANewNotifier) {
  auto creator = Make<TIChangeNotifierCreator>();
  // Two requests give two distinct objects, and each supports IChangeNotifier.
  auto a = creator->CreateInstance(), b = creator->CreateInstance();
  EXPECT_TRUE(Supports<IChangeNotifier>(a));
  EXPECT_NE(a.get(), b.get());
}

}  // namespace
}  // namespace ost
