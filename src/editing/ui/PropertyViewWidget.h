// The property view as a widget: a plain widget that is the view's window. Sheets embed their
// controls into it, sized to the whole widget with its background (the widget grows to the size the
// sheet would like); resizing resizes the sheet, and
// queued rebuilds are dropped when the widget goes first.
//
// Threads: main thread only.
#pragma once

#include "editing/IPropertyView.h"

class QWidget;

namespace ost {

// A new property-view widget under Parent, named ObjectName.
QWidget* CreatePropertyViewWidget(QWidget* parent, const char* objectName);
// The view behind a widget made by CreatePropertyViewWidget; nullptr for other widgets.
TIPropertyView* PropertyViewOf(QWidget* widget);

}  // namespace ost
