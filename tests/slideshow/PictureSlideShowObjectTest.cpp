// The picture object: its three parts behind its interfaces, the chapter or collage it expands
// into, the duration rule with the music fade, its file references and its record.
#include "DocumentSetFixture.h"
#include "slideshow/PictureSlideShowObject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "../platform/codecs/CodecTestSupport.h"
#include "GoldenFrame.h"
#include "SlideShowTestTools.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/FakeGlyphSource.h"
#include "imaging/effects/BitmapFXImp.h"
#include "persistence/FileAccessImp.h"
#include "persistence/FileAccessTools.h"
#include "persistence/metadata/MetaDataRegister.h"
#include "platform/codecs/PictureFormats.h"
#include "slideshow/DataContainerSlideShowObject.h"
#include "slideshow/DummySlideShowObject.h"
#include "slideshow/HeadlessSlideShowPlayer.h"
#include "slideshow/MergeSlideShowObject.h"
#include "slideshow/MusicPlayList.h"
#include "slideshow/MusicProperties.h"
#include "slideshow/ParticleSlideShowObject.h"
#include "slideshow/PicTextSoundCompositeSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/TimeList.h"
#include "slideshow/Watermark.h"

namespace ost {
namespace {

// Each test here runs with text glyphs served by the fake glyph source, whatever font is asked
// for, so laying out and measuring captions needs no real font.
class PictureSlideShowObjectTest : public test::TDocumentSetTest {
 protected:
  void SetUp() override {
    TDocumentSetTest::SetUp();
    // The factory ignores the font description and returns a new fake source on each call.
    SetTextGlyphSourceFactory([](const TFontDescription&) { return std::make_unique<test::TFakeGlyphSource>(); });
  }
  void TearDown() override {
    // The factory is a process-wide setting made through a free function. Resetting it to nullptr
    // before the base teardown keeps the fake source from outliving this fixture.
    SetTextGlyphSourceFactory(nullptr);
    TDocumentSetTest::TearDown();
  }
};

// A picture object in Show's root list with a picture file, a caption and optionally a sound.
TPictureSlideShowObject* AddPicture(TSlideShow& show, const std::string& file, const std::string& caption,
                                    const std::string& sound = {}) {
  // The object joins the show's root list before its setters run, so it belongs to the document
  // while its file, caption and sound are set.
  auto* picture = New<TPictureSlideShowObject>();
  show.Items()->AddObject(picture);
  // An empty file or sound name leaves that part unset. The expansion table relies on this for its
  // rows without a picture or without a sound.
  if (!file.empty()) picture->SetFileName(file);
  picture->TextPart()->SetWideText(caption);
  if (!sound.empty()) picture->SoundPart()->SetSoundFile(sound);
  // 4000 ms is the duration later tests compare expanded items and the music-fade arithmetic
  // against.
  picture->SetDuration(4000);
  return picture;
}

// Returns the single parallel chapter the picture expands into. It returns null when there is no
// expansion, when the list does not hold exactly one item, or when that item is not a
// TParallelSlideShowObject. Only a missing expansion is recorded here; callers assert on null for
// the other cases.
TParallelSlideShowObject* ExpandedChapter(TPictureSlideShowObject& picture) {
  TSlideShowObjectList* expansion = picture.GetExpansion();
  EXPECT_TRUE(expansion);
  // Short-circuiting keeps Item(0) from being read on a null or empty list.
  if (!expansion || expansion->GetCount() != 1) return nullptr;
  return dynamic_cast<TParallelSlideShowObject*>(expansion->Item(0));
}

TEST_F(PictureSlideShowObjectTest, ANewObjectHoldsThreePartsAndAnswersTheirInterfaces) {
  TOwned<TPictureSlideShowObject> picture(New<TPictureSlideShowObject>());
  ASSERT_EQ(picture->GetPartCount(), 3);
  EXPECT_EQ(picture->GetPart(0), picture->PicturePart());
  EXPECT_EQ(picture->GetPart(1), picture->TextPart());
  EXPECT_EQ(picture->GetPart(2), picture->SoundPart());
  EXPECT_EQ(picture->GetMainPart(), picture->PicturePart());
  // Each part's composite owner points back to the picture object. The change test further down
  // depends on this route.
  EXPECT_EQ(picture->PicturePart()->GetCompositeOwner(), picture.get());
  EXPECT_EQ(picture->TextPart()->GetCompositeOwner(), picture.get());
  EXPECT_EQ(picture->SoundPart()->GetCompositeOwner(), picture.get());

  // The caption's defaults: empty, free placement, centred, near the bottom, fading in, after the
  // picture.
  TTextSlideShowObjectComponent* text = picture->TextPart();
  EXPECT_EQ(text->GetText(), "");
  EXPECT_EQ(text->GetPlacement(), kPlacementFree);
  EXPECT_EQ(text->GetAlignment(), 2);
  // The position rectangle is in fractions of the output: x from 0.1 to 0.9, y from 0.85 to 0.95.
  const TDoubleRect r = text->GetPositionRect();
  EXPECT_DOUBLE_EQ(r.Left, 0.1);
  EXPECT_DOUBLE_EQ(r.Top, 0.85);
  EXPECT_DOUBLE_EQ(r.Right, 0.9);
  EXPECT_DOUBLE_EQ(r.Bottom, 0.95);
  ASSERT_TRUE(text->GetTextEffect());
  EXPECT_EQ(text->GetTextEffect()->Name, "Alphablending");
  // The caption depends on the picture part's bitmap. Placements relative to the picture are
  // measured against that part.
  EXPECT_EQ(text->GetBitmapDependency(), picture->PicturePart());

  // Each interface comes from the part that serves it.
  text->SetWideText("Am Strand");
  // QueryAs on the object itself yields the interface its text part serves. The string comes from
  // the SetWideText call just above.
  const Ref<IStringText> caption = QueryAs<IStringText>(picture.get());
  ASSERT_TRUE(caption);
  EXPECT_EQ(caption->GetTextString(), "Am Strand");
  const Ref<IPanZoom> panZoom = QueryAs<IPanZoom>(picture.get());
  ASSERT_TRUE(panZoom);
  // This compares addresses, so the pan-zoom path reached through the interface is the picture
  // part's own path.
  EXPECT_EQ(&panZoom->GetPanZoomPath(), &picture->PicturePart()->GetPanZoomPath());
  const Ref<ISlideShowSoundSettings> sound = QueryAs<ISlideShowSoundSettings>(picture.get());
  ASSERT_TRUE(sound);
  // Setting the volume through the object's interface lands on the sound part, as the next line
  // reads back.
  sound->SetVolume(100);
  EXPECT_EQ(picture->SoundPart()->GetVolume(), 100);
  EXPECT_TRUE(QueryAs<IExpandable>(picture.get()));
  EXPECT_TRUE(QueryAs<IFileReferencesEx>(picture.get()));

  // CompareParts orders picture before text (-1 one way, 1 the other). It still returns 0 for
  // picture against sound and for an object that is no part, so 0 does not mean the two are equal.
  EXPECT_EQ(picture->CompareParts(picture->PicturePart(), picture->TextPart()), -1);
  EXPECT_EQ(picture->CompareParts(picture->TextPart(), picture->PicturePart()), 1);
  EXPECT_EQ(picture->CompareParts(picture->PicturePart(), picture->SoundPart()), 0);
  EXPECT_EQ(picture->CompareParts(picture->PicturePart(), picture.get()), 0) << "not a part";
  // Only the 0x10 bit of the available flags is checked.
  EXPECT_EQ(picture->GetAvailableFlags() & 0x10, 0x10u);
}

TEST_F(PictureSlideShowObjectTest, TheExpansionHoldsPictureSoundAndCaptionOnTracksInThisOrder) {
  struct TRow {
    const char* what;
    const char* file;
    const char* caption;
    const char* sound;
    // Each index of this vector is a track number, and the name stored there is the class of the
    // chapter item on that track.
    std::vector<std::string> classes;  // of the chapter's items, track = index
  } rows[] = {
      {"nothing", "", "", "", {}},
      {"picture and caption", "a.jpg", "Am Strand", "", {"TExtPicSlideShowObject", "TTextSlideShowObjectPlayerComponent"}},
      {"picture, sound, caption",
       "a.jpg",
       "Am Strand",
       "a.mp3",
       {"TExtPicSlideShowObject", "TSoundSlideShowObject", "TTextSlideShowObjectPlayerComponent"}},
      {"caption alone", "", "Titel", "", {"TTextSlideShowObjectPlayerComponent"}},
  };
  // Every row builds its own show and picture, so no expansion or setting carries over between
  // rows.
  for (const TRow& row : rows) {
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    TPictureSlideShowObject* picture = AddPicture(*show, row.file, row.caption, row.sound);
    // Track 3 goes to the picture. The chapter must take it, while the chapter's items are
    // numbered by their own tracks from 0.
    picture->SetTrack(3);
    TParallelSlideShowObject* chapter = ExpandedChapter(*picture);
    ASSERT_TRUE(chapter) << row.what;
    EXPECT_EQ(chapter->GetTrack(), 3) << row.what;
    TSlideShowObjectList* items = chapter->GetItems();
    ASSERT_TRUE(items) << row.what;
    // Checking the count first keeps every track index below byTrack's size as long as the tracks
    // start at 0.
    ASSERT_EQ(items->GetCount(), static_cast<int>(row.classes.size())) << row.what;
    // The sound is added last but lies on the track after the picture.
    std::vector<std::string> byTrack(row.classes.size());
    for (int i = 0; i < items->GetCount(); ++i) {
      const std::int32_t track = items->Item(i)->GetTrack();
      ASSERT_GE(track, 0) << row.what;
      ASSERT_LT(track, static_cast<std::int32_t>(byTrack.size())) << row.what;
      // Filled by track, not by list position. Two items sharing a track would leave a slot empty,
      // and the comparison below would then fail.
      byTrack[static_cast<std::size_t>(track)] = items->Item(i)->ClassName();
      // Only playable items carry a duration, and each must equal the picture's duration. With no
      // sound that is the 4000 ms set by AddPicture.
      if (auto* playable = dynamic_cast<TPlayableSlideShowObject*>(items->Item(i))) {
        EXPECT_EQ(playable->GetDuration(), picture->GetDuration()) << row.what << " " << i;
      }
    }
    EXPECT_EQ(byTrack, row.classes) << row.what;
    // Two calls return the same list pointer: the expansion is built once and cached.
    EXPECT_EQ(picture->GetExpansion(), picture->GetExpansion()) << "kept until freed";
    // Releases the cached chapter; a later GetExpansion would build a new one.
    picture->FreeExpansion();
  }
}

TEST_F(PictureSlideShowObjectTest, TheExpandedObjectsCarryThePartsSettings) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TPictureSlideShowObject* picture = AddPicture(*show, "a.jpg", "Am Strand", "a.mp3");
  TExtPicSlideShowObjectComponent* part = picture->PicturePart();
  part->SetFitMode(kFitStretch);
  // Two keys give alpha 0 at 0 ms and 255 at 1000 ms. The expanded copy is checked only by its key
  // count of 2.
  for (const auto& [time, alpha] : {std::pair{0, 0}, std::pair{1000, 255}}) {
    TTimeInteger* key = part->CreateTransparencyCurve()->AddKey();
    key->SetTime(time);
    key->SetValue(0, alpha);
  }
  picture->SoundPart()->SetVolume(77);
  // Below-picture placement makes the caption depend on a picture. After expansion it must point
  // at the expanded copy, not at this part.
  picture->TextPart()->SetPlacement(kPlacementBelowPicture);

