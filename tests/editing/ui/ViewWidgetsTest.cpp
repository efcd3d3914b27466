// The view dock panel on the offscreen screen: the floating controls show exactly while the panel
// floats and the view hears each change, "Dockbar" clicked with the mouse pins the floating panel
// ("Fixiert", button down, no docking area) and a second click releases it, and "Schließen" closes
// the panel, also after it was shown again; a floating panel is a tool window until it is pinned, a
// panel made to float goes back where it floated before, and the wheel over the panel reaches the
// view.
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include "editing/VisualDesignHelperInt.h"
#include "editing/ui/UiTestApp.h"
#include "editing/ui/ViewWidgets.h"
#include "editing/ui/WexoBitBtnWidget.h"

namespace ost {
namespace {

// Counts FloatingChanged calls and records each wheel turn. UsesWheel is what DoMouseWheel
// returns, and the panel passes it on as whether it took the wheel event.
class TCountingView : public TView {
 public:
  void FloatingChanged() override { ++Changes; }
  bool DoMouseWheel(std::uint16_t shift, std::int32_t delta, TPoint at) override {
    Wheel.push_back({shift, delta, at});
    return UsesWheel;
  }
  int Changes = 0;
  struct TTurn {
    std::uint16_t Shift;
    std::int32_t Delta;
    TPoint At;
  };
  std::vector<TTurn> Wheel;
  bool UsesWheel = true;
};

class ViewWidgetsTest : public testing::Test {
 protected:
  // A main window whose dock panel holds the named content and the counting view, docked left. It
  // is shown, and events are processed so the panel has its geometry before each test.
  ViewWidgetsTest() {
    window = std::make_unique<QMainWindow>();
    window->setCentralWidget(new QWidget(window.get()));
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("ViewContent"));
    dock = CreateViewDockPanel(window.get(), "ViewDockPanel", &view, content);
    window->addDockWidget(Qt::LeftDockWidgetArea, dock);
    window->resize(600, 400);
    window->show();
    QApplication::processEvents();
  }
  // Destroys the window with its panels first, while view and the application still exist.
  ~ViewWidgetsTest() override { window.reset(); }
  // Looked up by object name among the dock's descendants on every call; returns null if there is
  // none.
  QWidget* Controls() { return dock->findChild<QWidget*>(QStringLiteral("TfraFloatingViewControls")); }
  QWidget* DockButton() { return dock->findChild<QWidget*>(QStringLiteral("AllowDockButton")); }

