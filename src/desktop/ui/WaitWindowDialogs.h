// The program's user dialogs with the editing layer's wait window: ShowWaitWindow and HideWaitWindow
// open and close the shared wait window (nested calls count, the last hide closes it; its animation
// advances on the main thread), everything else goes to the dialogs given.
//
// Threads: main thread only (as the dialogs themselves).
#pragma once

#include "platform/UserDialogs.h"

namespace ost {

// Dialogs that show the shared wait window and pass the rest to Inner (silent ones when nil).
Ref<IUserDialogs> WithWorkingWindow(Ref<IUserDialogs> inner);

}  // namespace ost
