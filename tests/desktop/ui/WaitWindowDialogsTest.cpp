// The program's wait window through its user dialogs on the offscreen screen: nested shows keep one
// window, the last hide closes it, it stands in the middle of the screen, its caption is the text,
// also after a new text, surplus hides do nothing, and messages go to the dialogs behind.
#include "desktop/ui/WaitWindowDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScreen>

#include <cstdlib>
#include <memory>
#include <vector>

#include "editing/ImWorkingImp.h"
#include "editing/ui/WorkingWindow.h"

namespace ost {
namespace {

// Records what reaches the inner dialogs: it counts wait-window shows, ignores hides, and keeps
// each message and error text in order.
class TRecordingDialogs : public Implements<TInterfacedObject, IUserDialogs> {
  OST_CLASS(TRecordingDialogs, TInterfacedObject)

 public:
  void ShowWaitWindow(const std::string&, const std::string&) override { ++Waits; }
  void HideWaitWindow() override {}
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  void ShowError(const std::string& text) override { Errors.push_back(text); }
  int Waits = 0;
  std::vector<std::string> Messages, Errors;
};

class WaitWindowDialogsTest : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The platform variable is set just before the QApplication is built, because Qt reads it when
    // the application is constructed.
    app = std::make_unique<QApplication>(argc, argv);
    InstallWorkingWindows();
  }
  void TearDown() override {
    // Teardown runs in reverse: the working windows go while the application still exists, then
    // the application goes.
    RemoveWorkingWindows();
    app.reset();
  }
  // Returns the visible top-level wait window, or null. A window that still exists but is hidden
  // counts as not shown.
  static QWidget* Shown() {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->objectName() == QStringLiteral("TImWorkingForm") && widget->isVisible()) return widget;
    return nullptr;
  }

  // QApplication keeps references to argc and argv, so they are members that live as long as the
  // application.
  int argc = 1;
  char name[16] = "test_desktop";
  char* argv[2] = {name, nullptr};
  std::unique_ptr<QApplication> app;
};

TEST_F(WaitWindowDialogsTest, NestedShowsKeepOneCentredWindowUntilTheLastHide) {
  Ref<TRecordingDialogs> inner = Make<TRecordingDialogs>();
  Ref<IUserDialogs> dialogs = WithWorkingWindow(inner.As<IUserDialogs>());
  dialogs->ShowWaitWindow("Sprachdateien werden geladen", "Plenwick");
  ASSERT_TRUE(Shown());
  const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
  // Centring is checked with a tolerance of 2 pixels, summed over both axes.
  EXPECT_LE((Shown()->frameGeometry().center() - centre).manhattanLength(), 2) << "centred on the screen";
  // A second show nests: the show count rises to 2, one window stays, and the caption takes the
  // newer text.
  dialogs->ShowWaitWindow("Noch einen Moment", {});
  // The wrapper keeps wait windows for itself, so the inner dialogs never see a show.
  EXPECT_EQ(inner->Waits, 0) << "the wait window is the editing layer's, not the dialogs' own";
  EXPECT_EQ(GetSharedWorkProgress()->GetShowCount(), 2);
  QWidget* window = Shown();
  ASSERT_TRUE(window);
  auto* caption = window->findChild<QLabel*>(QStringLiteral("CaptionLabel"));
  ASSERT_TRUE(caption);
  EXPECT_EQ(caption->text(), QStringLiteral("Noch einen Moment"));
  EXPECT_LE((window->frameGeometry().center() - centre).manhattanLength(), 2) << "a new text keeps it centred";

  // Each hide takes one from the count; the window closes only when the count reaches 0.
  dialogs->HideWaitWindow();
  EXPECT_EQ(Shown(), window) << "the first hide keeps it";
  dialogs->HideWaitWindow();
  EXPECT_FALSE(Shown());
  EXPECT_EQ(GetSharedWorkProgress()->GetShowCount(), 0);

  // A surplus hide leaves another user's window open.
  ShowWorkingWindow("anderswo");
  // The count is already 0, so this hide has no show of its own. The window opened directly
  // through ShowWorkingWindow stays open.
  dialogs->HideWaitWindow();
  EXPECT_TRUE(Shown());
  HideWorkingWindow();
  EXPECT_FALSE(Shown());

  // Messages and errors pass through to the inner dialogs unchanged.
  dialogs->ShowMessage("Hinweis");
  dialogs->ShowError("Fehler");
  EXPECT_EQ(inner->Messages, std::vector<std::string>{"Hinweis"});
  EXPECT_EQ(inner->Errors, std::vector<std::string>{"Fehler"});
}

TEST_F(WaitWindowDialogsTest, DialogsThatGoCloseTheirOpenShows) {
  {
    // There are no inner dialogs here. When the block ends, the wrapper's last reference goes, and
    // the show it still held is closed.
    Ref<IUserDialogs> dialogs = WithWorkingWindow(nullptr);
    dialogs->ShowWaitWindow("Bitte warten", {});
    EXPECT_TRUE(Shown());
  }
  EXPECT_FALSE(Shown());
  EXPECT_EQ(GetSharedWorkProgress()->GetShowCount(), 0);
}

}  // namespace
}  // namespace ost
