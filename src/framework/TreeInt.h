// Trees of items reached through interfaces: an item lives in an owner list and may have a child
// list; a tree holds the root list and reports changes anywhere in it through five notifiers.
//
// Threads: trees, item lists and items hold no lock: a tree is changed and read by one thread at a
// time. Its five notifiers deliver on the main thread: a change made on another thread waits until
// the main thread has called the subscribers.
#pragma once

#include "framework/ChangeNotifier.h"
#include "framework/HasOwnerInt.h"

namespace ost {

class ITreeItemList;
class ITree;

class ITreeItem : public IHasOwner {
  OST_INTERFACE(IHasOwner, "{E1F9B94B-F002-4377-A07A-7DEAF85707B0}")
  // The child list, created when missing.
  virtual Ref<ITreeItemList> GetChildren() = 0;
  virtual void FreeChildren() = 0;
  // The child list, or nullptr when there is none.
  virtual Ref<ITreeItemList> GetChildList() = 0;
  virtual TObject* GetSelf() = 0;
  // A child list exists and is not empty.
  virtual bool HasChildren() = 0;
};

class ITreeItemList : public IHasOwner {
  OST_INTERFACE(IHasOwner, "{5AB19E6D-3FA0-4C64-831E-42ADFE4E88CA}")
  virtual int GetCount() = 0;
  virtual Ref<ITreeItem> GetItem(int index) = 0;
  virtual void SetItem(int index, const Ref<ITreeItem>& item) = 0;
  virtual int Add(const Ref<ITreeItem>& item) = 0;
  virtual void Insert(int index, const Ref<ITreeItem>& item) = 0;
  virtual int IndexOf(const Ref<ITreeItem>& item) = 0;
  virtual void Delete(int index) = 0;
  virtual int Remove(const Ref<ITreeItem>& item) = 0;
  virtual void Clear() = 0;
  virtual bool GetOwnsObjects() = 0;
  virtual void SetOwnsObjects(bool value) = 0;
  virtual TObject* GetSelf() = 0;
};

class ITree : public IInterface {
  OST_INTERFACE(IInterface, "{1AECDD0C-1461-412C-A8D6-F6DFB86194B7}")
  // The root list.
  virtual Ref<ITreeItemList> GetItems() = 0;
  virtual TObject* GetSelf() = 0;
  // A new non-owning, counted list (for selections: its items keep their owners).
  virtual Ref<ITreeItemList> CreateItemList() = 0;
};

// Walks a tree in depth-first pre-order: the first MoveNext goes to the first root item.
class TITreeEnumerator {
 public:
  explicit TITreeEnumerator(Ref<ITree> tree) : tree_(std::move(tree)) {}
  bool MoveNext();
  // nullptr before the first step and after the last.
  const Ref<ITreeItem>& Current() const { return current_; }
  const Ref<ITree>& Tree() const { return tree_; }

 private:
  Ref<ITree> tree_;
  Ref<ITreeItem> current_;
  bool started_ = false;
};

class ITreeEnumerable : public IInterface {
  OST_INTERFACE(IInterface, "{139FB541-9E8A-475A-99D1-B3A486762D09}")
  virtual TITreeEnumerator GetEnumerator() = 0;
};

// Every notification's Param is the address of a TTreeChangeNotifierInfo.
class ITreeNotifiers : public IInterface {
  OST_INTERFACE(IInterface, "{1CEE3E5C-9DEC-4F06-812C-9A28E2DF3262}")
  virtual Ref<IChangeNotifier> GetOnChange() = 0;
  virtual Ref<IChangeNotifier> GetOnItemAdded() = 0;
  virtual Ref<IChangeNotifier> GetOnItemDeleting() = 0;
  virtual Ref<IChangeNotifier> GetOnItemChanged() = 0;
  virtual Ref<IChangeNotifier> GetOnItemAttached() = 0;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
};

class ITreeItemNotify : public IInterface {
  OST_INTERFACE(IInterface, "{35C95FF1-CF1D-406B-8CBD-CD56D877EC57}")
  virtual void Changed() = 0;
};

class ITreeItemListNotify : public IInterface {
  OST_INTERFACE(IInterface, "{52BF1F92-9E95-441D-BF89-14B639E62635}")
  virtual void ItemChanged(const Ref<IInterface>& item) = 0;
};

class ICloneable : public IInterface {
  OST_INTERFACE(IInterface, "{5229FC00-B588-4CA1-8DEA-9C34732C9804}")
  virtual Ref<IInterface> Clone() = 0;
};

struct TTreeChangeNotifierInfo {
  Ref<ITree> Tree;
  // The list in which the change happened (the root list or a child list).
  Ref<ITreeItemList> List;
  // nullptr for a general change and for deleting.
  Ref<ITreeItem> Item;
  // -1 for a general change.
  int Index = -1;
};

}  // namespace ost
