// The program's windowing toolkit behind toolkit-free functions: the application object, the main
// thread's event loop (which also serves the work other threads hand to the main thread, see
// platform/MainThread.h), the primary screen, the tray view and the message boxes before the tray
// exists.
//
// Threads: everything on the main thread, except GetPrimaryScreen, which any thread may call (it
// answers what the main thread last saw of the screen).
#pragma once

#include <functional>
#include <string>

#include "platform/Geometry.h"
#include "platform/HookId.h"
#include "platform/Interface.h"
#include "platform/ui/TrayViewInt.h"

namespace ost {

// Makes the application object over the program's arguments and routes the main-thread work
// through its event loop. False (with the reason on stderr) when there is no display to show on.
// From then on SIGTERM, SIGINT and SIGHUP end the event loop (a second one ends the program at
// once), and the toolkit's standard buttons read as the program's own ("Ja", "Nein", "Abbrechen").
bool StartUi(int& argc, char** argv);
// The name dialogs show as their caption and in "Beim Start von ...". Every window shows the title
// the program gives it and nothing more: the name is kept here, not handed to the toolkit, which
// would append " — <name>" to every title not ending with it ("Norvik Plenwick - Einstellungen —
// Plenwick"). UiDisplayName answers it (the toolkit's application name until one is set).
void SetUiDisplayName(const std::string& name);
std::string UiDisplayName();
// The title a window shows for Caption: Caption itself, the display name for none.
std::string UiWindowTitle(const std::string& caption);
// Runs the event loop until QuitEventLoop or the view's Quit; answers the loop's exit code. An end
// asked for before (a signal during the start) returns at once.
int RunEventLoop();
// Ends the event loop and every modal dialog's loop once the calls under way have returned.
void QuitEventLoop();
// Called when the desktop session ends (before the session manager ends the program), on the main
// thread; nil for none.
inline constexpr THookId kSessionEndHandlerHook{"SetSessionEndHandler"};
void SetSessionEndHandler(std::function<void()> handler);
// Lets go of the application object and of the main-thread routing.
void StopUi();

// The primary screen's size and work area (the part panels leave free), in pixels; False before
// StartUi or without a screen.
bool GetPrimaryScreen(TSize& size, TRect& workArea);

// The icon in the notification area with its menu, the form's timer and the message boxes.
Ref<ITrayView> CreateTrayView();

// A question with the buttons Yes and No; True for Yes.
bool AskYesNo(const std::string& caption, const std::string& text);

}  // namespace ost
