// The pages of a picture object edit its parts through the object itself: the picture page through
// the object's picture property object (the property wrapper over its picture part), the caption's
// motion page through the caption's path interfaces the object answers. A change lands in the part,
// is one undo step of the object's document, and one undo takes it back.
#include <gtest/gtest.h>

#include "../DocumentSetFixture.h"
#include "slideshow/PictureSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/UndoList.h"
#include "slideshow/ui/MediaPropertyFrameLogic.h"
#include "slideshow/ui/TextPropertyFrameLogic.h"

namespace ost {
namespace {

class PictureObjectPagesTest : public test::TDocumentSetTest {
 protected:
  void SetUp() override {
    TDocumentSetTest::SetUp();
    show_ = MakeOwned<TSlideShow>();
    picture_ = New<TPictureSlideShowObject>();
    show_->Items()->AddObject(picture_);
  }
  void TearDown() override {
    show_.reset();
    TDocumentSetTest::TearDown();
  }
  TSlideShowUndoList& Undo() { return *show_->GetUndoList(); }

  TOwned<TSlideShow> show_;
  TPictureSlideShowObject* picture_ = nullptr;
};

TEST_F(PictureObjectPagesTest, ThePicturePageAndTheCaptionsMotionPageAreTheObjectsOwn) {
  const std::vector<TPropertyPageFrame> pages = PropertyPageFramesOf(*picture_);
  int seen = 0;
  for (const TPropertyPageFrame& page : pages) {
    if (page.FrameClassName != kPicturePropertyFrame && page.FrameClassName != kTextMotionPropertyFrame) continue;
    EXPECT_EQ(page.Object, picture_) << page.FrameClassName;
    ++seen;
  }
  EXPECT_EQ(seen, 2);
  // The picture page's settings are the wrapper's, which answers as the object and which the object
  // keeps.
  const Ref<IBaseBitmapSlideShowObjectProperties> settings = PicturePageSettings(*picture_);
  ASSERT_TRUE(settings);
  const Ref<ISlideShowObject> identity = settings.As<ISlideShowObject>();
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->GetObject(), picture_);
  EXPECT_EQ(picture_->GetPropertyWrappers()->GetCount(), 1);
}

TEST_F(PictureObjectPagesTest, ThePicturePageChangesThePicturePartWithOneUndoStep) {
  TPictureObjectValues edited = ReadPictureObjectValues(*picture_);
  ASSERT_EQ(edited.FitMode, picture_->PicturePart()->GetFitMode());
  edited.FitMode = 2;
  edited.Alignment = 5;
  ASSERT_TRUE(CommitPictureObjectValues(*picture_, edited));
  EXPECT_EQ(picture_->PicturePart()->GetFitMode(), 2);
  EXPECT_EQ(picture_->PicturePart()->GetAlignment(), 5);
  EXPECT_EQ(ReadPictureObjectValues(*picture_), edited);
  ASSERT_EQ(Undo().GetStepCount(), 1);
  EXPECT_FALSE(CommitPictureObjectValues(*picture_, edited)) << "unchanged";

  ASSERT_TRUE(Undo().Undo(false));
  EXPECT_EQ(picture_->PicturePart()->GetFitMode(), 0);
  EXPECT_EQ(picture_->PicturePart()->GetAlignment(), 0);
}

// Multi-object editing copies the picture page's property object from one object into another: the
// stored settings and the transition of one picture part reach the other's.
TEST_F(PictureObjectPagesTest, ThePicturePropertyObjectCopiesOnePicturePartIntoAnother) {
  auto* other = New<TPictureSlideShowObject>();
  show_->Items()->AddObject(other);
  picture_->PicturePart()->SetFitMode(1);
  picture_->PicturePart()->SetAlignment(7);
  picture_->PicturePart()->SetBackgroundColor(0xFF336699);
  const Ref<IProperty> from = picture_->GetBitmapProperties();
  const Ref<IProperty> to = other->GetBitmapProperties();
  ASSERT_TRUE(from && to);
  to->Assign(from);
  EXPECT_EQ(other->PicturePart()->GetFitMode(), 1);
  EXPECT_EQ(other->PicturePart()->GetAlignment(), 7);
  EXPECT_EQ(other->PicturePart()->GetBackgroundColor(), 0xFF336699u);
  EXPECT_EQ(picture_->PicturePart()->GetFitMode(), 1) << "the source keeps its settings";
}

TEST_F(PictureObjectPagesTest, TheMotionPageChangesTheCaptionThroughTheObject) {
  TTextSlideShowObjectComponent& caption = *picture_->TextPart();
  TTimeRect* key = caption.GetMotionPath().AddKey();
  key->SetTime(2000);
  key->SetX(0.3);
  key->SetY(0.3);
  TTextMotionValues values = ReadTextMotionValues(*picture_);
  EXPECT_EQ(values.PathMode, caption.GetPathMode());
  EXPECT_EQ(values.PathTransformMode, caption.GetPathTransformMode());
  EXPECT_EQ(values.KeyCount, 2);

  values.PathMode = 1;
  values.PathTransformMode = 4;
  values.ResetPath = true;
  ASSERT_TRUE(CommitTextMotionValues(*picture_, values));
  EXPECT_EQ(caption.GetPathMode(), 1);
  EXPECT_EQ(caption.GetPathTransformMode(), 4);
  EXPECT_EQ(caption.GetMotionPath().GetKeyCount(), 1) << "the path is back to its one key";
  EXPECT_EQ(ReadTextMotionValues(*picture_).KeyCount, 1);
  ASSERT_EQ(Undo().GetStepCount(), 1);
  ASSERT_TRUE(Undo().Undo(false));
  EXPECT_EQ(picture_->TextPart()->GetPathMode(), 0);
  EXPECT_EQ(picture_->TextPart()->GetPathTransformMode(), 1);
  EXPECT_EQ(picture_->TextPart()->GetMotionPath().GetKeyCount(), 2);
}

}  // namespace
}  // namespace ost
