/*
 * Keeps the ordered children of a document or collection object consistent as they are added,
 * inserted, replaced, moved and removed. An object first passes EnsureUniqueGUIDs and, in an
 * owning list only, is then attached (owning list, change callback to the document, recursively
 * into its child lists) and renumbered along with its followers, whose cached start times are
 * cleared; Notify undoes the attachment when an object leaves. TSlideShowObjectListFace forwards
 * the tree interfaces to the list, turning items into objects through SlideShowObjectOf. The
 * remaining code walks the tree in pre-order with loops bounded by kMaxObjectTreeDepth, sums and
 * scales durations, and follows index paths.
 */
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

// Flattens the GUID list into a hash set so that MakeGUIDFresh checks membership in constant time;
// a null list gives an empty set.
std::unordered_set<TGUID> GUIDSet(const Ref<IGUIDList>& list) {
  std::unordered_set<TGUID> set;
  if (list)
    for (int i = 0; i < list->GetCount(); ++i) set.insert(list->GetItem(i));
  return set;
}

// Gives Obj a GUID that is not in Used, and enters it there.
void MakeGUIDFresh(TSlideShowObject* obj, std::unordered_set<TGUID>& used) {
  // The object keeps its GUID when it is not yet used; otherwise new ones are drawn until one is
  // free. Entering it in Used makes later calls, such as those for the descendants, avoid it as
  // well.
  TGUID guid = obj->GetItemGUID();
  while (used.count(guid)) guid = CreateGUID();
  obj->SetItemGUID(guid);
  used.insert(guid);
}

}  // namespace

TSlideShowObject* SlideShowObjectOf(const Ref<IInterface>& item) {
  Ref<ISlideShowObject> obj = item.As<ISlideShowObject>();
  return obj ? obj->GetObject() : nullptr;
}

// ---- TSlideShowObjectListFace

TSlideShowObjectListFace::TSlideShowObjectListFace(TSlideShowObjectList* list)
    : Implements(static_cast<IInterface*>(list)), list_(list) {}

// The owner is answered as its object interface, so a document, an object and a list all come back
// in the same form.
Ref<IInterface> TSlideShowObjectListFace::GetOwner() {
  TObject* owner = list_->Owner();
  return owner ? Ref<IInterface>(owner->ObjectInterface()) : nullptr;
}

// Three routes are tried in turn: the slide-show object behind the interface, then ISelf, then
// ITree.
void TSlideShowObjectListFace::SetOwner(const Ref<IInterface>& owner) {
  TObject* obj = SlideShowObjectOf(owner);
  if (!obj)
    if (Ref<ISelf> self = owner.As<ISelf>()) obj = self->GetSelf();
  if (!obj)
    if (Ref<ITree> tree = owner.As<ITree>()) obj = tree->GetSelf();
  // Only the three kinds that GetSlideShow and OwnerObject can walk are kept; any other object
  // leaves the list without an owner.
  if (!dynamic_cast<TSlideShowBase*>(obj) && !dynamic_cast<TSlideShowObject*>(obj) &&
      !dynamic_cast<TSlideShowObjectList*>(obj))
    obj = nullptr;
  list_->SetOwner(obj);
}

int TSlideShowObjectListFace::GetCount() { return list_->GetCount(); }

Ref<ITreeItem> TSlideShowObjectListFace::GetItem(int index) { return QueryAs<ITreeItem>(list_->Item(index)); }

// An item that is no slide-show object is ignored and the list stays unchanged.
void TSlideShowObjectListFace::SetItem(int index, const Ref<ITreeItem>& item) {
  if (TSlideShowObject* obj = SlideShowObjectOf(item)) list_->SetItem(index, obj);
}

int TSlideShowObjectListFace::Add(const Ref<ITreeItem>& item) {
  TSlideShowObject* obj = SlideShowObjectOf(item);
  return obj ? list_->AddObject(obj) : -1;
}

void TSlideShowObjectListFace::Insert(int index, const Ref<ITreeItem>& item) {
  if (TSlideShowObject* obj = SlideShowObjectOf(item)) list_->InsertObject(index, obj);
}

int TSlideShowObjectListFace::IndexOf(const Ref<ITreeItem>& item) {
  TSlideShowObject* obj = SlideShowObjectOf(item);
  return obj ? list_->IndexOf(obj) : -1;
}

