// The wait window on the offscreen screen: its frames advance from its own timer on the main thread
// while the event loop turns (a GIF of three frames goes round), the caption widens it, and the
// last hide closes it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QFrame>
#include <QImage>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QThread>

#include <set>

#include "editing/ImWorkingImp.h"
#include "editing/ui/UiTestApp.h"
#include "editing/ui/WorkingWindow.h"
#include "support/TempHome.h"

namespace ost {
namespace {

class WorkingWindowTest : public test::TWithOffscreenApp, public testing::Test {
 protected:
  WorkingWindowTest() { InstallWorkingWindows(); }
  ~WorkingWindowTest() override { RemoveWorkingWindows(); }
  static QFrame* Shown() {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->objectName() == QStringLiteral("TImWorkingForm") && widget->isVisible())
        return static_cast<QFrame*>(widget);
    return nullptr;
  }
  test::TTempHome home;
};

// A 1 x 1 GIF of three frames: red, green, blue (written by hand after the GIF89a layout).
const unsigned char kThreeFrames[] = {
    'G', 'I', 'F', '8', '9', 'a',
    0x01, 0x00, 0x01, 0x00,  // screen 1 x 1
    0xF1, 0x00, 0x00,        // global colour table of 4 entries, background 0, no aspect
    0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00,  // red, green, blue, black
    // frame 1: a control extension (delay 5/100 s), the image at (0, 0) 1 x 1, LZW codes clear, 0, end
    0x21, 0xF9, 0x04, 0x00, 0x05, 0x00, 0x00, 0x00,
    0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00,
    // frame 2: codes clear, 1, end
    0x21, 0xF9, 0x04, 0x00, 0x05, 0x00, 0x00, 0x00,
    0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x4C, 0x01, 0x00,
    // frame 3: codes clear, 2, end
    0x21, 0xF9, 0x04, 0x00, 0x05, 0x00, 0x00, 0x00,
    0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x54, 0x01, 0x00,
    0x3B,  // trailer
};

TEST_F(WorkingWindowTest, TheAnimationGoesRoundOnTheMainThread) {
  const std::string gif = home.Root() + "/drei.gif";
  {
    QFile file(QString::fromStdString(gif));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(kThreeFrames), sizeof kThreeFrames);
  }
  Ref<TWorkProgress> progress = Make<TWorkProgress>();
  progress->ShowAt({}, 0, "", gif);
  QFrame* window = Shown();
  ASSERT_TRUE(window);
  auto* animator = window->findChild<QLabel*>(QStringLiteral("Animator"));
  auto colour = [animator] { return animator->pixmap().toImage().pixelColor(0, 0).rgb() & 0xFFFFFF; };
  // The window's timer steps the frames while the loop turns: after n steps the window shows frame
  // n mod 3 (red, green, blue), whenever it is looked at.
  const QRgb frames[] = {0xFF0000u, 0x00FF00u, 0x0000FFu};
  std::set<std::int64_t> looked;
  for (int i = 0; i < 1200 && looked.size() < 4; ++i) {
    QTest::qWait(20);
    const std::int64_t steps = progress->GetFramesAdvanced();
    EXPECT_EQ(colour(), frames[steps % 3]) << steps;
    looked.insert(steps);
  }
  EXPECT_GE(looked.size(), 4u);
  EXPECT_GE(*looked.rbegin(), 3) << "it went round";
  progress->Hide();
}

TEST_F(WorkingWindowTest, NestedShowsOneWindowAndTheCaptionWidensIt) {
  Ref<TWorkProgress> progress = Make<TWorkProgress>();
  progress->ShowAt({}, 0, "", home.Root() + "/fehlt.gif");
  QFrame* window = Shown();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("Animator"))->text(), QStringLiteral("Bitte warten..."));
  const int narrow = window->width();
  progress->Show("Die Seiten werden neu berechnet, bitte haben Sie etwas Geduld");
  EXPECT_EQ(Shown(), window);
  EXPECT_GT(window->width(), narrow);
  // The frames advance from the window's timer while the loop turns: with no animation, ticks all the same.
  for (int i = 0; i < 1200 && progress->GetFramesAdvanced() == 0; ++i) QTest::qWait(50);
  EXPECT_GT(progress->GetFramesAdvanced(), 0);
  EXPECT_EQ(QThread::currentThread(), QApplication::instance()->thread());
  progress->Hide();
  EXPECT_TRUE(Shown());
  progress->Hide();
  EXPECT_FALSE(Shown());
}

}  // namespace
}  // namespace ost
