// What every slide-show object answers editors through its interfaces: the show action's caption,
// its property pages and their sources, what it tells about a page, and property changes reported
// by interface.
#include <gtest/gtest.h>

#include "DocumentSetFixture.h"
#include "SlideShowTestTools.h"
#include "framework/HasOwnerInt.h"
#include "slideshow/CollectionSlideShowObject.h"

namespace ost {
namespace {

using test::TTestPlayable;

// Records who each change came from.
class TChangedByShow : public test::TTestShow {
  OST_CLASS(TChangedByShow, test::TTestShow)

 public:
  void ObjectChanged(TSlideShowObject* sender, std::int32_t tag, std::uint16_t kind, TObject* changedBy) override {
    TTestShow::ObjectChanged(sender, tag, kind, changedBy);
    ChangedBy.push_back(changedBy);
  }
  std::vector<TObject*> ChangedBy;
};

class SlideShowObjectEditorInterfacesTest : public test::TDocumentSetTest {};

TEST_F(SlideShowObjectEditorInterfacesTest, EveryObjectAnswersItsPagesAndShowActionThroughItsInterfaces) {
  TOwned<TTestPlayable> obj = MakeOwned<TTestPlayable>();
  const Ref<IShowAction> action = QueryAs<IShowAction>(obj.get());
  ASSERT_TRUE(action);
  EXPECT_EQ(action->GetShowActionCaption(), "Objekt anzeigen");

  const Ref<IPropertySupport> pages = QueryAs<IPropertySupport>(obj.get());
  ASSERT_TRUE(pages);
  const Ref<IGUIDList> supported = pages->GetSupportedProperties();
  ASSERT_EQ(supported->GetCount(), obj->GetSupportedProperties()->GetCount());
  EXPECT_TRUE(pages->SupportsProperty(supported->GetItem(0)));
  EXPECT_FALSE(pages->SupportsProperty(TGUID{"{00112233-4455-6677-8899-AABBCCDDEEFF}"}));
  Ref<IInterfaceList> sources;
  pages->AddPropertySources(supported->GetItem(0), sources);
  ASSERT_TRUE(sources);
  EXPECT_EQ(sources->GetCount(), 1) << "the base property serves the first page";

  // A plain object tells nothing about its pages; a chapter names its own page, into the record it
  // is handed.
  const Ref<ITaskDescriptorInfo> info = QueryAs<ITaskDescriptorInfo>(obj.get());
  ASSERT_TRUE(info);
  TPropertyInfoRecord record;
  record.Size = 20;
  EXPECT_FALSE(info->GetInfo(supported->GetItem(0), 1, &record));
  EXPECT_FALSE(info->GetInfo(supported->GetItem(0), 1, nullptr));
  TOwned<TParallelSlideShowObject> chapter(New<TParallelSlideShowObject>());
  ASSERT_TRUE(QueryAs<ITaskDescriptorInfo>(chapter.get())->GetInfo(supported->GetItem(0), 1, &record));
  EXPECT_EQ(record.Guid, kChapterPropertyPage);
}

// A change reported by interface travels as the change kinds of its ids, from the object behind the
// sender.
TEST_F(SlideShowObjectEditorInterfacesTest, APropertyChangeByInterfaceComesFromTheObjectBehindTheSender) {
  TOwned<TChangedByShow> show = MakeOwned<TChangedByShow>();
  auto* obj = New<TTestPlayable>();
  auto* other = New<TTestPlayable>();
  show->GetRootList()->AddObject(obj);
  show->GetRootList()->AddObject(other);
  show->Changes.clear();
  show->ChangedBy.clear();
  const Ref<IPropertyChangeListener> listener = QueryAs<IPropertyChangeListener>(obj);
  ASSERT_TRUE(listener);
  listener->PropertyChangedIntf(QueryAs<ISlideShowObject>(other), {65539});
  listener->PropertyChangedIntf(nullptr, {65548});
  ASSERT_EQ(show->Changes.size(), 2u);
  EXPECT_EQ(show->Changes[0].Sender, obj);
  EXPECT_EQ(show->Changes[0].Kind, 8);
  EXPECT_EQ(show->ChangedBy[0], other);
  EXPECT_EQ(show->Changes[1].Kind, 2048);
  EXPECT_EQ(show->ChangedBy[1], nullptr);
}

}  // namespace
}  // namespace ost
