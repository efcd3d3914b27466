/*
 * Translates between the toolkit's input and cursor values and the designer's. Each toolkit flag
 * that is set adds one designer bit, and each designer cursor maps to one toolkit shape.
 */
#include "editing/ui/DesignShiftState.h"

#include <qnamespace.h>

namespace ost {

// Example: keys Shift|Control with the left button down gives ssShift|ssCtrl|ssLeft; modifiers
// with no designer bit, such as Meta, are dropped.
TShiftState ShiftStateOf(int keys, int buttons) {
  TShiftState shift = 0;
  if (keys & Qt::ShiftModifier) shift |= ssShift;
  if (keys & Qt::AltModifier) shift |= ssAlt;
  if (keys & Qt::ControlModifier) shift |= ssCtrl;
  if (buttons & Qt::LeftButton) shift |= ssLeft;
  if (buttons & Qt::RightButton) shift |= ssRight;
  if (buttons & Qt::MiddleButton) shift |= ssMiddle;
  return shift;
}

int CursorShapeOf(TDesignCursor cursor) {
  switch (cursor) {
    // NESW runs from bottom-left to top-right, which is the toolkit's "B" diagonal; NWSE matches
    // the "F" one.
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
  }
}

}  // namespace ost
