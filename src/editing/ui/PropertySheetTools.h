// The geometry helpers of the property sheets on the toolkit's widgets: a widget's rectangle on the
// screen, whether two widgets (or a widget and a rectangle of another) overlap, which child of a
// parent holds a widget, and painting what lies behind a widget (its parent and the siblings below
// it), so that a widget can look transparent. The offset of a window's client origin inside its
// window rectangle is not offered: a widget's client area starts at its own origin, the frame being
// the window manager's, so no caller has a use for it.
//
// Threads: main thread only.
#pragma once

class QPainter;
class QRect;
class QWidget;

namespace ost {

// Control's rectangle in screen coordinates; empty for nullptr.
QRect GetControlScreenRect(const QWidget* control);
// Their screen rectangles intersect.
bool ControlsOverlap(const QWidget* control, const QWidget* other);
// Control's screen rectangle intersects R, a rectangle in Other's coordinates.
bool ControlOverlapsRect(const QWidget* control, const QWidget* other, const QRect& r);
// The index among Parent's child widgets of the child that is Control or holds it; -1 when Control
// is not inside Parent.
int IndexOfChildControl(const QWidget* parent, const QWidget* control);
// Paints into Painter, in Control's coordinates, what lies behind Control: its parent's own
// painting (and, for a parent that does not fill its background, what lies behind the parent first),
// then each visible sibling below Control in the stacking order that overlaps it and the painter's
// clip (the walk stops at the first overlapping sibling when DrawSiblings is false). False for
// nullptr or a widget without a parent. The property view paints its sheet's background so.
bool DrawParentImage(QWidget* control, QPainter& painter, bool drawSiblings);

}  // namespace ost
