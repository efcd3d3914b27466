// The dock panel that hosts one tool view, as a toolkit dock widget: the view's widget fills it, and
// while the panel floats the small floating controls show above the view: "Dockbar" pins the panel
// (its caption becomes "Fixiert", the button stays down and the panel docks nowhere; the caption shows
// in the current language and follows a switch, and names the button for screen readers) and a second
// click releases it (a pinned panel ignores the double click on its title that docks a floating
// one); "Schließen" closes the panel. Docking hides the controls again, and the view
// hears each change of the floating state (TView::FloatingChanged). A floating panel that may dock is
// a tool window, a pinned one an ordinary sizeable window. The wheel turned over the panel goes to
// its view (TView::DoMouseWheel); what the view leaves goes on to the panel's parents.
//
// Threads: main thread only.
#pragma once

#include "editing/ViewTools.h"

class QDockWidget;
class QWidget;

namespace ost {

// A new dock panel under Parent, named ObjectName, hosting ViewWidget (taken over; may be nullptr)
// for View (may be nullptr; not owned, must outlive the panel).
QDockWidget* CreateViewDockPanel(QWidget* parent, const char* objectName, TView* view, QWidget* viewWidget);
// Makes a panel made by CreateViewDockPanel float: at the top-left corner it last had floating, else
// where it lies on the screen when its window exists, else at the screen's origin. Nothing when it
// floats already. (Floating by the panel's title bar keeps the toolkit's own placement, which follows
// the same rule.)
void FloatViewDockPanel(QWidget* dockPanel);
// The state and the floating controls behind a panel made by CreateViewDockPanel; nullptr for other
// widgets.
TViewDockPanel* ViewDockPanelOf(QWidget* dockPanel);
TFloatingViewControls* FloatingViewControlsOf(QWidget* dockPanel);

}  // namespace ost
