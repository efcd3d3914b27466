// The spin edit as a widget: a spin box whose typing, Enter, arrow keys, buttons and focus changes
// go to the toolkit-free TWexoSpinEdit it owns, and which shows that object's text. The range
// message appears as a notification hint (ShowNotifyHint) at the widget's bottom-right corner for
// three seconds; messages from leaving the field wait for the event loop, so several cost one.
//
// Threads: main thread only, after StartUi.
#pragma once

#include <string>

#include "editing/WexoSpinEdit.h"

class QWidget;

namespace ost {

// A new spin edit widget named Name (its object name) under Parent.
QWidget* CreateWexoSpinEditWidget(QWidget* parent, const std::string& name);
// The logic of a widget that CreateWexoSpinEditWidget made; nullptr for any other widget.
TWexoSpinEdit* WexoSpinEditOf(QWidget* widget);
// The last message the widget showed ('' when none), for tests and the frames' checks.
std::string LastWexoSpinEditMessage(QWidget* widget);

}  // namespace ost
