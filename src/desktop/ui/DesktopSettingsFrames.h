// The desktop program's editor frames and its settings dialog as widgets: the refresh settings
// (TTessalyPropertyEditorFrame and TPlenwickPropertyEditorFrame, the calendar program's wording
// without "Nicht automatisch wechseln"), the language (TLanguagePropertyEditorFrame) and the user's
// calendars (TCalendarSourcesEditorFrame, the dynamic event tree's settings), registered
// by name so that the settings objects find them, the page of wrapped property objects
// (TIPropertySheetWrapper, with the month and weekday names page), and the settings dialog the tray
// form opens.
//
// Threads: main thread only, after StartUi.
#pragma once

#include "editing/ui/PropertyEditorFrame.h"

namespace ost {

// Registers the frame classes (with those of text objects and effects), installs the settings
// dialog (SetSettingsDialog), the program's shortcut texts and the wait window's widgets.
void InitDesktopUi();
// Takes them back.
void FinalizeDesktopUi();

}  // namespace ost