  TParallelSlideShowObject* chapter = ExpandedChapter(*picture);
  ASSERT_TRUE(chapter);
  // In list order the picture comes first, the caption second and the sound third. The sound was
  // added last even though its track lies between the other two.
  auto* expanded = dynamic_cast<TExtPicSlideShowObject*>(chapter->GetItems()->Item(0));
  ASSERT_TRUE(expanded);
  EXPECT_EQ(expanded->GetStoredFileName(), "a.jpg");
  EXPECT_EQ(expanded->GetFitMode(), kFitStretch);
  ASSERT_TRUE(expanded->GetTransparencyCurve());
  EXPECT_EQ(expanded->GetTransparencyCurve()->GetKeyCount(), 2);
  auto* sound = dynamic_cast<TSoundSlideShowObject*>(chapter->GetItems()->Item(2));
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->GetStoredFileName(), "a.mp3");
  EXPECT_EQ(sound->GetVolume(), 77);
  // The expanded sound does not take its duration from the file. Its end mode is changed to play
  // on, as the next message states.
  EXPECT_FALSE(sound->GetDurationFromSound());
  EXPECT_EQ(sound->GetEndMode(), kSoundEndPlayOn) << "stop at the end becomes play on while the sound set the length";
  auto* caption = dynamic_cast<TTextSlideShowObjectComponent*>(chapter->GetItems()->Item(1));
  ASSERT_TRUE(caption);
  EXPECT_EQ(caption->GetText(), "Am Strand");
  EXPECT_EQ(caption->GetPlacement(), kPlacementBelowPicture);
  EXPECT_EQ(caption->GetBitmapDependency(), expanded) << "placed below the expanded picture";

