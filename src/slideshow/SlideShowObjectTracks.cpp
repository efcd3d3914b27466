// The tracks of a slide-show object inside a chapter: changing it (an undo step of its own), moving
// the object onto a track of its own and asking who shares its track.
#include "slideshow/SlideShowObjectImp.h"

#include <algorithm>
#include <cstring>

#include "editing/BaseMultiPropEditorSrcListImp.h"
#include "editing/ImageListInt.h"
#include "editing/VisualDesignHelperInt.h"
#include "framework/ExternalPluginManager.h"
#include "framework/GUIDListImp.h"
#include "framework/ServiceLookup.h"
#include "framework/StringListImp.h"
#include "imaging/Interpolation.h"
#include "persistence/PluginStreaming.h"
#include "platform/DynamicLibrary.h"
#include "platform/FailureReport.h"
#include "platform/StringUtils.h"
#include "platform/SysUtils.h"
#include "slideshow/BaseSlideShowObjectProperty.h"
#include "slideshow/DependencyImp.h"
#include "slideshow/PathImp.h"
#include "slideshow/PluginTask.h"
#include "slideshow/SlideShowObjectListImp.h"
#include "slideshow/StreamConverter.h"
#include "slideshow/UndoList.h"

namespace ost {

// Without an undo request, a show or an undo list, the track is set directly and nothing is
// recorded. Otherwise the change becomes one undo step: the old track goes into a snapshot that
// serves as the move's source, then the new track is set and this object is recorded as the move's
// target.
void TSlideShowObject::ChangeTrack(std::int32_t value, bool undo) {
  TSlideShowBase* show = undo ? GetSlideShow() : nullptr;
  TSlideShowUndoList* list = show ? show->GetUndoList() : nullptr;
  if (!list) {
    SetTrack(value);
    return;
  }
  list->BeginStep("", kUndoMove, 1);
  try {
    // A snapshot without a place: its empty path makes the record a track change.
    TOwned<TDummySSO> snapshot = MakeOwned<TDummySSO>();
    // The snapshot has to be taken before SetTrack, or it would hold the new track instead of the
    // old one.
    snapshot->SetTrack(track_);
    list->RememberMoveSource(snapshot.get());
    SetTrack(value);
    list->RecordMove(this);
  } catch (...) {
    list->EndStep();
    throw;
  }
  list->EndStep();
}

namespace {

// The sibling list when the parent object is a chapter; nullptr otherwise.
TSlideShowObjectList* ChapterSiblings(TSlideShowObject* obj) {
  TSlideShowObject* parent = obj->GetParentObject();
  if (!parent || !QueryAs<IChapter>(parent)) return nullptr;
  return obj->OwnerList();
}

// The sibling list inside any collection; nullptr at top level.
TSlideShowObjectList* CollectionSiblings(TSlideShowObject* obj) {
  return obj->GetParentObject() ? obj->OwnerList() : nullptr;
}

}  // namespace

// The object must sit in a chapter, or nothing happens. A group step is opened only when both Undo
// and OwnGroup are set. Without it, each ChangeTrack with Undo records a step of its own.
void TSlideShowObject::MoveToOwnTrack(bool shiftFollowers, bool undo, bool ownGroup) {
  TSlideShowObjectList* siblings = ChapterSiblings(this);
  if (!siblings) return;
  TSlideShowBase* show = undo && ownGroup ? GetSlideShow() : nullptr;
  TSlideShowUndoList* group = show ? show->GetUndoList() : nullptr;
  if (group) group->BeginStep("", kUndoMove, 0);
  struct TEnd {
    TSlideShowUndoList* List;
    // The guard closes the group step on every exit, including a throw. It reports a failing
    // EndStep instead of raising from a destructor.
    ~TEnd() {
      try {
        if (List) List->EndStep();
      } catch (...) {
        ReportCaughtFailure("Ein Rückgängig-Schritt konnte nicht abgeschlossen werden");
      }
    }
  } end{group};
  // Raises by one the track of every sibling from index From to the end of the list, whatever
  // track each one is on.
  auto shiftFrom = [&](int from) {
    for (int i = from; i < siblings->GetCount(); ++i) {
      TSlideShowObject* s = siblings->Item(i);
      if (undo)
        s->ChangeTrack(s->GetTrack() + 1, true);
      else
        s->SetTrack(s->GetTrack() + 1);
    }
  };
  if (HasPredecessorOnTrack()) shiftFrom(index_);
  // This check runs on the already shifted tracks. Example: five siblings all on track 0, with
  // this object at index 2. The first shift moves indices 2 to 4 to track 1. Index 3 now shares
  // track 1 with this object, so indices 3 and 4 go to track 2. The result is indices 0 and 1 on
  // track 0, index 2 on track 1, and indices 3 and 4 on track 2.
  if (shiftFollowers && HasSuccessorOnTrack()) shiftFrom(index_ + 1);
}

void TSlideShowObject::MoveTrackUp(bool all) {
  TSlideShowObjectList* siblings = ChapterSiblings(this);
  if (!siblings) return;
  // With All, this object and every later sibling move up one track. Otherwise only this object
  // moves, and only when it is above track 0; then the list's empty tracks are removed.
  if (all) {
    for (int i = index_; i < siblings->GetCount(); ++i) siblings->Item(i)->SetTrack(siblings->Item(i)->GetTrack() - 1);
  } else if (track_ > 0) {
    SetTrack(track_ - 1);
    siblings->RemoveEmptyTracks(nullptr, false);
  }
}

// Counts only the other siblings on this track, so an object alone on its track gives 0. A
// top-level object also gives 0.
std::int32_t TSlideShowObject::CountObjectsOnTrack() {
  TSlideShowObjectList* siblings = CollectionSiblings(this);
  if (!siblings) return 0;
  std::int32_t count = 0;
  for (int i = 0; i < siblings->GetCount(); ++i) {
    TSlideShowObject* s = siblings->Item(i);
    if (s != this && s->GetTrack() == track_) ++count;
  }
  return count;
}

// Siblings listed in Except do not count as sharing the track. A null Except excludes none.
bool TSlideShowObject::IsTrackSharedExcept(const std::vector<TSlideShowObject*>* except) {
  TSlideShowObjectList* siblings = CollectionSiblings(this);
  if (!siblings) return false;
  for (int i = 0; i < siblings->GetCount(); ++i) {
    TSlideShowObject* s = siblings->Item(i);
    if (s == this || s->GetTrack() != track_) continue;
    if (except && std::find(except->begin(), except->end(), s) != except->end()) continue;
    return true;
  }
  return false;
}

bool TSlideShowObject::HasPredecessorOnTrack() {
  TSlideShowObjectList* siblings = CollectionSiblings(this);
  if (!siblings) return false;
  // Only indices below index_ are scanned, and never past the end of the list.
  for (int i = 0; i < index_ && i < siblings->GetCount(); ++i)
    if (siblings->Item(i)->GetTrack() == track_) return true;
  return false;
}

bool TSlideShowObject::HasSuccessorOnTrack() {
  TSlideShowObjectList* siblings = CollectionSiblings(this);
  if (!siblings) return false;
  for (int i = index_ + 1; i < siblings->GetCount(); ++i)
    if (siblings->Item(i)->GetTrack() == track_) return true;
  return false;
}

}  // namespace ost
