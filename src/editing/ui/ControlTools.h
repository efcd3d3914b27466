// The small control helpers on the toolkit's widgets: setting a value without firing the widget's
// change signal (nothing happens when it already has the value; the signal is back afterwards, also
// after an exception), and enabling or disabling a widget with everything inside it.
//
// Threads: main thread only.
#pragma once

class QAbstractButton;
class QComboBox;
class QListWidget;
class QWidget;

namespace ost {

void SetRadioButtonCheckedSilently(QAbstractButton* button, bool checked);
void SetComboBoxItemIndexSilently(QComboBox* comboBox, int index);
void SetListBoxItemIndexSilently(QListWidget* listBox, int index);
// Every child widget first, then the widget itself.
void SetControlEnabledRecursive(QWidget* control, bool enabled);

}  // namespace ost
