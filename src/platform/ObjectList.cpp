/*
 * Keeps a vector of object pointers and sends every change of membership through the virtual
 * Notify, as lnAdded, lnDeleted or lnExtracted. When the list owns its items, Notify frees an item
 * reported as deleted; extracted items are left to the caller. Null entries may be stored and are
 * never reported. Index errors throw EListError. The destructor skips Notify and hands owned items
 * to ReleaseOwnedObject.
 */
#include "platform/ObjectList.h"

#include <algorithm>

#include "platform/Interface.h"
#include "platform/ListSort.h"

namespace ost {

TObjectList::~TObjectList() {
  if (!ownsObjects_) return;
  // Inside a destructor a virtual Notify would reach only this class, so items are released
  // directly.
  while (!items_.empty()) {
    TObject* obj = items_.back();
    items_.pop_back();
    // An item still referenced goes over to reference counting and is freed by its last reference.
    ReleaseOwnedObject(obj);
  }
}

void TObjectList::CheckIndex(int index) const {
  // Valid indexes run from 0 to count-1: with 3 items, index 3 throws and the message shows 3.
  if (index < 0 || index >= GetCount())
    throw EListError(Format("Listenindex überschreitet das Maximum (%d)", {std::to_string(index)}));
}

void TObjectList::Notify(TObject* obj, TListNotification action) {
  // Only lnDeleted frees, so Extract and ExtractAt never free.
  if (action == TListNotification::lnDeleted && ownsObjects_ && obj) obj->Free();
}

int TObjectList::Add(TObject* obj) {
  items_.push_back(obj);
  // The index is taken after the push: on an empty list it is 0.
  const int index = GetCount() - 1;
  if (obj) Notify(obj, TListNotification::lnAdded);
  return index;
}

void TObjectList::Insert(int index, TObject* obj) {
  // Unlike CheckIndex, this accepts index == count, which appends.
  if (index < 0 || index > GetCount())
    throw EListError(Format("Listenindex überschreitet das Maximum (%d)", {std::to_string(index)}));
  items_.insert(items_.begin() + index, obj);
  if (obj) Notify(obj, TListNotification::lnAdded);
}

void TObjectList::SetItem(int index, TObject* obj) {
  CheckIndex(index);
  TObject*& slot = items_[static_cast<std::size_t>(index)];
  // Without this return, an owning list would free the object it has just stored.
  if (slot == obj) return;
  TObject* old = slot;
  slot = obj;
  // The old item is reported before the new one.
  if (old) Notify(old, TListNotification::lnDeleted);
  if (obj) Notify(obj, TListNotification::lnAdded);
}

void TObjectList::Delete(int index) {
  CheckIndex(index);
  TObject* obj = items_[static_cast<std::size_t>(index)];
  // The entry is erased before Notify, so a descendant's Notify sees the list without it.
  items_.erase(items_.begin() + index);
  if (obj) Notify(obj, TListNotification::lnDeleted);
}

int TObjectList::Remove(TObject* obj) {
  const int index = IndexOf(obj);
  // The qualified call runs this class's Delete, not a descendant's override; Notify is still
  // virtual.
  if (index >= 0) TObjectList::Delete(index);
  return index;
}

TObject* TObjectList::Extract(TObject* obj) {
  const int index = IndexOf(obj);
  if (index < 0) return nullptr;
  items_.erase(items_.begin() + index);
  Notify(obj, TListNotification::lnExtracted);
  return obj;
}

void TObjectList::Move(int curIndex, int newIndex) {
  // Equal indexes return before any check, so Move(5, 5) on an empty list does not throw.
  if (curIndex == newIndex) return;
  CheckIndex(curIndex);
  CheckIndex(newIndex);
  TObject* obj = items_[static_cast<std::size_t>(curIndex)];
  // Erasing first and then inserting turns [A,B,C] with Move(0, 2) into [B,C] and then [B,C,A].
  items_.erase(items_.begin() + curIndex);
  items_.insert(items_.begin() + newIndex, obj);
}

TObject* TObjectList::ExtractAt(int index, TObject* obj) {
  CheckIndex(index);
  TObject*& slot = items_[static_cast<std::size_t>(index)];
  TObject* old = slot;
  slot = obj;
  if (old) Notify(old, TListNotification::lnExtracted);
  if (obj) Notify(obj, TListNotification::lnAdded);
  return old;
}

void TObjectList::Exchange(int index1, int index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  // Both items stay in the list, so nothing is reported.
  std::swap(items_[static_cast<std::size_t>(index1)], items_[static_cast<std::size_t>(index2)]);
}

void TObjectList::Clear() {
  while (!items_.empty()) {
    TObject* obj = items_.back();
    items_.pop_back();
    // Each item is popped before Notify, so the list never holds an item already freed.
    if (obj) Notify(obj, TListNotification::lnDeleted);
  }
}

TObject* TObjectList::GetItem(int index) const {
  CheckIndex(index);
  return items_[static_cast<std::size_t>(index)];
}

int TObjectList::IndexOf(const TObject* obj) const {
  const auto it = std::find(items_.begin(), items_.end(), obj);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TObjectList::Sort(const std::function<int(TObject* a, TObject* b)>& compare) {
  // This also keeps QuickSortIndexes from getting the range 0 to -1.
  if (items_.size() < 2) return;
  QuickSortIndexes(
      0, GetCount() - 1,
      [&](int i, int j) { return compare(items_[static_cast<std::size_t>(i)], items_[static_cast<std::size_t>(j)]); },
      [&](int i, int j) { std::swap(items_[static_cast<std::size_t>(i)], items_[static_cast<std::size_t>(j)]); });
}

}  // namespace ost
