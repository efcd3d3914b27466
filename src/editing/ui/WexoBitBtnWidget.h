// The bitmap button as a widget: draws the toolkit's button face and, where the button's layout
// table puts them, the glyph of the current state (up, disabled, down, latched from a strip of up to
// four images) and the caption; a left click goes to the button's Click (a check button latches), a
// right button press to its OnRightClick.
//
// Threads: main thread only.
#pragma once

#include "editing/WexoBitBtn.h"

class QPixmap;
class QWidget;

namespace ost {

// A new bitmap button under Parent, named ObjectName.
QWidget* CreateWexoBitBtnWidget(QWidget* parent, const char* objectName);
// The button behind a widget made by CreateWexoBitBtnWidget; nullptr for other widgets. A change of
// its fields that shows asks the widget to repaint through OnInvalidate.
TWexoBitBtn* WexoBitBtnOf(QWidget* widget);
// The glyph strip (NumGlyphs images side by side); an empty picture drops the glyph.
void SetWexoBitBtnGlyph(QWidget* widget, const QPixmap& strip, int numGlyphs);

}  // namespace ost
