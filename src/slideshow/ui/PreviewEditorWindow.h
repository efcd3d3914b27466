// A window in which the user edits one slide-show object in the layout designer: it shows the
// object's preview with the designer's overlay, forwards the mouse to the designer and shows the
// cursor it asks for. The right button (outside a drag) opens the designer's popup menu; Tab switches
// an editor with two paths between them; Ctrl+Z takes back the last change; Ctrl+S saves the
// document (to a temporary file beside it, renamed when complete); Escape or closing the window asks
// before dropping unsaved changes.
//
// Threads: main thread (the toolkit's GUI thread).
#pragma once

#include <string>

namespace ost {

class TSlideShow;
class TSlideShowObject;

// The window's texts.
inline constexpr const char* kPreviewEditorCaption = "Layout-Designer";
inline constexpr const char* kDropChangesQuestion = "Die Änderungen wurden nicht gespeichert. Jetzt speichern?";
inline constexpr const char* kSaveFailedMessage = "Die Datei konnte nicht gespeichert werden.";
// The names of what a failure message says failed.
inline constexpr const char* kMenuAction = "Kontextmen\u00FC";
inline constexpr const char* kMouseAction = "Bearbeiten mit der Maus";
inline constexpr const char* kUndoAction = "R\u00FCckg\u00E4ngig";
inline constexpr const char* kSaveAction = "Speichern";

// Opens Object's preview editor in a window over a Width x Height view and runs it until the window
// closes; Show is saved to FileName. Answers 0, or 1 with Error set when the object has no preview
// editor or cannot be shown. Makes the toolkit's application object when there is none.
int RunPreviewEditorWindow(TSlideShow& show, TSlideShowObject* object, const std::string& fileName,
                           int width, int height, std::string& error);

}  // namespace ost
