/*
 * Tests watermarks: the byte layout of a watermark set and how damaged or older input is read, how
 * one watermark becomes a timed, faded, placed picture object, how a show is wrapped in one
 * chapter per enabled watermark, and how file names are renamed, listed and carried through a
 * whole document. Stored forms are compared as hex text built with H. SubHex adds the length
 * prefix that each stored block carries.
 */
#include <gtest/gtest.h>

#include "DocumentSetFixture.h"
#include "../persistence/ZirpTestTools.h"
#include "DocumentBytes.h"
#include "StoredFormTools.h"
#include "imaging/effects/BitmapFXImp.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/Watermark.h"

namespace ost {
namespace {

using test::H;
using test::LoadHex;
using test::SavedHex;

class WatermarkTest : public test::TDocumentSetTest {};

// One default watermark showing "a.png", field by field (Singles in IEEE 754 little-endian).
const std::string kDefaultWatermarkHex = H(
    "01"                    // enabled
    "00000000"              // start
    "00"                    // start mode
    "10270000"              // duration 10000
    "05000000 6100 2E00 7000 6E00 6700"  // file name, five UTF-16 code units
    "00"                    // until end
    "01"                    // corner: top right
    "CDCC4C3D CDCC4C3D"     // margins 0.05, 0.05
    "9A99193E 9A99193E"     // width, height 0.15
    "CDCC4C3E");            // transparency 0.2
// Written after the default fields: extension 0, then fade in and fade out, both on.
const std::string kWatermarkTailHex = H("00000000 01 01");  // extension, fade in, fade out

// Prefixes content with its length as a 32-bit integer that counts the four prefix bytes too: a
// flag byte plus a four-byte count is 5 bytes, giving 9.
std::string SubHex(const std::string& contentHex) {
  const auto bytes = test::Bytes(contentHex);
  return test::H(test::Hex(test::I32(static_cast<std::int32_t>(bytes.size() + 4)).data(), 4)) + contentHex;
}

// A set stores its flag, its count, then each watermark as its own length-prefixed block, all
// inside an outer block. Reading into a set that held "old.png" leaves only the stored watermark,
// and saving it again gives the same bytes.
TEST_F(WatermarkTest, TheSetStoresItsFlagCountAndWatermarks) {
  TOwned<TWatermarkProperties> set = MakeOwned<TWatermarkProperties>();
  EXPECT_EQ(SavedHex(*set), H("09000000 00 00000000")) << "a new set: off, no watermark";
  set->WatermarksOn = true;
  set->AddFileName("a.png");
  const std::string expected = H("01 01000000") + SubHex(kDefaultWatermarkHex + kWatermarkTailHex);
  EXPECT_EQ(SavedHex(*set), SubHex(expected));

  TOwned<TWatermarkProperties> read = MakeOwned<TWatermarkProperties>();
  read->AddFileName("old.png");
  ASSERT_TRUE(LoadHex(*read, SubHex(expected)));
  EXPECT_TRUE(read->WatermarksOn);
  ASSERT_EQ(read->GetCount(), 1) << "reading replaces the list";
  EXPECT_EQ(read->Item(0)->FileName, "a.png");
  EXPECT_EQ(SavedHex(*read), SubHex(expected));
}

// The inner block ends after transparency, with no tail. The reader fills in extension 0 and both
// fades on, and keeps the stored values of the fields that are present, such as transparency 0.2.
TEST_F(WatermarkTest, AWatermarkOfAnOlderWriterTakesTheDefaultsOfTheLaterFields) {
  TOwned<TWatermarkProperties> set = MakeOwned<TWatermarkProperties>();
  ASSERT_TRUE(LoadHex(*set, SubHex(H("00 01000000") + SubHex(kDefaultWatermarkHex))));
  ASSERT_EQ(set->GetCount(), 1);
  EXPECT_EQ(set->Item(0)->Extension, 0);
  EXPECT_TRUE(set->Item(0)->FadeIn);
  EXPECT_TRUE(set->Item(0)->FadeOut);
  EXPECT_FLOAT_EQ(set->Item(0)->Transparency, 0.2f);
}

// Each damaged input fails to load and leaves the set as it was: still holding "keep.png", with
// WatermarksOn still false, so nothing is applied partway.
TEST_F(WatermarkTest, DamagedSetsAreRefusedAndLeaveTheSetAsItWas) {
  const char* cases[] = {
      "0D000000 01 02000000 04000000",  // two counted, the second missing
      "09000000 01 FFFFFFFF",           // a negative count
      "09000000 01 FFFFFF7F",           // a count far beyond the bytes
      "05000000 01",                    // no count
  };
  for (const char* hex : cases) {
    TOwned<TWatermarkProperties> set = MakeOwned<TWatermarkProperties>();
    set->AddFileName("keep.png");
    EXPECT_FALSE(LoadHex(*set, H(hex))) << hex;
    ASSERT_EQ(set->GetCount(), 1) << hex;
    EXPECT_EQ(set->Item(0)->FileName, "keep.png") << hex;
    EXPECT_FALSE(set->WatermarksOn) << hex;
  }
}

// One opacity key, with time and first value cut to integers so that whole lists compare with ==.
struct TKey {
  std::int32_t Time;
  std::int32_t Value;
  bool operator==(const TKey&) const = default;
};

// Copies the object's transparency curve into a list of keys; a null curve gives an empty list.
std::vector<TKey> OpacityKeys(TSlideShowObject* obj) {
  std::vector<TKey> keys;
  TTransparencyCurve* curve = QueryAs<ITransparency>(obj)->GetTransparencyCurve();
  for (int i = 0; curve && i < curve->GetKeyCount(); ++i)
    keys.push_back({static_cast<std::int32_t>(curve->GetKey(i)->GetTime()),
                    static_cast<std::int32_t>(curve->GetKey(i)->GetValue(0))});
  return keys;
}

// Fades sit at both ends of the span. At duration 10000 the fade-in ends at 1000 and the fade-out
// starts at 8000. In a show of 1500 the fade-out key is held at the fade-in's 1000, so the keys
// stay in order. A negative duration or a start past the show's end gives duration 0 with every
// key at time 0.
TEST_F(WatermarkTest, TheWatermarkObjectTakesItsSpanPlaceAndFades) {
  struct TCase {
    const char* what;
    std::function<void(TWatermark&)> set;
    std::int32_t show;
    std::int32_t offset, duration;
    bool stay;
    std::vector<TKey> keys;
  };
  // Peak opacity is 204, that is 255 × (1 − 0.2) for the default transparency. Counting back puts
  // Start 15000 at 60000 − 15000 = 45000. UntilEnd from 50000 ignores the set Duration of 2000 and
  // runs the 10000 that is left. Transparency −3 comes out fully opaque at 255.
  const TCase cases[] = {
      {"the default in a minute", [](TWatermark&) {}, 60000, 0, 10000, false,
       {{0, 0}, {1000, 204}, {8000, 204}, {10000, 0}}},
      {"counted back from the end", [](TWatermark& w) { w.StartMode = 1; w.Start = 15000; }, 60000, 45000, 10000,
       true, {{0, 0}, {1000, 204}, {8000, 204}, {10000, 0}}},
      {"counted back with an extension", [](TWatermark& w) { w.StartMode = 1; w.Start = 15000; w.Extension = 5; },
       60000, 45000, 10000, false, {{0, 0}, {1000, 204}, {8000, 204}, {10000, 0}}},
      {"until the end", [](TWatermark& w) { w.UntilEnd = true; w.Start = 50000; w.Duration = 2000; }, 60000, 50000,
       10000, false, {{0, 0}, {1000, 204}, {8000, 204}, {10000, 0}}},
      {"no fades, opaque", [](TWatermark& w) { w.FadeIn = w.FadeOut = false; w.Transparency = -3; }, 60000, 0, 10000,
       false, {{0, 255}, {1000, 255}, {8000, 255}, {10000, 255}}},
      {"a show shorter than both fades keeps its keys in order", [](TWatermark&) {}, 1500, 0, 1500, false,
       {{0, 0}, {1000, 204}, {1000, 204}, {1500, 0}}},
      {"a negative duration shows nothing", [](TWatermark& w) { w.Duration = -500; }, 60000, 0, 0, false,
       {{0, 0}, {0, 204}, {0, 204}, {0, 0}}},
      {"a start after the show's end shows nothing", [](TWatermark& w) { w.Start = 70000; }, 60000, 70000, 0, false,
       {{0, 0}, {0, 204}, {0, 204}, {0, 0}}},
  };
  // Each case starts from a watermark named "w.png" and then applies its own settings, so the
  // stored name is checked every time.
  for (const TCase& c : cases) {
    TWatermark w;
    w.FileName = "w.png";
    c.set(w);
    TOwned<TSlideShowObject> obj(CreateWatermarkObject(w, c.show));
    ASSERT_TRUE(obj) << c.what;
    EXPECT_EQ(QueryAs<IPlayable>(obj.get())->GetOffset(), c.offset) << c.what;
    EXPECT_EQ(QueryAs<IDuration>(obj.get())->GetDuration(), c.duration) << c.what;
    EXPECT_EQ(QueryAs<IVisible>(obj.get())->GetStayVisible(), c.stay) << c.what;
    EXPECT_EQ(OpacityKeys(obj.get()), c.keys) << c.what;
    EXPECT_EQ(QueryAs<IHasTransition>(obj.get())->GetTransition(), nullptr) << c.what;
    EXPECT_EQ(QueryAs<IFileReferences>(obj.get())->GetStoredFileName(), "w.png") << c.what;
  }
}

// Corners 0 to 3 run top left, top right, bottom left, bottom right. With width 0.2, height 0.3,
// the default side margin of 0.05 and a vertical margin of 0.1, the right corners start at 1 −
// 0.05 − 0.2 = 0.75 and the bottom corners at 1 − 0.1 − 0.3 = 0.60.
TEST_F(WatermarkTest, EachCornerPlacesTheRectangleInsideItsMargins) {
  struct TCase {
    std::uint8_t corner;
    double left, top;
  };
  for (const TCase& c : {TCase{0, 0.05, 0.10}, TCase{1, 0.75, 0.10}, TCase{2, 0.05, 0.60}, TCase{3, 0.75, 0.60}}) {
    TWatermark w;
    w.Corner = c.corner;
    w.Width = 0.2f;
    w.Height = 0.3f;
    w.VerticalMargin = 0.1f;
    TOwned<TSlideShowObject> obj(CreateWatermarkObject(w, 60000));
    TPositionTrack& path = QueryAs<IMovable>(obj.get())->GetMotionPath();
    ASSERT_EQ(path.GetKeyCount(), 1);
    const TDoubleRect r = path.GetKey(0)->GetBoundsRect();
    EXPECT_NEAR(r.Left, c.left, 1e-6) << int(c.corner);
    EXPECT_NEAR(r.Top, c.top, 1e-6) << int(c.corner);
    EXPECT_NEAR(r.Right - r.Left, 0.2, 1e-6) << int(c.corner);
    EXPECT_NEAR(r.Bottom - r.Top, 0.3, 1e-6) << int(c.corner);
    // Through the interface: the watermark is a picture object once that class is registered.
    const Ref<IBaseBitmapSlideShowObjectProperties> display = QueryAs<IBaseBitmapSlideShowObjectProperties>(obj.get());
    ASSERT_TRUE(display);
    // The picture's alignment is the corner plus one, with fit mode 0.
    EXPECT_EQ(display->GetAlignment(), c.corner + 1);
    EXPECT_EQ(display->GetFitMode(), 0);
  }
}

// Two pictures of 30000 ms each, a.jpg then b.jpg, for 60000 in all.
TOwned<TSlideShow> ShowOfTwoPictures() {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  for (const char* name : {"a.jpg", "b.jpg"}) {
    auto* pic = New<TExtPicSlideShowObject>();
    pic->SetFileName(name);
    pic->SetDuration(30000);
    show->Items()->AddObject(pic);
  }
  return show;
}

// The first enabled watermark wraps the show's list in a parallel chapter titled "Watermark",
// placed beside it on track 1. The second wraps that chapter in an outer one beside itself. The
// disabled watermark adds nothing, and list is set to the inner list that still holds both
// pictures.
TEST_F(WatermarkTest, EveryEnabledWatermarkWrapsTheShowInAChapterOfItsOwn) {
  TOwned<TSlideShow> show = ShowOfTwoPictures();
  TWatermarkProperties* set = show->WatermarkProperties();
  set->AddFileName("first.png");
  set->Add("off.png")->Enabled = false;
  set->AddFileName("second.png");

  TSlideShowObjectList* list = nullptr;
  BuildWatermarkChapters(*show, list);
  ASSERT_EQ(show->Items()->GetCount(), 1);
  auto* outer = dynamic_cast<TParallelSlideShowObject*>(show->Items()->Item(0));
  ASSERT_TRUE(outer);
  ASSERT_EQ(outer->GetItems()->GetCount(), 2) << "the first chapter and the second watermark";
  auto* inner = dynamic_cast<TParallelSlideShowObject*>(outer->GetItems()->Item(0));
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->GetTitle(), "Watermark");
  EXPECT_EQ(list, inner->GetItems()) << "the list holding the show";
  ASSERT_EQ(inner->GetItems()->GetCount(), 3);
  EXPECT_EQ(QueryAs<IFileReferences>(inner->GetItems()->Item(0))->GetStoredFileName(), "a.jpg");
  EXPECT_EQ(QueryAs<IFileReferences>(inner->GetItems()->Item(1))->GetStoredFileName(), "b.jpg");
  TSlideShowObject* first = inner->GetItems()->Item(2);
  EXPECT_EQ(QueryAs<IFileReferences>(first)->GetStoredFileName(), "first.png");
  EXPECT_EQ(first->GetTrack(), 1);
  TSlideShowObject* second = outer->GetItems()->Item(1);
  EXPECT_EQ(QueryAs<IFileReferences>(second)->GetStoredFileName(), "second.png");
  EXPECT_EQ(second->GetTrack(), 1);
  EXPECT_EQ(outer->GetDuration(), 60000) << "the pictures still follow each other";
}

// When no watermark is enabled, the items stay as they are and list points at the show's own list.
TEST_F(WatermarkTest, WithoutAnEnabledWatermarkTheShowStaysAsItIs) {
  TOwned<TSlideShow> show = ShowOfTwoPictures();
  show->WatermarkProperties()->Add("off.png")->Enabled = false;
  TSlideShowObjectList* list = nullptr;
  BuildWatermarkChapters(*show, list);
  EXPECT_EQ(list, show->Items());
  EXPECT_EQ(show->Items()->GetCount(), 2);
}

// "a.jpg" is used by a picture and by a watermark yet is listed once. Renaming it changes both
// references, and the other picture, the other watermark and the empty name stay as they were.
// Renaming "logo.png" to itself leaves "c.jpg" untouched.
TEST_F(WatermarkTest, RenamingAFileMovesEveryReferenceToItAndNothingElse) {
  TOwned<TSlideShow> show = ShowOfTwoPictures();
  TWatermarkProperties* set = show->WatermarkProperties();
  set->AddFileName("a.jpg");
  set->AddFileName("logo.png");
  set->AddFileName("");
  EXPECT_EQ(show->GetUsedFiles()->GetText(), "\r\na.jpg\r\nlogo.png\r\nb.jpg\r\n");

  show->ReplaceFileName("a.jpg", "c.jpg");
  EXPECT_EQ(QueryAs<IFileReferences>(show->Items()->Item(0))->GetStoredFileName(), "c.jpg");
  EXPECT_EQ(QueryAs<IFileReferences>(show->Items()->Item(1))->GetStoredFileName(), "b.jpg");
  EXPECT_EQ(set->Item(0)->FileName, "c.jpg");
  EXPECT_EQ(set->Item(1)->FileName, "logo.png");
  EXPECT_EQ(set->Item(2)->FileName, "");

  set->ReplaceFileName("logo.png", "logo.png");
  EXPECT_EQ(set->Item(0)->FileName, "c.jpg") << "renaming a file to itself touches no other watermark";
  EXPECT_EQ(set->Item(1)->FileName, "logo.png");
}

// An empty set reports empty names and a file count of −1. GetFileNames skips watermarks without a
// file, while GetStoredFileNames keeps their empty entries. SetFileName writes the name into every
// watermark, including the empty one.
TEST_F(WatermarkTest, TheFileFacesAnswerForTheWatermarks) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TWatermarkProperties* set = show->WatermarkProperties();
  const Ref<IFileReferences> refs = QueryAs<IFileReferences>(set);
  ASSERT_TRUE(refs);
  EXPECT_EQ(refs->GetFileName(), "");
  EXPECT_EQ(refs->GetStoredFileName(), "");
  EXPECT_EQ(refs->GetFileCount(), -1);
  refs->AddFileName("?x.png");  // names beginning with "?" resolve to themselves
  refs->AddFileName("");
  EXPECT_EQ(refs->GetFileName(), "?x.png");
  EXPECT_EQ(refs->GetFileNames()->GetText(), "?x.png\r\n") << "names of watermarks with a file";
  EXPECT_EQ(refs->GetStoredFileNames()->GetText(), "?x.png\r\n\r\n") << "every stored name";
  refs->SetFileName("?y.png");
  EXPECT_EQ(refs->GetStoredFileNames()->GetText(), "?y.png\r\n?y.png\r\n");
}

