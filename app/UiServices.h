// The toolkit's answers to the program's service interfaces: the screen the wallpaper is made for,
// the balloons of notification hints, and the single-instance question.
#pragma once

namespace ost {

// Installs the screen and the question (before the modules start) and registers the balloons with
// the interface factory (after they started).
void InstallUiScreenAndQuestion();
void RegisterUiBalloons();
void UninstallUiServices();

}  // namespace ost
