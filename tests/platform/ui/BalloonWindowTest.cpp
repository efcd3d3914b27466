// Where a balloon stands: beside its point as its placement says, the automatic placement turning
// towards the room the screen leaves, and always inside the screen. On the toolkit's offscreen screen:
// a balloon freed while its window is still on screen reports nothing afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

#include "platform/ui/BalloonWindow.h"
#include "platform/ui/ProgramWindows.h"
#include "platform/ui/UiApplication.h"

namespace ost {
namespace {

TEST(PlaceBalloonTest, StandsBesideThePointAndInsideTheScreen) {
  const TRect screen{0, 0, 1000, 800};
  const TSize size{200, 100};
  struct Case {
    const char* What;
    TPoint Point;
    std::uint8_t Placement;
    TPoint Corner;
  };
  const Case cases[] = {
      {"left and up", {500, 400}, 1, {300, 300}},
      {"left and down", {500, 400}, 2, {300, 400}},
      {"right and up", {500, 400}, 3, {500, 300}},
      {"right and down", {500, 400}, 4, {500, 400}},
      {"automatic at a tray in the bottom right corner: left and up", {990, 790}, 0, {790, 690}},
      {"automatic at the top left corner: right and down", {10, 10}, 0, {10, 10}},
      {"automatic at the top right corner: left and down", {990, 10}, 0, {790, 10}},
      {"a value above 4 is automatic", {990, 790}, 9, {790, 690}},
      {"pushed back into the screen on the right", {950, 400}, 4, {800, 400}},
      {"pushed back into the screen at the top", {500, 50}, 1, {300, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(PlaceBalloon(c.Point, size, c.Placement, screen), c.Corner) << c.What;
}

TEST(BesideBalloonsTest, ANewBalloonStandsBesideTheOnesOnScreen) {
  const TRect screen{0, 0, 1000, 800};
  const TRect first{700, 600, 900, 700};
  const TRect second{700, 500, 900, 600};
  struct Case {
    const char* What;
    TRect Placed;
    std::vector<TRect> Shown;
    bool Upward;
    TRect Expected;
  };
  const Case cases[] = {
      {"nothing on screen", first, {}, true, first},
      {"covers nothing", {100, 100, 300, 200}, {first}, true, {100, 100, 300, 200}},
      {"above the first", first, {first}, true, second},
      {"above the second, stacked on the first", first, {first, second}, true, {700, 400, 900, 500}},
      {"shown in another order", first, {second, first}, true, {700, 400, 900, 500}},
      {"below when the balloons open downwards", {700, 10, 900, 110}, {{700, 10, 900, 110}}, false,
       {700, 110, 900, 210}},
      {"partly covered: moved past it", {750, 650, 950, 750}, {first}, true, {750, 500, 950, 600}},
      {"no room left above: stays where it was placed", {700, 50, 900, 150}, {{650, 0, 950, 150}}, true,
       {700, 50, 900, 150}},
  };
  for (const Case& c : cases) EXPECT_EQ(BesideBalloons(c.Placed, c.Shown, c.Upward, screen), c.Expected) << c.What;
}

// The toolkit on its offscreen screen.
bool StartOffscreenUi() {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static char name[] = "test_platform";
  static char* argv[] = {name, nullptr};
  static int argc = 1;
  return StartUi(argc, argv);
}

// The window goes later than the balloon object; its time-out and close button then find nothing.
TEST(BalloonWindowTest, ATimeOutAfterTheBalloonWasFreedReachesNothing) {
  ASSERT_TRUE(StartOffscreenUi());
  int closed = 0;
  {
    TBalloonWindow balloon;
    TBalloonWindowParams params;
    params.Title = "Titel";
    params.Text = "Text";
    params.DisplayTime = 0;
    params.ShowCloseButton = true;
    balloon.Show(params, [] {}, [&closed] { ++closed; });
  }
  for (int i = 0; i < 5; ++i) ProcessUiEvents();
  EXPECT_EQ(closed, 0) << "a freed balloon reports no closing";
  StopUi();
}

}  // namespace
}  // namespace ost

namespace ost {
namespace {

// The balloon frames on screen.
std::vector<QWidget*> BalloonsOnScreen() {
  std::vector<QWidget*> shown;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->isVisible() && widget->windowType() == Qt::ToolTip) shown.push_back(widget);
  return shown;
}

// Two balloons at one point (notices at the icon): the second stands beside the first, each shows
// its picture, and neither closes by itself when it has no display time; closing them all reports
// each closing once.
TEST(BalloonWindowTest, ASecondBalloonAtThePointStandsBesideTheFirstAndStaysUntilClosed) {
  ASSERT_TRUE(StartOffscreenUi());
  {
    TBalloonWindowParams params;
    params.Title = "Plenwick";
    params.Text = "Die Einstellungen konnten nicht gespeichert werden.";
    params.DisplayTime = -1;
    params.Image = StandardWarningPicture(32);
    ASSERT_FALSE(params.Image.Empty());
    QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    params.Position = {area.right() - 10, area.bottom() - 10};
    int closed = 0;
    TBalloonWindow first, second;
    first.Show(params, [] {}, [&closed] { ++closed; });
    second.Show(params, [] {}, [&closed] { ++closed; });
    for (int i = 0; i < 5; ++i) ProcessUiEvents();
    const std::vector<QWidget*> shown = BalloonsOnScreen();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_FALSE(shown[0]->frameGeometry().intersects(shown[1]->frameGeometry()))
        << "the second balloon covers the first";
    for (QWidget* balloon : shown) {
      bool picture = false;
      for (QLabel* label : balloon->findChildren<QLabel*>()) picture = picture || !label->pixmap().isNull();
      EXPECT_TRUE(picture) << "no picture in the balloon";
    }
    CloseAllBalloons();
    EXPECT_EQ(closed, 2);
    EXPECT_TRUE(BalloonsOnScreen().empty());
  }
  StopUi();
}

// The window system's name of a balloon (what window lists and screen readers call it): its title,
// or its text when it has none, as a field's range message has.
TEST(BalloonWindowTest, TheWindowIsNamedByItsTitleElseByItsText) {
  ASSERT_TRUE(StartOffscreenUi());
  struct TCase {
    std::string Title, Text, Name;
  };
  for (const TCase& c : {TCase{"Plenwick", "Gespeichert.", "Plenwick"}, TCase{"", "Der Wert ist zu groß.", "Der Wert ist zu groß."}}) {
    TBalloonWindow balloon;
    TBalloonWindowParams params;
    params.Title = c.Title;
    params.Text = c.Text;
    params.DisplayTime = -1;
    balloon.Show(params, nullptr, nullptr);
    const std::vector<QWidget*> shown = BalloonsOnScreen();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->windowTitle().toStdString(), c.Name);
    balloon.Cancel();
    EXPECT_TRUE(BalloonsOnScreen().empty());
  }
  StopUi();
}

}  // namespace
}  // namespace ost
