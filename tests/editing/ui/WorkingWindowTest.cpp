// The wait window on the offscreen screen: its frames advance on the animation thread while the
// caller keeps the main thread busy and only pumps the window's events (a GIF of three frames, and
// frames given as pictures, go round), the caption widens it, and the last hide closes it.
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

#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "imaging/Bitmap32Imp.h"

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

// The caller never returns to the event loop: it sleeps and now and then sets the text (which pumps
// the window's events). Every colour of the animation shows in turn all the same.
void ExpectAnimationGoesRound(TWorkProgress& progress, const std::set<QRgb>& colours) {
  QFrame* window = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == QStringLiteral("TImWorkingForm") && widget->isVisible()) window = static_cast<QFrame*>(widget);
  ASSERT_TRUE(window);
  auto* animator = window->findChild<QLabel*>(QStringLiteral("Animator"));
  std::set<QRgb> seen;
  for (int i = 0; i < 6000 && seen.size() < colours.size(); ++i) {
    QThread::msleep(10);
    progress.SetText("");
    const QImage shown = animator->pixmap().toImage();
    if (!shown.isNull()) seen.insert(shown.pixelColor(0, 0).rgb() & 0xFFFFFF);
  }
  EXPECT_EQ(seen, colours);
  EXPECT_GE(progress.GetFramesAdvanced(), static_cast<std::int64_t>(colours.size()) - 1);
}

TEST_F(WorkingWindowTest, TheAnimationGoesRoundWhileTheCallerKeepsTheMainThreadBusy) {
  const std::string gif = home.Root() + "/drei.gif";
  {
    QFile file(QString::fromStdString(gif));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(kThreeFrames), sizeof kThreeFrames);
  }
  Ref<TWorkProgress> progress = Make<TWorkProgress>();
  progress->ShowAt({}, 0, "", gif);
  ExpectAnimationGoesRound(*progress, {0xFF0000u, 0x00FF00u, 0x0000FFu});
  progress->Hide();
  EXPECT_FALSE(Shown());
}

// Frames given as pictures (as the program's drawn animation comes) replace the text and go round.
TEST_F(WorkingWindowTest, FramesGivenAsPicturesGoRound) {
  std::vector<Ref<IBitmap32>> frames;
  for (const TColor32 colour : {0xFFFF0000u, 0xFF00FF00u}) {
    Ref<IBitmap32> frame = NewBitmap32();
    frame->SetSize(4, 4);
    frame->Clear(colour);
    frames.push_back(frame);
  }
  std::unique_ptr<IWorkingWindow> window = CreateWorkingWindow();
  EXPECT_FALSE(window->LoadFrames({})) << "no frames, no animation";
  ASSERT_TRUE(window->LoadFrames(frames));
  window->Show();
  QFrame* shown = Shown();
  ASSERT_TRUE(shown);
  auto* animator = shown->findChild<QLabel*>(QStringLiteral("Animator"));
  EXPECT_TRUE(animator->text().isEmpty());
  auto colour = [animator] { return animator->pixmap().toImage().pixelColor(0, 0).rgb() & 0xFFFFFF; };
  EXPECT_EQ(colour(), 0xFF0000u);
  // A step taken on another thread shows once the window's events are handled.
  std::thread([&window] { window->AdvanceFrame(); }).join();
  window->ProcessEvents();
  EXPECT_EQ(colour(), 0x00FF00u);
  std::thread([&window] { window->AdvanceFrame(); }).join();
  window->ProcessEvents();
  EXPECT_EQ(colour(), 0xFF0000u) << "after the last the first";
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
  // With no animation the thread steps all the same.
  EXPECT_TRUE(QTest::qWaitFor([&] { return progress->GetFramesAdvanced() > 0; }, 60000));
  progress->Hide();
  EXPECT_TRUE(Shown());
  progress->Hide();
  EXPECT_FALSE(Shown());
}

}  // namespace
}  // namespace ost
