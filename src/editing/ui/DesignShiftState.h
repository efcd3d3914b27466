// The keys and mouse buttons of a toolkit event as the designer's shift bits (ssShift, ssCtrl, ...),
// and the designer's cursors as the toolkit's, for the widgets that host a designer or forward its
// events. Keys and Buttons are the toolkit's
// keyboard-modifier and mouse-button flags as integers (modifiers().toInt(), buttons().toInt()), so
// that this header stays free of toolkit types like every header of the product.
//
// Threads: main thread only.
#pragma once

#include "editing/VisualDesignHelperInt.h"

namespace ost {

TShiftState ShiftStateOf(int keys, int buttons);
// The toolkit's cursor shape (a Qt::CursorShape as an integer) for the designer's Cursor; the arrow
// for a cursor the toolkit has no shape of.
int CursorShapeOf(TDesignCursor cursor);

}  // namespace ost