  // The copies are play objects: editing them reports nothing to the document.
  const bool modified = show->GetModified();
  expanded->SetFitMode(kFitFill);
  EXPECT_EQ(show->GetModified(), modified);
}

TEST_F(PictureSlideShowObjectTest, ACombinedStillPictureExpandsToACollageWithTheSoundBesideIt) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TPictureSlideShowObject* picture = AddPicture(*show, "a.jpg", "Am Strand", "a.mp3");
  // SetCombined alone is asserted as static. The collage path needs a still picture, and a failure
  // here points at that precondition rather than at the expansion.
  picture->SetCombined(true);
  ASSERT_TRUE(picture->IsStatic());
  TParallelSlideShowObject* chapter = ExpandedChapter(*picture);
  ASSERT_TRUE(chapter);
  // A collage and the sound beside it; the caption has moved inside the collage.
  ASSERT_EQ(chapter->GetItems()->GetCount(), 2);
  auto* collage = dynamic_cast<TMergeSlideShowObject*>(chapter->GetItems()->Item(0));
  ASSERT_TRUE(collage);
  EXPECT_TRUE(dynamic_cast<TSoundSlideShowObject*>(chapter->GetItems()->Item(1)));
  ASSERT_TRUE(collage->GetItems());
  ASSERT_EQ(collage->GetItems()->GetCount(), 2);
  EXPECT_TRUE(dynamic_cast<TExtPicSlideShowObject*>(collage->GetItems()->Item(0)));
  EXPECT_TRUE(dynamic_cast<TTextSlideShowObjectComponent*>(collage->GetItems()->Item(1)));

  // A moving picture is no still: the parallel expansion instead.
  picture->FreeExpansion();
  TPositionTrack& path = picture->PicturePart()->GetMotionPath();
  // A single key at 1000 ms moving the picture to (0.3, 0.3), half size, is enough to make
  // IsStatic false.
  TTimeRect* key = path.AddKey();
  key->SetTime(1000);
  key->SetX(0.3);
  key->SetY(0.3);
  key->SetWidth(0.5);
  key->SetHeight(0.5);
  EXPECT_FALSE(picture->IsStatic());
  chapter = ExpandedChapter(*picture);
  ASSERT_TRUE(chapter);
  // Three items again (picture, sound, caption), with no collage at index 0.
  ASSERT_EQ(chapter->GetItems()->GetCount(), 3);
  EXPECT_FALSE(dynamic_cast<TMergeSlideShowObject*>(chapter->GetItems()->Item(0)));
}

TEST_F(PictureSlideShowObjectTest, ASoundThatFadesTheMusicLengthensTheObjectByTwiceTheMusicFade) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  // A music fade of 500 ms; the object is lengthened by twice that, 1000 ms, while its sound fades
  // the music.
  show->MusicProperties()->ObjectSoundFade = 500;
  TPictureSlideShowObject* picture = AddPicture(*show, "a.jpg", "", "");
  picture->SetDuration(4000);
  // With no sound no fade is added, so the stored 4000 ms is reported.
  EXPECT_EQ(picture->GetDuration(), 4000) << "without a sound";

  picture->SoundPart()->SetSoundFile("a.mp3");  // its length is unknown: the own duration counts
  ASSERT_TRUE(picture->SoundPart()->GetFadeBackgroundMusic());
  // Worked out: 4000 stored plus 2 × 500 fade gives 5000.
  EXPECT_EQ(picture->GetDuration(), 5000);
  // Setting 6000 stores 6000 − 1000 = 5000, so GetDuration adds the fade back and reports 6000.
  picture->SetDuration(6000);
  EXPECT_EQ(picture->GetStoredDuration(), 5000) << "the fade is taken off";
  EXPECT_EQ(picture->GetDuration(), 6000);

  // With the fade off, the stored 5000 ms is reported as it is.
  picture->SoundPart()->SetFadeBackgroundMusic(false);
  EXPECT_EQ(picture->GetDuration(), 5000);
  // Without the fade, a set duration is stored and reported unchanged.
  picture->SetDuration(3000);
  EXPECT_EQ(picture->GetDuration(), 3000);
}

