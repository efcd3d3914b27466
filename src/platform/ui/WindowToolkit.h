// What every window of the windowing toolkit needs, in the programs and in the tools' windowed verbs:
// a display to show on (asked before the toolkit's application object is made, which without one
// ends the process) and the toolkit's own texts in the program's language.
//
// Threads: main thread only.
#pragma once

#include <string>

namespace ost {

// Why no window can be shown here, as one line ("no display to show the window on ..."); "" when the
// display the toolkit would use answers. A platform that needs no display server (offscreen, vnc) or
// a list of platforms to fall back on is left to the toolkit.
std::string WindowDisplayProblem();

// The toolkit's standard buttons and its file dialog (labels, buttons, tool tips, menus, messages,
// the columns of its file list) show the texts the program's own dialogs use, in the localizer's
// current language, in every window of the application object that exists; again after a new one
// was made. RemoveToolkitTexts takes them off before the application object goes.
void InstallToolkitTexts();
void RemoveToolkitTexts();

}  // namespace ost