  test::TWithOffscreenApp app;
  TCountingView view;
  std::unique_ptr<QMainWindow> window;
  // Parented to window, which destroys it, so it is not deleted here.
  QDockWidget* dock = nullptr;
};

TEST_F(ViewWidgetsTest, FloatingControlsShowOnlyWhileThePanelFloats) {
  ASSERT_TRUE(Controls());
  EXPECT_TRUE(dock->findChild<QWidget*>(QStringLiteral("ViewContent")));
  EXPECT_FALSE(Controls()->isVisible());
  dock->setFloating(true);
  QApplication::processEvents();
  EXPECT_TRUE(ViewDockPanelOf(dock)->Floating);
  EXPECT_TRUE(Controls()->isVisible());
  // One FloatingChanged for floating, a second for docking again, so each change is heard exactly
  // once.
  EXPECT_EQ(view.Changes, 1);
  dock->setFloating(false);
  QApplication::processEvents();
  EXPECT_FALSE(Controls()->isVisible());
  EXPECT_EQ(view.Changes, 2);
}

TEST_F(ViewWidgetsTest, DockbarPinsTheFloatingPanelAndASecondClickReleasesIt) {
  dock->setFloating(true);
  QApplication::processEvents();
  QWidget* button = DockButton();
  ASSERT_TRUE(button);
  EXPECT_EQ(WexoBitBtnOf(button)->Caption, "Dockbar");
  EXPECT_EQ(button->toolTip(), QStringLiteral("Erlaubt oder verhindert das Eindocken dieses Fensters."));
  EXPECT_EQ(dock->allowedAreas(), Qt::AllDockWidgetAreas);

  // A real mouse click on the bit button; Tag follows AllowDocking as 0 when pinned and 1 when
  // released.
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(WexoBitBtnOf(button)->Caption, "Fixiert");
  EXPECT_TRUE(WexoBitBtnOf(button)->GetDown());
  EXPECT_EQ(dock->allowedAreas(), Qt::NoDockWidgetArea);
  EXPECT_FALSE(dock->isAreaAllowed(Qt::LeftDockWidgetArea));
  const TViewDockPanel& panel = *ViewDockPanelOf(dock);
  EXPECT_FALSE(panel.AllowDocking);
  EXPECT_EQ(panel.Tag, 0);
  // Pinned, it still floats with its controls.
  EXPECT_TRUE(dock->isFloating());
  EXPECT_TRUE(Controls()->isVisible());

  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(WexoBitBtnOf(button)->Caption, "Dockbar");
  EXPECT_FALSE(WexoBitBtnOf(button)->GetDown());
  EXPECT_EQ(dock->allowedAreas(), Qt::AllDockWidgetAreas);
  EXPECT_TRUE(panel.AllowDocking);
  EXPECT_EQ(panel.Tag, 1);
}

TEST_F(ViewWidgetsTest, CloseButtonClosesThePanelAlsoAfterItWasShownAgain) {
  dock->setFloating(true);
  QApplication::processEvents();
  auto* close = dock->findChild<QPushButton*>(QStringLiteral("ButtonClose"));
  ASSERT_TRUE(close);
  EXPECT_EQ(close->text(), QStringLiteral("&Schließen"));
  // Two rounds: the close button must still work after the panel has been shown again.
  for (int round = 0; round < 2; ++round) {
    dock->show();
    QApplication::processEvents();
    ASSERT_TRUE(dock->isVisible()) << round;
    QTest::mouseClick(close, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(dock->isVisible()) << round;
  }
}

TEST_F(ViewWidgetsTest, PinnedPanelFloatsAsASizeableWindowAndDocksAgainWhenReleased) {
  dock->setFloating(true);
  QApplication::processEvents();
  // Floating and unpinned, the panel is a tool window; pinning makes it a normal window with a
  // sizeable border.
  EXPECT_EQ(dock->windowType(), Qt::Tool);
  QWidget* button = DockButton();
  ASSERT_TRUE(button);
  QTest::mouseClick(button, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(ViewDockPanelOf(dock)->FloatingBorder, TFloatingBorder::Sizeable);
  EXPECT_EQ(dock->windowType(), Qt::Window);
  EXPECT_TRUE(dock->isFloating());
  EXPECT_TRUE(dock->isVisible());
  EXPECT_TRUE(Controls()->isVisible());

  QTest::mouseClick(DockButton(), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(dock->windowType(), Qt::Tool);
  // Released, then docked again: the panel is no longer a window, its floating controls hide, and
  // it returns to the left area it was added to.
  dock->setFloating(false);
  QApplication::processEvents();
  EXPECT_FALSE(dock->isWindow());
  EXPECT_FALSE(Controls()->isVisible());
  EXPECT_EQ(window->dockWidgetArea(dock), Qt::LeftDockWidgetArea);
}

TEST_F(ViewWidgetsTest, MadeToFloatThePanelStaysWhereItLayThenReturnsWhereItFloated) {
  const QPoint docked = dock->mapToGlobal(QPoint(0, 0));
  FloatViewDockPanel(dock);
  QApplication::processEvents();
  ASSERT_TRUE(dock->isFloating());
  // The first float keeps the panel at the global top-left it had while docked.
  EXPECT_EQ(dock->pos(), docked);

  dock->move(250, 180);
  QApplication::processEvents();
  dock->setFloating(false);
  QApplication::processEvents();
  ASSERT_FALSE(dock->isFloating());
  FloatViewDockPanel(dock);
  QApplication::processEvents();
  EXPECT_TRUE(dock->isFloating());
  // Floated again after docking, it returns to 250,180, where it last floated rather than where it
  // lay docked.
  EXPECT_EQ(dock->pos(), QPoint(250, 180));
  FloatViewDockPanel(dock);  // floats already: stays
  EXPECT_EQ(dock->pos(), QPoint(250, 180));
}

TEST_F(ViewWidgetsTest, APanelThatNeverShowedFloatsAtTheOrigin) {
  QDockWidget* hidden = CreateViewDockPanel(window.get(), "HiddenPanel", nullptr, nullptr);
  window->addDockWidget(Qt::RightDockWidgetArea, hidden);
  hidden->hide();
  FloatViewDockPanel(hidden);
  EXPECT_TRUE(hidden->isFloating());
  // A panel that was never shown has no place on screen, so it floats at 0,0.
  EXPECT_EQ(hidden->pos(), QPoint(0, 0));
}

TEST_F(ViewWidgetsTest, TheWheelOverThePanelReachesTheViewAndWhatItLeavesGoesOn) {
  const QPointF local(5, 5);
  const QPointF global = dock->mapToGlobal(local);
  // Marks the event unaccepted before sending it, so isAccepted afterwards reports only what the
  // panel decided. Ctrl is held with the left button.
  auto turn = [&](QWidget* panel, int delta) {
    QWheelEvent event(local, global, QPoint(), QPoint(0, delta), Qt::LeftButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    event.setAccepted(false);
    QApplication::sendEvent(panel, &event);
    return event.isAccepted();
  };
  EXPECT_TRUE(turn(dock, -120));
  ASSERT_EQ(view.Wheel.size(), 1u);
  EXPECT_EQ(view.Wheel[0].Delta, -120);
  // Ctrl with the left button arrives as ssCtrl | ssLeft, and the position passed on is the global
  // point, not the local 5,5.
  EXPECT_EQ(view.Wheel[0].Shift, ssCtrl | ssLeft);
  EXPECT_EQ(view.Wheel[0].At, (TPoint{global.toPoint().x(), global.toPoint().y()}));

  view.UsesWheel = false;
  EXPECT_FALSE(turn(dock, 120)) << "a turn the view leaves is not taken by the panel";
  // The refused turn still reached the view, hence two entries.
  EXPECT_EQ(view.Wheel.size(), 2u);

  QDockWidget* empty = CreateViewDockPanel(window.get(), "EmptyPanel", nullptr, nullptr);
  window->addDockWidget(Qt::RightDockWidgetArea, empty);
  // A panel made without a view takes no wheel turn and leaves the other view's record alone.
  EXPECT_FALSE(turn(empty, 120));
  EXPECT_EQ(view.Wheel.size(), 2u);
}

}  // namespace
}  // namespace ost
