// The layout designer's right-click menu on the toolkit: the program's one menu form
// (GetVisualDesignDummyForm) shown as a context menu, with the duration, rotation and manual entry
// dialogs of editing/ui behind its commands.
//
// A host window calls ShowVisualDesignPopupMenu with the overlay under the mouse and the global
// position of the click: the overlay is attached to the form, the states are updated, the menu runs
// and the chosen command is carried out after the menu has closed (so a dialog it opens is not
// stacked over the menu).
//
// Threads: main thread only.
#pragma once

#include "editing/VisualDesignHelperDummyForm.h"

class QMenu;
class QPoint;
class QWidget;

namespace ost {

// Shows the menu for Designer at GlobalPos (screen pixels); Parent owns the menu and the dialogs.
void ShowVisualDesignPopupMenu(IVisualDesignHelper* designer, const QPoint& globalPos, QWidget* parent);

// Installs on the program's menu form a popup proxy (IVisualDesignHelper::GetPopupMenu) over a bar
// popup menu "MoveablePopupMenu" under Parent (editing/ui/BarPopupMenu), which shows this menu for the
// overlay the form serves, at the mouse's position, with Parent owning menu and dialogs. A host that
// uses the overlays' own popup hook calls it once; when Parent goes, its menu goes with it and the
// proxy shows nothing until a host installs it again.
void InstallVisualDesignPopupMenu(QWidget* parent);

// Fills Menu with the form's visible items, as they stand; a triggered item stores its command in
// Chosen. Items are named after the form's items (their object names), images come from the named
// image service when it has them.
void BuildVisualDesignMenu(QMenu* menu, const TVisualDesignHelperDummyForm& form, TDesignMenuCommand* chosen);

// Runs Command on Form; when it fails, a message box over Owner names the command and the reason, and
// the program goes on. Answers whether the command ran to its end.
bool ExecuteVisualDesignCommand(TVisualDesignHelperDummyForm& form, TDesignMenuCommand command, QWidget* owner);

// Gives Form the toolkit's dialogs, owned by Parent (ShowVisualDesignPopupMenu does it).
void ConnectVisualDesignDialogs(TVisualDesignHelperDummyForm& form, QWidget* parent);

}  // namespace ost
