// A window in which the user edits the objects of a slide show in the layout designer. Beside the
// designer's view a dock panel holds the property editor with the property pages of the object
// designed (a change that passes the page's checks goes into the object at once, with its undo
// step) and the document's objects (each by its file or kind and caption), of which a click opens
// another's designer. In that list (Alt+O) Ctrl+C copies the selected objects to the desktop's
// clipboard (another window, also of another process, pastes them), Ctrl+X cuts them, Ctrl+V pastes
// the clipboard's objects after the current one, Ctrl+Up and Ctrl+Down move the selected objects
// one place; each of these is one undo step. The view shows the object's preview with the
// designer's overlay (with a margin around the content, so that grips on its edges show whole),
// forwards the mouse to the designer and shows the cursor it asks for; every change the designer
// makes, from the view, its menu, the tool bar or the manual entry, is drawn at once, and the
// manual entry follows the object shown. The right button (outside a drag) opens the designer's
// popup menu; Tab switches an editor with two paths between them; Ctrl+Z takes back the last change
// (each change is one step) from any of the window's windows, whatever control has the focus (the
// fields keep no undo of their own and show the values taken back); the wheel over the panel changes
// a field only when the user gave it the focus; a pasted copy gets GUIDs of its own; Ctrl+S saves
// the document (to a temporary file beside it, renamed when complete), Ctrl+Shift+S saves it under
// another name; a file that must not be written (read-only by its permission bits) or a save that
// fails is said with file and reason, in the window and through Complain, and the user saves
// elsewhere or goes on. Escape or closing the window asks
// before dropping unsaved changes. The pictures are decoded off the GUI thread; until one arrives
// the view says so, and a picture that cannot be shown is named in the view and through Complain.
//
// Threads: main thread (the toolkit's GUI thread); the picture decodes run on a thread of their own.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace ost {

class TSlideShow;
class TSlideShowObject;

// The window's texts.
inline constexpr const char* kPreviewEditorCaption = "Layout-Designer";
inline constexpr const char* kDropChangesQuestion = "Die Änderungen wurden nicht gespeichert. Jetzt speichern?";
// "%s" the file; the reason follows on a line of its own.
inline constexpr const char* kSaveFailedMessage = "Die Datei \"%s\" kann nicht gespeichert werden.";
inline constexpr const char* kShowFileFilter = "Diashows (*.qvs)";
inline constexpr const char* kPropertyPanelCaption = "Eigenschaften";
inline constexpr const char* kObjectListLabel = "&Objekte:";
inline constexpr const char* kNoDesignerMessage = "F\u00FCr dieses Objekt gibt es keinen Layout-Designer.";
// The names of what a failure message says failed.
inline constexpr const char* kMenuAction = "Kontextmen\u00FC";
inline constexpr const char* kMouseAction = "Bearbeiten mit der Maus";
inline constexpr const char* kUndoAction = "R\u00FCckg\u00E4ngig";
inline constexpr const char* kSaveAction = "Speichern";
inline constexpr const char* kOpenAction = "Objekt \u00F6ffnen";
inline constexpr const char* kPageAction = "Eigenschaften \u00FCbernehmen";
inline constexpr const char* kCopyAction = "Kopieren";
inline constexpr const char* kCutAction = "Ausschneiden";
inline constexpr const char* kPasteAction = "Einf\u00FCgen";
inline constexpr const char* kMoveAction = "Verschieben";
// Why copying or pasting objects failed.
inline constexpr const char* kCopyFailedMessage = "Die Objekte konnten nicht in die Zwischenablage kopiert werden.";
inline constexpr const char* kPasteFailedMessage =
    "Die Objekte aus der Zwischenablage konnten nicht eingef\u00FCgt werden.";
inline constexpr const char* kUndoRecordFailedMessage =
    "Ein Objekt konnte nicht f\u00FCr das R\u00FCckg\u00E4ngigmachen gesichert werden und wurde nicht gel\u00F6scht.";

// Opens the preview editor of Objects[Index] in a window over a Width x Height view and runs it until
// the window closes; Objects (the objects of Show) are listed to pick from. A picture object is laid
// out through its picture part, its caption part's pages shown. Show is saved to FileName. Complain
// gets a line for standard error ("FILE: what is wrong") for each save that fails and each picture
// that cannot be shown. Grid, when not 0, is the view's grid (editing/DesignViewGrid.h): about Grid
// cells along the longer side of the view's content, to which drags snap (Ctrl held: no snapping).
// Answers 0; 2 when the window closed after a save the user asked for had failed (said through
// Complain) and none succeeded after it; or 1 with Error set when the object has no preview editor
// (Error names the object by its index) or cannot be shown. Makes the toolkit's application object when there is none (1 with Error saying so
// when there is no display to show on), its own dialogs in the program's language.
int RunPreviewEditorWindow(TSlideShow& show, const std::vector<TSlideShowObject*>& objects, std::size_t index,
                           const std::string& fileName, int width, int height, std::string& error,
                           const std::function<void(const std::string&)>& complain = {}, int grid = 0);

}  // namespace ost
