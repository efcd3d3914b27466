// The wait window's toolkit side: a small frameless window on top with an animation (a GIF played
// frame by frame by the window's own timer, on the main thread) and a caption line, or the text
// "Bitte warten..." when there is no animation. InstallWorkingWindows gives the wait window of
// editing/ImWorkingImp these windows.
//
// Threads: main thread only, after the toolkit's application object exists.
#pragma once

#include <memory>

#include "editing/ImWorkingImp.h"

namespace ost {

std::unique_ptr<IWorkingWindow> CreateWorkingWindow();
// SetWorkingWindowFactory(CreateWorkingWindow); RemoveWorkingWindows takes it back.
void InstallWorkingWindows();
void RemoveWorkingWindows();

}  // namespace ost