TEST_F(PictureSlideShowObjectTest, FileReferencesCoverPictureAndSoundAndARenameMovesOnlyMatchingOnes) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TPictureSlideShowObject* first = AddPicture(*show, "a.jpg", "Eins", "a.mp3");
  // The second picture uses "a.jpg" as its sound file. The rename below must move it too, since it
  // matches by name whatever the part.
  TPictureSlideShowObject* second = AddPicture(*show, "b.jpg", "Zwei", "a.jpg");
  const Ref<IFileReferences> refs = QueryAs<IFileReferences>(first);
  ASSERT_TRUE(refs);
  // Two files for the first object: its picture and its sound.
  EXPECT_EQ(refs->GetFileCount(), 2);
  EXPECT_EQ(refs->GetStoredFileName(), "a.jpg");
  // One name per line, each ending in CR LF, picture first.
  EXPECT_EQ(refs->GetStoredFileNames()->GetText(), "a.jpg\r\na.mp3\r\n");
  // AddFileName leaves the list as it was: the object references only its parts' files.
  refs->AddFileName("c.jpg");
  EXPECT_EQ(refs->GetStoredFileNames()->GetText(), "a.jpg\r\na.mp3\r\n") << "adding changes nothing";
  EXPECT_EQ(first->GetName(), "a.jpg");

  // The rename touches only stored names equal to "a.jpg". "a.mp3" and "b.jpg" stay, and the
  // second object's sound becomes "c.jpg".
  show->ReplaceFileName("a.jpg", "c.jpg");
  EXPECT_EQ(first->PicturePart()->GetStoredFileName(), "c.jpg");
  EXPECT_EQ(first->SoundPart()->GetStoredFileName(), "a.mp3");
  EXPECT_EQ(second->PicturePart()->GetStoredFileName(), "b.jpg");
  EXPECT_EQ(second->SoundPart()->GetStoredFileName(), "c.jpg");
  // No used-file entry for the old name is left anywhere in the show.
  EXPECT_EQ(show->GetUsedFiles()->IndexOf("a.jpg"), -1);
}

TEST_F(PictureSlideShowObjectTest, ACaptionBelowThePictureFollowsItsOwnPicturePart) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TPictureSlideShowObject* picture = AddPicture(*show, "", "Am Strand");
  picture->TextPart()->SetPlacement(kPlacementBelowPicture);
  TExtPicSlideShowObjectComponent* part = picture->PicturePart();
  part->SetFitMode(kFitStretch);
  // Fractions of a 200 × 100 area: left 0.25 × 200 = 50, right 0.75 × 200 = 150, top 0.1 × 100 =
  // 10, bottom 0.5 × 100 = 50.
  part->SetPositionRect({0.25, 0.1, 0.75, 0.5});
  auto bitmap = std::make_unique<TBitmap32>();
  bitmap->SetSize(100, 40);
  // A 100 × 40 bitmap gives the part an image. With stretch fit it fills the whole position
  // rectangle, so its bottom is at 50.
  part->SetBitmap(std::move(bitmap));
  // The strip below the picture's place in a 200 x 100 area, while the caption is not measured.
  const TFloatRect below = picture->TextPart()->CalcTextRect({0, 0, 200, 100}, {});
  EXPECT_FLOAT_EQ(below.Left, 50);
  EXPECT_FLOAT_EQ(below.Top, 50);
  EXPECT_FLOAT_EQ(below.Right, 150);
  EXPECT_FLOAT_EQ(below.Bottom, 100);

  // A copy and a loaded object place their caption below their own picture part, never below the
  // part of the object they came from.
  auto* copy = New<TPictureSlideShowObject>();
  show->Items()->AddObject(copy);
  // AssignSettings copies the placement, yet the copy's caption is bound to the copy's own picture
  // part.
  copy->AssignSettings(picture);
  EXPECT_EQ(copy->TextPart()->GetBitmapDependency(), copy->PicturePart());
  TMemoryStream stored;
  // The show is saved with both the original and the copy, rewound, and read into a new show.
  ASSERT_TRUE(show->SaveToStream(stored));
  stored.SetPosition(0);
  TOwned<TSlideShow> read = MakeOwned<TSlideShow>();
  // The load result is a set of bits; only the document bit is required here.
  ASSERT_EQ(read->LoadFromStream(stored) & kShowReadDocument, kShowReadDocument);
  ASSERT_EQ(read->Items()->GetCount(), 2);
  // Both the original (0) and the copy (1) must come back bound to their own picture parts.
  for (int i = 0; i < 2; ++i) {
    auto* loaded = dynamic_cast<TPictureSlideShowObject*>(read->Items()->Item(i));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->TextPart()->GetPlacement(), kPlacementBelowPicture);
    EXPECT_EQ(loaded->TextPart()->GetBitmapDependency(), loaded->PicturePart()) << i;
  }
}

TEST_F(PictureSlideShowObjectTest, ACombinedObjectNeverReportsTheTextEffectBit) {
  TOwned<TPictureSlideShowObject> picture(New<TPictureSlideShowObject>());
  picture->TextPart()->SetWideText("Am Strand");
  // Reads attribute 2 into a 16-bit word. A return of 0 is expected on every call.
  const auto word = [&] {
    std::uint16_t value = 0;
    std::int32_t type = 0;
    EXPECT_EQ(picture->GetAttribute(2, &value, sizeof value, type), 0);
    return value;
  };
  // With a caption set, the 0x10 bit is set before combining.
  EXPECT_EQ(word() & 0x10, 0x10) << "the caption's text bit";
  picture->SetCombined(true);
  // Once combined, the 0x08 bit of the same word is clear.
  EXPECT_EQ(word() & 0x08, 0);
}

