// The program windows' rules that need no display (which link addresses may be opened, the opacity
// of a dialog fading out) and the logo and about windows on the toolkit's offscreen screen: the
// logo's first showing is reported, its timer closes it, and a modal one returns only when it closed;
// the about dialog takes new content while open and fades out on a timer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "platform/ui/ProgramWindows.h"
#include "platform/ui/UiApplication.h"
#include "platform/ui/URL.h"

namespace ost {
namespace {

TEST(URLTest, OnlyHttpAndHttpsAddressesWithAHostAreOpened) {
  struct Case {
    const char* Address;
    bool Openable;
  };
  const Case cases[] = {
      {"https://www.norvik.example", true},
      {"http://www.norvik.example/lang?de#top", true},
      {"HTTPS://WWW.NORVIK.EXAMPLE", true},
      {"https://user@host.example:8080/", true},
      {"", false},
      {"www.norvik.example", false},             // no scheme
      {"file:///etc/passwd", false},             // a local file
      {"/usr/bin/xterm", false},                 // a program
      {"javascript:alert(1)", false},
      {"ftp://host.example/", false},
      {"mailto:support@norvik.example", false},
      {"https://", false},                       // no host
      {"https:///path", false},
      {"https://user@/path", false},
      {"https://host.example/a b", false},       // a blank
      {"https://host.example/\n", false},        // a control character
      {"httpsx://host.example", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsOpenableAddress(c.Address), c.Openable) << c.Address;
  EXPECT_FALSE(OpenAddress("file:///etc/passwd"));
}

TEST(FadeOutTest, OpacityFallsFromOpaqueToNothingOverHalfASecond) {
  struct Case {
    std::int64_t Elapsed;
    int Opacity;
  };
  const Case cases[] = {{-5, 255}, {0, 255}, {100, 204}, {250, 128}, {499, 1}, {500, 0}, {900, 0}};
  for (const Case& c : cases) EXPECT_EQ(FadeOutOpacity(c.Elapsed), c.Opacity) << c.Elapsed;
}

class LogoWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static char name[] = "test_platform";
    static char* argv[] = {name, nullptr};
    static int argc = 1;
    ASSERT_TRUE(StartUi(argc, argv));
  }
  void TearDown() override { StopUi(); }

  // A 4 x 3 picture and a timer that closes the window at its Ticks-th tick.
  TLogoWindowParams Params(int ticks, bool withPicture) {
    TLogoWindowParams params;
    if (withPicture) params.Picture = TWindowPicture{4, 3, std::vector<std::uint32_t>(12, 0xFF336699u)};
    params.Size = {4, 3};
    params.MissingText = "Logo konnte nicht geladen werden";
    params.TimerRunning = true;
    params.TimerInterval = 10;
    params.Tick = [this, ticks] { return ++ticked >= ticks; };
    params.Activated = [this] { ++activated; };
    params.Closed = [this] { ++closed; };
    return params;
  }

  int ticked = 0, activated = 0, closed = 0;
};

TEST_F(LogoWindowTest, ATickClosesTheWindowAndAModalOneWaitsForIt) {
  ShowLogoWindow(Params(3, true), true);
  EXPECT_EQ(activated, 1);
  EXPECT_EQ(ticked, 3);
  EXPECT_EQ(closed, 1);

  ticked = activated = closed = 0;
  ShowLogoWindow(Params(2, false), false);
  // The bound only guards against a hang: on a loaded machine the two ticks may take seconds.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(180);
  while (closed == 0 && std::chrono::steady_clock::now() < give_up) ProcessUiEvents();
  EXPECT_EQ(activated, 1);
  EXPECT_EQ(ticked, 2);
  EXPECT_EQ(closed, 1);
}

// The about dialog's content renewed while it is open, and its closing: OK returns at once with the
// dialog still shown while a timer of its own lowers its opacity; the event loop goes on meanwhile (a
// timer of the test's keeps ticking), and the dialog goes, and the call returns, once it has faded.
TEST_F(LogoWindowTest, TheAboutDialogTakesNewContentAndFadesOutOnATimer) {
  // The offscreen screen keeps the opacity without showing it, and says so at every step.
  struct TQuiet {
    QtMessageHandler Before = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    ~TQuiet() { qInstallMessageHandler(Before); }
  } const quiet;
  TAboutWindowParams params;
  params.Caption = "Info über ...";
  params.Title = "Norvik Plenwick";
  params.Version = "Version 3";
  QDialog* dialog = nullptr;
  bool shownAfterOk = false;
  int ticks = 0;
  std::vector<double> opacities;
  QStringList labels;
  QTimer ticker;
  ticker.setInterval(5);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    ++ticks;
    if (dialog) opacities.push_back(dialog->windowOpacity());
  });
  // Polled until the dialog shows (its own loop runs then), so the modal wait never stands unanswered.
  QTimer finder;
  finder.setInterval(10);
  QObject::connect(&finder, &QTimer::timeout, [&] {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible() && window->windowTitle() == QStringLiteral("Info über ...")) dialog = qobject_cast<QDialog*>(window);
    if (!dialog) return;
    finder.stop();
    TAboutWindowParams renewed = params;
    renewed.Caption = "About ...";
    renewed.Title = "Norvik Marbury";
    EXPECT_TRUE(RenewAboutWindow(renewed));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("About ..."));
    for (QLabel* label : dialog->findChildren<QLabel*>()) labels << label->text();
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
      if (button->text() == QStringLiteral("OK")) button->click();
    shownAfterOk = dialog->isVisible();
    ticker.start();
  });
  finder.start();
  RunAboutWindow(params);
  ASSERT_NE(dialog, nullptr) << "no about dialog";
  EXPECT_TRUE(labels.contains(QStringLiteral("Norvik Marbury"))) << labels.join(QStringLiteral("|")).toStdString();
  EXPECT_TRUE(shownAfterOk) << "OK started the fade and returned";
  EXPECT_GT(ticks, 0) << "the event loop went on while the dialog faded";
  ASSERT_FALSE(opacities.empty());
  EXPECT_LT(opacities.back(), 1.0);
  EXPECT_TRUE(std::is_sorted(opacities.rbegin(), opacities.rend())) << "the opacity only falls";
  EXPECT_FALSE(RenewAboutWindow(params)) << "closed: nothing to renew";
}

}  // namespace
}  // namespace ost
