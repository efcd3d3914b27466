/*
 * Toolkit-side helpers that hand widgets to the toolkit-free tools of editing/ViewTools. Silent
 * wraps a widget's getter and setter with a hold that blocks the widget's signals, and each
 * Set...Silently helper passes such a wrapper to SetValueSilently. TWidgetNode presents the widget
 * tree as IEnableable nodes for the recursive enabling. RunGuarded catches whatever the action
 * throws and reports it in a localized message box.
 */
#include "editing/ui/ControlTools.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QWidget>

#include <string>
#include <vector>

#include "editing/ViewTools.h"
#include "platform/Localizer.h"

namespace ost {

namespace {

// The widget tree as ViewTools walks it.
class TWidgetNode : public IEnableable {
 public:
  explicit TWidgetNode(QWidget* widget) : widget_(widget) {}
  // Each call rebuilds children_, so nodes handed out by an earlier call are gone. The pointers
  // are taken only after every child has been added, because emplace_back may move the nodes it
  // already holds.
  std::vector<IEnableable*> Children() override {
    children_.clear();
    for (QWidget* child : widget_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      children_.emplace_back(child);
    std::vector<IEnableable*> nodes;
    for (TWidgetNode& node : children_) nodes.push_back(&node);
    return nodes;
  }
  void SetEnabled(bool enabled) override { widget_->setEnabled(enabled); }

 private:
  QWidget* widget_;
  std::vector<TWidgetNode> children_;
};

template <class TWidget, class TValue>
TSilentSetterControl<TValue> Silent(TWidget* widget, TValue (TWidget::*get)() const, void (TWidget::*set)(TValue)) {
  // The blocker lives in a shared pointer, so every copy of the hold callback starts and ends the
  // same QSignalBlocker: holding blocks the widget's signals, and releasing resets the blocker so
  // the old signal state returns.
  auto blocker = std::make_shared<std::unique_ptr<QSignalBlocker>>();
  return {[widget, get] { return (widget->*get)(); }, [widget, set](TValue value) { (widget->*set)(value); },
          [widget, blocker](bool held) {
            if (held)
              *blocker = std::make_unique<QSignalBlocker>(widget);
            else
              blocker->reset();
          }};
}

}  // namespace

void SetRadioButtonCheckedSilently(QAbstractButton* button, bool checked) {
  if (button) SetValueSilently(Silent(button, &QAbstractButton::isChecked, &QAbstractButton::setChecked), checked);
}

void SetComboBoxItemIndexSilently(QComboBox* comboBox, int index) {
  if (comboBox) SetValueSilently(Silent(comboBox, &QComboBox::currentIndex, &QComboBox::setCurrentIndex), index);
}

void SetListBoxItemIndexSilently(QListWidget* listBox, int index) {
  if (listBox) SetValueSilently(Silent(listBox, &QListWidget::currentRow, &QListWidget::setCurrentRow), index);
}

void SetControlEnabledRecursive(QWidget* control, bool enabled) {
  if (!control) return;
  TWidgetNode node(control);
  ost::SetControlEnabledRecursive(node, enabled);
}

bool IsTypingControl(const QWidget* widget) {
  // Any widget that is none of these three kinds, including nullptr, answers false.
  return dynamic_cast<const QLineEdit*>(widget) || dynamic_cast<const QPlainTextEdit*>(widget) ||
         dynamic_cast<const QAbstractSpinBox*>(widget);
}

bool RunGuarded(QWidget* owner, const std::string& what, const std::function<void()>& action) {
  std::string reason;
  try {
    action();
    return true;
  } catch (const std::exception& e) {
    reason = e.what();
  } catch (...) {
    // Not a standard exception: it carries no text to show.
    reason = "?";
  }
  // The command and the reason in the user interface's language.
  reason = TrMessage(reason);
  // Example: "&Save && Close" becomes "&Save \x01 Close", then "Save \x01 Close" once the access
  // mark is removed, then "Save & Close".
  QString name = QString::fromStdString(Tr(what));
  // "&&" stands for one ampersand, a single "&" marks the access key.
  name.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QLatin1Char('\x01'), QLatin1Char('&'));
  QMessageBox::critical(owner, QString::fromStdString(Tr(kCommandFailedCaption)),
                        QString::fromStdString(Tr(kCommandFailedMessage)).arg(name, QString::fromStdString(reason)));
  return false;
}

}  // namespace ost
