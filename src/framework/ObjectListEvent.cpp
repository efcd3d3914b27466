/*
 * Wraps TObjectList so each insert, replace, delete, move and clear raises item events that all
 * end in Changed. A nested BeginUpdate/EndUpdate counter holds back every event except
 * OnItemAttached, and turns the held changes into one OnChange at the outermost EndUpdate. The
 * list is also an IInterface that its owner keeps alive until EnableRefCounting hands it to
 * references. TOwnerList uses the attach and delete hooks to set and clear the IHasOwner owner of
 * each owned item.
 */
#include "framework/ObjectListEvent.h"

#include "framework/InterfaceImp.h"
#include "framework/OwnerTools.h"

namespace ost {

TObjectListEvent::TObjectListEvent(bool ownsObjects) : TObjectList(ownsObjects), TRefCounted(true) { ResetEvents(); }

void TObjectListEvent::AfterConstruction() {
  TObjectList::AfterConstruction();
  EndConstruction();
}

HRESULT TObjectListEvent::QueryInterface(const TGUID& iid, void** obj) noexcept {
  return AnswerOwnInterface<IInterface>(this, iid, obj);
}

bool TObjectListEvent::SupportsInterface(const TGUID& iid) {
  void* out = nullptr;
  if (QueryInterface(iid, &out) != S_OK || !out) return false;
  // QueryInterface answered with an added reference; giving it back leaves the count as it was.
  static_cast<IInterface*>(out)->_Release();
  return true;
}

Ref<IInterface> TObjectListEvent::EnableRefCounting() {
  Ref<IInterface> self(static_cast<IInterface*>(this));
  DropOwnerUnit();  // `self` keeps the list
  return self;
}

TObjectListEvent* TObjectListEvent::DisableRefCounting() {
  TakeOwnerUnit();
  return this;
}

void TObjectListEvent::CheckReferences() { CheckNotReferenced(ClassName(), " Klasse: "); }

void TObjectListEvent::ClearAllHandlers() {
  OnChange = {};
  OnItemAdded = {};
  OnItemDeleting = {};
  OnItemChanged = {};
  OnItemAttached = {};
  OnBeginUpdate = {};
  OnEndUpdate = {};
}

void TObjectListEvent::BeforeDestruction() {
  ClearAllHandlers();
  CheckReferences();
  Clear();
}

void TObjectListEvent::ResetEvents() {
  updateCount_ = 0;
  changedDuringUpdate_ = false;
  OnChange = {};
  OnItemAdded = {};
  OnItemDeleting = {};
  OnItemChanged = {};
}

void TObjectListEvent::Changed() {
  if (updateCount_ == 0 && OnChange) OnChange(this);
  changedDuringUpdate_ = true;
}

void TObjectListEvent::ItemAdded(int index) {
  if (updateCount_ == 0 && OnItemAdded) OnItemAdded(this, index);
  Changed();
}

void TObjectListEvent::ItemDeleting(int index) {
  if (updateCount_ == 0 && OnItemDeleting) OnItemDeleting(this, index);
  Changed();
}

void TObjectListEvent::ItemChanged(int index) {
  if (updateCount_ == 0 && OnItemChanged) OnItemChanged(this, index);
  Changed();
}

void TObjectListEvent::ItemAttached(int index) {
  if (OnItemAttached) OnItemAttached(this, index);
}

void TObjectListEvent::BeginUpdate() {
  if (updateCount_ == 0) {
    if (OnBeginUpdate) OnBeginUpdate(this);
    changedDuringUpdate_ = false;
  }
  ++updateCount_;
}

// Example: BeginUpdate twice (count 2), then Add (flag set, no events). EndUpdate brings the count
// to 1 and returns. A second EndUpdate brings it to 0: OnEndUpdate fires, then Changed raises one
// OnChange because the count is already 0.
void TObjectListEvent::EndUpdate() {
  if (updateCount_ <= 0) return;
  if (--updateCount_ > 0) return;
  if (OnEndUpdate) OnEndUpdate(this);
  if (changedDuringUpdate_) {
    Changed();
    changedDuringUpdate_ = false;
  }
}

int TObjectListEvent::Add(TObject* obj) {
  const int index = TObjectList::Add(obj);
  ItemAttached(index);
  // ItemAttached runs first so that, in TOwnerList, the item's owner is set before OnItemAdded
  // handlers see the item.
  ItemAdded(index);
  return index;
}

void TObjectListEvent::Insert(int index, TObject* obj) {
  TObjectList::Insert(index, obj);
  ItemAttached(index);
  ItemAdded(index);
}

void TObjectListEvent::SetItem(int index, TObject* obj) {
  TObjectList::SetItem(index, obj);
  ItemAttached(index);
  ItemChanged(index);
}

void TObjectListEvent::Delete(int index) {
  // Checking the index first keeps OnItemDeleting from being raised for an item that does not
  // exist.
  CheckIndex(index);
  ItemDeleting(index);
  TObjectList::Delete(index);
}

int TObjectListEvent::Remove(TObject* obj) {
  const int index = IndexOf(obj);
  if (index < 0) return -1;
  ItemDeleting(index);
  TObjectList::Delete(index);
  return index;
}

void TObjectListEvent::Move(int curIndex, int newIndex) {
  TObjectList::Move(curIndex, newIndex);
  Changed();
}

void TObjectListEvent::Clear() {
  BeginUpdate();
  try {
    TObjectList::Clear();
  } catch (...) {
    EndUpdate();
    throw;
  }
  // Inside the update this only sets the pending flag, so the EndUpdate below raises a single
  // OnChange when it is the outermost one.
  Changed();
  EndUpdate();
}

void TOwnerList::BeforeDestruction() {
  ClearAllHandlers();
  // Clearing runs before the reference check, so the owner references handed to items in
  // ItemAttached are replaced by nullptr before it counts.
  Clear();
  CheckReferences();
}

void TOwnerList::ItemAttached(int index) {
  TObjectListEvent::ItemAttached(index);
  // A list that does not own its items leaves their owner alone.
  if (!GetOwnsObjects()) return;
  if (Ref<IHasOwner> item = ObjectAs<IHasOwner>(GetItem(index))) item->SetOwner(Ref<IInterface>(static_cast<IInterface*>(this)));
}

void TOwnerList::Notify(TObject* obj, TListNotification action) {
  if (action == TListNotification::lnDeleted) DetachItem(obj);
  TObjectList::Notify(obj, action);
}

void TOwnerList::DetachItem(TObject*& obj) {
  if (!GetOwnsObjects()) return;
  if (Ref<IHasOwner> item = ObjectAs<IHasOwner>(obj)) item->SetOwner(nullptr);
}

}  // namespace ost