void TSlideShowObjectListFace::Delete(int index) { list_->Delete(index); }

int TSlideShowObjectListFace::Remove(const Ref<ITreeItem>& item) {
  TSlideShowObject* obj = SlideShowObjectOf(item);
  return obj ? list_->Remove(obj) : -1;
}

void TSlideShowObjectListFace::Clear() { list_->Clear(); }
bool TSlideShowObjectListFace::GetOwnsObjects() { return list_->GetOwnsObjects(); }
void TSlideShowObjectListFace::SetOwnsObjects(bool value) { list_->SetOwnsObjects(value); }
TObject* TSlideShowObjectListFace::GetSelf() { return list_; }

// ---- TSlideShowObjectList

TSlideShowObjectList::TSlideShowObjectList(TObject* owner, bool ownsObjects)
    : TObjectListEvent(ownsObjects), owner_(owner) {}

// The three tree-facing interfaces are answered by the embedded face, so callers get the face's
// pointer rather than the list's.
HRESULT TSlideShowObjectList::QueryInterface(const TGUID& iid, void** obj) noexcept {
  if (iid == ITreeItemList::IID || iid == IHasOwner::IID || iid == ISelf::IID) return face_.QueryInterface(iid, obj);
  return TObjectListEvent::QueryInterface(iid, obj);
}

// Out of range gives nullptr instead of failing; FirstObject and LastObject on an empty list and
// GetSuccessor past the end rely on this.
TSlideShowObject* TSlideShowObjectList::Item(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return static_cast<TSlideShowObject*>(GetItem(index));
}

TSlideShowObject* TSlideShowObjectList::GetLastDescendant() const {
  TSlideShowObject* obj = LastObject();
  // The depth bound stops the descent after kMaxObjectTreeDepth + 1 steps, even in a damaged tree
  // whose child lists lead back up.
  for (int depth = 0; obj && depth <= kMaxObjectTreeDepth; ++depth) {
    TSlideShowObjectList* children = obj->GetChildObjectList();
    if (!children || children->GetCount() == 0) break;
    obj = children->LastObject();
  }
  return obj;
}

void TSlideShowObjectList::SetOwner(TObject* owner) {
  if (GetOwnsObjects() && owner) {
    TSlideShowObjectList* ownersList = nullptr;
    if (auto* obj = dynamic_cast<TSlideShowObject*>(owner))
      ownersList = obj->OwnerList();
    else if (auto* show = dynamic_cast<TSlideShowBase*>(owner))
      ownersList = show->GetRootList();
    // GUIDs are made unique against the new owner's list before owner_ changes; a list that is
    // itself the owner's list skips the check.
    if (ownersList && ownersList != this)
      for (int i = 0; i < GetCount(); ++i) ownersList->EnsureUniqueGUIDs(Item(i));
  }
  owner_ = owner;
  // Attaching again points every item's change callback at the document reached through the new
  // owner, and renumbering from 0 clears all cached start times.
  if (GetOwnsObjects()) {
    AttachAll();
    UpdateIndexes(0);
  }
}

TSlideShowBase* TSlideShowObjectList::GetSlideShow() const {
  if (auto* show = dynamic_cast<TSlideShowBase*>(owner_)) return show;
  if (auto* obj = dynamic_cast<TSlideShowObject*>(owner_)) return obj->GetSlideShow();
  // A list named as its own owner answers nullptr instead of recursing forever.
  if (auto* list = dynamic_cast<TSlideShowObjectList*>(owner_)) return list != this ? list->GetSlideShow() : nullptr;
  return nullptr;
}

TSlideShowObject* TSlideShowObjectList::OwnerObject() const { return dynamic_cast<TSlideShowObject*>(owner_); }

TSlideShowObject* TSlideShowObjectList::OwnerCollection() const {
  TSlideShowObject* owner = OwnerObject();
  // Tells the owner's child list apart from any other list the same owner holds.
  return owner && owner->GetChildObjectList() == this ? owner : nullptr;
}

