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
  // A parent that does not fill its background shows what lies behind it in turn.
  const bool seeThrough = !parent->autoFillBackground() && !parent->isWindow() && parent->parentWidget();
  if (seeThrough) {
    painter.save();
    painter.translate(-area.topLeft());
    DrawParentImage(parent, painter, drawSiblings);
    painter.restore();
  }
  // The parent's own painting (with its background unless it lets through what lies behind), not
  // its children.
  parent->render(&painter, QPoint(0, 0), QRegion(area),
                 seeThrough ? QWidget::RenderFlags() : QWidget::RenderFlags(QWidget::DrawWindowBackground));
  // The siblings below the control in the stacking order that overlap it and that the painting
  // reaches; the rest lie above it.
  const QList<QWidget*> children = ChildWidgets(parent);
  const int below = IndexOfChildControl(parent, control);
  const QRect painted = painter.hasClipping() ? painter.clipBoundingRect().toAlignedRect() : QRect(QPoint(0, 0), area.size());
  for (int i = 0; i < below; ++i) {
    QWidget* sibling = children[i];
    if (!sibling->isVisible() || !ControlsOverlap(sibling, control)) continue;
    if (!drawSiblings) break;
    if (!ControlOverlapsRect(sibling, control, painted)) continue;
    sibling->render(&painter, sibling->pos() - area.topLeft(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  }
  painter.restore();
  return true;
}

}  // namespace ost
