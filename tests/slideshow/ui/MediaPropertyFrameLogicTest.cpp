// What the picture and sound pages decide, without a display: the values they read, the checks at
// their edges, and how confirmed values reach the object with one undo step of its document (none
// when nothing changed or the values were refused).
#include "slideshow/ui/MediaPropertyFrameLogic.h"

#include <gtest/gtest.h>

#include "../DocumentSetFixture.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SoundSlideShowObject.h"
#include "slideshow/UndoList.h"
#include "slideshow/ui/TextPropertyFrameLogic.h"

namespace ost {
namespace {

// Each test gets a new show holding one picture object and one sound object, so the undo counts it
// reads come only from its own commits. The tests read the page values from an object, change some
// of them, commit them, and then check the object's getters and the show's undo list. Refused or
// unchanged commits must leave the step count as it was. A single Undo(false) must bring back the
// values read before the first commit.
class MediaPropertyFrameLogicTest : public test::TDocumentSetTest {
 protected:
  void SetUp() override {
    TDocumentSetTest::SetUp();
    show_ = MakeOwned<TSlideShow>();
    picture_ = New<TExtPicSlideShowObject>();
    sound_ = New<TSoundSlideShowObject>();
    show_->Items()->AddObject(picture_);
    show_->Items()->AddObject(sound_);
  }
  // The show, which the objects were added to, is released before the base fixture's own teardown
  // runs.
  void TearDown() override {
    show_.reset();
    TDocumentSetTest::TearDown();
  }
  // The reference is only valid while show_ lives, which is from SetUp until TearDown resets it.
  TSlideShowUndoList& Undo() { return *show_->GetUndoList(); }

  TOwned<TSlideShow> show_;
  // These pointers are not owned here: SetUp adds both objects to show_'s items, and the pointers
  // are used only until TearDown.
  TExtPicSlideShowObject* picture_ = nullptr;
  TSoundSlideShowObject* sound_ = nullptr;
};

// A picture and a sound show their own page, on themselves.
TEST_F(MediaPropertyFrameLogicTest, PicturesAndSoundsHaveTheirPage) {
  // The casts give the initializer list one element type, so both objects go through the same
  // loop.
  for (TSlideShowObject* obj : {static_cast<TSlideShowObject*>(picture_), static_cast<TSlideShowObject*>(sound_)}) {
    const std::vector<TPropertyPageFrame> pages = PropertyPageFramesOf(*obj);
    ASSERT_EQ(pages.size(), 1u) << obj->ClassName();
    // Each object gets exactly one page, whose frame class depends on the object's kind and whose
    // object is the object itself.
    EXPECT_EQ(pages[0].FrameClassName, obj == picture_ ? kPicturePropertyFrame : kSoundPropertyFrame);
    EXPECT_EQ(pages[0].Object, obj);
  }
}

TEST_F(MediaPropertyFrameLogicTest, PictureValuesReachTheObjectAndOneUndoTakesThemBack) {
  const TPictureObjectValues before = ReadPictureObjectValues(*picture_);
  TPictureObjectValues edited = before;
  edited.FitMode = 2;
  edited.Alignment = 8;
  ASSERT_TRUE(CommitPictureObjectValues(*picture_, edited));
  EXPECT_EQ(picture_->GetFitMode(), 2);
  EXPECT_EQ(picture_->GetAlignment(), 8);
  ASSERT_EQ(Undo().GetStepCount(), 1);
  EXPECT_EQ(Undo().GetUndoCaption(), kPictureUndoCaption);

  // Committing the same values again returns false. FitMode 3 and Alignment 9 are also refused,
  // one past the accepted 2 and 8, so the single step from the first commit stays the only one.
  EXPECT_FALSE(CommitPictureObjectValues(*picture_, edited)) << "unchanged";
  TPictureObjectValues bad = edited;
  bad.FitMode = 3;
  EXPECT_FALSE(CommitPictureObjectValues(*picture_, bad));
  bad = edited;
  bad.Alignment = 9;
  EXPECT_FALSE(CommitPictureObjectValues(*picture_, bad));
  EXPECT_EQ(Undo().GetStepCount(), 1) << "nothing recorded for refused or unchanged values";

  ASSERT_TRUE(Undo().Undo(false));
  EXPECT_EQ(ReadPictureObjectValues(*picture_), before);
}

TEST_F(MediaPropertyFrameLogicTest, SoundValuesAreCheckedAtTheirEdges) {
  // Each case changes one field, and Accepted means CheckSoundObjectValues returns an empty
  // result. For example, volume is accepted at 0 and 255 but refused at -1 and 256, and the fade
  // time is accepted up to kMaxSoundTime.
  const struct {
    const char* Name;
    void (*Change)(TSoundObjectValues&);
    bool Accepted;
  } cases[] = {
      {"volume 0", [](TSoundObjectValues& v) { v.Volume = 0; }, true},
      {"volume 255", [](TSoundObjectValues& v) { v.Volume = 255; }, true},
      {"volume 256", [](TSoundObjectValues& v) { v.Volume = 256; }, false},
      {"volume -1", [](TSoundObjectValues& v) { v.Volume = -1; }, false},
      {"fade one hour", [](TSoundObjectValues& v) { v.FadeTime = kMaxSoundTime; }, true},
      {"fade longer", [](TSoundObjectValues& v) { v.FadeTime = kMaxSoundTime + 1; }, false},
      {"offset negative", [](TSoundObjectValues& v) { v.StartOffset = -1; }, false},
      {"end mode 2", [](TSoundObjectValues& v) { v.EndMode = 2; }, true},
      {"end mode 3", [](TSoundObjectValues& v) { v.EndMode = 3; }, false},
  };
  for (const auto& c : cases) {
    // The values start default-built, so each verdict depends on the one field the case changed.
    TSoundObjectValues values;
    c.Change(values);
    EXPECT_EQ(CheckSoundObjectValues(values).empty(), c.Accepted) << c.Name;
  }
}

TEST_F(MediaPropertyFrameLogicTest, SoundValuesReachTheObjectAndOneUndoTakesThemBack) {
  const TSoundObjectValues before = ReadSoundObjectValues(*sound_);
  TSoundObjectValues edited = before;
  edited.Volume = 100;
  edited.FadeTime = 1500;
  edited.StartOffset = 250;
  edited.EndMode = 2;
  edited.FadeBackgroundMusic = !before.FadeBackgroundMusic;
  edited.DurationFromSound = !before.DurationFromSound;
  ASSERT_TRUE(CommitSoundObjectValues(*sound_, edited));
  EXPECT_EQ(ReadSoundObjectValues(*sound_), edited);
  ASSERT_EQ(Undo().GetStepCount(), 1);
  EXPECT_EQ(Undo().GetUndoCaption(), kSoundUndoCaption);

  TSoundObjectValues bad = edited;
  // A refused commit leaves the committed volume of 100 in place, and committing the unchanged
  // values after it records nothing.
  bad.Volume = 300;
  EXPECT_FALSE(CommitSoundObjectValues(*sound_, bad));
  EXPECT_EQ(sound_->GetVolume(), 100);
  EXPECT_FALSE(CommitSoundObjectValues(*sound_, edited));
  EXPECT_EQ(Undo().GetStepCount(), 1);

  // One undo restores all six changed fields, because the commit recorded them as a single step.
  ASSERT_TRUE(Undo().Undo(false));
  EXPECT_EQ(ReadSoundObjectValues(*sound_), before);
}

}  // namespace
}  // namespace ost
