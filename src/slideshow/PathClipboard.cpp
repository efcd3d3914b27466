/*
 * Moves a whole TMovementPath through a clipboard and connects an overlay's copy, paste and
 * can-paste events to that transfer. Copying writes the path into the format's own stream through
 * a chunked writer. The format goes to the clipboard only once writing and Finish have both
 * succeeded. Pasting reads the format back, checks the stream's format type, loads into a scratch
 * path and assigns it only on success. TPathClipboardHooks finds the editor anew from each event's
 * sender and takes the clipboard from GetClipboard on each call.
 */
#include "slideshow/PathClipboard.h"

#include "persistence/ZirpStreamWinTypes.h"
#include "slideshow/ClipboardFormats.h"
#include "slideshow/SlideShowObjectListImp.h"

namespace ost {

namespace {

// Written as both format type and version; a paste checks only the type.
constexpr std::int32_t kPathFormat = 1281;

}  // namespace

bool CopyMovementPath(TMovementPath& path, IClipboard& clipboard) {
  TCustomStreamClipboardFormat format(kMovementPathFormat);
  bool ok = false;
  try {
    TZirpStreamWinTypes z(&format.Stream(), zmCreate);
    z.SetFormatType(kPathFormat);
    z.SetFormatVersion(kPathFormat);
    ok = path.SaveToStream(z) && z.Finish();
  } catch (const std::exception&) {
    ok = false;
  }
  // A failed write leaves the clipboard as it was.
  if (!ok) return false;
  TClipboardItems items;
  format.AddTo(items);
  return clipboard.SetData(items);
}

bool ClipboardHasMovementPath(IClipboard& clipboard) { return clipboard.HasFormat(kMovementPathFormat); }

bool PasteMovementPath(IClipboard& clipboard, TMovementPath& path) {
  TCustomStreamDataFormat format(kMovementPathFormat);
  if (!format.ReadFrom(clipboard)) return false;
  // Loaded into a scratch path so that a damaged stream leaves the target untouched.
  TMovementPath read;
  try {
    const TOwned<TZirpStreamWinTypes> z = format.CreateZirpStream();
    if (!z || z->GetFormatType() != kPathFormat || !read.LoadFromStream(*z)) return false;
  } catch (const std::exception&) {
    return false;  // not a path: nothing is pasted
  }
  path.Assign(read);
  return true;
}

void TPathClipboardHooks::Connect(IInterface* overlay) {
  const Ref<IPathClipboard> clipboard = overlay ? QueryAs<IPathClipboard>(overlay) : nullptr;
  if (!clipboard) return;
  clipboard->SetOnCopyPath(TPathClipboardEvent::Of<&TPathClipboardHooks::Copy>(this));
  clipboard->SetOnPastePath(TPathClipboardEvent::Of<&TPathClipboardHooks::Paste>(this));
  clipboard->SetOnCanPastePath(TCanPastePathEvent::Of<&TPathClipboardHooks::CanPaste>(this));
}

void TPathClipboardHooks::Copy(IInterface* sender) {
  const Ref<IItemVisualDesignHelper> editor = sender ? QueryAs<IItemVisualDesignHelper>(sender) : nullptr;
  if (TMovementPath* path = editor ? editor->GetPath() : nullptr) CopyMovementPath(*path, *GetClipboard());
}

void TPathClipboardHooks::Paste(IInterface* sender) {
  const Ref<IItemVisualDesignHelper> editor = sender ? QueryAs<IItemVisualDesignHelper>(sender) : nullptr;
  // Without an editor path there is nothing to replace, so the clipboard is not read.
  if (!editor || !editor->GetPath()) return;
  TMovementPath pasted;
  if (PasteMovementPath(*GetClipboard(), pasted)) editor->AssignPath(pasted);
}

bool TPathClipboardHooks::CanPaste() { return ClipboardHasMovementPath(*GetClipboard()); }

}  // namespace ost
