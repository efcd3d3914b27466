/*
 * Keeps the list as a vector of references under one recursive mutex that every method takes. The
 * recursion lets a thread holding Lock() call the methods, and lets Remove and Last call IndexOf
 * and Get while they already hold it.
 */
#include "platform/InterfaceList.h"

#include "platform/SysUtils.h"

namespace ost {

// Takes no lock: callers hold the mutex. Index -1 and index equal to the count both throw.
void TInterfaceList::Check(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= items_.size())
    throw Exception(Format("Listenindex überschreitet das Maximum (%d)", {std::to_string(index)}));
}

Ref<IInterface> TInterfaceList::Get(int index) {
  std::lock_guard lock(mutex_);
  Check(index);
  return items_[static_cast<std::size_t>(index)];
}

void TInterfaceList::Put(int index, const Ref<IInterface>& item) {
  std::lock_guard lock(mutex_);
  Check(index);
  items_[static_cast<std::size_t>(index)] = item;
}

int TInterfaceList::GetCount() {
  std::lock_guard lock(mutex_);
  return static_cast<int>(items_.size());
}

int TInterfaceList::Add(const Ref<IInterface>& item) {
  std::lock_guard lock(mutex_);
  items_.push_back(item);
  return static_cast<int>(items_.size()) - 1;
}

void TInterfaceList::Insert(int index, const Ref<IInterface>& item) {
  std::lock_guard lock(mutex_);
  // Index equal to the count is allowed here and appends, so Check's stricter range is not used.
  if (index < 0 || static_cast<std::size_t>(index) > items_.size())
    throw Exception(Format("Listenindex überschreitet das Maximum (%d)", {std::to_string(index)}));
  items_.insert(items_.begin() + index, item);
}

void TInterfaceList::Delete(int index) {
  std::lock_guard lock(mutex_);
  Check(index);
  items_.erase(items_.begin() + index);
}

void TInterfaceList::Exchange(int index1, int index2) {
  std::lock_guard lock(mutex_);
  Check(index1);
  Check(index2);
  std::swap(items_[static_cast<std::size_t>(index1)], items_[static_cast<std::size_t>(index2)]);
}

int TInterfaceList::IndexOf(const Ref<IInterface>& item) {
  std::lock_guard lock(mutex_);
  // Compares object identities. An entry stored through another interface of the same object
  // matches through its IInterface answer.
  const Ref<IInterface> id = item.As<IInterface>();
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i] == id || items_[i].As<IInterface>() == id) return static_cast<int>(i);
  return -1;
}

int TInterfaceList::Remove(const Ref<IInterface>& item) {
  std::lock_guard lock(mutex_);
  const int i = IndexOf(item);
  if (i >= 0) items_.erase(items_.begin() + i);
  return i;
}

void TInterfaceList::Clear() {
  // The old references are released after the lock is dropped, when old leaves scope, because a
  // freed object's destructor may call back into the list.
  std::vector<Ref<IInterface>> old;
  {
    std::lock_guard lock(mutex_);
    old.swap(items_);
  }
}

// Throws on an empty list.
Ref<IInterface> TInterfaceList::First() { return Get(0); }

Ref<IInterface> TInterfaceList::Last() {
  std::lock_guard lock(mutex_);
  // Holding the lock keeps the count and the read consistent. On an empty list the index is -1 and
  // Check throws.
  return Get(static_cast<int>(items_.size()) - 1);
}

}  // namespace ost
