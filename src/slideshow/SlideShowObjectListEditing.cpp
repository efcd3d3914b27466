// Edits of an object list as the editor makes them: inserting and moving groups of objects under
// one undo step, the clipboard, and tracks emptied by an edit.
#include "slideshow/SlideShowObjectListImp.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "framework/GUIDListImp.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "platform/FailureReport.h"
#include "platform/StringUtils.h"
#include "platform/SysUtils.h"
#include "slideshow/ClipboardFormats.h"
#include "slideshow/PlayableSlideShowObject.h"

namespace ost {

namespace {

// A collage's objects start with it and last as long as it.
void FitIntoCollage(TSlideShowObject* collage, TSlideShowObject* obj) {
  if (!collage) return;
  if (const Ref<IPlayable> playable = QueryAs<IPlayable>(obj)) {
    playable->SetOffset(0);
    playable->InvalidateStartTime();
  }
  obj->SetDuration(collage->GetDuration());
}

}  // namespace

namespace {

// Ends an undo group however the operation ends.
class TUndoGroupScope {
 public:
  TUndoGroupScope(TSlideShowUndoList* list, std::uint8_t kind) : list_(list) {
    if (list_) list_->BeginStep("", kind, 0);
  }
  ~TUndoGroupScope() {
    try {
      if (list_) list_->EndStep();
    } catch (...) {
      ReportCaughtFailure("Ein Rückgängig-Schritt konnte nicht abgeschlossen werden");
    }
  }
  TUndoGroupScope(const TUndoGroupScope&) = delete;
  TUndoGroupScope& operator=(const TUndoGroupScope&) = delete;

