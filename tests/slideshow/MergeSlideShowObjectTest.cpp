/*
 * Tests of the collage object: how its children take tracks and timing from it, how its title
 * becomes its name, how it plans and runs the staged merge of its enabled children into one
 * bitmap, how that bitmap is sized when the collage zooms, and how it saves, loads and draws. Most
 * tests follow one path: PrepareInitList lists the step ids, InitializeStep runs each against a
 * target bitmap, Bitmap() then holds the merged picture, and PlayFrame draws it. Pixel checks rely
 * on the exact solid colours and relative rectangles set up here.
 */
#include <gtest/gtest.h>

#include "DocumentSetFixture.h"
#include "../platform/codecs/CodecTestSupport.h"
#include "GoldenFrame.h"
#include "SlideShowTestTools.h"
#include "persistence/FileAccessImp.h"
#include "persistence/FileAccessTools.h"
#include "persistence/metadata/MetaDataRegister.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/effects/BitmapFXTestEffects.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "../persistence/ZirpTestTools.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/MergeSlideShowObject.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"

namespace ost {
namespace {

// Opaque ARGB colours with alpha in the top byte, so merged pixels can be compared exactly and an
// untouched pixel shows as alpha zero.
constexpr TColor32 kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF,
                   kBlack = 0xFF000000;

class MergeSlideShowObjectTest : public test::TEffectsTestOn<test::TDocumentSetTest> {};

// The caller owns the returned bitmap; SolidChild hands it to the child through SetBitmap.
std::unique_ptr<TBitmap32> Solid(int w, int h, TColor32 c) {
  auto b = std::make_unique<TBitmap32>();
  b->SetSize(w, h);
  b->Clear(c);
  return b;
}

// A child showing a solid picture in the relative rectangle R of the collage.
TBaseExtBitmapSlideShowObject* SolidChild(TColor32 color, const TDoubleRect& r) {
  auto* child = New<TBaseExtBitmapSlideShowObject>();
  // Prescale mode 0 and stretch fit make the 40 x 30 picture fill its rectangle whatever the
  // aspect, e.g. {0, 0, 0.5, 0.5} in a 200 x 100 target covers 100 x 50 pixels.
  child->SetPrescaleMode(0);
  child->SetFitMode(kFitStretch);
  child->SetPositionRect(r);
  child->SetBitmap(Solid(40, 30, color));
  return child;
}

TEST_F(MergeSlideShowObjectTest, ChildrenStartWithTheCollageOnTracksOfTheirOwnAndLastAsLongAsIt) {
  TOwned<test::TTestShow> show = MakeOwned<test::TTestShow>();
  auto* collage = New<TMergeSlideShowObject>();
  show->GetRootList()->AddObject(collage);
  TSlideShowObjectList* items = collage->CreateItems();
  for (int i = 0; i < 3; ++i) {
    auto* child = New<TBaseExtBitmapSlideShowObject>();
    // This offset must not survive: each child is expected to start with the collage.
    child->SetOffset(700);
    items->AddObject(child);
  }
  // Moving the last child to the front checks that tracks follow the list's order after a reorder,
  // not the order of adding.
  items->Move(2, 0);
  collage->SetDuration(4000);
  for (int i = 0; i < items->GetCount(); ++i) {
    auto* child = static_cast<TPlayableSlideShowObject*>(items->Item(i));
    EXPECT_EQ(child->GetOffset(), 0) << i;
    EXPECT_EQ(child->GetTrack(), i) << i;
    EXPECT_EQ(child->GetDuration(), 4000) << i;
  }
  EXPECT_TRUE(QueryAs<ICollage>(collage));
  EXPECT_TRUE(QueryAs<IMergeSlideShowObject>(collage));
  // Without an effect tree the collage counts as having no enabled effect.
  EXPECT_EQ(collage->GetEffectTree() ? collage->EffectData().GetEnabled() : false, false) << "no effects of its own";
}

TEST_F(MergeSlideShowObjectTest, TheTitleKeepsOneLineAndNamesTheCollage) {
  TOwned<TMergeSlideShowObject> collage = MakeOwned<TMergeSlideShowObject>();
  EXPECT_EQ(collage->GetName(), "Collage");
  // The CR LF inside becomes one space while the trailing newline stays; once a title is set the
  // name follows it instead of "Collage".
  collage->SetTitle("Sommer\r\nam Meer\n");
  EXPECT_EQ(collage->GetTitle(), "Sommer am Meer\n");
  EXPECT_EQ(collage->GetName(), "Sommer am Meer\n");
  EXPECT_EQ(collage->GetDefaultText(), "Collagentitel");
}

TEST_F(MergeSlideShowObjectTest, AnEmptyCollagePlansNothingAnswersItsDurationAndPaintsItsHint) {
  TOwned<test::TTestShow> show = MakeOwned<test::TTestShow>();
  auto* collage = New<TMergeSlideShowObject>();
  show->GetRootList()->AddObject(collage);
  collage->SetDuration(3000);
  // With no children the plan must exist but hold no step.
  collage->PrepareInitList(nullptr, kInitAllLevels);
  ASSERT_TRUE(collage->GetInitList());
  EXPECT_EQ(collage->GetInitList()->Count(), 0);
  TBitmap32 back;
  back.SetSize(400, 300);
  // Even at 1000 ms, PlayFrame answers the collage's whole duration, 3000.
  EXPECT_EQ(collage->PlayFrame(back, nullptr, 1000, false), 3000);

  // On 400 x 300 this rectangle spans pixels 100 to 299 across and 75 to 224 down, the corners
  // checked below.
  collage->SetPositionRect(TDoubleRect{0.25, 0.25, 0.75, 0.75});
  TBitmap32 target;
  target.SetSize(400, 300);
  target.Clear(0xFF808080);
  collage->PaintAtTime(target, target.BoundsRect(), 0, true, false, 255);
  EXPECT_EQ(target.GetPixel(100, 75), kWhite) << "the frame's corner";
  EXPECT_EQ(target.GetPixel(101, 76), kBlack) << "one pixel in";
  EXPECT_EQ(target.GetPixel(299, 224), kWhite);
  EXPECT_EQ(target.GetPixel(99, 74), 0xFF808080u) << "outside stays";
  // Pixels above 0xC0 in all three colour channels inside the black area count as letters of the
  // hint.
  int light = 0;
  for (int y = 80; y < 220; ++y)
    for (int x = 105; x < 295; ++x) {
      const TColor32 p = target.GetPixel(x, y);
      light += ((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 && (p & 0xFF) > 0xC0;
    }
  EXPECT_GT(light, 50) << "the hint's letters";
}

TEST_F(MergeSlideShowObjectTest, PreparingMergesEveryEnabledChildAtItsPlace) {
  TOwned<test::TTestShow> show = MakeOwned<test::TTestShow>();
  auto* collage = New<TMergeSlideShowObject>();
  show->GetRootList()->AddObject(collage);
  collage->SetPrescaleMode(0);
  TSlideShowObjectList* items = collage->CreateItems();
  items->AddObject(SolidChild(kRed, {0, 0, 0.5, 0.5}));
  items->AddObject(SolidChild(kGreen, {0.5, 0, 1, 0.5}));
  items->AddObject(SolidChild(kBlue, {0, 0.5, 0.5, 1}));
  TSlideShowObject* off = SolidChild(kWhite, {0.5, 0.5, 1, 1});
  items->AddObject(off);
  // Disabled after adding, so it stays in the list but its quarter must stay transparent.
  off->SetEnabled(false);

  Ref<IBitmap32> target = Make<TBitmap32Imp>();
  target->SetSize(200, 100);
  // The merge is sized to the target, 200 x 100, so each quarter is 100 x 50 pixels.
  ASSERT_TRUE(collage->PrepareBitmap(target));
  ASSERT_TRUE(collage->IsPrepared());
  TBitmap32* merged = collage->Bitmap();
  ASSERT_EQ(merged->Width(), 200);
  ASSERT_EQ(merged->Height(), 100);
  EXPECT_EQ(merged->GetPixel(10, 10), kRed);
  EXPECT_EQ(merged->GetPixel(190, 10), kGreen);
  EXPECT_EQ(merged->GetPixel(10, 90), kBlue);
  EXPECT_EQ(merged->GetPixel(190, 90) >> 24, 0u) << "a disabled child leaves the merged picture transparent";
  // After merging, the children no longer hold their bitmaps.
  EXPECT_FALSE(static_cast<TBaseExtBitmapSlideShowObject*>(items->Item(0))->Bitmap()) << "children let go again";
}

TEST_F(MergeSlideShowObjectTest, TheStagedMergeBuildsTheBitmapOnce) {
  TOwned<test::TTestShow> show = MakeOwned<test::TTestShow>();
  auto* collage = New<TMergeSlideShowObject>();
  show->GetRootList()->AddObject(collage);
  collage->SetPrescaleMode(0);
  collage->FreeTransition();
  collage->CreateItems()->AddObject(SolidChild(kGreen, {0, 0, 1, 1}));
  collage->PrepareInitList(nullptr, kInitAllLevels);
  std::vector<std::int32_t> steps;
  // The step ids are copied out before any step runs; the merge must come first.
  for (int i = 0; i < collage->GetInitList()->Count(); ++i) steps.push_back(collage->GetInitList()->GetItem(i).Id);
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front(), kInitStepMerge);
  Ref<IBitmap32> target = Make<TBitmap32Imp>();
  target->SetSize(160, 120);
  // Each planned step runs in order; any failing step stops the test at its id.
  for (std::int32_t step : steps) ASSERT_TRUE(collage->InitializeStep(target, nullptr, step)) << step;
  ASSERT_TRUE(collage->Bitmap());
  EXPECT_EQ(collage->Bitmap()->GetPixel(80, 60), kGreen);
  TBitmap32 back;
  back.SetSize(160, 120);
  // Playing at time 0 must copy the merged green into the back buffer.
  collage->PlayFrame(back, nullptr, 0, false);
  EXPECT_EQ(back.GetPixel(80, 60), kGreen);
}

TEST_F(MergeSlideShowObjectTest, AZoomingCollageIsMergedLargerButWithinTheShowsSizeLimit) {
  // A collage zooming to three times the output is merged at the size of its largest frame, unless
  // the show's limit (here 1.5 times the output's sides) allows less.
  struct TCase {
    std::uint8_t limitMode;
    std::int64_t minArea, maxArea;
  };
  // With mode 2 the merged area must be at least four times the output's and at most 1200 x 900,
  // three times each side; with mode 1 it must stay within 600 x 450, 1.5 times each side.
  for (const TCase& c : {TCase{2, 400 * 300 * 4, 1200 * 900}, TCase{1, 0, 600 * 450}}) {
    TOwned<test::TTestShow> show = MakeOwned<test::TTestShow>();
    show->Properties->SetSizeLimitMode(c.limitMode);
    show->Properties->SetSizeLimitFactor(1.5f);
    auto* collage = New<TMergeSlideShowObject>();
    show->GetRootList()->AddObject(collage);
    collage->SetPrescaleMode(0);
    collage->CreateItems()->AddObject(SolidChild(kGreen, {0, 0, 1, 1}));
    // The first key fills the output; the added key at 4000 ms is three times its width and
    // height.
    TTimeRect* start = collage->PositionTrack().GetKey(0);
    start->SetWidth(1);
    start->SetHeight(1);
    TTimeRect* end = collage->PositionTrack().AddKey();
    end->SetTime(4000);
    end->SetX(0.5);
    end->SetY(0.5);
    end->SetWidth(3);
    end->SetHeight(3);
    Ref<IBitmap32> target = Make<TBitmap32Imp>();
    target->SetSize(400, 300);
    // Only the merge step is run, which alone must size and fill the bitmap.
    ASSERT_TRUE(collage->InitializeStep(target, nullptr, kInitStepMerge));
    ASSERT_TRUE(collage->Bitmap());
    const std::int64_t area = std::int64_t{collage->Bitmap()->Width()} * collage->Bitmap()->Height();
    EXPECT_GE(area, c.minArea) << int(c.limitMode);
    EXPECT_LE(area, c.maxArea) << int(c.limitMode);
    // Whatever the limit, the merged bitmap keeps the output's 4 : 3 shape.
    EXPECT_NEAR(static_cast<double>(collage->Bitmap()->Width()) / collage->Bitmap()->Height(), 4.0 / 3, 0.01);
  }
}

TEST_F(MergeSlideShowObjectTest, ACollageWithChildrenSavesLoadsAndSavesTheSameBytes) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  auto* collage = New<TMergeSlideShowObject>();
  show->Items()->AddObject(collage);
  collage->SetTitle("Vier");
  for (const char* name : {"a.jpg", "b.jpg"}) {
    auto* pic = New<TExtPicSlideShowObject>();
    pic->SetFileName(name);
    collage->CreateItems()->AddObject(pic);
  }
  TMemoryStream first;
  ASSERT_TRUE(show->SaveToStream(first));
  first.SetPosition(0);
  TOwned<TSlideShow> read = MakeOwned<TSlideShow>();
  ASSERT_EQ(read->LoadFromStream(first), kShowReadDocument);
  auto* back = dynamic_cast<TMergeSlideShowObject*>(read->Items()->Item(0));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetTitle(), "Vier");
  ASSERT_TRUE(back->GetItems());
  ASSERT_EQ(back->GetItems()->GetCount(), 2);
  // The second child reads back on track 1, so tracks survive the round trip.
  EXPECT_EQ(back->GetItems()->Item(1)->GetTrack(), 1);
  EXPECT_FALSE(back->EffectData().GetEnabled());
  TMemoryStream second;
  ASSERT_TRUE(read->SaveToStream(second));
  // Comparing the two saves as hex makes any byte lost or changed in the load show up.
  EXPECT_EQ(test::Hex(second), test::Hex(first));
}

TEST_F(MergeSlideShowObjectTest, TheOldLayoutHoldsTheTitleAfterVersion772) {
  // The extended picture's old data (see the extended picture's tests), then the title's sub-chunk.
  // Documents up to version 773 have no stay-visible sub-chunk.
  const auto ext = [](std::int32_t version) {
    // The stay-visible sub-chunk is written only for versions after 773.
    return test::H(std::string("01 E8030000 00000000 00000000 03000000 EFBBBF 00000000") +
                   (version > 773 ? " 05000000 01" : "") +
                   " 01 00 0000000000000000 0000000000000000 000000000000F03F 000000000000F03F 00 01 000000FF 00"
                   " 08000000 00000000  08000000 00000000  08000000 00000000  08000000 00000000  08000000 00000000");
  };
  struct TCase {
    std::int32_t version;
    std::string tail;
    const char* title;
  };
  // At 772 there is no title sub-chunk and the title reads back empty; at 773 a title sub-chunk
  // follows and reads back as "Mee".
  for (const TCase& c : {TCase{772, "", ""}, TCase{773, test::H("0E000000 06000000 EFBBBF 4D6565"), "Mee"}}) {
    TOwned<TMergeSlideShowObject> collage = MakeOwned<TMergeSlideShowObject>();
    TMemoryStream m;
    test::Fill(m, ext(c.version) + c.tail);
    // The stream has no header, so the format version set next decides which layout the reader
    // expects.
    TZirpStreamWinTypes z(&m, zmNoHeader);
    z.SetFormatVersion(c.version);
    ASSERT_TRUE(collage->ReadFromOldStream(z)) << c.version;
    // The whole input must be consumed, so reading too little or too much of a sub-chunk fails
    // here.
    EXPECT_EQ(m.GetPosition(), m.GetSize()) << c.version;
    EXPECT_EQ(collage->GetTitle(), c.title) << c.version;
    EXPECT_FALSE(collage->EffectData().GetEnabled()) << c.version;
  }
}

// A collage of four pictures, one in each quarter, prepared in stages for a 320 x 240 output and
// played at its start, as a player draws it.
TEST_F(MergeSlideShowObjectTest, ACollageOfFourPicturesMatchesItsCheckedFrame) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  auto* collage = New<TMergeSlideShowObject>();
  show->Items()->AddObject(collage);
  collage->FreeTransition();
  // Fixture pictures of four codecs, each with a reference decode in a ".pam" file of the same
  // base name.
  const char* pictures[] = {"bmp24", "jpeg_baseline", "png_rgb8", "tga_rle"};
  const char* extensions[] = {".bmp", ".jpg", ".png", ".tga"};
  const TDoubleRect quarters[] = {{0, 0, 0.5, 0.5}, {0.5, 0, 1, 0.5}, {0, 0.5, 0.5, 1}, {0.5, 0.5, 1, 1}};
  for (int i = 0; i < 4; ++i) {
    auto* picture = New<TExtPicSlideShowObject>();
    picture->SetFileName(ost::testing::CodecFixture(std::string(pictures[i]) + extensions[i]));
    picture->SetFitMode(kFitStretch);
    picture->SetPositionRect(quarters[i]);
    picture->FreeTransition();
    collage->CreateItems()->AddObject(picture);
  }
  Ref<IBitmap32> target = Make<TBitmap32Imp>();
  target->SetSize(320, 240);
  collage->PrepareInitList(nullptr, kInitAllLevels);
  std::vector<std::int32_t> steps;
  for (int i = 0; i < collage->GetInitList()->Count(); ++i) steps.push_back(collage->GetInitList()->GetItem(i).Id);
  // Staged preparation as a player does it, step by step against the 320 x 240 output.
  for (std::int32_t step : steps) ASSERT_TRUE(collage->InitializeStep(target, nullptr, step)) << step;
  TBitmap32 frame;
  frame.SetSize(320, 240);
  // Grey background, so a quarter left undrawn would pull its mean toward 0x80.
  frame.Clear(0xFF808080);
  collage->PlayFrame(frame, nullptr, 0, false);

