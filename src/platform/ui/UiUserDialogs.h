// The user dialogs of platform/UserDialogs.h in the toolkit: the wait window is a small frameless
// window in the screen's centre, ShowMessage a modal message box, ShowError a message box with the
// error icon that opens and returns at once (it lives in the main event loop until the user closes
// it, so nothing that runs meanwhile waits inside a nested loop). The boxes carry the program's
// display name as their title.
//
// Threads: main thread only, after StartUi; the dialogs close when the object goes (before StopUi).
#pragma once

#include "platform/UserDialogs.h"

namespace ost {

Ref<IUserDialogs> CreateUiUserDialogs();

}  // namespace ost