TEST_F(PictureSlideShowObjectTest, PartChangesReachTheDocumentThroughTheObject) {
  // TTestShow records each change notification in Changes.
  TOwned<test::TTestShow> show = MakeOwned<test::TTestShow>();
  auto* picture = New<TPictureSlideShowObject>();
  show->GetRootList()->AddObject(picture);
  // Cleared after the object is added, so only the part's change is seen.
  show->Changes.clear();
  picture->TextPart()->SetWideText("neu");
  ASSERT_FALSE(show->Changes.empty());
  // The last change names the picture object as sender, not the text part that changed.
  EXPECT_EQ(show->Changes.back().Sender, picture);
  show->Changes.clear();
  // A change to the sound part is routed the same way.
  picture->SoundPart()->SetFadeBackgroundMusic(false);
  ASSERT_FALSE(show->Changes.empty());
  EXPECT_EQ(show->Changes.back().Sender, picture);
}

// Parts are objects of the tree walk; a switched-off caption must not be taken from its picture when
// the show drops what is switched off.
TEST_F(PictureSlideShowObjectTest, DroppingSwitchedOffObjectsLeavesThePartsWithTheirPicture) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TPictureSlideShowObject* kept = AddPicture(*show, "a.jpg", "Am Strand", "");
  // Only the kept picture's caption is switched off.
  kept->TextPart()->SetEnabled(false);
  TPictureSlideShowObject* off = AddPicture(*show, "b.jpg", "Weg", "");
  // The second picture is switched off as a whole.
  off->SetEnabled(false);
  // Only whole objects leave the root list. The switched-off caption stays inside its picture.
  show->RemoveDisabledObjects();
  ASSERT_EQ(show->Items()->GetCount(), 1);
  EXPECT_EQ(show->Items()->Item(0), kept);
  // All three parts remain, the caption still at index 1 with its text.
  ASSERT_EQ(kept->GetPartCount(), 3);
  EXPECT_EQ(kept->GetPart(1), kept->TextPart());
  EXPECT_EQ(kept->TextPart()->GetText(), "Am Strand");
  EXPECT_TRUE(kept->GetExpansion()) << "the caption is switched off: the picture expands alone";
  // One item only: the caption is switched off and no sound was given, so the chapter holds just
  // the picture.
  EXPECT_EQ(ExpandedChapter(*kept)->GetItems()->GetCount(), 1);
}

TEST_F(PictureSlideShowObjectTest, TheRecordSavesLoadsAndSavesTheSameBytes) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TPictureSlideShowObject* picture = AddPicture(*show, "a.jpg", "Am Strand", "a.mp3");
  picture->SetCombined(true);
  picture->PicturePart()->SetFitMode(kFitFill);
  picture->SoundPart()->SetVolume(99);
  picture->TextPart()->SetPlacement(kPlacementBottom);
  // A second picture without caption or sound is saved after the combined one. The count of 2
  // checks that both come back.
  AddPicture(*show, "b.jpg", "", "");

  TMemoryStream first;
  ASSERT_TRUE(show->SaveToStream(first));
  // Rewound so the reader starts at the first byte written.
  first.SetPosition(0);
  TOwned<TSlideShow> read = MakeOwned<TSlideShow>();
  ASSERT_EQ(read->LoadFromStream(first) & kShowReadDocument, kShowReadDocument);
  ASSERT_EQ(read->Items()->GetCount(), 2);
  auto* loaded = dynamic_cast<TPictureSlideShowObject*>(read->Items()->Item(0));
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->GetCombined());
  EXPECT_EQ(loaded->PicturePart()->GetStoredFileName(), "a.jpg");
  EXPECT_EQ(loaded->PicturePart()->GetFitMode(), kFitFill);
  EXPECT_EQ(loaded->TextPart()->GetText(), "Am Strand");
  EXPECT_EQ(loaded->TextPart()->GetPlacement(), kPlacementBottom);
  EXPECT_EQ(loaded->SoundPart()->GetStoredFileName(), "a.mp3");
  EXPECT_EQ(loaded->SoundPart()->GetVolume(), 99);
  EXPECT_EQ(loaded->TextPart()->GetCompositeOwner(), loaded);
  // Compares computed durations, which include any fade the sound adds, on the original and the
  // loaded object.
  EXPECT_EQ(loaded->GetDuration(), picture->GetDuration());
  TMemoryStream second;
  ASSERT_TRUE(read->SaveToStream(second));
  // Hex dumps of both streams are compared, so saving the loaded show must reproduce every byte.
  EXPECT_EQ(test::Hex(second), test::Hex(first));
}

// With the picture object's class known, a watermark shows its picture through one, set up through
// the picture part's faces.
TEST_F(PictureSlideShowObjectTest, AWatermarkIsAPictureObjectOnceTheClassIsKnown) {
  TWatermark w;
  w.FileName = "logo.png";
  w.Corner = kCornerBottomLeft;
  // CreateWatermarkObject returns a general slide show object; the cast below shows it is a
  // picture object.
  TOwned<TSlideShowObject> obj(CreateWatermarkObject(w, 60000));
  auto* picture = dynamic_cast<TPictureSlideShowObject*>(obj.get());
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->PicturePart()->GetStoredFileName(), "logo.png");
  // The part's alignment is the watermark corner plus one, so the two numberings are offset by
  // one.
  EXPECT_EQ(picture->PicturePart()->GetAlignment(), kCornerBottomLeft + 1);
  // No transition: the watermark's fade comes from its transparency curve, which has four keys.
  EXPECT_EQ(picture->PicturePart()->GetTransition(), nullptr);
  ASSERT_TRUE(picture->PicturePart()->GetTransparencyCurve());
  EXPECT_EQ(picture->PicturePart()->GetTransparencyCurve()->GetKeyCount(), 4);
}

