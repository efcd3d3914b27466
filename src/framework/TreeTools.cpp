/*
 * Navigation and editing over the tree interfaces: parent, sibling and child lookups through owner
 * links, a depth-first pre-order walk with GetNext and GetPrevious, and moving, deleting or
 * unwrapping items. GetNext first tries a pointer-only walk over TCustomTree's own classes and
 * falls back to the interface route when it meets anything else; CountItems, ForEachTreeItem,
 * IsLastInBranch and TITreeEnumerator all step through it. Missing items, lists or owners give
 * nullptr, -1 or an empty text.
 */
#include "framework/TreeTools.h"

#include "framework/CustomTree.h"

namespace ost {
namespace {

// Switches a list's ownership off for a removal and back on afterwards, also when it raises.
class TOwnershipOff {
 public:
  explicit TOwnershipOff(const Ref<ITreeItemList>& list) : list_(list), owns_(list->GetOwnsObjects()) {
    list_->SetOwnsObjects(false);
  }
  ~TOwnershipOff() { list_->SetOwnsObjects(owns_); }
  TOwnershipOff(const TOwnershipOff&) = delete;
  TOwnershipOff& operator=(const TOwnershipOff&) = delete;

 private:
  Ref<ITreeItemList> list_;
  bool owns_;
};

Ref<ITreeItem> ItemAt(const Ref<ITreeItemList>& list, int index) {
  // Example: an empty list's last index is -1, which gives nullptr here instead of a GetItem call.
  return list && index >= 0 && index < list->GetCount() ? list->GetItem(index) : nullptr;
}

}  // namespace

Ref<ITreeItemList> GetOwnerList(const Ref<ITreeItem>& item) {
  return item ? item->GetOwner().As<ITreeItemList>() : nullptr;
}

Ref<ITreeItem> GetOwnerItem(const Ref<IHasOwner>& obj) { return obj ? obj->GetOwner().As<ITreeItem>() : nullptr; }

Ref<ITreeItem> GetParentItem(const Ref<ITreeItem>& item) {
  const Ref<ITreeItemList> list = GetOwnerList(item);
  // An item in the root list has the tree, not an item, as owner of its list, so its parent is
  // nullptr.
  return list ? GetOwnerItem(list) : nullptr;
}

bool TryGetParentItem(const Ref<ITreeItem>& item, Ref<ITreeItem>& parent) {
  parent = GetParentItem(item);
  return static_cast<bool>(parent);
}

int IndexOfItem(const Ref<ITreeItem>& item) {
  const Ref<ITreeItemList> list = GetOwnerList(item);
  return list ? list->IndexOf(item) : -1;
}

Ref<ITreeItem> GetFirstChild(const Ref<ITreeItem>& item) {
  return item && item->HasChildren() ? ItemAt(item->GetChildList(), 0) : nullptr;
}

Ref<ITreeItem> GetLastChild(const Ref<ITreeItem>& item) {
  if (!item || !item->HasChildren()) return nullptr;
  const Ref<ITreeItemList> list = item->GetChildList();
  return ItemAt(list, list->GetCount() - 1);
}

Ref<ITreeItem> TTreeImplement::GetFirst(const Ref<ITree>& tree) {
  return tree ? ItemAt(tree->GetItems(), 0) : nullptr;
}

Ref<ITreeItem> TTreeImplement::GetLastDescendant(const Ref<ITreeItem>& item) {
  Ref<ITreeItem> last;
  // Follows last children downward; nullptr when the item has no children, so callers fall back to
  // the item itself.
  for (Ref<ITreeItem> child = GetLastChild(item); child; child = GetLastChild(child)) last = child;
  return last;
}

Ref<ITreeItem> TTreeImplement::GetLast(const Ref<ITree>& tree) {
  if (!tree) return nullptr;
  const Ref<ITreeItemList> root = tree->GetItems();
  // Example: roots A and B, B's children C and D, D's child E: the last item is E; with no
  // children under B it is B.
  Ref<ITreeItem> last = ItemAt(root, root ? root->GetCount() - 1 : -1);
  if (Ref<ITreeItem> deepest = GetLastDescendant(last)) return deepest;
  return last;
}

Ref<ITreeItem> TTreeImplement::GetNextSibling(const Ref<ITreeItem>& item) {
  const Ref<ITreeItemList> list = GetOwnerList(item);
  if (!list) return nullptr;
  const int index = list->IndexOf(item);
  return index >= 0 ? ItemAt(list, index + 1) : nullptr;
}

Ref<ITreeItem> TTreeImplement::GetPreviousSibling(const Ref<ITreeItem>& item) {
  const Ref<ITreeItemList> list = GetOwnerList(item);
  if (!list) return nullptr;
  const int index = list->IndexOf(item);
  return index > 0 ? ItemAt(list, index - 1) : nullptr;
}

Ref<ITreeItem> TTreeImplement::GetFirstChildOrNextSibling(const Ref<ITreeItem>& item) {
  if (Ref<ITreeItem> child = GetFirstChild(item)) return child;
  return GetNextSibling(item);
}

namespace {

// GetNext over our own item and list classes, with plain pointers: no reference is taken until the
// answer. False when the walk meets an item or list of another implementation.
bool TryGetNextFast(TCustomTreeItem* node, bool intoChildren, Ref<ITreeItem>& next) {
  if (intoChildren)
    if (const TCustomTreeItemList* children = node->ChildList(); children && children->TOwnerList::GetCount() > 0) {
      TCustomTreeItem* child = AsCustomTreeItem(children->ObjectAt(0));
      if (!child) return false;
      next = Ref<ITreeItem>(child);
      return true;
    }
  // Climbs from node: the next sibling of the first item on the way up that has one is the answer;
  // past the top the walk ends with next left empty.
  for (TCustomTreeItem* current = node; current;) {
    TCustomTreeItemList* list = current->OwnerList();
    if (!list) return !current->GetOwner();  // no owner: the walk ends; another kind of owner: slow path
    const int index = list->IndexOfObject(current);
    if (index >= 0 && index + 1 < list->TOwnerList::GetCount()) {
      TCustomTreeItem* sibling = AsCustomTreeItem(list->ObjectAt(index + 1));
      if (!sibling) return false;
      next = Ref<ITreeItem>(sibling);
      return true;
    }
    current = list->OwnerItem();
    if (!current && list->GetOwner().As<ITreeItem>()) return false;  // a parent of another kind
  }
  next = nullptr;
  return true;
}

}  // namespace

Ref<ITreeItem> TTreeImplement::GetNext(const Ref<ITree>& tree, const Ref<ITreeItem>& item, bool intoChildren) {
  if (!item) return GetFirst(tree);
  // With no tree, as IsLastInBranch passes, the emptiness check is skipped and the walk goes by
  // the item alone.
  if (tree) {
    // Our own tree answers without taking references: this runs once per step of a walk.
    if (TObject* self = tree->GetSelf(); self && self->InheritsFrom(TCustomTree::StaticClass())) {
      if (static_cast<TCustomTree*>(self)->RootList()->TOwnerList::GetCount() == 0) return nullptr;
    } else if (const Ref<ITreeItemList> root = tree->GetItems(); !root || root->GetCount() == 0) {
      return nullptr;
    }
  }
  if (TCustomTreeItem* node = AsCustomTreeItem(item->GetSelf())) {
    Ref<ITreeItem> next;
    // False from the fast path means it met a foreign item or list; the interface walk below
    // starts again from item.
    if (TryGetNextFast(node, intoChildren, next)) return next;
  }
  if (intoChildren)
    if (Ref<ITreeItem> child = GetFirstChild(item)) return child;
  // Example: item is the last child of A, A is the last child of R, and R has the next sibling S:
  // the climb tries item, A and R and answers S.
  for (Ref<ITreeItem> current = item; current; current = GetParentItem(current))
    if (Ref<ITreeItem> sibling = GetNextSibling(current)) return sibling;
  return nullptr;
}

Ref<ITreeItem> TTreeImplement::GetPrevious(const Ref<ITree>&, const Ref<ITreeItem>& item) {
  if (!item) return nullptr;
  // Pre-order predecessor: the deepest last descendant of the previous sibling, or that sibling
  // itself, else the parent; nullptr for the first root item.
  if (Ref<ITreeItem> sibling = GetPreviousSibling(item)) {
    if (Ref<ITreeItem> deepest = GetLastDescendant(sibling)) return deepest;
    return sibling;
  }
  return GetParentItem(item);
}

void TTreeImplement::InsertBefore(const Ref<ITreeItem>& newItem, const Ref<ITreeItem>& item) {
  const Ref<ITreeItemList> list = GetOwnerList(item);
  if (!list || !newItem) return;
  const int index = list->IndexOf(item);
  if (index >= 0) list->Insert(index, newItem);
}

void TTreeImplement::MoveItems(const Ref<ITreeItemList>& items, const Ref<ITreeItemList>& dest, bool cloneItems,
                               int index) {
  if (!items || !dest) return;
  const int count = items->GetCount();
  // Stops at the smaller of the starting and the current count, so a source list that shrinks is
  // not read past its end and items added to it are not walked.
  for (int i = 0; i < count && i < items->GetCount(); ++i) {
    Ref<ITreeItem> item = items->GetItem(i);
    if (!item) continue;
    Ref<ICloneable> cloneable;
    // A cloned item goes to dest as a copy, and the original stays where it was.
    if (cloneItems && Supports(item, cloneable)) {
      item = cloneable->Clone().As<ITreeItem>();
      if (!item) continue;
    } else if (const Ref<ITreeItemList> owner = GetOwnerList(item); owner && !SameObject(owner, items)) {
      TOwnershipOff keep(owner);
      if (SameObject(owner, dest)) {
        const int removedAt = owner->Remove(item);
        // Example: moving the item at 1 to index 4 of the same list: after the removal the later
        // items shift down, so the target becomes 3.
        if (removedAt >= 0 && index >= 0 && removedAt < index) --index;
      } else {
        owner->Remove(item);
      }
    }
    if (index == -1) {
      dest->Add(item);
    } else {
      dest->Insert(index, item);
      // Each insert advances index, so the moved items keep their order.
      ++index;
    }
  }
}

Ref<ITree> GetTreeOfList(const Ref<ITreeItemList>& list) {
  if (!list) return nullptr;
  // A child list belongs to the tree of its owner item; a root list has the tree as its owner.
  if (const Ref<ITreeItem> owner = GetOwnerItem(list)) return GetTree(owner);
  return list->GetOwner().As<ITree>();
}

Ref<ITree> GetTree(const Ref<ITreeItem>& item) {
  if (!item) return nullptr;
  Ref<ITreeItem> top = item;
  // Climbs to the top item; its owner list is the root list, whose owner is the tree.
  for (Ref<ITreeItem> parent = GetParentItem(top); parent; parent = GetParentItem(top)) top = parent;
  const Ref<ITreeItemList> root = GetOwnerList(top);
  return root ? root->GetOwner().As<ITree>() : nullptr;
}

bool IsChildOf(const Ref<ITreeItem>& item, const Ref<ITreeItem>& parent, bool recursive) {
  if (!item || !parent) return false;
  for (Ref<ITreeItem> p = GetParentItem(item); p; p = GetParentItem(p)) {
    if (SameObject(p, parent)) return true;
    if (!recursive) return false;
  }
  return false;
}

bool IsLastInBranch(const Ref<ITreeItem>& item, const Ref<ITreeItem>& ancestor, bool intoChildren) {
  if (!item) return false;
  // The item is the last of ancestor's branch when the next item of the walk lies outside it; with
  // no next item, when the item lies below ancestor at all.
  if (const Ref<ITreeItem> next = TTreeImplement::GetNext(nullptr, item, intoChildren))
    return !IsChildOf(next, ancestor, true);
  return IsChildOf(item, ancestor, true);
}

std::string GetIndexPath(const Ref<ITreeItem>& item) {
  std::string path;
  for (Ref<ITreeItem> current = item; current; current = GetParentItem(current)) {
    const int index = IndexOfItem(current);
    if (index < 0) break;
    // Positions are 1-based and root first: the second child of the first root item gives "1.2".
    path = path.empty() ? std::to_string(index + 1) : std::to_string(index + 1) + "." + path;
  }
  return path;
}

int CountItems(const Ref<ITree>& tree) {
  int count = 0;
  for (Ref<ITreeItem> item = TTreeImplement::GetFirst(tree); item; item = TTreeImplement::GetNext(tree, item, true))
    ++count;
  return count;
}

void DeleteItem(Ref<ITreeItem>& item) {
  const Ref<ITreeItem> target = std::move(item);
  // The caller's reference is cleared first; target keeps the item alive until Delete has run.
  item = nullptr;
  const Ref<ITreeItemList> list = GetOwnerList(target);
  if (!list) return;
  const int index = list->IndexOf(target);
  if (index >= 0) list->Delete(index);
}

void RemoveItemKeepChildren(const Ref<ITreeItem>& item) {
  const Ref<ITreeItemList> list = GetOwnerList(item);
  if (!list) return;
  if (const Ref<ITreeItemList> children = item->GetChildList()) {
    // Each child is taken from the front and inserted before item, so the children keep their
    // order: W, X with children a, b becomes W, a, b, X before X is removed.
    while (children->GetCount() > 0) {
      const Ref<ITreeItem> child = children->GetItem(0);
      {
        TOwnershipOff keep(children);
        children->Delete(0);
      }
      TTreeImplement::InsertBefore(child, item);
    }
  }
  list->Remove(item);
}

int ForEachTreeItem(const Ref<ITree>& tree, const TTreeItemCallback& callback, bool intoChildren, void* data) {
  if (!callback) return 0;
  for (Ref<ITreeItem> item = TTreeImplement::GetFirst(tree); item;
       item = TTreeImplement::GetNext(tree, item, intoChildren))
    if (const int result = callback(item, data)) return result;
  return 0;
}

bool TITreeEnumerator::MoveNext() {
  if (!started_) {
    started_ = true;
    current_ = TTreeImplement::GetFirst(tree_);
  } else if (current_) {
    current_ = TTreeImplement::GetNext(tree_, current_, true);
  }
  return static_cast<bool>(current_);
}

bool TreeEnumeratorMoveNext(TITreeEnumerator& enumerator) { return enumerator.MoveNext(); }

}  // namespace ost