// Add: an object of track 0 joins the last child's track in a chapter; a collage gives each new
// object a track of its own after the last.
int TSlideShowObjectList::AddObject(TSlideShowObject* obj) {
  TSlideShowObject* ownerObject = OwnerObject();
  // For a non-empty list the track comes from the owner's last child; with no owner object or an
  // empty list it is 0.
  const std::int32_t lastTrack = ownerObject && GetCount() > 0 ? ownerObject->GetLastChildTrack() : 0;
  // In a collage each newcomer gets a track above the last: if the last child is on track 2, the
  // new object goes to track 3, and the first object of an empty collage goes to track 0. This
  // happens before the ownership check, so it also applies to non-owning lists.
  if (ownerObject && QueryAs<ICollage>(ownerObject)) obj->SetTrack(GetCount() == 0 ? 0 : lastTrack + 1);
  // GUIDs are checked before attaching: once AttachObject sets the owning list to this one,
  // IsOwnSubtree would find the object here and skip the check.
  EnsureUniqueGUIDs(obj);
  const int index = TObjectListEvent::Add(obj);
  if (!GetOwnsObjects()) return index;
  AttachObject(obj);
  obj->SetIndex(index);
  // A non-zero track is kept, and with lastTrack 0 nothing changes.
  if (obj->GetTrack() == 0) obj->SetTrack(lastTrack);
  // The newcomer computes its start afresh; the collection holding the list may last longer now.
  if (const Ref<IPlayable> playable = QueryAs<IPlayable>(obj)) playable->InvalidateStartTime();
  if (TSlideShowObject* owner = OwnerCollection()) owner->InvalidateStartTimesFromHere();
  return index;
}

void TSlideShowObjectList::InsertObject(int index, TSlideShowObject* obj) {
  EnsureUniqueGUIDs(obj);
  TObjectListEvent::Insert(index, obj);
  if (!GetOwnsObjects()) return;
  // A track-0 object takes the track of the item now before it; at index 0 it keeps track 0. In a
  // collage UpdateIndexes then sets every track to its position anyway.
  if (obj->GetTrack() == 0 && index > 0) obj->SetTrack(Item(index - 1)->GetTrack());
  AttachObject(obj);
  UpdateIndexes(index);
}

int TSlideShowObjectList::Add(TObject* obj) { return AddObject(static_cast<TSlideShowObject*>(obj)); }

void TSlideShowObjectList::Insert(int index, TObject* obj) { InsertObject(index, static_cast<TSlideShowObject*>(obj)); }

// An index out of range is ignored. Start times from the index on are cleared even in a non-owning
// list.
void TSlideShowObjectList::SetItem(int index, TObject* obj) {
  if (index < 0 || index >= GetCount()) return;
  auto* object = static_cast<TSlideShowObject*>(obj);
  if (object) EnsureUniqueGUIDs(object);
  TObjectListEvent::SetItem(index, obj);
  if (GetOwnsObjects() && object) {
    AttachObject(object);
    object->SetIndex(index);
  }
  InvalidateStartTimes(index);
  if (TSlideShowObject* owner = OwnerCollection()) owner->InvalidateStartTimesFromHere();
}

// Goes through Delete, so an owning list frees the object; RemoveObject can keep it alive instead.
int TSlideShowObjectList::Remove(TObject* obj) {
  const int index = IndexOf(obj);
  if (index >= 0) Delete(index);
  return index;
}

int TSlideShowObjectList::RemoveObject(TSlideShowObject* obj, bool freeIt) {
  const int index = IndexOf(obj);
  if (index >= 0) DeleteItem(index, freeIt);
  return index;
}

void TSlideShowObjectList::Delete(int index) {
  TObjectListEvent::Delete(index);
  UpdateIndexes(index);
}

void TSlideShowObjectList::DeleteItem(int index, bool freeIt) {
  if (freeIt) {
    Delete(index);
    return;
  }
  // Without FreeIt the object is extracted rather than deleted, so it leaves detached but is not
  // freed.
  CheckIndex(index);
  ItemDeleting(index);
  Extract(GetItem(index));
  UpdateIndexes(index);
}

void TSlideShowObjectList::Move(int curIndex, int newIndex) {
  TObjectListEvent::Move(curIndex, newIndex);
  // Everything between the two positions shifts, so renumbering starts at the lower one: a move
  // from 5 to 2 renumbers from index 2.
  UpdateIndexes(std::min(curIndex, newIndex));
}

