// A window in which the user edits the objects of a slide show in the layout designer. Beside the
// designer's view a dock panel holds the property editor with the property pages of the object
// designed (a change that passes the page's checks goes into the object at once, with its undo
// step) and the document's objects, of which a click opens another's designer. The view shows the
// object's preview with the designer's overlay, forwards the mouse to the designer and shows the
// cursor it asks for. The right button (outside a drag) opens the designer's popup menu; Tab switches
// an editor with two paths between them; Ctrl+Z takes back the last change; Ctrl+S saves the
// document (to a temporary file beside it, renamed when complete); Escape or closing the window asks
// before dropping unsaved changes.
//
// Threads: main thread (the toolkit's GUI thread).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ost {

class TSlideShow;
class TSlideShowObject;

// The window's texts.
inline constexpr const char* kPreviewEditorCaption = "Layout-Designer";
inline constexpr const char* kDropChangesQuestion = "Die Änderungen wurden nicht gespeichert. Jetzt speichern?";
inline constexpr const char* kSaveFailedMessage = "Die Datei konnte nicht gespeichert werden.";
inline constexpr const char* kPropertyPanelCaption = "Eigenschaften";
inline constexpr const char* kObjectListLabel = "Objekte:";
inline constexpr const char* kNoDesignerMessage = "F\u00FCr dieses Objekt gibt es keinen Layout-Designer.";
// The names of what a failure message says failed.
inline constexpr const char* kMenuAction = "Kontextmen\u00FC";
inline constexpr const char* kMouseAction = "Bearbeiten mit der Maus";
inline constexpr const char* kUndoAction = "R\u00FCckg\u00E4ngig";
inline constexpr const char* kSaveAction = "Speichern";
inline constexpr const char* kOpenAction = "Objekt \u00F6ffnen";
inline constexpr const char* kPageAction = "Eigenschaften \u00FCbernehmen";

// Opens the preview editor of Objects[Index] in a window over a Width x Height view and runs it until
// the window closes; Objects (the objects of Show) are listed to pick from. A picture object is laid
// out through its picture part, its caption part's pages shown. Show is saved to FileName. Answers 0, or 1 with Error set when the object
// has no preview editor or cannot be shown. Makes the toolkit's application object when there is
// none.
int RunPreviewEditorWindow(TSlideShow& show, const std::vector<TSlideShowObject*>& objects, std::size_t index,
                           const std::string& fileName, int width, int height, std::string& error);

}  // namespace ost
