// Copy and paste of a layout designer's whole movement path through the engine's clipboard (the
// desktop's when the program put it there): the path travels as a stream clipboard format of its own,
// "MovementPath", its payload a chunked stream (format type and version 1281) holding the path as
// documents store it (count, layout mark, keys). Any program of the engine pastes it.
//
// TPathClipboardHooks is what a designer host sets as an overlay's copy and paste handlers
// (IPathClipboard): copy writes the overlay's path, paste replaces it by the clipboard's path, and paste is offered while the clipboard holds a path.
//
// Threads: main thread.
#pragma once

#include "editing/VisualDesignHelperInt.h"
#include "slideshow/ClipboardInt.h"

namespace ost {

inline constexpr const char* kMovementPathFormat = "MovementPath";

// Puts Path on Clipboard (replacing what it held). False when the path could not be written.
bool CopyMovementPath(TMovementPath& path, IClipboard& clipboard);
bool ClipboardHasMovementPath(IClipboard& clipboard);
// Reads the clipboard's path into Path. False (Path unchanged) without one or for a damaged one.
bool PasteMovementPath(IClipboard& clipboard, TMovementPath& path);

class TPathClipboardHooks {
 public:
  // Sets the handlers of Overlay when it offers IPathClipboard (nothing otherwise, or for nil).
  void Connect(IInterface* overlay);

 private:
  void Copy(IInterface* sender);
  void Paste(IInterface* sender);
  bool CanPaste();
};

}  // namespace ost
