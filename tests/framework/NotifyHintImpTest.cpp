#include <gtest/gtest.h>

#include <vector>

#include "framework/InterfaceFactoryImp.h"
#include "framework/NotifyHintImp.h"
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

class NotifyHintTest : public testing::Test {
 protected:
  void SetUp() override {
    CreateInterfaceFactories();
    RegisterOnDemandInterface<INotifyHint>(Make<TIBalloonHintCreator>());
    backend = Make<TFakeBackend>();
    RegisterSingletonInterface<IBalloonBackend>(backend.As<IInterface>());
  }
  void TearDown() override {
    while (CheckSynchronize()) {
    }
    FreeInterfaceFactories();
    backend = nullptr;
    EXPECT_EQ(g_balloonsAlive, 0);
    EXPECT_EQ(g_hintsAlive, 0);
  }

  static Ref<INotifyHint> NewCountedHint() {
    return Ref<INotifyHint>(static_cast<INotifyHint*>(New<TCountedBalloonHint>()));
  }
  TFakeBalloon& Balloon(std::size_t i) { return *backend->created.at(i); }

  Ref<TFakeBackend> backend;
};

TEST_F(NotifyHintTest, ADefaultHintShowsFiveSecondsAtTheOriginWithAutomaticPlacement) {
  Ref<INotifyHint> hint = GetService<INotifyHint>();
  hint->Show();
  ASSERT_EQ(backend->created.size(), 1u);
  const TBalloonShowParams& p = Balloon(0).Params();
  EXPECT_EQ(p.Position, (TPoint{0, 0}));
  EXPECT_EQ(p.DisplayTime, 5000);
  EXPECT_EQ(p.BalloonPosition, TBalloonPosition::bpAuto);
  EXPECT_EQ(p.Title, "");
  EXPECT_EQ(p.Text, "");
  EXPECT_FALSE(p.ShowCloseButton);
  EXPECT_FALSE(p.ImageList);
  EXPECT_EQ(p.ImageName, "");
  hint->Close();
}

TEST_F(NotifyHintTest, TheFilledInPropertiesReachTheBalloon) {
  Ref<INotifyHint> hint = GetService<INotifyHint>();
  hint->SetPosition({640, -12});
  hint->SetTitle("Eingabe");
  hint->SetText("Der Wert ist zu groß.");
  hint->SetDisplayTime(3000);
  hint->SetShowCloseButton(true);
  hint->SetPlacement(4);
  hint->Show();
  const TBalloonShowParams& p = Balloon(0).Params();
  EXPECT_EQ(p.Position, (TPoint{640, -12}));
  EXPECT_EQ(p.Title, "Eingabe");
  EXPECT_EQ(p.Text, "Der Wert ist zu groß.");
  EXPECT_EQ(p.DisplayTime, 3000);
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
  while (CheckSynchronize()) {
  }
  EXPECT_EQ(g_balloonsAlive, 0);
}

TEST_F(NotifyHintTest, CloseCancelsTheBalloonOnScreen) {
  Ref<INotifyHint> hint = NewCountedHint();
  hint->Close();  // nothing shown yet: nothing happens
  EXPECT_TRUE(backend->created.empty());
  hint->Show();
  hint->Close();
  EXPECT_FALSE(Balloon(0).OnScreen());
  hint->Close();  // already closed: nothing happens
}

TEST_F(NotifyHintTest, ASecondShowClosesTheFirstBalloonSoNothingIsLeftBehind) {
  Ref<INotifyHint> hint = NewCountedHint();
  hint->SetText("eins");
  hint->Show();
  hint->SetText("zwei");
  hint->Show();
  ASSERT_EQ(backend->created.size(), 2u);
  EXPECT_FALSE(Balloon(0).OnScreen());
  EXPECT_TRUE(Balloon(1).OnScreen());
  EXPECT_EQ(Balloon(1).Params().Text, "zwei");
  while (CheckSynchronize()) {
  }
  EXPECT_EQ(g_balloonsAlive, 1);
  hint = nullptr;
  EXPECT_EQ(g_hintsAlive, 1);  // the second balloon still shows it
  Balloon(1).TimeOut();
  // TearDown checks that the hint and both balloons are gone.
}

TEST_F(NotifyHintTest, ShowWithoutABalloonBackendRaisesTheFactoryError) {
  GetInterfaceFactory()->Unregister(IBalloonBackend::IID);
  Ref<INotifyHint> hint = GetService<INotifyHint>();
  try {
    hint->Show();
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("Interface konnte nicht erstellt werden."), std::string::npos);
  }
}

}  // namespace
}  // namespace ost