void TSlideShowObjectList::Replace(TSlideShowObject* oldObj, TSlideShowObject* newObj) {
  // Does nothing unless OldObj sits in this list.
  if (oldObj && oldObj->OwnerList() == this) SetItem(oldObj->Index(), newObj);
}

TSlideShowObject* TSlideShowObjectList::ExchangeObject(int index, TSlideShowObject* replacement) {
  CheckIndex(index);
  EnsureUniqueGUIDs(replacement);
  ItemDeleting(index);
  // The old object comes back from the slot that Replacement now fills; no renumbering follows.
  auto* old = static_cast<TSlideShowObject*>(ExtractAt(index, replacement));
  ItemAttached(index);
  ItemChanged(index);
  if (GetOwnsObjects()) {
    AttachObject(replacement);
    replacement->SetIndex(index);
  }
  if (const Ref<IPlayable> playable = QueryAs<IPlayable>(replacement)) playable->InvalidateStartTime();
  return old;
}

void TSlideShowObjectList::Assign(TSlideShowObjectList* source) {
  if (!source || source == this) return;
  Clear();
  SetOwnsObjects(source->GetOwnsObjects());
  for (int i = 0; i < source->GetCount(); ++i) {
    TSlideShowObject* item = source->Item(i);
    // A non-owning list shares the source's objects themselves.
    if (!GetOwnsObjects()) {
      AddObject(item);
      continue;
    }
    // An owning list builds a fresh instance of each item's class and copies its data into it. The
    // copy is detached before AddObject attaches it to this list.
    auto* copy = static_cast<TSlideShowObject*>(item->ClassType()->Create());
    copy->AssignObject(item);
    copy->SetOwnerList(nullptr);
    AddObject(copy);
  }
}

TSlideShowObjectList* TSlideShowObjectList::CloneList() {
  // The copy has no owner, so GetSlideShow gives nullptr and EnsureUniqueGUIDs returns early: the
  // copies keep the source's GUIDs.
  auto* copy = New<TSlideShowObjectList>(nullptr, GetOwnsObjects());
  copy->Assign(this);
  return copy;
}

void TSlideShowObjectList::AddFlattened(TSlideShowObjectList* source) {
  if (!source) return;
  std::vector<TSlideShowObject*> all;
  // Adds the objects in pre-order from CollectObjects, parents before their children.
  source->CollectObjects(all);
  for (TSlideShowObject* obj : all) AddObject(obj);
}

void TSlideShowObjectList::EnsureUniqueGUIDs(TSlideShowObject* obj) {
  if (!obj || !GetOwnsObjects()) return;
  TSlideShowBase* show = GetSlideShow();
  // The check is skipped for a non-owning list, without a document, when the document does not ask
  // for it, for an object already in this document, and for an object whose chain of parents
  // already sits in this list.
  if (!show || !show->GetEnsureUniqueGUIDs() || obj->GetSlideShow() == show || IsOwnSubtree(obj)) return;
  Ref<IGUIDList> documentGUIDs;
  show->CollectGUIDs(documentGUIDs);
  std::unordered_set<TGUID> used = GUIDSet(documentGUIDs);
  std::vector<TSlideShowObject*> descendants;
  // Each descendant's GUID is tested against the document and against GUIDs renewed before it, so
  // two descendants that share a GUID end up with different ones.
  obj->CollectChildObjects(descendants);
  // Against the document first, then the descendants among themselves (and against Obj).
  MakeGUIDFresh(obj, used);
  for (TSlideShowObject* d : descendants) MakeGUIDFresh(d, used);
}

bool TSlideShowObjectList::IsOwnSubtree(TSlideShowObject* obj) {
  int depth = 0;
  // True when Obj or any of its ancestors sits directly in this list.
  for (TSlideShowObject* p = obj; p && depth <= kMaxObjectTreeDepth; p = p->GetParentObject(), ++depth)
    if (p->OwnerList() == this) return true;
  return false;
}

void TSlideShowObjectList::AttachObject(TSlideShowObject* obj) {
  obj->SetOwnerList(this);
  // Without a document the callback is cleared, so a detached subtree reports changes to no one.
  if (TSlideShowBase* show = GetSlideShow())
    obj->OnChange = TSlideShowObjectChangeEvent::Of<&TSlideShowBase::ObjectChanged>(show);
  else
    obj->OnChange = {};
  // Child lists are attached too, so a whole subtree follows its new owner.
  if (TSlideShowObjectList* children = obj->GetChildObjectList()) children->AttachAll();
}

