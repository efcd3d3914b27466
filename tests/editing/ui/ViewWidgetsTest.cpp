// The view dock panel on the offscreen screen: the floating controls show exactly while the panel
// floats and the view hears each change, "Dockbar" clicked with the mouse pins the floating panel
// ("Fixiert", button down, no docking area) and a second click releases it, and "Schließen" closes
// the panel, also after it was shown again.
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

#include "editing/ui/UiTestApp.h"
#include "editing/ui/ViewWidgets.h"
#include "editing/ui/WexoBitBtnWidget.h"

namespace ost {
namespace {

class TCountingView : public TView {
 public:
  void FloatingChanged() override { ++Changes; }
  int Changes = 0;
};

class ViewWidgetsTest : public testing::Test {
 protected:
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
  ~ViewWidgetsTest() override { window.reset(); }
  QWidget* Controls() { return dock->findChild<QWidget*>(QStringLiteral("TfraFloatingViewControls")); }
  QWidget* DockButton() { return dock->findChild<QWidget*>(QStringLiteral("AllowDockButton")); }

  test::TWithOffscreenApp app;
  TCountingView view;
  std::unique_ptr<QMainWindow> window;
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
  for (int round = 0; round < 2; ++round) {
    dock->show();
    QApplication::processEvents();
    ASSERT_TRUE(dock->isVisible()) << round;
    QTest::mouseClick(close, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(dock->isVisible()) << round;
  }
}

}  // namespace
}  // namespace ost
