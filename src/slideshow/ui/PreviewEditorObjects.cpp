/*
 * Backs the layout designer window's object list and view without the toolkit. ListedObjects gives
 * the rows, and PickedObjects turns selected rows into the topmost objects among them. The copy,
 * remove, paste and move helpers then act on those objects, and remove and move bracket their
 * changes as one undo step. DocumentBytes lets the window tell unsaved changes by comparing saves
 * byte for byte, and PictureFailureOf feeds the view's message. UndoMovesObjects reads the undo
 * list to decide whether the next undo changes which objects exist.
 */
#include "slideshow/ui/PreviewEditorObjects.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "framework/FileReferencesInt.h"
#include "platform/Localizer.h"
#include "platform/Streams.h"
#include "slideshow/BaseBitmapSlideShowObject.h"
#include "slideshow/ClipboardInt.h"
#include "slideshow/ParticleSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectInt.h"
#include "slideshow/SlideShowObjectListImp.h"
#include "slideshow/TextSlideShowObjectInt.h"
#include "slideshow/UndoList.h"
#include "slideshow/ui/PreviewEditorWindow.h"

namespace ost {

TSlideShowObject* DesignedObject(TSlideShowObject* obj) {
  const Ref<IObjectParts> parts = QueryAs<IObjectParts>(obj);
  TSlideShowObject* main = parts ? parts->GetMainPart() : nullptr;
  return main ? main : obj;
}

// The stream's bytes are copied whole, so two calls compare equal only when the saved documents
// match byte for byte.
std::string DocumentBytes(TSlideShow& show) {
  TMemoryStream m;
  if (!show.SaveToStream(m)) return {};
  return std::string(static_cast<const char*>(m.GetMemory()), static_cast<std::size_t>(m.GetSize()));
}

TPictureFailure PictureFailureOf(TSlideShowObject* object) {
  TPictureFailure failure;
  const Ref<IFileReferences> files = QueryAs<IFileReferences>(object);
  // Particle objects are checked first and return here: they count as failed when they name at
  // least one file but hold no bitmap, and their first file name is reported for all.
  if (auto* particles = dynamic_cast<TParticleSlideShowObject*>(object)) {
    const Ref<IStringList> names = particles->GetFileList();
    failure.Failed = names->GetCount() > 0 && particles->GetBitmapCount() == 0;
    if (failure.Failed) {
      failure.FileName = names->Get(0);
      failure.Reason = particles->GetParticleLoadError();
    }
    return failure;
  }
  auto* bitmap = dynamic_cast<TBaseBitmapSlideShowObject*>(object);
  // No failure when the object is no bitmap object, has no file reference or stored name, or its
  // load state is anything but failed.
  if (!bitmap || !files || files->GetStoredFileName().empty() || bitmap->GetLoadState() != kLoadStateFailed)
    return failure;
  failure.Failed = true;
  failure.FileName = files->GetStoredFileName();
  failure.Reason = bitmap->GetLoadError();
  return failure;
}

std::string ObjectListCaption(TSlideShowObject& obj) {
  std::string caption;
  if (const Ref<IFileReferences> files = QueryAs<IFileReferences>(&obj))
    caption = std::filesystem::path(files->GetStoredFileName()).filename().string();
  // The kind's name is the fallback when there is no file reference or the stored name has no file
  // part.
  if (caption.empty()) caption = Tr(obj.GetName());
  // An object of parts: the text of its caption part (the part that answers the editable text).
  if (const Ref<IObjectParts> parts = QueryAs<IObjectParts>(&obj)) {
    // The first part with non-empty text wins, giving for example "a.jpg – „Titel“".
    for (std::int32_t i = 0; i < parts->GetPartCount(); ++i) {
      const Ref<IEditableText> text = QueryAs<IEditableText>(parts->GetPart(i));
      const std::string shown = text ? text->GetWideText() : std::string();
      if (!shown.empty()) {
        caption += " \u2013 \u201E" + shown + "\u201C";
        break;
      }
    }
  }
  return caption;
}

std::vector<TSlideShowObject*> ListedObjects(TSlideShow& show) {
  std::vector<TSlideShowObject*> all;
  show.CollectObjects(all);
  // Components are left out because their parts are shown on their owner's line.
  std::erase_if(all, [](TSlideShowObject* obj) { return QueryAs<IObjectComponent>(obj) != nullptr; });
  return all;
}

std::vector<TSlideShowObject*> PickedObjects(const std::vector<TSlideShowObject*>& objects, std::vector<int> rows) {
  // Rows follow pre-order, so sorting puts an ancestor before its descendants. For rows {3, 1},
  // where 3 is a child of 1, object 1 is taken and object 3 is skipped.
  std::sort(rows.begin(), rows.end());
  std::vector<TSlideShowObject*> picked;
  for (const int row : rows) {
    if (row < 0 || static_cast<std::size_t>(row) >= objects.size()) continue;
    TSlideShowObject* obj = objects[static_cast<std::size_t>(row)];
    if (std::none_of(picked.begin(), picked.end(), [obj](TSlideShowObject* p) { return IsInSubtreeOf(obj, p); }))
      picked.push_back(obj);
  }
  return picked;
}

void CopyObjectsToClipboard(const std::vector<TSlideShowObject*>& objects) {
  // A view of the objects: the list writes them as they are and touches none of them.
  TOwned<TSlideShowObjectList> selection = MakeOwned<TSlideShowObjectList>(nullptr, false);
  for (TSlideShowObject* obj : objects) selection->Add(obj);
  if (!selection->CopyToClipboard()) throw std::runtime_error(kCopyFailedMessage);
}

void RemoveObjectsAsOneStep(TSlideShow& show, const std::vector<TSlideShowObject*>& objects) {
  TSlideShowUndoList* undo = show.GetUndoList();
  if (undo) undo->BeginStep("", kUndoDelete, 0);
  try {
    for (TSlideShowObject* obj : objects) {
      TSlideShowObjectList* owner = obj->OwnerList();
      if (!owner) continue;
      // Recording comes before removal so the step holds the object at the place it has at that
      // moment; objects without an owner list are skipped unrecorded.
      if (undo && !undo->RecordObject(obj, true)) throw std::runtime_error(kUndoRecordFailedMessage);
      owner->RemoveObject(obj, true);
    }
  } catch (...) {
    // What went already stays recorded.
    if (undo) undo->EndStep();
    throw;
  }
  if (undo) undo->EndStep();
}

std::vector<TSlideShowObject*> PasteObjectsAfter(TSlideShow& show, TSlideShowObject* at) {
  TSlideShowObjectList* target = at && at->OwnerList() ? at->OwnerList() : show.GetRootList();
  // Behind the current object the pasted ones take its track.
  const int index = at && at->OwnerList() ? at->Index() + 1 : -1;
  std::vector<TSlideShowObject*> pasted;
  if (!target->PasteFromClipboard(index, &pasted)) throw std::runtime_error(kPasteFailedMessage);
  return pasted;
}

TObjectMove PlanObjectMove(TSlideShowObject& current, std::vector<TSlideShowObject*> picked, bool down) {
  TSlideShowObjectList* list = current.OwnerList();
  if (!list) return {};
  std::erase_if(picked, [list](TSlideShowObject* obj) { return obj->OwnerList() != list; });
  if (picked.empty()) return {};
  int first = picked.front()->Index(), last = first;
  for (TSlideShowObject* obj : picked) {
    first = std::min(first, obj->Index());
    last = std::max(last, obj->Index());
  }
  // A block already touching the edge in the chosen direction gives an empty move.
  if (down ? last >= list->GetCount() - 1 : first <= 0) return {};
  // Before the object above the first, or before the one after the object below the last.
  const int target = down ? last + 2 : first - 1;
  return {list, std::move(picked), target >= list->GetCount() ? -1 : target};
}

void MoveObjectsAsOneStep(const TObjectMove& move) {
  TEditOptions edit;
  edit.Undo = edit.UndoGroup = edit.AddUpdates = true;
  // The track range MoveObjects reports is not used here.
  std::int32_t firstTrack = -1, lastTrack = -1;
  move.List->MoveObjects(move.Objects, firstTrack, lastTrack, move.Target, edit);
}

bool UndoMovesObjects(const TSlideShowUndoList& undo) {
  // Walks from the newest step back through its chain; any step in it that is not a modify step
  // means objects change.
  for (int i = undo.GetStepCount() - 1; i >= 0; --i) {
    const TSlideShowUndoStep& step = undo.GetStep(i);
    if (step.Kind() != kUndoModify) return true;
    const bool chained = step.ChainFlag != 0 || (i > 0 && undo.GetStep(i - 1).ChainFlag >= 2);
    if (!chained) break;
  }
  return false;
}


}  // namespace ost
