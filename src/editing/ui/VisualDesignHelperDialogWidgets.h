// The layout designer's dialogs on the toolkit, over their view-models in editing: "Dauer anpassen"
// (a new duration for a path), "Pfad drehen" (an angle and a direction) and the modeless manual
// entry window, which follows the rectangle editor attached last. The number fields are the
// program's spin edits (editing/ui/WexoSpinEditWidget; the two dialogs' fields the second kind,
// editing/ui/WexoCxSpinEditWidget); widgets carry the names of the controls they
// show (edt_Duration, rBtn_Clockwise, XEdit, ...), so that tests and hosts find them.
//
// Threads: main thread only.
#pragma once

#include "editing/VisualDesignHelperDialogs.h"
#include "editing/VisualDesignHelperInt.h"

class QDialog;
class QWidget;

namespace ost {

// The duration dialog over Model (activated: factor 1); disabled but for Cancel while the model is.
QDialog* CreateScaleMovementPathDialog(QWidget* owner, TScaleMovementPathModel& model);
// Runs it modally; True on OK (Model holds the factor).
bool ExecuteScaleMovementPathDialog(QWidget* owner, TScaleMovementPathModel& model);

// The rotation dialog preset from Model; OK writes the entered angle and direction back into it.
QDialog* CreateRotateMovePathDialog(QWidget* owner, TRotateMovePathModel& model);
bool ExecuteRotateMovePathDialog(QWidget* owner, TRotateMovePathModel& model);

// Shows the manual entry window (made on first use, one for the program) for Editor and brings it to
// the front.
void ShowVisualDesignManualTypeIn(QWidget* owner, IRectItemVisualDesignHelper* editor);
// Shows Editor (nullptr: none) in the manual entry window when the window is open; nothing otherwise.
// A host that shows another designer calls it, so that the values typed go to the object shown.
void AttachVisualDesignManualTypeIn(IRectItemVisualDesignHelper* editor);
// The open manual entry window shows its designer's values anew (after an undo has read the object
// back), dropping what was typed and not yet taken; nothing when the window is not open.
void RefreshVisualDesignManualTypeIn();
// The window while it exists; nullptr otherwise.
QWidget* VisualDesignManualTypeInWindow();
// Closes and frees the window (at exit; closing it by hand frees it as well).
void FreeVisualDesignManualTypeIn();

}  // namespace ost
