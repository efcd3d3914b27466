// Navigation in trees of ITreeItem: depth-first pre-order walks, neighbours, paths, and moving items
// between lists. Nil arguments answer nil, False or -1, never an exception.
#pragma once

#include <functional>
#include <string>

#include "framework/TreeInt.h"

namespace ost {

class TTreeImplement {
 public:
  // For every item of Items, in order: its clone when CloneItems and it is ICloneable (the original
  // stays), else the item itself, taken out of its owner list unless that is Items (without being
  // freed); then appended to Dest (Index -1) or inserted at Index, Index moving on by one. Removing
  // from Dest before Index lowers Index, so moved items keep their order.
  static void MoveItems(const Ref<ITreeItemList>& items, const Ref<ITreeItemList>& dest, bool cloneItems, int index);
  // Inserts NewItem into Item's owner list at Item's index.
  static void InsertBefore(const Ref<ITreeItem>& newItem, const Ref<ITreeItem>& item);
  static Ref<ITreeItem> GetFirst(const Ref<ITree>& tree);
  // The deepest last item.
  static Ref<ITreeItem> GetLast(const Ref<ITree>& tree);
  // Repeatedly the last child; nullptr when Item has no children.
  static Ref<ITreeItem> GetLastDescendant(const Ref<ITreeItem>& item);
  // The item after Item in pre-order (its first child only when IntoChildren); with Item nil the
  // first item.
  static Ref<ITreeItem> GetNext(const Ref<ITree>& tree, const Ref<ITreeItem>& item, bool intoChildren);
  static Ref<ITreeItem> GetPrevious(const Ref<ITree>& tree, const Ref<ITreeItem>& item);
  static Ref<ITreeItem> GetNextSibling(const Ref<ITreeItem>& item);
  static Ref<ITreeItem> GetPreviousSibling(const Ref<ITreeItem>& item);
  static Ref<ITreeItem> GetFirstChildOrNextSibling(const Ref<ITreeItem>& item);
};

// One step of Enumerator's depth-first walk (the first item, then the next ones including children);
// True while there is a current item.
bool TreeEnumeratorMoveNext(TITreeEnumerator& enumerator);

Ref<ITreeItem> GetFirstChild(const Ref<ITreeItem>& item);
Ref<ITreeItem> GetLastChild(const Ref<ITreeItem>& item);
// The list holding Item.
Ref<ITreeItemList> GetOwnerList(const Ref<ITreeItem>& item);
// The item whose children hold Item; nullptr for root items.
Ref<ITreeItem> GetParentItem(const Ref<ITreeItem>& item);
bool TryGetParentItem(const Ref<ITreeItem>& item, Ref<ITreeItem>& parent);
// An IHasOwner's owner as ITreeItem.
Ref<ITreeItem> GetOwnerItem(const Ref<IHasOwner>& obj);
// Item's index in its owner list; -1 when none.
int IndexOfItem(const Ref<ITreeItem>& item);
// The tree above Item: the owner of the root list.
Ref<ITree> GetTree(const Ref<ITreeItem>& item);
Ref<ITree> GetTreeOfList(const Ref<ITreeItemList>& list);
// Parent is Item's parent (Recursive: or any ancestor).
bool IsChildOf(const Ref<ITreeItem>& item, const Ref<ITreeItem>& parent, bool recursive);
// True when the item after Item is outside Ancestor; without a next item, when Item is inside it.
bool IsLastInBranch(const Ref<ITreeItem>& item, const Ref<ITreeItem>& ancestor, bool intoChildren);
// The 1-based positions from the root down, joined with "." ("2.1.3").
std::string GetIndexPath(const Ref<ITreeItem>& item);
int CountItems(const Ref<ITree>& tree);
// Clears the caller's reference, then deletes the entry (an owning list frees the item).
void DeleteItem(Ref<ITreeItem>& item);
// Moves Item's children, in order, into Item's place, then removes Item from its list.
void RemoveItemKeepChildren(const Ref<ITreeItem>& item);

using TTreeItemCallback = std::function<int(const Ref<ITreeItem>& item, void* data)>;
// Calls Callback for each item in pre-order until one call answers non-zero; answers that value, or
// 0 after the last item.
int ForEachTreeItem(const Ref<ITree>& tree, const TTreeItemCallback& callback, bool intoChildren, void* data);

}  // namespace ost
