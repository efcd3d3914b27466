/*
 * Wraps a TBarPopupMenu in a toolkit menu: the widget owns one bar menu, whose OnShow runs the
 * menu modally at a screen point, and BarPopupMenuOf finds that bar menu again from the widget.
 */
#include "editing/ui/BarPopupMenu.h"

#include <QMenu>

namespace ost {
namespace {

class TBarPopupMenuWidget : public QMenu {
 public:
  explicit TBarPopupMenuWidget(QWidget* parent) : QMenu(parent) {
    menu_.OnShow = [this](std::int32_t x, std::int32_t y) { exec(QPoint(x, y)); };
  }
  TBarPopupMenu& Menu() { return menu_; }

 private:
  TBarPopupMenu menu_;
};

}  // namespace

QMenu* CreateBarPopupMenu(QWidget* parent, const char* objectName) {
  auto* menu = new TBarPopupMenuWidget(parent);
  menu->setObjectName(QString::fromLatin1(objectName));
  return menu;
}

TBarPopupMenu* BarPopupMenuOf(QWidget* menu) {
  auto* bar = dynamic_cast<TBarPopupMenuWidget*>(menu);
  return bar ? &bar->Menu() : nullptr;
}

}  // namespace ost
