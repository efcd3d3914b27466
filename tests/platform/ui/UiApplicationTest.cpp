// The toolkit layer on the offscreen screen: the settings dialog refuses an interval under a
// minute, the standard buttons carry the program's German texts, and the end signals end the event
// loop (a modal dialog's too) instead of the process.
#include "platform/ui/UiApplication.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <cstdlib>
#include <functional>

namespace ost {
namespace {

class UiApplicationTest : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static char name[] = "test_platform";
    static char* argv[] = {name, nullptr};
    static int argc = 1;
    ASSERT_TRUE(StartUi(argc, argv));
  }
  void TearDown() override { StopUi(); }

  // Runs Action on the modal window once it is open (a dialog's own loop is running then).
  static void OnModal(std::function<void(QWidget*)> action) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        timer->stop();
        timer->deleteLater();
        action(modal);
      }
    });
    timer->start();
  }
  static QStringList ButtonTexts(QWidget* window) {
    QStringList texts;
    for (QPushButton* button : window->findChildren<QPushButton*>())
      if (button->isVisible()) texts << button->text();
    texts.sort();
    return texts;
  }
};

TEST_F(UiApplicationTest, TheIntervalDialogRefusesLessThanAMinute) {
  Ref<ITrayView> view = CreateTrayView();
  TRefreshSettingsEdit edit;
  edit.Caption = "Einstellungen";
  edit.Interval = 90500;
  edit.MinInterval = 60000;
  int minutesShown = -1;
  QStringList buttons;
  OnModal([&](QWidget* dialog) {
    auto* minutes = dialog->findChild<QSpinBox*>("MinEdit");
    auto* seconds = dialog->findChild<QSpinBox*>("SecEdit");
    if (!minutes || !seconds) {
      dialog->close();
      return;
    }
    minutes->setValue(0);
    seconds->setValue(0);
    minutesShown = minutes->value();
    buttons = ButtonTexts(dialog);
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  ASSERT_TRUE(view->EditRefreshSettings(edit));
  EXPECT_EQ(minutesShown, 1) << "0 minutes cannot be entered";
  EXPECT_EQ(edit.Interval, 60000);
  EXPECT_EQ(buttons, (QStringList{"Abbrechen", "OK"}));
}

TEST_F(UiApplicationTest, QuestionsAnswerWithJaAndNein) {
  QStringList buttons;
  OnModal([&](QWidget* box) {
    buttons = ButtonTexts(box);
    static_cast<QMessageBox*>(box)->button(QMessageBox::No)->click();
  });
  EXPECT_FALSE(AskYesNo("Norvik Plenwick", "Weiter?"));
  EXPECT_EQ(buttons, (QStringList{"&Ja", "&Nein"}));
}

// The toolkit appends " — <display name>" to every title not ending with it; the program's name is
// therefore kept away from it: a window shows the title it is given, message boxes the name.
TEST_F(UiApplicationTest, WindowTitlesAreTheProgramsOwnWithTheNameOnceOnly) {
  SetUiDisplayName("Plenwick");
  EXPECT_EQ(UiDisplayName(), "Plenwick");
  EXPECT_NE(QGuiApplication::applicationDisplayName(), QStringLiteral("Plenwick"));
  QString caption;
  OnModal([&](QWidget* box) {
    caption = box->windowTitle();
    static_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
  });
  CreateTrayView()->ShowMessage("Hallo");
  EXPECT_EQ(caption, QStringLiteral("Plenwick"));
  SetUiDisplayName("");
}

TEST_F(UiApplicationTest, EndSignalsEndTheEventLoopInsteadOfTheProcess) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    QTimer::singleShot(0, [signal] { ::raise(signal); });
    EXPECT_EQ(RunEventLoop(), 0);
    // Each is handled again after a new start of the toolkit layer.
    StopUi();
    SetUp();
  }
  // A signal while a start-up dialog waits ends the dialog, and the event loop after it at once.
  OnModal([](QWidget*) { ::raise(SIGTERM); });
  EXPECT_FALSE(AskYesNo("Norvik Plenwick", "Weiter?"));
  EXPECT_EQ(RunEventLoop(), 0);
}

}  // namespace
}  // namespace ost
