#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "framework/InterfaceFactoryImp.h"
#include "framework/NotifyHintImp.h"
#include "framework/TimerManagerImp.h"
#include "platform/MainThread.h"
#include "platform/SysUtils.h"

namespace ost {
namespace {

int g_balloonsAlive = 0;
int g_hintsAlive = 0;

// A balloon as a window system keeps it: nothing but the hint holds it, and it reports its closing
// from inside its own methods, touching itself afterwards (as a window would).
class TFakeBalloon : public Implements<TInterfacedObject, IBalloon> {
  OST_CLASS(TFakeBalloon, TInterfacedObject)

 public:
  TFakeBalloon() { ++g_balloonsAlive; }
  ~TFakeBalloon() override { --g_balloonsAlive; }

  void Show(const TBalloonShowParams& params, const Ref<IBalloonEvents>& events) override {
    params_ = params;
    events_ = events;
    onScreen_ = true;
  }
  void Cancel() override { CloseNow(); }

  void ClickIt() {
    if (onScreen_) events_->Click();
  }
  void TimeOut() { CloseNow(); }

  const TBalloonShowParams& Params() const { return params_; }
  bool OnScreen() const { return onScreen_; }

 private:
  void CloseNow() {
    if (!onScreen_) return;
    events_->Closed();
    events_ = nullptr;
    onScreen_ = false;
  }

  TBalloonShowParams params_;
  Ref<IBalloonEvents> events_;
  bool onScreen_ = false;
};

class TFakeBackend : public Implements<TInterfacedObject, IBalloonBackend> {
  OST_CLASS(TFakeBackend, TInterfacedObject)

 public:
  Ref<IBalloon> CreateBalloon() override {
    auto* b = New<TFakeBalloon>();
    created.push_back(b);
    return Ref<IBalloon>(b);
  }
  // Not counted: a test reads an entry only while that balloon lives.
  std::vector<TFakeBalloon*> created;
};

class TCountedBalloonHint : public TBalloonHint {
  OST_CLASS(TCountedBalloonHint, TBalloonHint)

 public:
  TCountedBalloonHint() { ++g_hintsAlive; }
  ~TCountedBalloonHint() override { --g_hintsAlive; }
};

// Serves the main thread until Done answers True or thirty seconds have passed (the timer
// manager's polling thread runs at the lowest priority); answers Done().
template <class Pred>
bool PumpUntil(Pred done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done() && std::chrono::steady_clock::now() < deadline) CheckSynchronize(1);
  return done();
}

// Serves the main thread a little while, to show that nothing more happens.
void PumpAWhile() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
  while (std::chrono::steady_clock::now() < end) CheckSynchronize(1);
}

class NotifyHintTest : public testing::Test {
 protected:
  void SetUp() override {
    SetMainThread();
    CreateInterfaceFactories();
    RegisterOnDemandInterface<INotifyHint>(Make<TIBalloonHintCreator>());
    backend = Make<TFakeBackend>();
    RegisterSingletonInterface<IBalloonBackend>(backend.As<IInterface>());
    // The hints' timing runs on this clock, which the tests move themselves.
    manager = Make<TTimerManager>([this] { return clock.load(); });
    RegisterSingletonInterface<ITimerManager>(manager.As<IInterface>());
  }
  void TearDown() override {
    // Whatever is still on screen times out, and every balloon is released (a release is due a tick
    // after the closing, so the clock goes on moving).
    EXPECT_TRUE(PumpUntil([this] {
      clock = clock + 1000000;
      return g_balloonsAlive == 0 && manager->ItemCount() == 0;
    })) << "balloons or timer items left behind";
    FreeInterfaceFactories();
    manager = nullptr;
    backend = nullptr;
    EXPECT_EQ(g_balloonsAlive, 0);
    EXPECT_EQ(g_hintsAlive, 0);
  }

  static Ref<INotifyHint> NewCountedHint() {
    return Ref<INotifyHint>(static_cast<INotifyHint*>(New<TCountedBalloonHint>()));
  }
  TFakeBalloon& Balloon(std::size_t i) { return *backend->created.at(i); }
  // Moves the clock to Tick and tells whether balloon I is still on screen then; a balloon whose
  // display time is over is waited for until it closes.
  bool OnScreenAt(std::uint64_t tick, std::size_t i) {
    clock = tick;
    PumpAWhile();
    return Balloon(i).OnScreen();
  }

  Ref<TFakeBackend> backend;
  std::atomic<std::uint64_t> clock{1000};
  Ref<TTimerManager> manager;
};