// A picture list holding an object of every class a document can hold, with a watermark and music,
// reads back whole and writes the same bytes again.
TEST_F(PictureSlideShowObjectTest, AListOfEveryObjectClassSavesLoadsAndSavesTheSameBytes) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TSlideShowObjectList& root = *show->Items();
  // A combined picture with a WAV sound is the first item of the root list.
  TPictureSlideShowObject* picture = AddPicture(*show, "a.jpg", "Am Strand", "a.wav");
  picture->SetCombined(true);
  auto* composite = New<TPicTextSoundCompositeSlideShowObject>();
  root.AddObject(composite);
  composite->SetFileName("b.jpg");
  composite->SetTextString("Alt");
  auto* plain = New<TPicSlideShowObject>();
  root.AddObject(plain);
  plain->SetFileName("c.jpg");
  auto* extended = New<TExtPicSlideShowObject>();
  root.AddObject(extended);
  extended->SetFileName("d.jpg");
  auto* text = New<TTextSlideShowObject>();
  text->SetWideText("Titel");
  text->SetTrack(1);
  root.AddObject(text);
  auto* sound = New<TSoundSlideShowObject>();
  root.AddObject(sound);
  sound->SetSoundFile("e.mp3");
  sound->SetTrack(2);
  auto* chapter = New<TParallelSlideShowObject>();
  root.AddObject(chapter);
  chapter->SetTitle("Kapitel");
  // AddPicture adds only to the root. The new picture is cloned into the chapter, and the original
  // is deleted from the root.
  AddPicture(*show, "f.jpg", "", "");  // then moved into the chapter by a copy
  // Clone produces a separate object for the chapter, so deleting the root's item on the next line
  // leaves the copy in place.
  chapter->CreateItems()->AddObject(root.Item(root.GetCount() - 1)->Clone());
  root.DeleteItem(root.GetCount() - 1, true);
  auto* collage = New<TMergeSlideShowObject>();
  root.AddObject(collage);
  for (const char* file : {"g.jpg", "h.jpg"}) {
    auto* child = New<TExtPicSlideShowObject>();
    collage->CreateItems()->AddObject(child);
    child->SetFileName(file);
  }
  auto* particles = New<TParticleSlideShowObject>();
  root.AddObject(particles);
  particles->AddFileName("flocke.png");
  auto* placeholder = New<TDummySlideShowObject>();
  root.AddObject(placeholder);
  root.AddObject(New<TDataContainerSlideShowObject>());
  show->WatermarkProperties()->Add("logo.png");
  show->WatermarkProperties()->WatermarksOn = true;
  show->MusicProperties()->PlayList()->Add("musik.mp3");

  TMemoryStream first;
  ASSERT_TRUE(show->SaveToStream(first));
  first.SetPosition(0);
  TOwned<TSlideShow> read = MakeOwned<TSlideShow>();
  // Here the whole result must equal kShowReadDocument, stricter than the bit checks elsewhere.
  ASSERT_EQ(read->LoadFromStream(first), kShowReadDocument) << "every object read";
  std::vector<TSlideShowObject*> before, after;
  // Both trees are flattened by the same walk, so index i pairs each object with its read-back
  // counterpart.
  show->CollectObjects(before);
  read->CollectObjects(after);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i]->ClassName(), before[i]->ClassName()) << i;
    // The item GUID must survive the round trip along with the class.
    EXPECT_EQ(after[i]->GetItemGUID(), before[i]->GetItemGUID()) << i;
  }
  TMemoryStream second;
  ASSERT_TRUE(read->SaveToStream(second));
  EXPECT_EQ(test::Hex(second), test::Hex(first));
}

TEST_F(PictureSlideShowObjectTest, ARecordOfTheFirstVersionLoadsWithDefaultParts) {
  TOwned<TPictureSlideShowObject> picture(New<TPictureSlideShowObject>());
  picture->SetDuration(2500);
  picture->SetFileName("a.jpg");
  // The first version wrote the visible object's data alone: write that and read it as version 1.
  TMemoryStream m;
  {
    // Written with no header, inside its own scope, so this writer is destroyed before the stream
    // is rewound and read.
    TZirpStreamWinTypes z(&m, zmNoHeader);
    z.SetFormatType(kSlideShowFormat);
    z.SetFormatVersion(kSlideShowVersion);
    // The qualified call writes only the TVisibleSlideShowObject base data, with none of the
    // parts.
    ASSERT_TRUE(picture->TVisibleSlideShowObject::WriteToStream(z));
  }
  m.SetPosition(0);
  TZirpStreamWinTypes z(&m, zmNoHeader);
  z.SetFormatType(kSlideShowFormat);
  z.SetFormatVersion(kSlideShowVersion);
  TOwned<TPictureSlideShowObject> read(New<TPictureSlideShowObject>());
  TPropertyHeader header;
  // Header version 1 makes the reader expect that base-only layout.
  header.Version = 1;
  ASSERT_TRUE(read->ReadFromStream(z, header));
  // The duration comes from the base data.
  EXPECT_EQ(read->GetStoredDuration(), 2500);
  // The parts keep their defaults, so the file name set before writing is not found in the picture
  // part.
  EXPECT_EQ(read->PicturePart()->GetStoredFileName(), "");
  EXPECT_EQ(read->TextPart()->GetPlacement(), kPlacementFree);
  // The reader consumed exactly the bytes that were written, no fewer.
  EXPECT_EQ(m.GetPosition(), m.GetSize());
}