 private:
  TSlideShowUndoList* list_;
};

}  // namespace

bool TSlideShowObjectList::InsertObjects(const std::vector<TSlideShowObject*>& source, int index,
                                         std::vector<TSlideShowObject*>* inserted, bool cloneItems,
                                         const TEditOptions& edit) {
  TSlideShowUndoList* undo = edit.Undo ? UndoListOf(this) : nullptr;
  TSlideShowBase* show = edit.AddUpdates ? GetSlideShow() : nullptr;
  TUndoGroupScope group(edit.UndoGroup ? undo : nullptr, kUndoInsertGroup);
  TSlideShowObject* ownerObject = OwnerObject();
  TSlideShowObject* collage = ownerObject && QueryAs<ICollage>(ownerObject) ? ownerObject : nullptr;
  for (TSlideShowObject* item : source) {
    if (!item) continue;
    TSlideShowObject* obj = cloneItems ? item->Clone() : item;
    if (inserted) inserted->push_back(obj);
    if (index < 0 || index >= GetCount())
      AddObject(obj);
    else
      InsertObject(index, obj);
    // The next one goes after it, also when this one went to the end: a later one that fits into
    // the list again must not land before it.
    if (index >= 0) ++index;
    FitIntoCollage(collage, obj);
    if (show) show->AddUpdateRecord(this, obj, obj->Path(), kChangeRead, 2);
    if (undo) undo->RecordObject(obj, false);
  }
  return true;
}

// The objects keep the order Source gives them, wherever they come from, and move one after the
// other (each move on its own is what an undo record takes back). They always go first to last,
// each to the place after the one moved before it. A fixed target with an order that depends on
// where the objects come from (last to first inside the document, first to last for top-level
// objects of another one) would put them down reversed in some of those cases, so a drop would
// turn the user's selection around; the order of the source is what a move keeps. FirstTrack starts as LastTrack
// (the track of the last item when appending or when -1 is given) and is lowered by the number of
// objects that moved forward within the list while sharing a chapter track, never below 0.
void TSlideShowObjectList::MoveObjects(const std::vector<TSlideShowObject*>& source, std::int32_t& firstTrack,
                                       std::int32_t& lastTrack, int moveIndex, const TEditOptions& edit) {
  std::vector<TSlideShowObject*> work;
  for (TSlideShowObject* obj : source) {
    // Never into itself: the owner objects above this list stay where they are.
    bool ancestor = !obj;
    int depth = 0;
    for (TSlideShowObject* p = OwnerObject(); p && !ancestor && depth <= kMaxObjectTreeDepth;
         p = p->GetParentObject(), ++depth)
      ancestor = p == obj;
    if (!ancestor && std::find(work.begin(), work.end(), obj) == work.end()) work.push_back(obj);
  }
  if (work.empty()) return;
  TSlideShowUndoList* undo = edit.Undo ? UndoListOf(this) : nullptr;
  TSlideShowBase* show = edit.AddUpdates ? GetSlideShow() : nullptr;
  TUndoGroupScope group(edit.UndoGroup ? undo : nullptr, kUndoMove);
  const std::int32_t lastItemTrack = GetCount() > 0 ? LastObject()->GetTrack() : 0;
  firstTrack = lastTrack;
  if (moveIndex == -1 || firstTrack == -1) firstTrack = lastItemTrack;
  if (lastTrack == -1) lastTrack = lastItemTrack;

  TSlideShowObject* ownerObject = OwnerObject();
  int position = moveIndex < 0 || moveIndex > GetCount() ? GetCount() : moveIndex;
  std::int32_t movedForwardOnSharedTrack = 0;
  const bool chapter = ownerObject && QueryAs<IChapter>(ownerObject);
  for (TSlideShowObject* obj : work)
    if (obj->OwnerList() == this && chapter && obj->Index() > position && obj->IsTrackShared())
      ++movedForwardOnSharedTrack;
  TSlideShowObject* collage = ownerObject && QueryAs<ICollage>(ownerObject) ? ownerObject : nullptr;
  for (TSlideShowObject* obj : work) {
    // A collage fits the object to itself: its data before that are recorded first.
    if (undo && collage) undo->AddStep(obj, "", 1, kUndoModify);
    if (undo) undo->RememberMoveSource(obj);
    TSlideShowObjectList* old = obj->OwnerList();
    if (old == this && obj->Index() < position) --position;
    const bool moved = old != this || obj->Index() != position;
    if (moved) {
      if (old) old->RemoveObject(obj, false);
      if (position >= GetCount())
        AddObject(obj);
      else
        InsertObject(position, obj);
      FitIntoCollage(collage, obj);
    }
    ++position;
    if (undo) {
      if (moved)
        undo->RecordMove(obj);
      else
        undo->ForgetMoveSource();
    }
    if (show && (moved || work.size() > 1)) show->AddUpdateRecord(this, obj, obj->Path(), kChangeRead, 2);
  }
  firstTrack = std::max(0, firstTrack - movedForwardOnSharedTrack);
}

bool TSlideShowObjectList::CopyToClipboard() {
  try {
    TSlideShowObjectDataFormat format;
    if (!format.SetObjects(this)) return false;
    TClipboardItems items;
    format.AddTo(items);
    return GetClipboard()->SetData(items);
  } catch (const std::exception&) {
    // The caller learns only that copying failed; the log gets why.
    ReportCaughtFailure("Die Objekte konnten nicht in die Zwischenablage kopiert werden");
    return false;
  }
}

bool TSlideShowObjectList::PasteFromClipboard(int index, std::vector<TSlideShowObject*>* pasted, bool ownTracks) {
  try {
    Ref<IClipboard> clipboard = GetClipboard();
    if (!clipboard->HasFormat(kSlideShowObjectListFormat)) return true;
    TSlideShowObjectDataFormat format;
    if (!format.ReadFrom(*clipboard)) return false;
    TOwned<TSlideShowObjectList> read = format.GetObjects();
    if (!read || read->GetCount() == 0) return false;
    // The objects leave the reading list alive; this list takes them.
    std::vector<TSlideShowObject*> objects;
    for (int i = 0; i < read->GetCount(); ++i) objects.push_back(read->Item(i));
    // They belong to no list until this one takes them (which asks their document first).
    for (TSlideShowObject* obj : objects) obj->SetOwnerList(nullptr);
    read->SetOwnsObjects(false);
    read->Clear();
    read.reset();
    const std::int32_t track = index == -1 || !Item(index - 1) ? 0 : Item(index - 1)->GetTrack();
    TEditOptions edit;
    edit.Undo = edit.UndoGroup = edit.AddUpdates = true;
    const bool inserted = InsertObjects(objects, index, nullptr, false, edit);
    if (pasted) *pasted = objects;
    TSlideShowUndoList* undo = UndoListOf(this);
    if (undo) undo->BeginStep("", kUndoMove, 1);
    try {
      TSlideShowObject* ownerObject = OwnerObject();
      if (!(ownerObject && QueryAs<ICollage>(ownerObject))) {
        for (TSlideShowObject* obj : objects) obj->ChangeTrack(track, false);
        RemoveEmptyTracks(nullptr, true);
        if (ownTracks) MoveObjectsToOwnTrack(objects, true, false, 1);
      }
    } catch (...) {
      if (undo) undo->CancelStep();
      throw;
    }
    if (undo) {
      if (inserted)
        undo->EndStep();
      else
        undo->CancelStep();
    }
    return inserted;
  } catch (const std::exception&) {
    // The caller learns only that pasting failed; the log gets why.
    ReportCaughtFailure("Die Objekte aus der Zwischenablage konnten nicht eingefügt werden");
    return false;
  }
}

void MoveObjectsToOwnTrack(const std::vector<TSlideShowObject*>& list, bool undo, bool ownGroup,
                           std::uint8_t groupFlag) {
  TSlideShowObject* lowest = nullptr;
  TSlideShowObject* highest = nullptr;
  for (TSlideShowObject* obj : list) {
    if (!obj) continue;
    if (!lowest || obj->Index() < lowest->Index()) lowest = obj;
    if (!highest || obj->Index() > highest->Index()) highest = obj;
  }
  if (!lowest) return;
  TSlideShowBase* show = lowest->GetSlideShow();
  undo = undo && show;
  TSlideShowUndoList* group = undo && ownGroup ? show->GetUndoList() : nullptr;
  if (group) group->BeginStep("", kUndoMove, groupFlag);
  try {
    if (lowest == highest) {
      lowest->MoveToOwnTrack(true, undo, false);
    } else {
      lowest->MoveToOwnTrack(false, undo, false);
      if (TSlideShowObject* after = highest->GetNextSibling()) after->MoveToOwnTrack(false, undo, false);
    }
  } catch (...) {
    if (group) group->EndStep();
    throw;
  }
  if (group) group->EndStep();
}

void TSlideShowObjectList::RemoveEmptyTracks(const std::vector<TSlideShowObject*>* except, bool undo) {
  auto excepted = [&](TSlideShowObject* obj) {
    return except && std::find(except->begin(), except->end(), obj) != except->end();
  };
  std::int32_t highest = 0;
  for (int i = 0; i < GetCount(); ++i) highest = std::max(highest, Item(i)->GetTrack());
  for (std::int32_t track = highest; track >= 0; --track) {
    bool used = false;
    for (int i = 0; i < GetCount() && !used; ++i) used = !excepted(Item(i)) && Item(i)->GetTrack() == track;
    if (used) continue;
    for (int i = 0; i < GetCount(); ++i) {
      TSlideShowObject* obj = Item(i);
      if (obj->GetTrack() <= track) continue;
      if (undo)
        obj->ChangeTrack(obj->GetTrack() - 1, false);
      else
        obj->SetTrack(obj->GetTrack() - 1);
    }
  }
}

void TSlideShowObjectList::RemoveEmptyTracksExcept(TSlideShowObject* obj, bool undo) {
  if (!obj) {
    RemoveEmptyTracks(nullptr, undo);
    return;
  }
  const std::vector<TSlideShowObject*> except{obj};
  RemoveEmptyTracks(&except, undo);
}

}  // namespace ost
