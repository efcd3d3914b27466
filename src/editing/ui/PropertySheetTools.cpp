#include "editing/ui/PropertySheetTools.h"

#include <QPainter>
#include <QRegion>
#include <QWidget>

namespace ost {

namespace {

// The parent's child widgets in stacking order, the lowest first.
QList<QWidget*> ChildWidgets(const QWidget* parent) {
  return parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
}

}  // namespace

QPoint GetWindowClientOffset(const QWidget* window) {
  if (!window) return {};
  return window->geometry().topLeft() - window->frameGeometry().topLeft();
}

QRect GetControlScreenRect(const QWidget* control) {
  if (!control) return {};
  return {control->mapToGlobal(QPoint(0, 0)), control->size()};
}

bool ControlsOverlap(const QWidget* control, const QWidget* other) {
  return GetControlScreenRect(control).intersects(GetControlScreenRect(other));
}

bool ControlOverlapsRect(const QWidget* control, const QWidget* other, const QRect& r) {
  if (!other) return false;
  return GetControlScreenRect(control).intersects(r.translated(other->mapToGlobal(QPoint(0, 0))));
}

int IndexOfChildControl(const QWidget* parent, const QWidget* control) {
  if (!parent) return -1;
  for (const QWidget* w = control; w; w = w->parentWidget())
    if (w->parentWidget() == parent) return static_cast<int>(ChildWidgets(parent).indexOf(const_cast<QWidget*>(w)));
  return -1;
}

bool DrawParentImage(QWidget* control, QPainter& painter, bool drawSiblings) {
  if (!control || !control->parentWidget()) return false;
  QWidget* parent = control->parentWidget();
  const QRect area = control->geometry();
  painter.save();
  // The parent's own painting (its background and what it draws itself, not its children).
  parent->render(&painter, QPoint(0, 0), QRegion(area), QWidget::DrawWindowBackground);
  for (QWidget* sibling : ChildWidgets(parent)) {
    if (sibling == control) break;  // the rest lie above it
    if (!sibling->isVisible() || !sibling->geometry().intersects(area)) continue;
    if (!drawSiblings) break;
    sibling->render(&painter, sibling->pos() - area.topLeft(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  }
  painter.restore();
  return true;
}

}  // namespace ost
