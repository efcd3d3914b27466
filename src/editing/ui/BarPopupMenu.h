// A popup menu of the program's bars as a toolkit menu: the menu's TBarPopupMenu (editing/PopupProxy)
// asks its owner for the items (OnPopup), then the menu runs at the given screen position and returns
// when it has closed. A popup proxy set to it shows it in an ordinary control's place; when the menu
// goes (with its parent), the proxies forget it.
//
// Threads: main thread only.
#pragma once

#include "editing/PopupProxy.h"

class QMenu;
class QWidget;

namespace ost {

// A new bar popup menu under Parent (which owns it; may be nullptr), named ObjectName.
QMenu* CreateBarPopupMenu(QWidget* parent, const char* objectName);
// The bar menu behind a menu made by CreateBarPopupMenu; nullptr for other widgets.
TBarPopupMenu* BarPopupMenuOf(QWidget* menu);

}  // namespace ost
