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

std::unordered_set<TGUID> GUIDSet(const Ref<IGUIDList>& list) {
  std::unordered_set<TGUID> set;
  if (list)
    for (int i = 0; i < list->GetCount(); ++i) set.insert(list->GetItem(i));
  return set;
}

// Gives Obj a GUID that is not in Used, and enters it there.
void MakeGUIDFresh(TSlideShowObject* obj, std::unordered_set<TGUID>& used) {
  TGUID guid = obj->GetItemGUID();
  while (used.count(guid)) guid = CreateGUID();
  obj->SetItemGUID(guid);
  used.insert(guid);
}

// The chunk header at the stream's position, checked against the bytes present.
TZirpChunkHeader ReadChunkHeaderAt(IZirpStream& stream, std::int64_t pos) {
  TZirpChunkHeader header;
  if (stream.GetSize() - pos < kChunkHeaderSize) throw EZirpError(zeBadChunkHeader);
  stream.ReadBuffer(&header, kChunkHeaderSize);
  if (header.Magic != kChunkMagic || header.Size < kChunkHeaderSize || pos + header.Size > stream.GetSize())
    throw EZirpError(zeBadChunkHeader);
  return header;
}

}  // namespace

TSlideShowObject* SlideShowObjectOf(const Ref<IInterface>& item) {
  Ref<ISlideShowObject> obj = item.As<ISlideShowObject>();
  return obj ? obj->GetObject() : nullptr;
}

// ---- TSlideShowObjectListFace

TSlideShowObjectListFace::TSlideShowObjectListFace(TSlideShowObjectList* list)
    : Implements(static_cast<IInterface*>(list)), list_(list) {}

Ref<IInterface> TSlideShowObjectListFace::GetOwner() {
  TObject* owner = list_->Owner();
  return owner ? Ref<IInterface>(owner->ObjectInterface()) : nullptr;
}

void TSlideShowObjectListFace::SetOwner(const Ref<IInterface>& owner) {
  TObject* obj = SlideShowObjectOf(owner);
  if (!obj)
    if (Ref<ISelf> self = owner.As<ISelf>()) obj = self->GetSelf();
  if (!obj)
    if (Ref<ITree> tree = owner.As<ITree>()) obj = tree->GetSelf();
  if (!dynamic_cast<TSlideShowBase*>(obj) && !dynamic_cast<TSlideShowObject*>(obj) &&
      !dynamic_cast<TSlideShowObjectList*>(obj))
    obj = nullptr;
  list_->SetOwner(obj);
}

int TSlideShowObjectListFace::GetCount() { return list_->GetCount(); }

Ref<ITreeItem> TSlideShowObjectListFace::GetItem(int index) { return QueryAs<ITreeItem>(list_->Item(index)); }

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

HRESULT TSlideShowObjectList::QueryInterface(const TGUID& iid, void** obj) noexcept {
  if (iid == ITreeItemList::IID || iid == IHasOwner::IID || iid == ISelf::IID) return face_.QueryInterface(iid, obj);
  return TObjectListEvent::QueryInterface(iid, obj);
}

TSlideShowObject* TSlideShowObjectList::Item(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return static_cast<TSlideShowObject*>(GetItem(index));
}

TSlideShowObject* TSlideShowObjectList::GetLastDescendant() const {
  TSlideShowObject* obj = LastObject();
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
    if (ownersList && ownersList != this)
      for (int i = 0; i < GetCount(); ++i) ownersList->EnsureUniqueGUIDs(Item(i));
  }
  owner_ = owner;
  if (GetOwnsObjects()) {
    AttachAll();
    UpdateIndexes(0);
  }
}

TSlideShowBase* TSlideShowObjectList::GetSlideShow() const {
  if (auto* show = dynamic_cast<TSlideShowBase*>(owner_)) return show;
  if (auto* obj = dynamic_cast<TSlideShowObject*>(owner_)) return obj->GetSlideShow();
  if (auto* list = dynamic_cast<TSlideShowObjectList*>(owner_)) return list != this ? list->GetSlideShow() : nullptr;
  return nullptr;
}

TSlideShowObject* TSlideShowObjectList::OwnerObject() const { return dynamic_cast<TSlideShowObject*>(owner_); }

