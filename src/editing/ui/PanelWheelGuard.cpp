#include "editing/ui/PanelWheelGuard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace ost {

namespace {

// Sees the application's events: a field of the panel loses the wheel from its focus policy as it is
// readied for showing (before the toolkit would hand it the focus for a wheel turn), and a turn over a
// field without the focus is taken from the field.
class TWheelFilter : public QObject {
 public:
  explicit TWheelFilter(QWidget* panel) : panel_(panel) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::Wheel && type != QEvent::Polish && type != QEvent::Show) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !panel_ || !panel_->isAncestorOf(widget)) return false;
    if (type != QEvent::Wheel) {
      // Clicks and Tab still give it the focus.
      if ((widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus) widget->setFocusPolicy(Qt::StrongFocus);
      return false;
    }
    if (!(qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QComboBox*>(widget)) || widget->hasFocus())
      return false;
    // Ignored and taken from the field: the toolkit hands it on to the field's parents.
    event->ignore();
    return true;
  }

 private:
  QPointer<QWidget> panel_;
};

}  // namespace

TPanelWheelGuard::TPanelWheelGuard(QWidget* panel) : filter_(std::make_unique<TWheelFilter>(panel)) {
  qApp->installEventFilter(filter_.get());
}

TPanelWheelGuard::~TPanelWheelGuard() {
  if (qApp) qApp->removeEventFilter(filter_.get());
}

}  // namespace ost