void TSlideShowObjectList::AttachAll() {
  for (int i = 0; i < GetCount(); ++i) AttachObject(Item(i));
}

void TSlideShowObjectList::InvalidateStartTimes(int from) {
  for (int i = std::max(from, 0); i < GetCount(); ++i)
    if (const Ref<IPlayable> playable = QueryAs<IPlayable>(Item(i))) playable->InvalidateStartTime();
}

void TSlideShowObjectList::UpdateIndexes(int from) {
  // Objects from From on have other predecessors now, and the collection holding the list may have
  // another duration.
  InvalidateStartTimes(from);
  if (TSlideShowObject* owner = OwnerCollection()) owner->InvalidateStartTimesFromHere();
  // A non-owning list, or one with RenumberItems off, only has its start times cleared; indexes
  // and tracks stay as they are.
  if (!GetOwnsObjects() || !RenumberItems) return;
  for (int i = std::max(from, 0); i < GetCount(); ++i) Item(i)->SetIndex(i);
  TSlideShowObject* ownerObject = OwnerObject();
  // In a collage a track equals the position: after the item at index 1 of three is deleted, the
  // last item moves from track 2 to track 1.
  if (ownerObject && QueryAs<ICollage>(ownerObject))
    for (int i = 0; i < GetCount(); ++i) Item(i)->SetTrack(i);
}

void TSlideShowObjectList::Sort(const std::function<int(TSlideShowObject*, TSlideShowObject*)>& compare) {
  TObjectList::Sort([&](TObject* a, TObject* b) {
    return compare(static_cast<TSlideShowObject*>(a), static_cast<TSlideShowObject*>(b));
  });
  // Sorting may move any item, so the whole list is renumbered.
  UpdateIndexes(0);
}

void TSlideShowObjectList::SortTree(const std::function<int(TSlideShowObject*, TSlideShowObject*)>& compare,
                                    bool recursive) {
  Sort(compare);
  if (!recursive) return;
  for (int i = 0; i < GetCount(); ++i)
    if (TSlideShowObjectList* children = Item(i)->GetChildObjectList()) children->SortTree(compare, true);
}

void TSlideShowObjectList::Notify(TObject* obj, TListNotification action) {
  // Owning lists handle every removal here and return without the base Notify; additions, and all
  // notifications of non-owning lists, go to the base.
  if (obj && GetOwnsObjects() && action != TListNotification::lnAdded) {
    auto* object = static_cast<TSlideShowObject*>(obj);
    // A detached object never notifies and names no list.
    if (object->OwnerList() == this) {
      object->SetOwnerList(nullptr);
      object->OnChange = {};
    }
    // Freed through its own release, so that references held elsewhere stay valid.
    if (action == TListNotification::lnDeleted) ReleaseOwnedObject(obj);
    return;
  }
  TObjectListEvent::Notify(obj, action);
}

bool TSlideShowObjectList::ContainsGUID(const TGUID& guid) {
  Ref<IGUIDList> list;
  CollectGUIDs(list);
  // CollectGUIDs creates the list when it is null, so IndexOf always has a list to search.
  return list->IndexOf(guid) >= 0;
}

bool TSlideShowObjectList::IsGUIDUsed(const TGUID& guid) {
  Ref<IGUIDList> list;
  CollectAllGUIDs(list);
  return list->IndexOf(guid) >= 0;
}

void TSlideShowObjectList::CollectGUIDs(Ref<IGUIDList>& list) {
  if (!list) list = Make<TGUIDList>();
  for (int i = 0; i < GetCount(); ++i) Item(i)->CollectGUIDs(list);
}

// The scope depends on the owner: the owner object's own collection, the whole document, or only
// this list's objects.
void TSlideShowObjectList::CollectAllGUIDs(Ref<IGUIDList>& list) {
  if (TSlideShowObject* obj = OwnerObject()) {
    obj->CollectAllGUIDs(list);
  } else if (auto* show = dynamic_cast<TSlideShowBase*>(owner_)) {
    if (!list) list = Make<TGUIDList>();
    show->CollectGUIDs(list);
  } else {
    CollectGUIDs(list);
  }
}