TSlideShowObject* TSlideShowObjectList::OwnerCollection() const {
  TSlideShowObject* owner = OwnerObject();
  return owner && owner->GetChildObjectList() == this ? owner : nullptr;
}

// Add: an object of track 0 joins the last child's track in a chapter; a collage gives each new
// object a track of its own after the last.
int TSlideShowObjectList::AddObject(TSlideShowObject* obj) {
  TSlideShowObject* ownerObject = OwnerObject();
  const std::int32_t lastTrack = ownerObject && GetCount() > 0 ? ownerObject->GetLastChildTrack() : 0;
  if (ownerObject && QueryAs<ICollage>(ownerObject)) obj->SetTrack(GetCount() == 0 ? 0 : lastTrack + 1);
  EnsureUniqueGUIDs(obj);
  const int index = TObjectListEvent::Add(obj);
  if (!GetOwnsObjects()) return index;
  AttachObject(obj);
  obj->SetIndex(index);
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
  if (obj->GetTrack() == 0 && index > 0) obj->SetTrack(Item(index - 1)->GetTrack());
  AttachObject(obj);
  UpdateIndexes(index);
}

int TSlideShowObjectList::Add(TObject* obj) { return AddObject(static_cast<TSlideShowObject*>(obj)); }

void TSlideShowObjectList::Insert(int index, TObject* obj) { InsertObject(index, static_cast<TSlideShowObject*>(obj)); }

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
  CheckIndex(index);
  ItemDeleting(index);
  Extract(GetItem(index));
  UpdateIndexes(index);
}

void TSlideShowObjectList::Move(int curIndex, int newIndex) {
  TObjectListEvent::Move(curIndex, newIndex);
  UpdateIndexes(std::min(curIndex, newIndex));
}

void TSlideShowObjectList::Replace(TSlideShowObject* oldObj, TSlideShowObject* newObj) {
  if (oldObj && oldObj->OwnerList() == this) SetItem(oldObj->Index(), newObj);
}

TSlideShowObject* TSlideShowObjectList::ExchangeObject(int index, TSlideShowObject* replacement) {
  CheckIndex(index);
  EnsureUniqueGUIDs(replacement);
  ItemDeleting(index);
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
    if (!GetOwnsObjects()) {
      AddObject(item);
      continue;
    }
    auto* copy = static_cast<TSlideShowObject*>(item->ClassType()->Create());
    copy->AssignObject(item);
    copy->SetOwnerList(nullptr);
    AddObject(copy);
  }
}

TSlideShowObjectList* TSlideShowObjectList::CloneList() {
  auto* copy = New<TSlideShowObjectList>(nullptr, GetOwnsObjects());
  copy->Assign(this);
  return copy;
}

void TSlideShowObjectList::AddFlattened(TSlideShowObjectList* source) {
  if (!source) return;
  std::vector<TSlideShowObject*> all;
  source->CollectObjects(all);
  for (TSlideShowObject* obj : all) AddObject(obj);
}

void TSlideShowObjectList::EnsureUniqueGUIDs(TSlideShowObject* obj) {
  if (!obj || !GetOwnsObjects()) return;
  TSlideShowBase* show = GetSlideShow();
  if (!show || !show->GetEnsureUniqueGUIDs() || obj->GetSlideShow() == show || IsOwnSubtree(obj)) return;
  Ref<IGUIDList> documentGUIDs;
  show->CollectGUIDs(documentGUIDs);
  std::unordered_set<TGUID> used = GUIDSet(documentGUIDs);
  std::vector<TSlideShowObject*> descendants;
  obj->CollectChildObjects(descendants);
  // Against the document first, then the descendants among themselves (and against Obj).
  MakeGUIDFresh(obj, used);
  for (TSlideShowObject* d : descendants) MakeGUIDFresh(d, used);
}

bool TSlideShowObjectList::IsOwnSubtree(TSlideShowObject* obj) {
  int depth = 0;
  for (TSlideShowObject* p = obj; p && depth <= kMaxObjectTreeDepth; p = p->GetParentObject(), ++depth)
    if (p->OwnerList() == this) return true;
  return false;
}

