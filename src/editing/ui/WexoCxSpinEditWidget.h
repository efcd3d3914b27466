// The second spin edit as a widget: a spin box that tells the toolkit-free TWexoCxSpinEdit it owns
// of every change of its value, of each step by its buttons, arrow and page keys, and of the commit
// of a typed value (Enter or leaving the field), so that the logic's value-changed event fires at the
// moments its change modes choose. Decimals typed with a point or a comma both read. Values outside
// the range are taken back to it, as the field always did.
//
// Threads: main thread only, after StartUi.
#pragma once

#include <string>

#include "editing/WexoCxSpinEdit.h"

class QWidget;

namespace ost {

// How a Cx spin edit shows and steps its value.
struct TCxSpinEditLook {
  bool IsFloat = true;
  double MinValue = 0;
  double MaxValue = 100;
  // A step by the small buttons and arrow keys, and by the page keys.
  double Increment = 1;
  double LargeIncrement = 10;
  int Decimals = 2;
  // Shown after a blank behind the value; none when empty.
  std::string Suffix;
};

// A new Cx spin edit widget named Name (its object name) under Parent.
QWidget* CreateWexoCxSpinEditWidget(QWidget* parent, const std::string& name, const TCxSpinEditLook& look);
// The logic of a widget that CreateWexoCxSpinEditWidget made; nullptr for any other widget.
TWexoCxSpinEdit* WexoCxSpinEditOf(QWidget* widget);
// Shows Value in the widget with none of its events firing (the logic's SetValueSilently).
void SetWexoCxSpinEditValueSilently(QWidget* widget, double value);

}  // namespace ost