TEST_F(NotifyHintTest, ADefaultHintShowsAtTheOriginWithAutomaticPlacement) {
  Ref<INotifyHint> hint = GetService<INotifyHint>();
  hint->Show();
  ASSERT_EQ(backend->created.size(), 1u);
  const TBalloonShowParams& p = Balloon(0).Params();
  EXPECT_EQ(p.Position, (TPoint{0, 0}));
  EXPECT_EQ(p.BalloonPosition, TBalloonPosition::bpAuto);
  EXPECT_EQ(p.Title, "");
  EXPECT_EQ(p.Text, "");
  EXPECT_FALSE(p.ShowCloseButton);
  EXPECT_FALSE(p.ImageList);
  EXPECT_EQ(p.ImageName, "");
  hint->Close();
}

TEST_F(NotifyHintTest, TheTimerManagerClosesTheBalloonOnceTheDisplayTimeIsOver) {
  struct Case {
    const char* what;
    std::int32_t displayTime;  // -1: the default
    std::uint64_t lastTickOnScreen;
  };
  const Case cases[] = {
      {"the default of five seconds", -1, 4999},
      {"a display time set", 3000, 2999},
      {"no display time: gone at the first poll", 0, 0},
  };
  for (const Case& c : cases) {
    const std::uint64_t shownAt = clock = 1000000 * (1 + (&c - cases));
    Ref<INotifyHint> hint = NewCountedHint();
    if (c.displayTime >= 0) hint->SetDisplayTime(c.displayTime);
    hint->Show();
    const std::size_t i = backend->created.size() - 1;
    if (c.lastTickOnScreen > 0) {
      EXPECT_TRUE(OnScreenAt(shownAt + c.lastTickOnScreen, i)) << c.what;
    }
    clock = shownAt + c.lastTickOnScreen + 1;
    EXPECT_TRUE(PumpUntil([&] { return !Balloon(i).OnScreen(); })) << c.what;
    hint = nullptr;
    EXPECT_EQ(g_hintsAlive, 0) << c.what;
  }
}

TEST_F(NotifyHintTest, TheFilledInPropertiesReachTheBalloon) {
  Ref<INotifyHint> hint = GetService<INotifyHint>();
  hint->SetPosition({640, -12});
  hint->SetTitle("Eingabe");
  hint->SetText("Der Wert ist zu groß.");
  hint->SetShowCloseButton(true);
  hint->SetPlacement(4);
  hint->Show();
  const TBalloonShowParams& p = Balloon(0).Params();
  EXPECT_EQ(p.Position, (TPoint{640, -12}));
  EXPECT_EQ(p.Title, "Eingabe");
  EXPECT_EQ(p.Text, "Der Wert ist zu groß.");
  EXPECT_TRUE(p.ShowCloseButton);
  EXPECT_EQ(p.BalloonPosition, TBalloonPosition::bpRightDown);
  hint->Close();
}

TEST(BalloonPositionTest, PlacementSelectsThePositionAndOutOfRangeValuesChooseAutomatically) {
  struct Case {
    std::uint8_t placement;
    TBalloonPosition expected;
  };
  const Case cases[] = {
      {0, TBalloonPosition::bpAuto},      {1, TBalloonPosition::bpLeftUp},
      {2, TBalloonPosition::bpLeftDown},  {3, TBalloonPosition::bpRightUp},
      {4, TBalloonPosition::bpRightDown}, {5, TBalloonPosition::bpAuto},  // first value past the table
      {7, TBalloonPosition::bpAuto},      {255, TBalloonPosition::bpAuto},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BalloonPositionFromPlacement(c.placement), c.expected) << int(c.placement);
}

TEST_F(NotifyHintTest, AnImageNeedsBothTheListAndAName) {
  const Ref<IInterface> list = Make<TInterfaceList>().As<IInterface>();
  struct Case {
    bool withList;
    const char* name;
    bool shown;
  };
  const Case cases[] = {
      {true, "Warnung", true},
      {false, "Warnung", false},  // a name without a list shows no image
      {true, "", false},
  };
  for (const Case& c : cases) {
    Ref<INotifyHint> hint = GetService<INotifyHint>();
    if (c.withList) hint->SetImageList(list);
    hint->SetImageName(c.name);
    hint->Show();
    const TBalloonShowParams& p = backend->created.back()->Params();
    EXPECT_EQ(static_cast<bool>(p.ImageList), c.shown) << c.name;
    EXPECT_EQ(p.ImageName, c.shown ? std::string(c.name) : std::string()) << c.name;
    if (c.shown) {
      EXPECT_TRUE(SameObject(p.ImageList, list));
    }
    hint->Close();
  }
}

struct ClickSubscriber {
  int heard = 0;
  IInterface* sender = nullptr;
  void OnClick(const Ref<IInterface>& s, void*, std::int32_t) {
    ++heard;
    sender = s.get();
  }
};

