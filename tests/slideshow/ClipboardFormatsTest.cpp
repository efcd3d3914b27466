/*
 * Tests the slide show's clipboard formats. Raw byte formats and their data counterparts copy
 * bytes between each other. Object lists are written as chunked streams and read back as copies,
 * and damaged payloads give nil. Reference formats give back the very objects, but only to the
 * process that wrote them. A preset is held once while stored. The last tests paste into documents
 * and check that a single undo restores the saved bytes exactly.
 */
#include <gtest/gtest.h>

#include "DocumentSetFixture.h"
#include "SlideShowTestTools.h"
#include "slideshow/ClipboardFormats.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/SlideShow.h"

namespace ost {
namespace {

class ClipboardFormatsTest : public test::TDocumentSetTest {
 protected:
  // Each test gets its own in-memory clipboard, so paste tests read only what the same test
  // copied.
  void SetUp() override {
    test::TDocumentSetTest::SetUp();
    SetClipboard(Make<TMemoryClipboard>());
  }
  void TearDown() override {
    // Removing the clipboard keeps one test's data from reaching the next.
    SetClipboard(nullptr);
    test::TDocumentSetTest::TearDown();
  }
  test::TTestClasses classes_;
};

using test::TTestPlayable;

// The object is created without an owner; each test adds it to a list that owns it, or that only
// refers to it.
TTestPlayable* MakePlayable(std::int32_t duration) {
  auto* obj = New<TTestPlayable>();
  obj->SetDuration(duration);
  return obj;
}

// The document's bytes, with the start times computed as undo leaves them.
std::string Saved(TSlideShow& show) {
  std::vector<TSlideShowObject*> all;
  show.CollectObjects(all);
  // All cached start times are invalidated before any is recomputed, so no computation reads a
  // value cached before the change.
  for (TSlideShowObject* obj : all)
    if (Ref<IPlayable> p = QueryAs<IPlayable>(obj)) p->InvalidateStartTime();
  for (TSlideShowObject* obj : all)
    if (Ref<IPlayable> p = QueryAs<IPlayable>(obj)) p->SetShowStartTime(p->CalcShowStartTime());
  TMemoryStream m;
  EXPECT_TRUE(show.SaveToStream(m));
  return test::Hex(m);
}

// A byte format is empty until SetBytes; the data format copies its bytes in with Assign and out
// with AssignTo.
TEST_F(ClipboardFormatsTest, StreamFormatsCarryBytes) {
  TSlideShowPointerClipboardFormat clip;
  EXPECT_FALSE(clip.HasData());
  EXPECT_EQ(clip.GetSize(), 0);
  EXPECT_EQ(clip.GetName(), "SlideShowPointer");
  clip.SetBytes({1, 2, 3});
  EXPECT_TRUE(clip.HasData());
  EXPECT_EQ(clip.GetSize(), 3);

  TSlideShowPointerDataFormat data;
  EXPECT_TRUE(data.IsEmpty());
  EXPECT_FALSE(data.CreateZirpStream());
  data.Assign(clip);
  EXPECT_EQ(data.GetBytes(), (std::vector<std::uint8_t>{1, 2, 3}));
  // Clearing the clip leaves the data format's copy intact, so AssignTo can restore all 3 bytes.
  clip.Clear();
  EXPECT_FALSE(clip.HasData());
  data.AssignTo(clip);
  EXPECT_EQ(clip.GetSize(), 3);

  TClipboardItems items;
  // AddTo adds an item only for a format that holds data.
  clip.AddTo(items);
  TApplicationHandleClipboardFormat empty;
  empty.AddTo(items);
  EXPECT_EQ(items.size(), 1u) << "a format without data adds nothing";
}

TEST_F(ClipboardFormatsTest, ObjectListsTravelAsChunkedStreams) {
  TSlideShowObjectDataFormat format;
  EXPECT_FALSE(format.GetObjects()) << "no data: nil, not an empty list";

  TTestPlayable* obj = MakePlayable(1234);
  // The holder owns and frees the object; the list built below only refers to it, so the object is
  // not freed twice.
  TOwned<TSlideShowObjectList> holder = MakeOwned<TSlideShowObjectList>(nullptr, true);
  holder->AddObject(obj);
  ASSERT_TRUE(format.SetObject(obj));
  const std::vector<std::uint8_t> one = format.GetBytes();
  TOwned<TSlideShowObjectList> list = MakeOwned<TSlideShowObjectList>(nullptr, false);
  list->AddObject(obj);
  TSlideShowObjectClipboardFormat clip;
  ASSERT_TRUE(clip.SetObjects(list.get()));
  EXPECT_EQ(clip.GetBytes(), one) << "one object writes what a list of that one object writes";

  // The header: magic "KWTZ", format type 1281, one chunk (the list head) before the record.
  ASSERT_GE(one.size(), 32u);
  EXPECT_EQ(test::Hex(one.data(), 4), "4B57545A");
  // Offsets 12 and 20 both carry the format type 1281.
  EXPECT_EQ(test::Hex(one.data() + 12, 4), "01050000");
  EXPECT_EQ(test::Hex(one.data() + 20, 4), "01050000");
  EXPECT_EQ(test::Hex(one.data() + 36, 4), "02040000") << "chunk 1026";

  TOwned<TSlideShowObjectList> back = clip.GetObjects();
  ASSERT_TRUE(back);
  ASSERT_EQ(back->GetCount(), 1);
  // Reading back builds a new object with the same GUID and duration, a copy rather than the
  // original.
  EXPECT_NE(back->Item(0), obj);
  EXPECT_EQ(back->Item(0)->GetItemGUID(), obj->GetItemGUID());
  EXPECT_EQ(back->Item(0)->GetDuration(), 1234);

  // Damaged payloads give nil.
  for (std::vector<std::uint8_t> bad : {std::vector<std::uint8_t>{1, 2, 3}, std::vector<std::uint8_t>(one.begin(), one.begin() + 40),
                                        std::vector<std::uint8_t>(64, 0)}) {
    // The payloads are three bytes, the first 40 bytes of a real stream, and 64 zero bytes with no
    // magic; each one is refused.
    clip.SetBytes(bad);
    EXPECT_FALSE(clip.GetObjects()) << bad.size();
  }
}

TEST_F(ClipboardFormatsTest, ReferencesAreTakenOnlyFromTheirOwnProcess) {
  TOwned<TSlideShowObjectList> holder = MakeOwned<TSlideShowObjectList>(nullptr, true);
  TTestPlayable* a = MakePlayable(1);
  TTestPlayable* b = MakePlayable(2);
  holder->AddObject(a);
  holder->AddObject(b);
  TSlideShowObjectRefDataFormat format;
  format.SetObjects(holder.get());
  // The reference format answers the very objects in a list that does not own them, so they are
  // not freed twice.
  TOwned<TSlideShowObjectList> back = format.GetObjects();
  ASSERT_TRUE(back);
  ASSERT_EQ(back->GetCount(), 2);
  EXPECT_EQ(back->Item(0), a);
  EXPECT_EQ(back->Item(1), b);
  EXPECT_FALSE(back->GetOwnsObjects());

  // The same bytes from another process (another id or another start) are refused.
  const std::vector<std::uint8_t> mine = format.GetBytes();
  for (std::size_t at : {std::size_t{0}, std::size_t{4}, std::size_t{11}}) {
    std::vector<std::uint8_t> foreign = mine;
    // XOR with 0x5A changes one byte of the tag at offset 0, 4 or 11, enough to make the bytes
    // look foreign.
    foreign[at] ^= 0x5A;
    TSlideShowObjectRefClipboardFormat clip;
    clip.SetBytes(foreign);
    EXPECT_FALSE(clip.GetObjects()) << "tag byte " << at;
  }
  // A count that does not match the addresses is damage.
  std::vector<std::uint8_t> cut = mine;
  // Dropping the last 8 bytes leaves the stored count larger than the addresses that follow.
  cut.resize(cut.size() - 8);
  TSlideShowObjectRefClipboardFormat clip;
  clip.SetBytes(cut);
  EXPECT_FALSE(clip.GetObjects());
}

TEST_F(ClipboardFormatsTest, APresetIsHeldWhileThePayloadLivesAndReleasedOnce) {
  Ref<TMemoryClipboard> object = Make<TMemoryClipboard>();
  // The memory clipboard only serves as a reference-counted interface, so its count can be
  // watched.
  Ref<IInterface> preset(static_cast<IClipboard*>(object.get()));
  TRefCounted* counted = object.get();
  const std::int32_t before = counted->RefCount();
  TToolBoxPresetDataFormat format;
  format.SetPreset(preset);
  // SetPreset takes one reference, and the Ref returned by GetPreset adds a second one until the
  // end of its scope.
  EXPECT_EQ(counted->RefCount(), before + 1);
  {
    Ref<IInterface> got = format.GetPreset();
    EXPECT_EQ(got.get(), preset.get());
    EXPECT_EQ(counted->RefCount(), before + 2);
  }
  format.Clear();
  EXPECT_EQ(counted->RefCount(), before);
  // A second Clear releases nothing more; the count stays where it was.
  format.Clear();
  EXPECT_EQ(counted->RefCount(), before);
  EXPECT_FALSE(format.GetPreset());
}

TEST_F(ClipboardFormatsTest, PasteInsertsAndOneUndoTakesItBack) {
  TOwned<TSlideShow> source = MakeOwned<TSlideShow>();
  source->Items()->AddObject(MakePlayable(100));
  source->Items()->AddObject(MakePlayable(200));
  ASSERT_TRUE(source->Items()->CopyToClipboard());

  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  show->Items()->AddObject(MakePlayable(7));
  show->Items()->AddObject(MakePlayable(8));
  const std::string before = Saved(*show);

  std::vector<TSlideShowObject*> pasted;
  // Pasting at index 1 puts the copies between 7 and 8, giving durations 7, 100, 200, 8, and the
  // copies keep their source GUIDs.
  ASSERT_TRUE(show->Items()->PasteFromClipboard(1, &pasted));
  ASSERT_EQ(pasted.size(), 2u);
  ASSERT_EQ(show->Items()->GetCount(), 4);
  EXPECT_EQ(show->Items()->Item(1)->GetDuration(), 100);
  EXPECT_EQ(show->Items()->Item(2)->GetDuration(), 200);
  EXPECT_EQ(show->Items()->Item(1)->GetItemGUID(), source->Items()->Item(0)->GetItemGUID());

  EXPECT_TRUE(show->GetUndoList()->Undo(false));
  // Only one Undo call is made, yet nothing is left to undo afterwards.
  EXPECT_FALSE(show->GetUndoList()->CanUndo()) << "the insertion and its chained move group in one call";
  EXPECT_EQ(Saved(*show), before);
}

// Pasted with tracks of their own, the objects leave the track of the object before them, and the
// object after them moves on to one of its own; one undo takes back all of it.
TEST_F(ClipboardFormatsTest, PasteOnOwnTracksMovesThePastedAndTheirFollower) {
  TOwned<TSlideShow> source = MakeOwned<TSlideShow>();
  source->Items()->AddObject(MakePlayable(100));
  source->Items()->AddObject(MakePlayable(200));
  ASSERT_TRUE(source->Items()->CopyToClipboard());

  // Tracks are those of a chapter's objects.
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  auto* chapter = New<TParallelSlideShowObject>();
  show->Items()->AddObject(chapter);
  TSlideShowObjectList* items = chapter->CreateItems();
  items->AddObject(MakePlayable(7));
  items->AddObject(MakePlayable(8));
  const std::string before = Saved(*show);

  // The third argument pastes the objects on tracks of their own: 7 stays on 0, both copies take
  // 1, and 8 moves on to 2.
  ASSERT_TRUE(items->PasteFromClipboard(1, nullptr, true));
  ASSERT_EQ(items->GetCount(), 4);
  std::vector<std::int32_t> tracks;
  for (int i = 0; i < 4; ++i) tracks.push_back(items->Item(i)->GetTrack());
  EXPECT_EQ(tracks, (std::vector<std::int32_t>{0, 1, 1, 2}));

  EXPECT_TRUE(show->GetUndoList()->Undo(false));
  EXPECT_FALSE(show->GetUndoList()->CanUndo()) << "insertion and track changes in one call";
  EXPECT_EQ(Saved(*show), before);
}

TEST_F(ClipboardFormatsTest, PasteWithoutOrWithDamagedObjects) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  // An empty clipboard pastes nothing, counts as success and opens no undo step.
  EXPECT_TRUE(show->Items()->PasteFromClipboard(-1)) << "nothing to paste";
  EXPECT_FALSE(show->GetUndoList()->CanUndo());
  // The payload starts with the stream magic but ends after two more bytes, so the paste fails,
  // inserts nothing and leaves no undo step.
  GetClipboard()->SetData({{kSlideShowObjectListFormat, {0x4B, 0x57, 0x54, 0x5A, 1, 2}}});
  EXPECT_FALSE(show->Items()->PasteFromClipboard(-1));
  EXPECT_EQ(show->Items()->GetCount(), 0);
  EXPECT_FALSE(show->GetUndoList()->CanUndo());
}

}  // namespace
}  // namespace ost
