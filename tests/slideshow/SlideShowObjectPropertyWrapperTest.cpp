/*
 * Tests a property wrapper that joins a composite object and its picture part: identity questions
 * go to the composite, bitmap settings and file references go to the part. The fixture places both
 * objects in a show that records changes. It then builds the wrapper from their interfaces and
 * clears the record, so each test sees only its own changes. The tests check three things: setting
 * values through the composite's property object, where each question is answered, and what
 * happens when the part lacks the settings interface.
 */
#include <gtest/gtest.h>

#include "DocumentSetFixture.h"
#include "SlideShowTestTools.h"
#include "imaging/effects/BitmapFXImp.h"
#include "platform/SysUtils.h"
#include "slideshow/BaseBitmapSlideShowObjectPropertiesImp.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShowObjectPropertyWrapper.h"
#include "slideshow/TransitionPlugin.h"

namespace ost {
namespace {

// A composite stand-in with its picture part, both in a document that records their changes.
class SlideShowObjectPropertyWrapperTest : public test::TDocumentSetTest {
 protected:
  void SetUp() override {
    TDocumentSetTest::SetUp();
    // The composite must be in the show before the part is built from it, so the part and the
    // wrapper are made from objects the show already holds.
    show = MakeOwned<test::TTestShow>();
    composite = New<test::TTestPlayable>();
    show->GetRootList()->AddObject(composite);
    part = New<TExtPicSlideShowObjectComponent>(composite);
    show->GetRootList()->AddObject(part);
    wrapper = Make<TBaseBitmapExtSlideShowObjectPropertyWrapper>(composite->ObjectInterface(),
                                                                 part->ObjectInterface());
    // Adding the two objects records changes; clearing here makes the change counts below start at
    // zero.
    show->Changes.clear();
  }
  void TearDown() override {
    // The wrapper is released before the show is reset, so its references go before the objects
    // they were taken from.
    wrapper = nullptr;
    show.reset();
    TDocumentSetTest::TearDown();
  }

  TOwned<test::TTestShow> show;
  test::TTestPlayable* composite = nullptr;
  TExtPicSlideShowObjectComponent* part = nullptr;
  Ref<TBaseBitmapExtSlideShowObjectPropertyWrapper> wrapper;
};

TEST_F(SlideShowObjectPropertyWrapperTest, ThePropertyObjectOfTheCompositeSetsThePartsSettings) {
  const Ref<TBaseBitmapExtSlideShowObjectProperties> property = Make<TBaseBitmapExtSlideShowObjectProperties>(
      composite->ObjectInterface(), static_cast<ISlideShowObject*>(wrapper.get()));
  const Ref<IBaseBitmapSlideShowObjectProperties> settings = QueryAs<IBaseBitmapSlideShowObjectProperties>(property.get());
  ASSERT_TRUE(settings);
  // One setter call must give exactly one recorded change, and its sender is the part, not the
  // composite.
  settings->SetFitMode(kFitStretch);
  EXPECT_EQ(part->GetFitMode(), kFitStretch);
  ASSERT_EQ(show->Changes.size(), 1u);
  EXPECT_EQ(show->Changes[0].Sender, part);
  EXPECT_EQ(show->Changes[0].Kind, 8);

  // Comparing through the wrapper compares the part's settings.
  TOwned<TExtPicSlideShowObject> same = MakeOwned<TExtPicSlideShowObject>();
  same->SetFitMode(kFitStretch);
  EXPECT_TRUE(property->Compare(Ref<IInterface>(same->ObjectInterface())));
  // Only the alignment differs now, so a false result shows that Compare reads the part's
  // alignment and not just its fit mode.
  same->SetAlignment(3);
  EXPECT_FALSE(property->Compare(Ref<IInterface>(same->ObjectInterface())));
}

TEST_F(SlideShowObjectPropertyWrapperTest, IdentityIsTheCompositesAndTheRestIsThePartsOrTheComposites) {
  const Ref<ISlideShowObject> obj = QueryAs<ISlideShowObject>(wrapper.get());
  ASSERT_TRUE(obj);
  EXPECT_EQ(obj->GetObject(), composite);
  EXPECT_EQ(obj->GetName(), composite->GetName());
  EXPECT_EQ(obj->GetSlideShow(), show.get());

  // The wrapper's own answers first, then the part's, then the composite's.
  part->SetAlignment(4);
  EXPECT_EQ(wrapper->GetAlignment(), 4);
  EXPECT_TRUE(wrapper->SupportsBlendMode());
  EXPECT_EQ(wrapper->GetTransition(), part->GetTransition());
  const Ref<IFileReferences> refs = QueryAs<IFileReferences>(wrapper.get());
  ASSERT_TRUE(refs);
  part->SetFileName("teil.jpg");
  EXPECT_EQ(refs->GetStoredFileName(), "teil.jpg");
  EXPECT_TRUE(QueryAs<IDuration>(wrapper.get()));
}

TEST_F(SlideShowObjectPropertyWrapperTest, AnImplementorWithoutTheSettingsRaises) {
  TOwned<test::TTestPlayable> plain = MakeOwned<test::TTestPlayable>();
  const Ref<TBaseBitmapExtSlideShowObjectPropertyWrapper> bad = Make<TBaseBitmapExtSlideShowObjectPropertyWrapper>(
      composite->ObjectInterface(), plain->ObjectInterface());
  // A part without the bitmap settings interface makes every settings getter throw a cast error.
  // SupportsBlendMode and the name still answer, because the part is not asked for them.
  EXPECT_THROW(bad->GetFitMode(), EIntfCastError);
  EXPECT_THROW(bad->GetTransition(), EIntfCastError);
  EXPECT_TRUE(bad->SupportsBlendMode());
  EXPECT_EQ(bad->GetName(), composite->GetName());
}

}  // namespace
}  // namespace ost
