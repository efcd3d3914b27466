// The tree classes: items, item lists and the tree, with the tree's notifiers.
//
// Ownership: a tree owns its root list, which owns its items (unless switched), which own their
// child lists. A list keeps one reference per stored item and an item a counted reference to the
// list that holds it. The way back up is not counted: the root list points at its tree and a child
// list at its item without a reference, so a loose item with children is freed by its last
// reference like any other, and its end empties and lets go of its child list.
#pragma once

#include "framework/ObjectListEvent.h"
#include "framework/Plugins.h"
#include "framework/TreeInt.h"

namespace ost {

class TCustomTreeItemList;
class TCustomTreeItem;

// The object as a TCustomTreeItem, or nullptr: a class-reference check, cheaper than a dynamic_cast
// in the walks over large trees.
TCustomTreeItem* AsCustomTreeItem(TObject* obj);

// The interface forms of Add, Insert, Remove and SetItem hide the object-list forms on purpose:
// items of a tree list always go through the interface forms.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif
class TCustomTreeItemList : public Implements<TOwnerList, ISelf, ITreeItemListNotify, ITreeItemList> {
  OST_CLASS(TCustomTreeItemList, TOwnerList)

 public:
  TCustomTreeItemList() = default;
  explicit TCustomTreeItemList(bool ownsObjects) : Implements(ownsObjects) {}

  Ref<IInterface> GetOwner() override;
  void SetOwner(const Ref<IInterface>& owner) override;
  int GetCount() override { return TOwnerList::GetCount(); }
  Ref<ITreeItem> GetItem(int index) override;
  void SetItem(int index, const Ref<ITreeItem>& item) override;
  int Add(const Ref<ITreeItem>& item) override;
  void Insert(int index, const Ref<ITreeItem>& item) override;
  int IndexOf(const Ref<ITreeItem>& item) override;
  void Delete(int index) override { TOwnerList::Delete(index); }
  int Remove(const Ref<ITreeItem>& item) override;
  void Clear() override { TOwnerList::Clear(); }
  bool GetOwnsObjects() override { return TOwnerList::GetOwnsObjects(); }
  void SetOwnsObjects(bool value) override { TOwnerList::SetOwnsObjects(value); }
  TObject* GetSelf() override { return this; }
  // Fires the item-changed event for the item's index.
  void ItemChanged(const Ref<IInterface>& item) override;

  // The stored object at Index (nullptr for an empty entry), without taking a reference.
  TObject* ObjectAt(int index) const { return TOwnerList::GetItem(index); }
  // The item whose children this list holds, when it is one of ours; nullptr for a root list.
  TCustomTreeItem* OwnerItem() const { return ownerItem_; }
  // Index of the object; remembers where it found the last one, so that walking siblings in order
  // costs constant time per step.
  int IndexOfObject(TObject* obj);
  // The way up without a counted reference: the tree for its root list, an item for its child list
  // (a counted one would hold the tree or item through its own list).
  void SetUncountedOwner(IInterface* owner);
  // The item whose children the list holds, as its uncounted owner.
  void SetOwnerItem(TObject& item);
  // Copies the five change handlers of Source.
  void CopyHandlers(const TObjectListEvent& source);

 protected:
  using TObjectListEvent::ItemChanged;
  // Gives back the list's reference; an owning list first clears the item's owner and frees its
  // children. The entry is then cleared, so the platform list frees nothing itself.
  void DetachItem(TObject*& obj) override;

 private:
  Ref<IInterface> owner_;
  IInterface* uncountedOwner_ = nullptr;
  TCustomTreeItem* ownerItem_ = nullptr;
  int indexHint_ = 0;
};
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// An item's place in a tree, the one implementation behind every tree item class of ours: the
// counted reference to the list that holds it and its child list, which the item owns.
//
// The child list is made on the first request. When the item is held by one of our lists, the new
// list copies that list's OwnsObjects and its five change handlers, so that changes anywhere reach
// the same tree; otherwise it owns its objects and has no handlers. Its owner is the item, without
// a count (see the ownership note above).
class TTreeItemLinks {
 public:
  TTreeItemLinks() = default;
  TTreeItemLinks(const TTreeItemLinks&) = delete;
  TTreeItemLinks& operator=(const TTreeItemLinks&) = delete;
  ~TTreeItemLinks() { FreeChildren(); }

  const Ref<IInterface>& Owner() const { return owner_; }
  void SetOwner(const Ref<IInterface>& owner);
  // The list holding the item, when it is one of ours; not counted (Owner counts).
  TCustomTreeItemList* OwnerList() const { return ownerList_; }

