// The small control helpers on the toolkit's widgets: setting a value without firing the widget's
// change signal (nothing happens when it already has the value; the signal is back afterwards, also
// after an exception), enabling or disabling a widget with everything inside it, telling a control
// typed into, and running a
// command so that its failure is a message box instead of the end of the program.
//
// Threads: main thread only.
#pragma once

#include <functional>
#include <string>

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
// Whether a control is one the user types into (a line, a memo, a spin field): the changes while the
// user types into it make one edit.
bool IsTypingControl(const QWidget* widget);

// The message of a command that failed: "%1" the command's name, "%2" the reason.
inline constexpr const char* kCommandFailedMessage = "\u201E%1\u201C ist fehlgeschlagen:\n%2";
inline constexpr const char* kCommandFailedCaption = "Fehler";

// Runs Action; an exception it throws is shown in a message box over Owner naming What (the command's
// caption, access-key marks dropped) and the reason. Answers whether Action ran to its end.
bool RunGuarded(QWidget* owner, const std::string& what, const std::function<void()>& action);

}  // namespace ost
