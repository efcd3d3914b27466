// The layout designer's tool bar: a row of bitmap buttons, one for each command of the designer's menu
// that has an image, showing the image through a sub image list of the menu's image names (drawn
// disabled while the command cannot run). A click runs the command on the designer shown, as the
// menu entry would (guarded: a failure is a message box naming it). The buttons follow the menu's
// states: a command the designer cannot run is disabled, a checked entry (the key's frame size) is
// latched.
//
// Threads: main thread only.
#pragma once

#include <functional>

#include "editing/VisualDesignHelperInt.h"

class QWidget;

namespace ost {

struct TVisualDesignToolBarHost {
  // The designer the commands go to (nil: every button disabled).
  std::function<IVisualDesignHelper*()> Designer;
  // Called before a command runs, with the overlay the menu form now serves.
  std::function<void(IVisualDesignHelper* overlay)> BeforeCommand;
  // Called after a command ran (also after a failed one): the host redraws.
  std::function<void()> AfterCommand;
};

// A new tool bar under Parent, named ObjectName; Parent owns the dialogs the commands open.
QWidget* CreateVisualDesignToolBar(QWidget* parent, const char* objectName, TVisualDesignToolBarHost host);
// Brings the buttons' enabled and latched states up to date for the designer shown.
void UpdateVisualDesignToolBar(QWidget* toolBar);

}  // namespace ost
