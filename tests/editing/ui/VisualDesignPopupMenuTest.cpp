// The designer's popup menu on the offscreen screen: the menu shows the form's states, and a chosen
// item runs its command on the overlay once the menu has closed, also when the overlay's own popup hook
// (the installed proxy) opens it; the hook shows nothing once its host has gone.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include "editing/EditingTestTools.h"
#include "editing/MoveRectVisualDesignHelper.h"
#include "editing/TemporaryClipboardImp.h"
#include "editing/ui/UiTestApp.h"
#include "editing/ui/VisualDesignPopupMenu.h"

namespace ost {
namespace {

class VisualDesignPopupMenuTest : public test::TWithOffscreenApp, public testing::Test {
 protected:
  VisualDesignPopupMenuTest() {
    test::AddKey(*path, {0, 1, 0.5, 0.2, 0.2, 0});
    test::AddKey(*path, {1000, 0.5, 0.5, -1, -1, 0});
    editor->SetViewSize(1000, 1000);
    editor->SetPath(path.get());
  }
  ~VisualDesignPopupMenuTest() override { FreeVisualDesignDummyForm(); }

  test::TEditingServices services;
  TOwned<TMovementPath> path{New<TMovementPath>()};
  TOwned<TMoveRectVisualDesignHelper> editor{New<TMoveRectVisualDesignHelper>()};
};

TEST_F(VisualDesignPopupMenuTest, MenuShowsTheFormsStatesAndImages) {
  // A red picture for the "add" image: the menu takes it from the named image service.
  GetService<IBaseImageList>()->Add(test::SolidBitmap(16, 16, 0xFFFF0000).As<IInterface>(), kVisualDesignMenuImageNames[1]);
  TVisualDesignHelperDummyForm form;
  form.Attach(editor.get());
  form.UpdateMenu();
  QMenu menu;
  TDesignMenuCommand chosen = TDesignMenuCommand::None;
  BuildVisualDesignMenu(&menu, form, &chosen);

  auto* add = menu.findChild<QAction*>(QStringLiteral("MoveAddPointMenuItem"));
  ASSERT_TRUE(add);
  EXPECT_EQ(add->text(), QStringLiteral("&Marke einfügen"));
  EXPECT_EQ(add->toolTip(), QStringLiteral("Neue Bewegungsmarke einfügen"));
  ASSERT_FALSE(add->icon().isNull());
  EXPECT_EQ(add->icon().pixmap(16, 16).toImage().pixel(8, 8), 0xFFFF0000u);
  EXPECT_TRUE(menu.findChild<QAction*>(QStringLiteral("MoveDeletePointMenuItem"))->isEnabled());
  EXPECT_FALSE(menu.findChild<QAction*>(QStringLiteral("Seitenverhltnis1"))) << "never shown";
  auto* fromPrevious = menu.findChild<QAction*>(QStringLiteral("BorderUseSizeFromPrevMenuItem"));
  ASSERT_TRUE(fromPrevious);
  EXPECT_TRUE(fromPrevious->isCheckable());
  EXPECT_TRUE(fromPrevious->isChecked());
  EXPECT_FALSE(menu.findChild<QAction*>(QStringLiteral("BorderCustomSizeMenuItem"))->isChecked());

  menu.findChild<QAction*>(QStringLiteral("MirrorVertMenuItem"))->trigger();
  EXPECT_EQ(chosen, TDesignMenuCommand::MirrorVert);
}

TEST_F(VisualDesignPopupMenuTest, ChosenItemRunsAfterTheMenuCloses) {
  QWidget host;
  host.resize(200, 200);
  host.show();
  bool picked = false;
  // Picks "Drehung um 180°" in the open menu, as a user would, and closes it.
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || picked) return;
    QAction* action = menu->findChild<QAction*>(QStringLiteral("Rotate180MenuItem"));
    if (!action) return;
    picked = true;
    action->trigger();
    menu->close();
  });
  timer.start(10);
  ShowVisualDesignPopupMenu(editor.get(), host.mapToGlobal(QPoint(20, 20)), &host);
  EXPECT_TRUE(picked);
  EXPECT_NEAR(path->GetKey(0)->GetX(), 0, 1e-6);
  EXPECT_NEAR(path->GetKey(0)->GetY(), 0.5, 1e-6);
  EXPECT_EQ(GetVisualDesignDummyForm().GetOverlay(), editor.get());
  editor.reset();
  EXPECT_EQ(GetVisualDesignDummyForm().GetOverlay(), nullptr);
}

TEST_F(VisualDesignPopupMenuTest, InstalledProxyOpensTheMenuAndRunsTheChoiceUntilItsHostGoes) {
  auto host = std::make_unique<QWidget>();
  host->resize(200, 200);
  host->show();
  InstallVisualDesignPopupMenu(host.get());
  const Ref<IVisualDesignPopupMenu> hook = editor->GetPopupMenu();
  ASSERT_TRUE(hook);
  int opened = 0;
  qsizetype items = -1;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || menu->objectName() != QStringLiteral("MoveablePopupMenu")) return;
    QAction* action = menu->findChild<QAction*>(QStringLiteral("Rotate180MenuItem"));
    if (!action) return;
    ++opened;
    // Each popup builds the items afresh; none are left over from the one before.
    if (items < 0) items = menu->actions().size();
    EXPECT_EQ(menu->actions().size(), items);
    action->trigger();
    menu->close();
  });
  timer.start(10);
  hook->Popup(10, 10);
  EXPECT_EQ(opened, 1);
  EXPECT_NEAR(path->GetKey(0)->GetX(), 0, 1e-6);
  EXPECT_NEAR(path->GetKey(0)->GetY(), 0.5, 1e-6);
  hook->Popup(10, 10);  // turned back
  EXPECT_EQ(opened, 2);
  EXPECT_NEAR(path->GetKey(0)->GetX(), 1, 1e-6);
  EXPECT_NEAR(path->GetKey(0)->GetY(), 0.5, 1e-6);

  host.reset();
  hook->Popup(10, 10);
  EXPECT_EQ(opened, 2) << "the menu went with its host";
  GetVisualDesignDummyForm().SetPopupProxy(nullptr);
}

TEST_F(VisualDesignPopupMenuTest, AHostThatGoesWhileItsMenuIsOpenTakesTheMenuAlong) {
  QPointer<QWidget> host = new QWidget;
  host->resize(200, 200);
  host->show();
  InstallVisualDesignPopupMenu(host);
  const Ref<IVisualDesignPopupMenu> hook = editor->GetPopupMenu();
  ASSERT_TRUE(hook);
  bool opened = false;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || !host) return;
    opened = true;
    delete host.data();
  });
  timer.start(10);
  hook->Popup(10, 10);  // returns once the menu has gone with its host
  timer.stop();
  EXPECT_TRUE(opened);
  EXPECT_TRUE(host.isNull());
  EXPECT_NEAR(path->GetKey(0)->GetX(), 1, 1e-6) << "nothing chosen, nothing done";
  hook->Popup(10, 10);
  GetVisualDesignDummyForm().SetPopupProxy(nullptr);
}

}  // namespace
}  // namespace ost