  // Item is the object these links belong to (its identity becomes the list's owner).
  Ref<ITreeItemList> GetChildren(TObject& item);
  Ref<ITreeItemList> GetChildList() const { return Ref<ITreeItemList>(children_.get()); }
  TCustomTreeItemList* ChildList() const { return children_.get(); }
  bool HasChildren() const;
  // Lets go of the child list: the children leave it (an owning list frees them) without reporting
  // to the tree, the list forgets its item, and the list is freed, or, when someone still holds it,
  // freed later by its last reference. Never refuses, so an item's end may call it.
  void FreeChildren() noexcept;

 private:
  Ref<IInterface> owner_;
  TCustomTreeItemList* ownerList_ = nullptr;
  TOwned<TCustomTreeItemList> children_;
};

class TCustomTreeItem : public Implements<TInterfaceImp, ISelf, ITreeItemNotify, ITreeItem> {
  OST_CLASS(TCustomTreeItem, TInterfaceImp)

 public:
  Ref<IInterface> GetOwner() override { return links_.Owner(); }
  void SetOwner(const Ref<IInterface>& owner) override { links_.SetOwner(owner); }
  Ref<ITreeItemList> GetChildren() override { return links_.GetChildren(*this); }
  void FreeChildren() override { links_.FreeChildren(); }
  Ref<ITreeItemList> GetChildList() override { return links_.GetChildList(); }
  TObject* GetSelf() override { return this; }
  bool HasChildren() override { return links_.HasChildren(); }
  // Tells the owner list (ITreeItemListNotify) that this item changed.
  void Changed() override;

  // The list that holds the item, when it is one of ours (kept beside the counted owner reference).
  TCustomTreeItemList* OwnerList() const { return links_.OwnerList(); }
  TCustomTreeItemList* ChildList() const { return links_.ChildList(); }

  void BeforeDestruction() override;

 private:
  TTreeItemLinks links_;
};

class TCustomTree
    : public Implements<TInterfacedPlugin, ITreeEnumerable, ITreeNotifiers, ISelf, IHasOwner, ITree> {
  OST_CLASS(TCustomTree, TInterfacedPlugin)

 public:
  TCustomTree();
  ~TCustomTree() override;

  Ref<IInterface> GetOwner() override { return owner_; }
  void SetOwner(const Ref<IInterface>& owner) override { owner_ = owner; }
  Ref<ITreeItemList> GetItems() override;
  TObject* GetSelf() override { return this; }
  Ref<ITreeItemList> CreateItemList() override;
  TITreeEnumerator GetEnumerator() override;

  Ref<IChangeNotifier> GetOnChange() override { return onChange_; }
  Ref<IChangeNotifier> GetOnItemAdded() override { return onItemAdded_; }
  Ref<IChangeNotifier> GetOnItemDeleting() override { return onItemDeleting_; }
  Ref<IChangeNotifier> GetOnItemChanged() override { return onItemChanged_; }
  Ref<IChangeNotifier> GetOnItemAttached() override { return onItemAttached_; }
  void BeginUpdate() override { ++updateCount_; }
  // At the outer EndUpdate OnChange fires once, whether or not anything changed.
  void EndUpdate() override;
  int UpdateCount() const { return updateCount_; }

  virtual void Clear();
  bool GetOwnsObjects() const;
  void SetOwnsObjects(bool value);
  TCustomTreeItemList* RootList() const { return items_.get(); }

 protected:
  // The root list's and every child list's handlers.
  virtual void ListChanged(TObject* sender);
  virtual void ListItemAdded(TObject* sender, int index);
  virtual void ListItemDeleting(TObject* sender, int index);
  virtual void ListItemChanged(TObject* sender, int index);
  virtual void ListItemAttached(TObject* sender, int index);

 private:
  void Send(const Ref<IChangeNotifier>& notifier, TObject* sender, int index, bool withItem);

  Ref<IInterface> owner_;
  Ref<IChangeNotifier> onChange_, onItemAdded_, onItemDeleting_, onItemChanged_, onItemAttached_;
  int updateCount_ = 0;
  TOwned<TCustomTreeItemList> items_;
};

// A tree freed by its holder.
class TObjectTree : public TCustomTree {
  OST_CLASS(TObjectTree, TCustomTree)
};

// A tree freed by its last reference.
class TInterfacedTree : public TCustomTree {
  OST_CLASS(TInterfacedTree, TCustomTree)

 public:
  void AfterConstruction() override;
};

}  // namespace ost