TEST_F(NotifyHintTest, AClickNotifiesEverySubscriberOnceWithTheHintAsSender) {
  Ref<INotifyHint> hint = GetService<INotifyHint>();
  ClickSubscriber a, b;
  Ref<IChangeNotifier> notifier = hint.As<INotifyHintNotifier>()->GetChangeNotifier();
  notifier->AddListener(1, TChangeNotifyEvent::Of<&ClickSubscriber::OnClick>(&a));
  notifier->AddListener(2, TChangeNotifyEvent::Of<&ClickSubscriber::OnClick>(&b));
  hint->Show();
  Balloon(0).ClickIt();
  EXPECT_EQ(a.heard, 1);
  EXPECT_EQ(b.heard, 1);
  EXPECT_EQ(a.sender, hint.As<IInterface>().get());
  hint->Close();
  Balloon(0).ClickIt();  // closed: nothing more is reported
  EXPECT_EQ(a.heard, 1);
}

TEST_F(NotifyHintTest, TheBalloonKeepsItsHintUntilItClosesAndIsFreedInTheMainThreadAfterwards) {
  Ref<INotifyHint> hint = NewCountedHint();
  hint->Show();
  hint = nullptr;
  EXPECT_EQ(g_hintsAlive, 1);
  EXPECT_EQ(g_balloonsAlive, 1);
  // The hint ends inside the balloon's close report; the balloon must outlive that report.
  Balloon(0).TimeOut();
  EXPECT_EQ(g_hintsAlive, 0);
  EXPECT_EQ(g_balloonsAlive, 1);
  // Released by a timer item of the manager, due one tick later.
  PumpAWhile();
  EXPECT_EQ(g_balloonsAlive, 1);
  clock = clock + 1;
  EXPECT_TRUE(PumpUntil([] { return g_balloonsAlive == 0; }));
  EXPECT_TRUE(PumpUntil([this] { return manager->ItemCount() == 0; }));
}

TEST_F(NotifyHintTest, CloseCancelsEveryBalloonOnScreen) {
  Ref<INotifyHint> hint = NewCountedHint();
  hint->Close();  // nothing shown yet: nothing happens
  EXPECT_TRUE(backend->created.empty());
  hint->Show();
  hint->Show();
  hint->Close();
  EXPECT_FALSE(Balloon(0).OnScreen());
  EXPECT_FALSE(Balloon(1).OnScreen());
  hint->Close();  // already closed: nothing happens
}

TEST_F(NotifyHintTest, ASecondShowAddsABalloonAndEachClosesAtItsOwnTime) {
  Ref<INotifyHint> hint = NewCountedHint();
  hint->SetText("eins");
  hint->Show();  // at 1000, until 6000
  clock = 3000;
  hint->SetText("zwei");
  hint->Show();  // at 3000, until 8000
  ASSERT_EQ(backend->created.size(), 2u);
  EXPECT_EQ(Balloon(0).Params().Text, "eins");
  EXPECT_EQ(Balloon(1).Params().Text, "zwei");
  EXPECT_TRUE(OnScreenAt(5999, 0));
  EXPECT_TRUE(Balloon(1).OnScreen());
  clock = 6000;
  EXPECT_TRUE(PumpUntil([this] { return !Balloon(0).OnScreen(); }));
  EXPECT_TRUE(Balloon(1).OnScreen());
  hint = nullptr;
  EXPECT_EQ(g_hintsAlive, 1);  // the second balloon still shows it
  EXPECT_TRUE(OnScreenAt(7999, 1));
  clock = 8000;
  EXPECT_TRUE(PumpUntil([this] { return !Balloon(1).OnScreen(); }));
  EXPECT_EQ(g_hintsAlive, 0);
}

TEST_F(NotifyHintTest, ABalloonClosedEarlyLeavesNoTimerBehind) {
  Ref<INotifyHint> hint = NewCountedHint();
  hint->Show();
  Balloon(0).TimeOut();  // its close button, say, long before the display time is over
  clock = clock + 1;
  EXPECT_TRUE(PumpUntil([] { return g_balloonsAlive == 0; }));
  EXPECT_TRUE(PumpUntil([this] { return manager->ItemCount() == 0; }));
  hint->Show();  // the hint shows again
  EXPECT_TRUE(Balloon(1).OnScreen());
}

TEST_F(NotifyHintTest, ShowWithoutABalloonBackendOrTimerManagerRaisesTheFactoryError) {
  struct Case {
    const TGUID& missing;
    Ref<IInterface> service;
  };
  const Case cases[] = {{IBalloonBackend::IID, backend.As<IInterface>()}, {ITimerManager::IID, manager.As<IInterface>()}};
  for (const Case& c : cases) {
    GetInterfaceFactory()->Unregister(c.missing);
    Ref<INotifyHint> hint = GetService<INotifyHint>();
    try {
      hint->Show();
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find("Interface konnte nicht erstellt werden."), std::string::npos);
    }
    GetInterfaceFactory()->RegisterSingleton(c.missing, c.service, HInstance());
  }
  EXPECT_TRUE(backend->created.empty()) << "no balloon without its timing";
}

}  // namespace
}  // namespace ost