// Appends to List without clearing it, each item followed by its descendants.
void TSlideShowObjectList::CollectObjects(std::vector<TSlideShowObject*>& list) {
  for (int i = 0; i < GetCount(); ++i) {
    list.push_back(Item(i));
    Item(i)->CollectChildObjects(list);
  }
}

int TSlideShowObjectList::GetTotalCount() {
  std::vector<TSlideShowObject*> all;
  CollectObjects(all);
  return static_cast<int>(all.size());
}

// Pre-order step: the first child, else the next sibling, else (with Climb) the next sibling of
// the nearest ancestor that has one. Without Climb the end of a child list gives nullptr.
TSlideShowObject* TSlideShowObjectList::GetNextObject(TSlideShowObject* obj, bool climb) {
  if (!obj) return FirstObject();
  if (TSlideShowObjectList* children = obj->GetChildObjectList())
    if (children->GetCount() > 0) return children->FirstObject();
  if (TSlideShowObject* next = obj->GetNextSibling()) return next;
  if (!climb) return nullptr;
  int depth = 0;
  for (TSlideShowObject* p = obj->GetParentObject(); p && depth <= kMaxObjectTreeDepth; p = p->GetParentObject(), ++depth)
    if (TSlideShowObject* next = p->GetNextSibling()) return next;
  return nullptr;
}

TSlideShowObject* TSlideShowObjectList::GetPreviousObject(TSlideShowObject* obj) {
  if (!obj) {
    TSlideShowObject* last = GetLastDescendant();
    return last ? GetPreviousObject(last) : nullptr;
  }
  // The first item of a list is preceded by its parent, or by nullptr at the top level.
  if (obj->Index() == 0) return obj->GetParentObject();
  TSlideShowObject* previous = obj->GetPreviousSibling();
  // Otherwise the result is the deepest last descendant of the previous sibling: with A holding
  // children B and C, the object before A's next sibling is C.
  for (int depth = 0; previous && depth <= kMaxObjectTreeDepth; ++depth) {
    TSlideShowObjectList* children = previous->GetChildObjectList();
    if (!children || children->GetCount() == 0) break;
    previous = children->LastObject();
  }
  return previous;
}

TSlideShowObject* TSlideShowObjectList::GetSuccessor(TSlideShowObject* obj) {
  // The next item in this list, not in the object's own list; past the end Item gives nullptr.
  return obj ? Item(obj->Index() + 1) : nullptr;
}

std::int32_t TSlideShowObjectList::GetTotalDuration() {
  TSlideShowObject* ownerObject = OwnerObject();
  std::int64_t total = 0;
  // In a chapter the enabled playable items run side by side, so the total is the latest end:
  // starts 0 and 2000 with durations 5000 and 4000 give 6000. Otherwise enabled durations add up
  // in sequence (9000). Sums are taken in 64 bits and clamped to the int32 range.
  if (ownerObject && QueryAs<IChapter>(ownerObject)) {
    for (int i = 0; i < GetCount(); ++i) {
      TSlideShowObject* item = Item(i);
      const Ref<IPlayable> playable = QueryAs<IPlayable>(item);
      if (!playable || !item->GetEnabled()) continue;
      total = std::max<std::int64_t>(total, std::int64_t{item->GetDuration()} + playable->GetStartTime());
    }
  } else {
    for (int i = 0; i < GetCount(); ++i)
      if (Item(i)->GetEnabled()) total += Item(i)->GetDuration();
  }
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(total, INT32_MIN, INT32_MAX));
}