// Saving, loading and saving again must give identical bytes. The loaded set's Show points back at
// the loaded show.
TEST_F(WatermarkTest, ADocumentWithWatermarksSavesLoadsAndSavesTheSameBytes) {
  TOwned<TSlideShow> show = ShowOfTwoPictures();
  TWatermarkProperties* set = show->WatermarkProperties();
  set->WatermarksOn = true;
  TWatermark* w = set->Add("logo.png");
  w->Corner = kCornerBottomLeft;
  w->Transparency = 0.5f;
  set->Add("zwei.png")->UntilEnd = true;

  TMemoryStream first;
  ASSERT_TRUE(show->SaveToStream(first));
  first.SetPosition(0);
  TOwned<TSlideShow> read = MakeOwned<TSlideShow>();
  // Only the document bit of the load result is checked.
  ASSERT_EQ(read->LoadFromStream(first) & kShowReadDocument, kShowReadDocument);
  ASSERT_EQ(read->WatermarkProperties()->GetCount(), 2);
  EXPECT_EQ(read->WatermarkProperties()->Item(0)->Corner, kCornerBottomLeft);
  EXPECT_TRUE(read->WatermarkProperties()->Item(1)->UntilEnd);
  EXPECT_EQ(read->WatermarkProperties()->Show, read.get());
  TMemoryStream second;
  ASSERT_TRUE(read->SaveToStream(second));
  EXPECT_EQ(test::Hex(second), test::Hex(first));
}

}  // namespace
}  // namespace ost
