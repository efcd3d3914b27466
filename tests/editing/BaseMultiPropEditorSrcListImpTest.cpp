/*
 * Tests the source list that feeds the multi-object property editor, and its items. An item made
 * for one object holds that object and the placement values it was given. AddMultiPropEditorSource
 * creates the list on its first call and appends to it afterwards. RemoveObjects removes objects
 * by their item GUID and drops any item it leaves empty. AddItems appends another list's items in
 * order, and a null list adds nothing.
 */
#include <gtest/gtest.h>

#include "editing/BaseMultiPropEditorSrcListImp.h"
#include "framework/InterfaceImp.h"
#include "persistence/PropertyInt.h"

namespace ost {
namespace {

// A property object reduced to its item GUID.
class TGuidObject : public Implements<TInterfaceImp, IItemGUID> {
  // Only the item GUID matters here, because RemoveObjects and the tests match objects by it.
  OST_CLASS(TGuidObject, TInterfaceImp)
 public:
  explicit TGuidObject(const TGUID& guid) : guid_(guid) {}
  void SetItemGUID(const TGUID& guid) override { guid_ = guid; }
  TGUID GetItemGUID() override { return guid_; }

 private:
  TGUID guid_;
};

// The three GUIDs differ only in their last digit, and no test ever removes kOther.
const TGUID kTitle{"{11111111-0000-0000-0000-000000000001}"};
const TGUID kMotion{"{11111111-0000-0000-0000-000000000002}"};
const TGUID kOther{"{11111111-0000-0000-0000-000000000003}"};

Ref<IInterface> Object(const TGUID& guid) { return Make<TGuidObject>(guid).As<IInterface>(); }

TEST(MultiPropEditorSrcList, ItemForObjectCarriesPlacementAndOneObject) {
  const Ref<IInterface> title = Object(kTitle);
  // Each argument is read back below: align, align with margins, width, height, auto size and
  // splitter; the constraints stay at their default.
  const auto item = CreateMultiPropEditorSrcItemForObject(title, alLeft, true, 120, 80, false, true, 0);
  ASSERT_EQ(item->GetObjects()->GetCount(), 1);
  EXPECT_EQ(item->GetObjects()->Get(0).get(), title.get());
  EXPECT_EQ(item->GetAlign(), alLeft);
  EXPECT_TRUE(item->GetAlignWithMargins());
  EXPECT_EQ(item->GetWidth(), 120);
  EXPECT_EQ(item->GetHeight(), 80);
  EXPECT_FALSE(item->GetAutoSize());
  EXPECT_TRUE(item->GetSplitter());
  EXPECT_EQ(item->GetConstraints(), TSizeConstraints{});
}

TEST(MultiPropEditorSrcList, AddSourceMakesTheListOnce) {
  Ref<IInterfaceList> list;
  AddMultiPropEditorSource(list, Object(kTitle));
  // The raw pointer is kept to show that the second call appends to the same list instead of
  // replacing it.
  const IInterfaceList* first = list.get();
  AddMultiPropEditorSource(list, Object(kMotion));
  EXPECT_EQ(list.get(), first);
  EXPECT_EQ(list->GetCount(), 2);
  EXPECT_TRUE(list.As<IBaseMultiPropEditorSrcList>());
}

TEST(MultiPropEditorSrcList, RemoveObjectsDropsItemsLeftEmpty) {
  Ref<IInterfaceList> list;
  AddMultiPropEditorSource(list, Object(kTitle));  // removed with its only object
  Ref<IInterfaceList> mixed = Make<TInterfaceList>().As<IInterfaceList>();
  mixed->Add(Object(kTitle));
  mixed->Add(Object(kOther));
  // A bare interface list has no IItemGUID, so RemoveObjects has nothing to match it against.
  mixed->Add(Make<TInterfaceList>().As<IInterface>());  // no item GUID: stays
  list->Add(CreateMultiPropEditorSrcItem(mixed, alTop, false, 0, 0, true, false, 0).As<IInterface>());

  const TGUID removed[] = {kTitle, kMotion};
  // kMotion matches nothing. The first item loses its only object and is dropped; the mixed item
  // loses kTitle and keeps kOther and the bare list, so it holds 2 objects with kOther first.
  list.As<IBaseMultiPropEditorSrcList>()->RemoveObjects(removed, 2);
  ASSERT_EQ(list->GetCount(), 1);
  const auto item = QueryAs<IBaseMultiPropEditorSrcListItem>(list->Get(0).get());
  ASSERT_EQ(item->GetObjects()->GetCount(), 2);
  EXPECT_EQ(QueryAs<IItemGUID>(item->GetObjects()->Get(0).get())->GetItemGUID(), kOther);
}

TEST(MultiPropEditorSrcList, AddItemsAppendsInOrder) {
  auto target = Make<TIBaseMultiPropEditorSrcList>();
  Ref<IInterfaceList> other;
  AddMultiPropEditorSource(other, Object(kTitle));
  AddMultiPropEditorSource(other, Object(kMotion));
  target->AddItems(other);
  // A null list is accepted and adds no items.
  target->AddItems(nullptr);
  ASSERT_EQ(target->GetCount(), 2);
  // The pointers are equal, so the target holds the other list's items themselves and not new
  // ones.
  EXPECT_EQ(target->Get(1).get(), other->Get(1).get());
}

}  // namespace
}  // namespace ost
