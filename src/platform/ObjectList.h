// The platform's object list: a list of object pointers that frees its items when it owns them. Every
// item that leaves the list (delete, remove, clear, replace) is reported to Notify as deleted, which
// is where an owning list frees it; descendants hook Notify to act on items coming and going.
#pragma once

#include <functional>
#include <vector>

#include "platform/Object.h"
#include "platform/SysUtils.h"

namespace ost {

class EListError : public Exception {
 public:
  using Exception::Exception;
};

enum class TListNotification { lnAdded, lnExtracted, lnDeleted };

class TObjectList : public TObject {
  OST_CLASS(TObjectList, TObject)

 public:
  TObjectList() = default;
  explicit TObjectList(bool ownsObjects) : ownsObjects_(ownsObjects) {}
  // Frees the items still held (when owning) without notifying: descendants that act on deleted
  // items clear the list before destruction.
  ~TObjectList() override;

  virtual int Add(TObject* obj);
  virtual void Insert(int index, TObject* obj);
  // Replaces the item; the old one counts as deleted.
  virtual void SetItem(int index, TObject* obj);
  virtual void Delete(int index);
  // Deletes the first entry holding Obj; its former index, or -1 when absent.
  virtual int Remove(TObject* obj);
  // Takes Obj out without freeing it; nullptr when absent.
  TObject* Extract(TObject* obj);
  // Puts Obj at Index in place of the item there, which is taken out without being freed (reported as
  // extracted) and answered; no other item moves.
  TObject* ExtractAt(int index, TObject* obj);
  virtual void Move(int curIndex, int newIndex);
  void Exchange(int index1, int index2);
  // Deletes every item, from the last to the first.
  virtual void Clear();

  TObject* GetItem(int index) const;
  int GetCount() const { return static_cast<int>(items_.size()); }
  int IndexOf(const TObject* obj) const;
  TObject* First() const { return GetItem(0); }
  TObject* Last() const { return GetItem(GetCount() - 1); }
  // The platform list sort with Compare (negative, 0, positive); not stable.
  void Sort(const std::function<int(TObject* a, TObject* b)>& compare);

  bool GetOwnsObjects() const { return ownsObjects_; }
  void SetOwnsObjects(bool value) { ownsObjects_ = value; }

 protected:
  // Owning lists free an item reported as deleted. Obj may be nullptr.
  virtual void Notify(TObject* obj, TListNotification action);
  void CheckIndex(int index) const;
  // The raw entries, for descendants that read them in hot loops.
  const std::vector<TObject*>& Items() const { return items_; }

 private:
  std::vector<TObject*> items_;
  bool ownsObjects_ = true;
};

}  // namespace ost
