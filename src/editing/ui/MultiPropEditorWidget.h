// The multi-object property editor as a widget: "Panel_Client" holding the scroll box "ScrollBox1",
// in which every source item gets a panel, the window of its property view, docked in source order
// as the item's alignment says (top and bottom panels keep their height, left and right ones their
// width, a client panel takes the rest, an unaligned one its own place), with the item's size
// constraints, and a 4-pixel splitter after it when the item asks for one; dragging the splitter
// resizes its panel.
//
// Threads: main thread only.
#pragma once

#include "editing/BaseMultiPropEditor.h"

class QWidget;

namespace ost {

// A new editor widget under Parent, named ObjectName.
QWidget* CreateMultiPropEditorWidget(QWidget* parent, const char* objectName);
// The editor behind a widget made by CreateMultiPropEditorWidget; nullptr for other widgets.
TBaseMultiPropEditor* MultiPropEditorOf(QWidget* widget);

}  // namespace ost