void TSlideShowObjectList::AttachObject(TSlideShowObject* obj) {
  obj->SetOwnerList(this);
  if (TSlideShowBase* show = GetSlideShow())
    obj->OnChange = TSlideShowObjectChangeEvent::Of<&TSlideShowBase::ObjectChanged>(show);
  else
    obj->OnChange = {};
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
  if (!GetOwnsObjects() || !RenumberItems) return;
  for (int i = std::max(from, 0); i < GetCount(); ++i) Item(i)->SetIndex(i);
  TSlideShowObject* ownerObject = OwnerObject();
  if (ownerObject && QueryAs<ICollage>(ownerObject))
    for (int i = 0; i < GetCount(); ++i) Item(i)->SetTrack(i);
}

void TSlideShowObjectList::Sort(const std::function<int(TSlideShowObject*, TSlideShowObject*)>& compare) {
  TObjectList::Sort([&](TObject* a, TObject* b) {
    return compare(static_cast<TSlideShowObject*>(a), static_cast<TSlideShowObject*>(b));
  });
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

namespace {

bool WriteList(TSlideShowObjectList& list, IZirpStream& stream, int depth) {
  if (depth > kMaxObjectTreeDepth) return false;
  stream.BeginWriteChunk(kObjectListChunkID);
  stream.WriteInteger(list.GetCount());
  stream.EndWriteChunk();
  for (int i = 0; i < list.GetCount(); ++i) {
    TSlideShowObject* obj = list.Item(i);
    if (!obj->WriteObjectChunk(stream)) return false;
    if (TSlideShowObjectList* children = obj->GetChildObjectList())
      if (!WriteList(*children, stream, depth + 1)) return false;
  }
  return true;
}

}  // namespace

bool TSlideShowObjectList::WriteToStream(IZirpStream& stream) {
  try {
    return WriteList(*this, stream, 0);
  } catch (const std::exception&) {
    return false;
  }
}

bool TSlideShowObjectList::SaveToStream(TStream& stream) {
  try {
    TZirpStreamWinTypes z(&stream, zmNoHeader);
    z.SetFormatType(kSlideShowFormat);
    z.SetFormatVersion(kSlideShowVersion);
    return WriteToStream(z);
  } catch (const std::exception&) {
    return false;
  }
}

bool TSlideShowObjectList::SaveToFile(const std::string& fileName) {
  try {
    TZirpFileWinTypes z(fileName, zmCreate);
    z.SetFormatType(kSlideShowFormat);
    z.SetFormatVersion(kSlideShowVersion);
    // Without Commit (a write failed, or an exception leaves the scope) the old file stays.
    if (!WriteToStream(z)) return false;
    z.Commit();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

int TSlideShowObjectList::LoadFromStream(TStream& stream, TObjectListReadContext& context) {
  try {
    TZirpStreamWinTypes z(&stream, zmNoHeader);
    z.SetFormatType(kSlideShowFormat);
    z.SetFormatVersion(kSlideShowVersion);
    return ReadFromStream(z, context);
  } catch (const std::exception&) {
    context.Damaged = true;
    return 0;
  }
}

int TSlideShowObjectList::ReadFromStream(IZirpStream& stream, TObjectListReadContext& context) {
  TSlideShowUndoList* group = context.Undo && context.UndoGroup ? UndoListOf(this) : nullptr;
  if (group) group->BeginStep("", kUndoInsertGroup, 0);
  int result = 0;
  try {
    result = ReadList(stream, context, 0);
  } catch (...) {
    if (group) group->CancelStep();
    throw;
  }
  if (group) {
    if (result != 0)
      group->EndStep();
    else
      group->CancelStep();
  }
  return result;
}

// One list region: the head (unless the caller read it), then one chunk per pass: object records
// join this list, a list head after a collection is that collection's child list (read by
// recursion, at most kMaxObjectTreeDepth deep), any other chunk ends the list or, when the count
// says more objects follow, is stepped over by its header.
int TSlideShowObjectList::ReadList(IZirpStream& stream, TObjectListReadContext& context, int depth) {
  int passes = 0;
  try {
    if (depth > kMaxObjectTreeDepth) throw EZirpError(zeBadFileFormat);
    std::int32_t count = 0;
    if (context.Size == 0) {
      const std::int64_t pos = stream.GetPosition();
      const TZirpChunkHeader head = ReadChunkHeaderAt(stream, pos);
      if (head.ID != kObjectListChunkID || head.Size < kChunkHeaderSize + 4) {
        stream.Seek(pos);
        return 0;
      }
      count = stream.ReadInteger();
      stream.Seek(pos + head.Size);
    } else {
      if (context.Size < 4 || stream.GetSize() - stream.GetPosition() < context.Size)
        throw EZirpError(zeBadChunkHeader);
      count = stream.ReadInteger();
      stream.Skip(context.Size - 4);
    }
    TSlideShowObject* last = nullptr;
    bool lastWasObject = false;
    bool intoCollage = false;
    while (count >= 0 && stream.GetPosition() < stream.GetSize()) {
      const std::int64_t pos = stream.GetPosition();
      const TZirpChunkHeader header = ReadChunkHeaderAt(stream, pos);
      if (count == 0 && !(header.ID == kObjectListChunkID && lastWasObject)) {
        stream.Seek(pos);
        break;
      }
      ++passes;
      if (header.ID == kObjectChunkID) {
        ++context.Consumed;
        intoCollage = false;
        TSlideShowObject* obj = nullptr;
        {
          // The record is read inside its chunk, so that it cannot read into the next one.
          TZirpChunkHeader again;
          stream.Seek(pos);
          stream.BeginReadChunk(again);
          std::string why;
          obj = ReadObjectFromStream(stream, nullptr, &why);
          stream.EndReadChunk();
          if (!obj && context.FailedObject.empty())
            context.FailedObject = Format(SObjectRecordNotRead, {std::to_string(context.Records), why});
          ++context.Records;
        }
        TSlideShowObject* ownerObject = OwnerObject();
        if (obj && ownerObject && QueryAs<ICollage>(ownerObject) && QueryAs<IChapter>(obj)) {
          FreeSlideShowObject(obj);
          obj = nullptr;
          intoCollage = true;
          context.Flags |= kListReadIntoCollage;
        } else if (!obj) {
          context.Flags |= kListReadFailedObject;
        }
        if (obj && (context.Limit == 0 || (context.Limit < -1))) {
          FreeSlideShowObject(obj);
          obj = nullptr;
          context.Flags |= kListReadFailedObject;
        } else if (obj && context.Limit > 0) {
          --context.Limit;
        }
        if (obj) {
          if (context.Index < 0) {
            AddObject(obj);
          } else {
            InsertObject(std::min(context.Index, GetCount()), obj);
            ++context.Index;
          }
          if (context.Undo)
            if (TSlideShowUndoList* undo = UndoListOf(this)) undo->RecordObject(obj, false);
          if (context.AddUpdates)
            if (TSlideShowBase* show = GetSlideShow()) show->AddUpdateRecord(this, obj, obj->Path(), kChangeRead, 2);
        }
        last = obj;
        lastWasObject = true;
        stream.Seek(pos + header.Size);
        --count;
      } else if (header.ID == kObjectListChunkID) {
        ++context.Consumed;
        TSlideShowObjectList* target = nullptr;
        if (intoCollage)
          target = this;
        else if (last)
          if (Ref<ICollection> collection = QueryAs<ICollection>(last)) {
            if (!collection->GetItems() && context.AddUpdates)
              if (TSlideShowBase* show = GetSlideShow()) show->AddUpdateRecord(this, last, last->Path(), 512, 0);
            target = collection->CreateItems();
          }
        if (target) {
          TObjectListReadContext child;
          child.Size = header.Size - kChunkHeaderSize;
          child.Consumed = context.Consumed;
          child.Records = context.Records;
          child.Undo = context.Undo;
          child.AddUpdates = context.AddUpdates;
          const int read = target->ReadList(stream, child, depth + 1);
          passes += std::abs(read);
          context.Consumed = child.Consumed;
          context.Records = child.Records;
          if (context.FailedObject.empty()) context.FailedObject = child.FailedObject;
          context.Flags |= child.Flags & kListReadFailedObject;
          if (child.Damaged) throw EZirpError(zeBadFileFormat);
          TSlideShowBase* show = GetSlideShow();
          if (!intoCollage && last && SameText(last->ClassName(), "TParallelSlideShowObject") && target->GetCount() == 0 &&
              show && stream.GetFormatVersion() == kVersionCurrentLayout) {
            last->SetDuration(show->GetDefaultObjectDuration());
            last->SetEnabled(false);
          }
        } else {
          stream.Seek(pos + header.Size);
        }
        lastWasObject = false;
        if (count == 0) break;
      } else {
        // Stepped over by its header only; the next pass reads what follows the header.
        lastWasObject = false;
      }
    }
    // The stream ended before the list had all the objects it counts: it was cut short.
    if (count > 0) throw EZirpError(zeBadFileFormat);
    return passes;
  } catch (const std::exception&) {
    // Objects were lost with the rest of the region: the document counts as partly read.
    context.Flags |= kListReadFailedObject;
    context.Damaged = true;
    return -passes;
  }
}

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
  if (obj->Index() == 0) return obj->GetParentObject();
  TSlideShowObject* previous = obj->GetPreviousSibling();
  for (int depth = 0; previous && depth <= kMaxObjectTreeDepth; ++depth) {
    TSlideShowObjectList* children = previous->GetChildObjectList();
    if (!children || children->GetCount() == 0) break;
    previous = children->LastObject();
  }
  return previous;
}

TSlideShowObject* TSlideShowObjectList::GetSuccessor(TSlideShowObject* obj) {
  return obj ? Item(obj->Index() + 1) : nullptr;
}

std::int32_t TSlideShowObjectList::GetTotalDuration() {
  TSlideShowObject* ownerObject = OwnerObject();
  std::int64_t total = 0;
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
  if (!measure) measure = this;
  std::int32_t total = measure->GetTotalDuration();
  if (total <= 0) return total;
  TOwned<TSlideShowObjectList> backup(CloneList());
  double factor = target > 0 ? static_cast<double>(target) / total : 1.0;
  for (int pass = 1;; ++pass) {
    if (pass > 1) {
      // Back to the original settings; the objects keep their identity.
      for (int i = 0; i < GetCount() && i < backup->GetCount(); ++i) {
        TSlideShowObject* obj = Item(i);
        obj->AssignObjectWithChildren(backup->Item(i));
        obj->SetOwnerList(this);
      }
    }
    for (int i = 0; i < GetCount(); ++i) Item(i)->ScaleDuration(factor);
    const std::int32_t previous = total;
    total = measure->GetTotalDuration();
    if (target > 0) factor *= static_cast<double>(target - total) / target + 1;
    const double change = std::fabs(static_cast<double>(total) - previous);
    if (target <= 0 || total == target || pass > maxPasses || change < tolerance + 1 ||
        (previous != 0 && minChange > change / previous))
      break;
  }
  return total;
}

// ---- tree tools

bool IsInSubtreeOf(TSlideShowObject* obj, TSlideShowObject* item) {
  if (!obj || !item) return false;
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
  return component ? component->GetCompositeOwner() : nullptr;
}

TSlideShowObject* GetCompositeOwnerOrSelf(TSlideShowObject* obj) {
  TSlideShowObject* owner = GetCompositeOwner(obj);
  return owner ? owner : obj;
}

TSlideShowObject* FindCollageAncestor(TSlideShowObject* obj) {
  int depth = 0;
  for (TSlideShowObject* p = obj ? obj->GetParentObject() : nullptr; p && depth <= kMaxObjectTreeDepth;
       p = p->GetParentObject(), ++depth)
    if (QueryAs<ICollage>(p)) return p;
  return nullptr;
}

TSlideShowObject* FindObjectByPath(TSlideShowObjectList* list, const Ref<IPath>& path) {
  if (!list || !path || path->GetCount() == 0) return nullptr;
  TSlideShowObject* obj = nullptr;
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
  for (int i = 0; i + 1 < path->GetCount(); ++i) {
    TSlideShowObject* step = list->Item(path->GetItem(i));
    Ref<ICollection> collection = step ? QueryAs<ICollection>(step) : nullptr;
    if (!collection) return false;
    list = collection->CreateItems();
  }
  const std::int32_t index = path->GetItem(path->GetCount() - 1);
  if (index >= 0 && index < list->GetCount())
    list->InsertObject(index, obj);
  else
    list->AddObject(obj);
  return true;
}

}  // namespace ost
