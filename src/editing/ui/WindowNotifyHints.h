// Notification hints for the editor windows of the tools: a process that runs an editor window but
// not the desktop program (no balloon service, no timer manager) shows the hints its fields ask for
// (the spin edits' range messages) as balloons of the toolkit, each closing after its display time.
// Every tool window with spin edits (qvstool edit, pwttool edit) registers them while it is open.
//
// Threads: main thread only.
#pragma once

namespace ost {

// Registers the hints for INotifyHint (for a process whose start-up registered none); True when it
// did.
bool RegisterWindowNotifyHints();
// Takes back what RegisterWindowNotifyHints registered; a balloon still on screen closes with it.
void UnregisterWindowNotifyHints();

}  // namespace ost
