#include "editing/ui/PropertyViewWidget.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "editing/ui/PropertySheetTools.h"

namespace ost {

namespace {

class TPropertyViewWidget : public QWidget, public IPropertyViewHost {
 public:
  explicit TPropertyViewWidget(QWidget* parent) : QWidget(parent), view_(this) {}
  // The sheet's control goes with the view, before the widget's children are deleted.
  ~TPropertyViewWidget() override { view_.SetPropertyList(nullptr, 0); }

  TIPropertyView& View() { return view_; }

  TWindowHandle GetWindow() override { return static_cast<QWidget*>(this); }
  TRect GetClientRect() override { return {0, 0, width(), height()}; }
  TAlign GetAlign() override { return alClient; }
  void SetBounds(const TRect& bounds) override {
    setGeometry(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
  }
  TRect GetBounds() override { return {x(), y(), x() + width(), y() + height()}; }
  void Post(std::function<void()> call) override {
    // Bound to this widget: a call still queued when it goes is dropped.
    QTimer::singleShot(0, this, std::move(call));
  }
  void Invalidate() override { update(); }
  void FitEmbeddedControl(TWindowHandle control) override {
    auto* widget = static_cast<QWidget*>(control);
    if (!widget) return;
    // The view asks for the room the sheet would like, so the dialog around it grows to show it.
    setMinimumSize(widget->sizeHint().expandedTo(minimumSize()));
    widget->setGeometry(rect());
    // What lies behind the view is drawn under the sheet's control, whatever background the control
    // would paint itself.
    if (embedded_ != widget) {
      if (embedded_) embedded_->removeEventFilter(this);
      embedded_ = widget;
      widget->installEventFilter(this);
      widget->update();
    }
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched == embedded_) {
      QPainter painter(embedded_);
      DrawParentImage(embedded_, painter, true);
    }
    return QWidget::eventFilter(watched, event);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    for (QObject* child : children())
      if (auto* widget = qobject_cast<QWidget*>(child)) widget->setGeometry(rect());
    view_.Resized();
  }

 private:
  TIPropertyView view_;
  QPointer<QWidget> embedded_;
};

}  // namespace

QWidget* CreatePropertyViewWidget(QWidget* parent, const char* objectName) {
  auto* widget = new TPropertyViewWidget(parent);
  widget->setObjectName(QString::fromLatin1(objectName));
  return widget;
}

TIPropertyView* PropertyViewOf(QWidget* widget) {
  auto* view = dynamic_cast<TPropertyViewWidget*>(widget);
  return view ? &view->View() : nullptr;
}

}  // namespace ost
