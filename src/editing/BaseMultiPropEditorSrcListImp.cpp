/*
 * Implements the source items and the source list: items store placement and an object list, and
 * the list holds items and prunes them by item GUID. The list's RemoveObjects has each item drop
 * the matching objects and then deletes the items left empty. The create routines fill a new item
 * through its setters, and AddMultiPropEditorSource makes the list on first use and appends a
 * single-object item.
 */
#include "editing/BaseMultiPropEditorSrcListImp.h"

#include <algorithm>

#include "persistence/PropertyInt.h"

namespace ost {

void TIBaseMultiPropEditorSrcListItem::RemoveObjects(const TGUID* guids, std::int32_t count) {
  // A nil list, a nil GUID array, or a count of zero or less removes nothing.
  if (!objects_ || !guids || count <= 0) return;
  const TGUID* end = guids + count;
  // Walks backwards so that deleting index i leaves the indices still to visit unchanged.
  for (int i = objects_->GetCount() - 1; i >= 0; --i) {
    const Ref<IItemGUID> item = QueryAs<IItemGUID>(objects_->Get(i).get());
    if (item && std::find(guids, end, item->GetItemGUID()) != end) objects_->Delete(i);
  }
}

void TIBaseMultiPropEditorSrcList::AddItems(const Ref<IInterfaceList>& list) {
  if (!list) return;
  const int count = list->GetCount();
  for (int i = 0; i < count; ++i) Add(list->Get(i));
}

void TIBaseMultiPropEditorSrcList::RemoveObjects(const TGUID* guids, std::int32_t count) {
  for (int i = GetCount() - 1; i >= 0; --i) {
    const Ref<IBaseMultiPropEditorSrcListItem> item = QueryAs<IBaseMultiPropEditorSrcListItem>(Get(i).get());
    // Entries that are not source items stay untouched.
    if (!item) continue;
    item->RemoveObjects(guids, count);
    const Ref<IInterfaceList> objects = item->GetObjects();
    // An item whose list is nil is removed as well as one emptied here; e.g. an item holding X and
    // Y, given both GUIDs, loses both objects and is deleted.
    if (!objects || objects->GetCount() == 0) Delete(i);
  }
}

Ref<IBaseMultiPropEditorSrcListItem> CreateMultiPropEditorSrcItem(const Ref<IInterfaceList>& objects, TAlign align,
                                                                  bool alignWithMargins, std::int32_t width,
                                                                  std::int32_t height, bool autoSize, bool splitter,
                                                                  std::int32_t index) {
  Ref<IBaseMultiPropEditorSrcListItem> item =
      Make<TIBaseMultiPropEditorSrcListItem>().As<IBaseMultiPropEditorSrcListItem>();
  item->SetObjects(objects);
  item->SetAlign(align);
  item->SetAlignWithMargins(alignWithMargins);
  item->SetWidth(width);
  item->SetHeight(height);
  item->SetAutoSize(autoSize);
  item->SetIndex(index);
  item->SetSplitter(splitter);
  return item;
}

Ref<IBaseMultiPropEditorSrcListItem> CreateMultiPropEditorSrcItemForObject(const Ref<IInterface>& property,
                                                                           TAlign align, bool alignWithMargins,
                                                                           std::int32_t width, std::int32_t height,
                                                                           bool autoSize, bool splitter,
                                                                           std::int32_t index) {
  Ref<IInterfaceList> objects = Make<TInterfaceList>().As<IInterfaceList>();
  objects->Add(property);
  return CreateMultiPropEditorSrcItem(objects, align, alignWithMargins, width, height, autoSize, splitter, index);
}

void AddMultiPropEditorSource(Ref<IInterfaceList>& list, const Ref<IInterface>& property) {
  // List is an in-out reference: a nil one is replaced by a new source list, which the caller then
  // keeps.
  if (!list) list = Make<TIBaseMultiPropEditorSrcList>().As<IInterfaceList>();
  list->Add(CreateMultiPropEditorSrcItemForObject(property).As<IInterface>());
}

}  // namespace ost
