// The toolkit's answers to the program's service interfaces: the screen the wallpaper is made for,
// the balloons of notification hints, the single-instance question, and the about, language and logo
// windows.
#pragma once

namespace ost {

// Installs the screen and the question (before the modules start) and registers the balloons with
// the interface factory (after they started).
void InstallUiScreenAndQuestion();
void RegisterUiBalloons();
// Installs the about dialog's, the language dialog's and the logo's windows and the user dialogs
// (wait window, messages, render errors) before the start-up, which may show the language dialog.
void InstallUiForms();
void UninstallUiServices();

}  // namespace ost