// A picture object that fades in over the first second and out over the last, drawn by its expanded
// picture, as a player draws it, at 500 ms (half faded in), 2000 ms (whole) and 3500 ms (half faded
// out), side by side.
TEST_F(PictureSlideShowObjectTest, AFadingPictureObjectMatchesItsCheckedFrames) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  // The picture is a JPEG test fixture that also has a reference decode in PAM form, read further
  // down.
  TPictureSlideShowObject* picture = AddPicture(*show, ost::testing::CodecFixture("jpeg_baseline.jpg"), "", "");
  TExtPicSlideShowObjectComponent* part = picture->PicturePart();
  part->SetFitMode(kFitStretch);
  // In a 160 × 120 target this rectangle is (40, 30)–(120, 90).
  part->SetPositionRect({0.25, 0.25, 0.75, 0.75});
  // The transition is removed so the transparency curve is the only fade.
  part->FreeTransition();
  // Alpha rises from 0 to 255 over the first second, holds, and falls to 0 over the last. At 500
  // and 3500 ms it stands halfway, about 0.5 opacity.
  for (const auto& [time, alpha] : {std::pair{0, 0}, std::pair{1000, 255}, std::pair{3000, 255}, std::pair{4000, 0}}) {
    TTimeInteger* key = part->CreateTransparencyCurve()->AddKey();
    key->SetTime(time);
    key->SetValue(0, alpha);
  }
  // The curve keys leave the duration at the 4000 ms from AddPicture.
  ASSERT_EQ(picture->GetDuration(), 4000);
  TParallelSlideShowObject* chapter = ExpandedChapter(*picture);
  ASSERT_TRUE(chapter);
  auto* expanded = dynamic_cast<TExtPicSlideShowObject*>(chapter->GetItems()->Item(0));
  ASSERT_TRUE(expanded);
  // Start time 0 makes the frame times count from the object's own start.
  expanded->SetShowStartTime(0);
  Ref<IBitmap32> target = Make<TBitmap32Imp>();
  target->SetSize(160, 120);
  // The expanded picture's initialisation steps are listed first, then each is run in order on the
  // target before any frame is drawn.
  expanded->PrepareInitList(nullptr, kInitAllLevels);
  std::vector<std::int32_t> steps;
  for (int i = 0; i < expanded->GetInitList()->Count(); ++i) steps.push_back(expanded->GetInitList()->GetItem(i).Id);
  for (std::int32_t step : steps) ASSERT_TRUE(expanded->InitializeStep(target, nullptr, step)) << step;

  TBitmap32 frames;
  // A 480 × 120 strip holds the three 160-wide frames side by side.
  frames.SetSize(480, 120);
  frames.Clear(0xFF000000);
  const std::int32_t times[] = {500, 2000, 3500};
  for (int i = 0; i < 3; ++i) {
    TBitmap32 frame;
    frame.SetSize(160, 120);
    frame.Clear(0xFF000000);
    expanded->PlayFrame(frame, nullptr, times[i], false);
    // Opaque drawing places each frame's pixels into the strip instead of blending them over its
    // black.
    frame.SetDrawMode(dmOpaque);
    frames.Draw(160 * i, 0, frame);
  }

  // Independently of the drawing: the picture fills (40, 30)-(120, 90) of each frame with the mean
  // colour of the fixture's reference decode, times the fade's opacity over black; the rest stays
  // black.
  const TPixelBuffer reference = ost::testing::ReadPam(ost::testing::CodecFixture("jpeg_baseline.pam"));
  // Shifts 0, 8 and 16 select the three colour channels of a pixel.
  for (int shift : {0, 8, 16}) {
    double stored = 0;
    for (int y = 0; y < reference.Height(); ++y)
      for (int x = 0; x < reference.Width(); ++x) stored += (reference.Pixel(x, y) >> shift) & 255;
    // The channel's mean over the reference decode, the colour a stretched picture averages to.
    stored /= reference.Width() * reference.Height();
    const double opacity[] = {0.5, 1, 0.5};
    for (int i = 0; i < 3; ++i) {
      double drawn = 0;
      // The sample is inset 2 pixels from (40, 30)–(120, 90), giving x 42..117 and y 32..87. That
      // is 76 × 56 pixels, clear of the edges where scaling mixes in black.
      for (int y = 32; y < 88; ++y)
        for (int x = 160 * i + 42; x < 160 * i + 118; ++x) drawn += (frames.GetPixel(x, y) >> shift) & 255;
      drawn /= 56 * 76;
      // Over black the mean is scaled by opacity, e.g. 0.5 × mean at 500 ms, within 14 levels.
      EXPECT_NEAR(drawn, stored * opacity[i], 14) << "frame " << i << " channel at bit " << shift;
      // (20, 15) and (140, 105) lie outside the picture rectangle in each frame and must stay
      // black in all three channels.
      EXPECT_EQ(frames.GetPixel(160 * i + 20, 15) & 0xFFFFFF, 0u) << "outside the picture";
      EXPECT_EQ(frames.GetPixel(160 * i + 140, 105) & 0xFFFFFF, 0u) << "outside the picture";
    }
  }
  test::ExpectGoldenFrame(frames, "PictureObjectFadeFrames.png", 40, 300);
}

