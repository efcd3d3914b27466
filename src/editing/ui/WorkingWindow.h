// The wait window's toolkit side: a small frameless window on top with an animation (a GIF, or the
// frames given, played frame by frame as the wait window's animation thread steps it) and a caption
// line, or the text "Bitte warten..." when there is no animation. InstallWorkingWindows gives the wait
// window of editing/ImWorkingImp these windows.
//
// Threads: main thread, after the toolkit's application object exists; AdvanceFrame on any thread
// (the step is posted to the window, which shows it on the main thread).
#pragma once

#include <memory>

#include "editing/ImWorkingImp.h"

namespace ost {

std::unique_ptr<IWorkingWindow> CreateWorkingWindow();
// SetWorkingWindowFactory(CreateWorkingWindow); RemoveWorkingWindows takes it back.
void InstallWorkingWindows();
void RemoveWorkingWindows();

}  // namespace ost