  // Independently of the drawing: each quarter shows its picture stretched over it, so its mean
  // colour is the mean colour of the fixture's reference decode (scaling keeps the mean close).
  const auto mean = [](auto pixel, int x0, int y0, int w, int h, int shift) {
    double sum = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) sum += (pixel(x, y) >> shift) & 255;
    return sum / (w * h);
  };
  for (int i = 0; i < 4; ++i) {
    const TPixelBuffer reference = ost::testing::ReadPam(ost::testing::CodecFixture(std::string(pictures[i]) + ".pam"));
    // Each quarter is 160 x 120; e.g. the last one, at {0.5, 0.5}, starts at (160, 120).
    const int x0 = static_cast<int>(quarters[i].Left * 320), y0 = static_cast<int>(quarters[i].Top * 240);
    // Shifts 0, 8 and 16 take the blue, green and red channels; alpha is not compared.
    for (int shift : {0, 8, 16}) {
      const double drawn = mean([&](int x, int y) { return frame.GetPixel(x, y); }, x0, y0, 160, 120, shift);
      const double stored = mean([&](int x, int y) { return reference.Pixel(x, y); }, 0, 0, reference.Width(),
                                 reference.Height(), shift);
      // A tolerance of 12 levels allows for scaling and decoding differences in the mean.
      EXPECT_NEAR(drawn, stored, 12) << pictures[i] << " channel at bit " << shift;
    }
  }
  // At most 60 far pixels against the checked frame, yet more than 500 once shifted by two pixels,
  // so the allowance cannot hide a misplaced picture.
  test::ExpectGoldenFrame(frame, "CollageFrame.png", 60, 500);
}

}  // namespace
}  // namespace ost