// The parts of a picture object play only through the copies of its expansion: none enters the time
// list (the picture would be drawn twice, the sound heard twice), while a plain picture beside it does.
TEST_F(PictureSlideShowObjectTest, ThePartsOfAPictureObjectStayOutOfTheTimeList) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TPictureSlideShowObject* picture = AddPicture(*show, "a.jpg", "Am Strand", "a.wav");
  auto* plain = New<TExtPicSlideShowObject>();
  show->Items()->AddObject(plain);
  plain->SetFileName("b.jpg");
  TTimeList list;
  // Builds the time list from the show's objects.
  list.LoadFromSlideShow(show.get());
  EXPECT_NE(list.FindItem(plain), nullptr);
  // None of the three parts is found in the list, while the plain picture beside them is.
  for (TSlideShowObject* part : {static_cast<TSlideShowObject*>(picture->PicturePart()),
                                 static_cast<TSlideShowObject*>(picture->TextPart()),
                                 static_cast<TSlideShowObject*>(picture->SoundPart())})
    EXPECT_EQ(list.FindItem(part), nullptr) << part->ClassName();
}

// A played list of one red picture filling the output under the default watermark, a blue picture
// at the top right (5 % margins, 15 % of the output: (256, 12)-(304, 48) of 320 x 240) that fades
// in over its first second to an opacity of 204. Outside its rectangle the red picture keeps its
// colour exactly; inside, the blue lies over the red by the watermark's opacity at that time. The
// watermark's own picture part must not play beside its expanded copy: prescaled to the output it
// would veil the whole picture with its black background.
TEST_F(PictureSlideShowObjectTest, AWatermarkLiesOverThePictureAndLeavesTheRestOfItAlone) {
  namespace fs = std::filesystem;
  // A GUID in the directory name keeps concurrent runs from sharing files.
  const fs::path dir = fs::temp_directory_path() / ("watermark-" + CreateGUID().ToString());
  fs::create_directories(dir);
  // The guard removes the directory when the scope ends, ignoring errors. This also happens when
  // an assertion returns early.
  struct TRemove {
    fs::path Dir;
    ~TRemove() {
      std::error_code ignored;
      fs::remove_all(Dir, ignored);
    }
  } remove{dir};
  constexpr TColor32 kPictureRed = 0xFFE01010, kMarkBlue = 0xFF1010E0;
  // Writes a 160 × 120 image of one colour, in the format chosen by the file's extension, and
  // returns its path.
  const auto write = [&](const char* name, TColor32 color) {
    std::vector<TColor32> pixels(160 * 120, color);
    const std::string file = (dir / name).string();
    CreateGraphicByExtension(file)->SaveToFile(file, {pixels.data(), 160, 120});
    return file;
  };
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  // A red picture with no caption; AddPicture gives it 4000 ms, the length of the list.
  AddPicture(*show, write("rot.png", kPictureRed), "");
  show->WatermarkProperties()->Add(write("blau.png", kMarkBlue));
  show->WatermarkProperties()->WatermarksOn = true;
  show->ShowProperties()->SetEndAction(1);

  TOwned<THeadlessSlideShowPlayer> player = MakeOwned<THeadlessSlideShowPlayer>();
  player->SetOutputSize(320, 240);
  player->Start(show.get());
  // Worked from the margins: right = 320 − 0.05 × 320 = 304, width 0.15 × 320 = 48 so left = 256,
  // top = 0.05 × 240 = 12, height 0.15 × 240 = 36 so bottom = 48.
  const TRect mark{256, 12, 304, 48};
  // Extracts the 8-bit channel at the given bit shift.
  const auto channel = [](TColor32 c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
  std::int32_t now = 0;
  // The watermark lasts as long as the 4 s list: it fades in over its first second and out over the
  // last two (its end less both fade times). Half faded in, whole, half faded out.
  for (const auto& [time, opacity] : {std::pair{500, 102}, std::pair{1500, 204}, std::pair{3000, 102}}) {
    // Steps the player every 40 ms from where the last check stopped up to the checked time, then
    // renders that exact time.
    for (; now < time; now += 40) player->RenderAt(now);
    player->RenderAt(time);
    const TBitmap32& frame = *player->GetFrontBuffer();
    // Counts pixels changed outside the mark and channels off inside it. Both must end at zero.
    int outsideChanged = 0, insideOff = 0;
    for (int y = 0; y < frame.Height(); ++y)
      for (int x = 0; x < frame.Width(); ++x) {
        const TColor32 c = frame.GetPixel(x, y);
        // A pixel's width around the rectangle may mix both.
        if (x >= mark.Left - 1 && x < mark.Right + 1 && y >= mark.Top - 1 && y < mark.Bottom + 1) {
          // The one-pixel ring on either side of the mark's edges is skipped, since edge pixels
          // may mix both colours.
          if (x < mark.Left + 1 || x >= mark.Right - 1 || y < mark.Top + 1 || y >= mark.Bottom - 1) continue;
          for (int shift : {0, 8, 16}) {
            // Linear mix, e.g. the channel at bit 16: red 224, blue 16, opacity 102 gives 224 +
            // (16 − 224) × 0.4 = 140.8.
            const double expected = channel(kPictureRed, shift) +
                                    (channel(kMarkBlue, shift) - channel(kPictureRed, shift)) * opacity / 255.0;
            // Each channel may differ from the mix by at most 2 levels.
            if (std::abs(channel(c, shift) - expected) > 2) ++insideOff;
          }
        } else if ((c & 0xFFFFFF) != (kPictureRed & 0xFFFFFF)) {
          ++outsideChanged;
        }
      }
    // The failure message adds a sample pixel from the area being checked.
    EXPECT_EQ(outsideChanged, 0) << time << " ms, e.g. " << std::hex << frame.GetPixel(10, 200);
    EXPECT_EQ(insideOff, 0) << time << " ms, e.g. " << std::hex << frame.GetPixel(280, 30);
  }
  player->Stop();
}

}  // namespace
}  // namespace ost
