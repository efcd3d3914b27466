// The toolkit's shortcut texts in the program's words: a translator for the toolkit's own shortcut
// context answers its key and modifier names from desktop/TranslateableShortcuts, so menus show
// "Strg+Entf". Installed by InitDesktopUi.
//
// Threads: main thread only, after StartUi.
#pragma once

namespace ost {

void InstallShortcutTexts();
void RemoveShortcutTexts();

}  // namespace ost
