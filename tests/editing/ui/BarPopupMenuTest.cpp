// The bar popup menu behind a popup proxy on the offscreen screen: the proxy opens the menu at the
// place it is given with the items its owner filled in just before, the menu's choice is there when
// Popup returns, and a menu that goes with its parent leaves the proxy showing nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <memory>

#include "editing/ui/BarPopupMenu.h"
#include "editing/ui/UiTestApp.h"

namespace ost {
namespace {

class BarPopupMenuTest : public test::TWithOffscreenApp, public testing::Test {};

TEST_F(BarPopupMenuTest, ProxyOpensTheFilledMenuAtThePlaceAndReturnsAfterTheChoice) {
  auto host = std::make_unique<QWidget>();
  host->resize(300, 300);
  host->show();
  QMenu* menu = CreateBarPopupMenu(host.get(), "BarMenu");
  TBarPopupMenu* bar = BarPopupMenuOf(menu);
  ASSERT_TRUE(bar);
  EXPECT_EQ(BarPopupMenuOf(host.get()), nullptr);
  QString chosen;
  bar->OnPopup = [&] {
    menu->clear();
    for (const char* caption : {"Eins", "Zwei"}) {
      QAction* action = menu->addAction(QString::fromLatin1(caption));
      QObject::connect(action, &QAction::triggered, [&chosen, caption] { chosen = QString::fromLatin1(caption); });
    }
  };
  TPopupProxy proxy;
  proxy.SetProxyMenu(bar);

  QPoint shownAt;
  int shownItems = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!open || open != menu) return;
    shownAt = open->pos();
    shownItems = static_cast<int>(open->actions().size());
    open->actions().at(1)->trigger();
    open->close();
  });
  timer.start(10);
  for (int round = 0; round < 2; ++round) {
    chosen.clear();
    proxy.Popup(40, 50);
    EXPECT_EQ(chosen, QStringLiteral("Zwei")) << round;
    EXPECT_EQ(shownAt, QPoint(40, 50)) << round;
    EXPECT_EQ(shownItems, 2) << round << ": the owner's items, filled again for each popup";
  }
  timer.stop();

  host.reset();  // the menu goes with its parent
  EXPECT_EQ(proxy.GetProxyMenu(), nullptr);
  proxy.Popup(40, 50);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

}  // namespace
}  // namespace ost