std::int32_t TSlideShowObjectList::FitToDuration(std::int32_t target, TSlideShowObjectList* measure, int maxPasses,
                                                 double tolerance, double minChange) {
  // Measure may be another list than the one being scaled; only its duration is compared with
  // Target.
  if (!measure) measure = this;
  std::int32_t total = measure->GetTotalDuration();
  // An empty or zero-length measure leaves everything unscaled.
  if (total <= 0) return total;
  // The clone keeps the original settings, so each pass after the first scales from the originals
  // and factors never compound on data that was already scaled.
  TOwned<TSlideShowObjectList> backup(CloneList());
  double factor = target > 0 ? static_cast<double>(target) / total : 1.0;
  for (int pass = 1;; ++pass) {
    if (pass > 1) {
      // Back to the original settings; the objects keep their identity.
      for (int i = 0; i < GetCount() && i < backup->GetCount(); ++i) {
        TSlideShowObject* obj = Item(i);
        obj->AssignObjectWithChildren(backup->Item(i));
        // The owning list is set back to this one after the data are copied from the clone.
        obj->SetOwnerList(this);
      }
    }
    for (int i = 0; i < GetCount(); ++i) Item(i)->ScaleDuration(factor);
    const std::int32_t previous = total;
    total = measure->GetTotalDuration();
    // The factor is corrected by the relative shortfall: target 10000, total 8000, factor 1.25; if
    // the measure then gives 9500, the factor becomes 1.25 × 1.05 = 1.3125.
    if (target > 0) factor *= static_cast<double>(target - total) / target + 1;
    const double change = std::fabs(static_cast<double>(total) - previous);
    // Stops on a non-positive target, an exact hit, too many passes, an absolute change below
    // tolerance + 1, or a relative change below minChange. The last measured total is returned.
    if (target <= 0 || total == target || pass > maxPasses || change < tolerance + 1 ||
        (previous != 0 && minChange > change / previous))
      break;
  }
  return total;
}

// ---- tree tools

bool IsInSubtreeOf(TSlideShowObject* obj, TSlideShowObject* item) {
  if (!obj || !item) return false;
  // An object counts as being in its own subtree.
  return obj == item || obj->IsDescendantOf(item);
}

bool IsInListSubtrees(TSlideShowObject* obj, TSlideShowObjectList* list) {
  if (!list) return false;
  for (int i = 0; i < list->GetCount(); ++i)
    if (IsInSubtreeOf(obj, list->Item(i))) return true;
  return false;
}

TSlideShowObject* GetCompositeOwner(TSlideShowObject* obj) {
  Ref<IObjectComponent> component = QueryAs<IObjectComponent>(obj);
  // nullptr for an object that is no component.
  return component ? component->GetCompositeOwner() : nullptr;
}

TSlideShowObject* GetCompositeOwnerOrSelf(TSlideShowObject* obj) {
  TSlideShowObject* owner = GetCompositeOwner(obj);
  return owner ? owner : obj;
}

TSlideShowObject* FindCollageAncestor(TSlideShowObject* obj) {
  int depth = 0;
  // The search starts at the parent, so Obj itself is never answered.
  for (TSlideShowObject* p = obj ? obj->GetParentObject() : nullptr; p && depth <= kMaxObjectTreeDepth;
       p = p->GetParentObject(), ++depth)
    if (QueryAs<ICollage>(p)) return p;
  return nullptr;
}

TSlideShowObject* FindObjectByPath(TSlideShowObjectList* list, const Ref<IPath>& path) {
  if (!list || !path || path->GetCount() == 0) return nullptr;
  TSlideShowObject* obj = nullptr;
  // Each path entry indexes the current list: [2, 0] gives the first child of the third item.
  for (int i = 0; i < path->GetCount(); ++i) {
    if (!list) return nullptr;
    obj = list->Item(path->GetItem(i));
    if (!obj) return nullptr;
    list = obj->GetChildObjectList();
  }
  return obj;
}

bool InsertObjectAtPath(TSlideShowObjectList* list, TSlideShowObject* obj, const Ref<IPath>& path) {
  if (!list || !obj || !path || path->GetCount() == 0) return false;
  // Every entry but the last must name a collection; CreateItems supplies its child list.
  for (int i = 0; i + 1 < path->GetCount(); ++i) {
    TSlideShowObject* step = list->Item(path->GetItem(i));
    Ref<ICollection> collection = step ? QueryAs<ICollection>(step) : nullptr;
    if (!collection) return false;
    list = collection->CreateItems();
  }
  const std::int32_t index = path->GetItem(path->GetCount() - 1);
  // An out-of-range last index appends instead of failing: with [1, 5] and three children, the
  // object becomes the fourth.
  if (index >= 0 && index < list->GetCount())
    list->InsertObject(index, obj);
  else
    list->AddObject(obj);
  return true;
}

}  // namespace ost
