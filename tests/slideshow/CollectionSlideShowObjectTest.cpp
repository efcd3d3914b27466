/*
 * Exercises the chapter object TParallelSlideShowObject. It checks how the chapter derives its
 * length and its children's start times from the enabled children on each track. It also covers
 * how the chapter repeats, scales and copies its children, and how its record, with the title at
 * the end, is written and read back at current and old versions. Tests build objects either inside
 * a TTestShow's root list or as free owned objects, add TTestPlayable children through AddChild,
 * and read records through ReadRecord. The fixture starts the document modules for each test, so
 * reading can resolve the classes the program registers.
 */
#include <gtest/gtest.h>

#include "DocumentSetFixture.h"
#include "SlideShowTestTools.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/DependencyImp.h"
#include "slideshow/DummySlideShowObject.h"

namespace ost {
namespace {

using test::Fill;
using test::H;
using test::TTestClasses;
using test::TTestPlayable;
using test::TTestShow;
using test::WrittenHex;

class CollectionSlideShowObjectTest : public test::TDocumentSetTest {};

TTestPlayable* AddChild(TSlideShowObjectList* list, std::int32_t duration, std::int32_t track = 0,
                        std::int32_t offset = 0) {
  // The track, duration and offset setters run only after AddObject, on an object that is already
  // in the list.
  auto* obj = New<TTestPlayable>();
  list->AddObject(obj);
  obj->SetTrack(track);
  obj->SetDuration(duration);
  obj->SetOffset(offset);
  return obj;
}

// Reads Hex (a record after its class name is read by ReadObjectFromStream) at Version.
TOwned<TSlideShowObject> ReadRecord(const std::string& hex, std::int32_t version) {
  // The hex is read without a stream header, so format type and version must be set by hand. A
  // record that fails to read gives an empty TOwned, which the tests check with EXPECT_FALSE.
  TMemoryStream m;
  Fill(m, hex);
  TZirpStreamWinTypes z(&m, zmNoHeader);
  z.SetFormatType(kSlideShowFormat);
  z.SetFormatVersion(version);
  return TOwned<TSlideShowObject>(ReadObjectFromStream(z));
}

// Each track's enabled children follow one another, each ending at its offset plus its duration,
// and the chapter lasts until the latest end over all tracks. Worked: two 2000 ms children on
// track 0 end at 4000, and the 5000 ms child on track 1 ends at 5000, so the result is 5000. With
// every child disabled the result is 0, not the 5000 an empty chapter reports.
TEST_F(CollectionSlideShowObjectTest, ChapterDurationIsTheLatestEndOfAnEnabledChild) {
  struct TChild {
    std::int32_t duration, track, offset;
    bool enabled;
  };
  const struct {
    const char* what;
    std::vector<TChild> children;
    std::int32_t expected;
  } cases[] = {
      {"no children: the show's default", {}, 5000},
      {"one child with an offset", {{3000, 0, 500, true}}, 3500},
      {"two tracks", {{2000, 0, 0, true}, {2000, 0, 0, true}, {5000, 1, 0, true}}, 5000},
      {"every child disabled", {{2000, 0, 0, false}, {1000, 1, 0, false}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TOwned<TTestShow> show = MakeOwned<TTestShow>();
    auto* chapter = New<TParallelSlideShowObject>();
    show->GetRootList()->AddObject(chapter);
    // GetItems stays null until CreateItems, so the no-children case still has an empty created
    // list.
    chapter->CreateItems();
    for (const TChild& child : c.children) AddChild(chapter->GetItems(), child.duration, child.track, child.offset)->SetEnabled(child.enabled);
    EXPECT_EQ(chapter->GetDuration(), c.expected);
  }
}

// Each edit must update the cached start of the edited child, of its followers and of the
// enclosing chapter. C, in the outer chapter, always starts where the inner chapter ends.
TEST_F(CollectionSlideShowObjectTest, CachedStartsFollowEveryChangeOfWhatPrecedesThem) {
  // A chapter of A (2000 ms) and B (3000 ms) on one track, inside a chapter that holds it before C:
  // every change below is followed by the starts and lengths it implies, whatever was asked before.
  TOwned<TParallelSlideShowObject> outer = MakeOwned<TParallelSlideShowObject>();
  auto* chapter = New<TParallelSlideShowObject>();
  outer->CreateItems()->AddObject(chapter);
  TSlideShowObjectList* items = chapter->CreateItems();
  auto* a = AddChild(items, 2000);
  auto* b = AddChild(items, 3000);
  auto* c = AddChild(outer->GetItems(), 1000);
  const auto expect = [&](std::int32_t bStart, std::int32_t chapterLength, const char* why) {
    EXPECT_EQ(b->GetStartTime(), bStart) << why;
    EXPECT_EQ(chapter->GetDuration(), chapterLength) << why;
    EXPECT_EQ(c->GetStartTime(), chapterLength) << why << ": the next object in the outer chapter";
  };
  // As built: A runs 0..2000, B runs 2000..5000, and C starts at 5000.
  expect(2000, 5000, "as built");
  a->SetDuration(4000);
  expect(4000, 7000, "the first got longer");
  // An offset delays A's end as well: 500 + 4000 = 4500 for B's start, and 4500 + 3000 = 7500 for
  // the chapter.
  a->SetOffset(500);
  expect(4500, 7500, "the first starts later");
  // A disabled A counts for nothing: B starts at 0 and the chapter lasts B's 3000.
  a->SetEnabled(false);
  expect(0, 3000, "the first is switched off");
  a->SetEnabled(true);
  // On separate tracks both children start at the beginning. The chapter ends at the later end:
  // A's 500 + 4000 = 4500 against B's 3000.
  b->SetTrack(1);
  expect(0, 4500, "the second moved to a track of its own");
  b->SetTrack(0);
  // Move(1, 0) puts B first. B runs 0..3000, and A starts at 3000 plus its 500 offset, 3500, and
  // ends at 7500.
  items->Move(1, 0);
  expect(0, 7500, "the second moved to the front");
  EXPECT_EQ(a->GetStartTime(), 3500);
  auto* d = New<TTestPlayable>();
  d->SetDuration(1000);
  // Inserting 1000 ms at index 0 shifts B to 1000 and the chapter to 8500.
  items->InsertObject(0, d);
  expect(1000, 8500, "one more in front");
  items->Delete(0);
  expect(0, 7500, "and gone again");
  // A 600 ms child after A: 7500 + 600 = 8100.
  AddChild(items, 600);
  expect(0, 8100, "one more at the end");
  // Halving A gives a duration of 2000 and an offset of 250. A then runs 3250..5250 and the new
  // child ends at 5850.
  a->ScaleDuration(0.5);
  expect(0, 5850, "the first scaled by a half, its offset as well");
}

// Whole copies of the child block (1000 + 2000 = 3000 ms) are appended until the total reaches the
// target, or comes within Tolerance below it. The last copy is cut to the time left only when it
// would overshoot by more than the tolerance. At 10000 with no tolerance, three blocks make 9000
// and the fourth is cut to 1000. At 11000 with 1500, 9000 + 1500 falls short, so a fourth block is
// added, and its 12000, 1000 over, is kept.
TEST_F(CollectionSlideShowObjectTest, RepeatToDurationAppendsCopiesUpToTheTarget) {
  const struct {
    std::int32_t target, tolerance;
    int blocks;
    std::int32_t total, last;
  } cases[] = {
      {10000, 0, 4, 10000, 1000},     // the last copy fitted to the second left
      {10000, 1500, 3, 9000, 3000},   // 9000 + 1500 reaches the target
      {11000, 1500, 4, 12000, 3000},  // overshoots within the tolerance: unfitted
      {2000, 0, 1, 3000, 3000},       // already long enough
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    TOwned<TParallelSlideShowObject> chapter(New<TParallelSlideShowObject>());
    AddChild(chapter->CreateItems(), 1000);
    AddChild(chapter->GetItems(), 2000);
    chapter->RepeatToDuration(c.target, c.tolerance);
    TSlideShowObjectList* items = chapter->GetItems();
    // The count is in blocks of two, so a cut last copy still keeps both children, which share the
    // time left.
    ASSERT_EQ(items->GetCount(), 2 * c.blocks);
    EXPECT_EQ(items->GetTotalDuration(), c.total);
    EXPECT_EQ(items->Item(items->GetCount() - 2)->GetDuration() + items->LastObject()->GetDuration(), c.last);
    // Copies are objects of their own.
    EXPECT_NE(items->Item(0)->GetItemGUID(), items->LastObject()->GetItemGUID());
  }
  // Nothing to repeat.
  TOwned<TParallelSlideShowObject> empty(New<TParallelSlideShowObject>());
  // An empty chapter has nothing to repeat, and the call creates no list.
  empty->RepeatToDuration(10000, 0);
  EXPECT_FALSE(empty->GetItems());
}

// Only the chapter placed directly in the show's root list counts as a chapter; the nested one
// also reports the extra capability value 8. GetName falls back to a default text until a title is
// set.
TEST_F(CollectionSlideShowObjectTest, TheChapterTellsItsKindPlaceAndName) {
  TOwned<TTestShow> show = MakeOwned<TTestShow>();
  auto* outer = New<TParallelSlideShowObject>();
  show->GetRootList()->AddObject(outer);
  auto* inner = New<TParallelSlideShowObject>();
  outer->CreateItems()->AddObject(inner);
  EXPECT_TRUE(outer->IsChapter());
  EXPECT_FALSE(inner->IsChapter());
  EXPECT_EQ(outer->GetObjectKind(), 6);
  EXPECT_EQ(outer->GetTypeIndex(), 6);
  EXPECT_EQ(outer->GetCapabilities(), 1u | 0x100000);
  EXPECT_EQ(inner->GetCapabilities(), 1u | 8 | 0x100000);
  EXPECT_TRUE(outer->IsFinished());
  EXPECT_TRUE(outer->IsInitialized());
  EXPECT_EQ(outer->GetName(), "Kapitel");
  // Changes is cleared so that only the notifications from SetTitle are counted: exactly one, of
  // kind kChangeRead.
  show->Changes.clear();
  outer->SetTitle("Sommer");
  EXPECT_EQ(outer->GetName(), "Sommer");
  ASSERT_EQ(show->Changes.size(), 1u);
  EXPECT_EQ(show->Changes[0].Kind, kChangeRead);
  EXPECT_GE(outer->GetSupportedProperties()->IndexOf(kChapterPropertyPage), 0);
  // The chapter answers for both interfaces when queried through its ITrack side.
  EXPECT_TRUE(QueryAs<ICollection>(static_cast<ITrack*>(outer)));
  EXPECT_TRUE(QueryAs<IChapter>(static_cast<ITrack*>(outer)));
}

// The scale factor reaches the children: 2000 * 1.5 = 3000, and the offset 100 * 1.5 = 150.
TEST_F(CollectionSlideShowObjectTest, ScalingAChapterScalesItsChildren) {
  TOwned<TParallelSlideShowObject> chapter(New<TParallelSlideShowObject>());
  auto* child = AddChild(chapter->CreateItems(), 2000, 0, 100);
  chapter->ScaleDuration(1.5);
  EXPECT_EQ(child->GetDuration(), 3000);
  EXPECT_EQ(child->GetOffset(), 150);
}

// The title is stored last as a sub-chunk: a length word that counts itself, the UTF-16 unit
// count, then the units. Worked: "Ab" gives 4 + 4 + 2 * 2 = 12, the empty title gives 8, and a
// two-byte UTF-8 character gives one unit, so 10.
TEST_F(CollectionSlideShowObjectTest, TheChapterRecordEndsWithItsTitleAndReadsBack) {
  const struct {
    const char* title;
    const char* tail;
  } cases[] = {
      {"", "08000000 00000000"},
      {"Ab", "0C000000 02000000 4100 6200"},
      {"\xC3\xA4", "0A000000 01000000 E400"},  // one UTF-16 unit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TOwned<TParallelSlideShowObject> chapter(New<TParallelSlideShowObject>());
    chapter->SetTitle(c.title);
    // WriteToStream writes the object's data only. A record that ReadObjectFromStream accepts
    // needs the class name and WriteWithHeader in front of it.
    const std::string all = WrittenHex([&](auto& z) { EXPECT_TRUE(chapter->WriteToStream(z)); });
    const std::string tail = H(c.tail);
    ASSERT_GE(all.size(), tail.size());
    EXPECT_EQ(all.substr(all.size() - tail.size()), tail);

    const std::string record = WrittenHex([&](auto& z) {
      z.WriteString(chapter->ClassName());
      EXPECT_TRUE(chapter->WriteWithHeader(z));
    });
    TOwned<TSlideShowObject> read = ReadRecord(record, kSlideShowVersion);
    auto* back = dynamic_cast<TParallelSlideShowObject*>(read.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetTitle(), c.title);

    // A title count beyond the bytes present fails the record.
    const std::string hostile = record.substr(0, record.size() - tail.size()) + H("08000000 FFFFFF7F");
    EXPECT_FALSE(ReadRecord(hostile, kSlideShowVersion));
  }
}

// Old records: class name, Enabled, the old playable data, then what the class adds at that version.
TEST_F(CollectionSlideShowObjectTest, OldRecordsCarryTheTitleFromTheirVersionGate) {
  // Builds a class name as the old layout stores it: a byte count that includes the three-byte
  // UTF-8 mark, then the mark, then the name bytes.
  const auto name = [](const std::string& hexName, int length) {
    return WrittenHex([&](auto& z) { z.WriteInteger(length + 3); }) + "EFBBBF" + hexName;
  };
  const std::string chapterName = name("54506172616C6C656C536C69646553686F774F626A656374", 24);
  const std::string dummyName = name("5444756D6D79536C69646553686F774F626A656374", 21);
  const std::string playable = "01 E8030000 0A000000 05000000 04000000 EFBBBF 78 00000000";
  // The title appears from 771 on for the chapter, as a plain string. For the placeholder it
  // appears from 773 on, inside a sub-chunk whose length 0x0D = 4 + 4 + 3 + 2 counts itself.
  const struct {
    const char* what;
    std::string hex;
    std::int32_t version;
    const char* title;
  } cases[] = {
      {"chapter at 770: no title", chapterName + playable, 770, ""},
      {"chapter at 771: a string", chapterName + playable + "05000000 EFBBBF 4B31", 771, "K1"},
      {"placeholder at 772: no title", dummyName + playable, 772, ""},
      {"placeholder at 773: a sub-chunk", dummyName + playable + "0D000000 05000000 EFBBBF 5031", 773, "P1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TMemoryStream m;
    Fill(m, c.hex);
    TZirpStreamWinTypes z(&m, zmNoHeader);
    z.SetFormatVersion(c.version);
    TOwned<TSlideShowObject> obj(ReadObjectFromStream(z));
    ASSERT_TRUE(obj);
    // The whole record must be consumed at each version, so reading a title at the wrong version
    // shows as leftover bytes or a failed read.
    EXPECT_EQ(m.GetPosition(), m.GetSize());
    EXPECT_EQ(obj->GetDuration(), 1000);
    EXPECT_EQ(GetDisplayText(QueryAs<IWideText>(static_cast<ITrack*>(obj.get()))), c.title);
  }
}

// Clone copies the title and the children: the child is a new object whose parent is the copy.
// AssignSettings from a source without a list removes the copy's list instead of keeping its
// children.
TEST_F(CollectionSlideShowObjectTest, CopiesTakeChildrenAndTitle) {
  TOwned<TParallelSlideShowObject> chapter(New<TParallelSlideShowObject>());
  chapter->SetTitle("Herbst");
  AddChild(chapter->CreateItems(), 700);
  TOwned<TSlideShowObject> clone(chapter->Clone());
  auto* copy = static_cast<TParallelSlideShowObject*>(clone.get());
  EXPECT_EQ(copy->GetTitle(), "Herbst");
  ASSERT_TRUE(copy->GetItems());
  ASSERT_EQ(copy->GetItems()->GetCount(), 1);
  EXPECT_NE(copy->GetItems()->Item(0), chapter->GetItems()->Item(0));
  EXPECT_EQ(copy->GetItems()->Item(0)->GetParentObject(), copy);
  // A source without children leaves none.
  TOwned<TParallelSlideShowObject> bare(New<TParallelSlideShowObject>());
  copy->AssignSettings(bare.get());
  EXPECT_FALSE(copy->GetItems());
}

// Differs and Compare are not opposites: against an object with no title at all, both are false.
TEST_F(CollectionSlideShowObjectTest, TheChapterPropertyComparesTitles) {
  TOwned<TParallelSlideShowObject> chapter(New<TParallelSlideShowObject>());
  chapter->SetTitle("A");
  TOwned<TParallelSlideShowObject> same(New<TParallelSlideShowObject>());
  same->SetTitle("A");
  TOwned<TDummySlideShowObject> other(New<TDummySlideShowObject>());
  other->SetTitle("B");
  TOwned<TTestPlayable> untitled(New<TTestPlayable>());
  auto* property = dynamic_cast<TChapterSlideShowObjectProperty*>(chapter->ChapterProperty().get());
  ASSERT_TRUE(property);
  const struct {
    const char* what;
    Ref<IInterface> other;
    bool differs, equal;
  } cases[] = {
      {"same title", QueryAs<IInterface>(static_cast<ITrack*>(same.get())), false, true},
      {"other title", QueryAs<IInterface>(static_cast<ITrack*>(other.get())), true, false},
      {"no title at all", QueryAs<IInterface>(static_cast<ITrack*>(untitled.get())), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(property->Differs(c.other), c.differs);
    EXPECT_EQ(property->Compare(c.other), c.equal);
  }
  EXPECT_EQ(property->GetItemGUID(), TChapterSlideShowObjectProperty::kItemGUID);
  Ref<IInterfaceList> sources;
  // Exactly one source is added for the chapter page.
  chapter->AddPropertySources(kChapterPropertyPage, sources);
  EXPECT_EQ(sources->GetCount(), 1);
}

// GetInfo answers by page and kind, and refuses a record whose Size is too small. Kind 1 needs 20
// bytes, and kind 0 on the chapter page needs 8. Kind 2, and kind 0 on another page, are refused
// at any size. The chapter and the placeholder answer alike.
TEST_F(CollectionSlideShowObjectTest, PropertyInfoAnswersForTheChapterPage) {
  TOwned<TParallelSlideShowObject> chapter(New<TParallelSlideShowObject>());
  TOwned<TDummySlideShowObject> dummy(New<TDummySlideShowObject>());
  const TGUID otherPage{"{9ABF9E5C-A6CE-4B21-A451-D12F54C4C89D}"};
  const struct {
    TGUID page;
    std::int32_t kind;
    std::uint32_t size;
    bool answer;
  } cases[] = {
      {otherPage, 1, 20, true}, {otherPage, 1, 19, false},           {kChapterPropertyPage, 0, 8, true},
      {kChapterPropertyPage, 0, 7, false}, {kChapterPropertyPage, 2, 64, false}, {otherPage, 0, 64, false},
  };
  for (const auto& c : cases) {
    // The trace label combines kind and size, e.g. kind 1 with size 19 shows as 119.
    SCOPED_TRACE(c.kind * 100 + static_cast<int>(c.size));
    // Asked as every object is asked: through the task-info interface, with an object's record.
    for (TSlideShowObject* obj : {static_cast<TSlideShowObject*>(chapter.get()), static_cast<TSlideShowObject*>(dummy.get())}) {
      const Ref<ITaskDescriptorInfo> info = QueryAs<ITaskDescriptorInfo>(obj);
      ASSERT_TRUE(info);
      TPropertyInfoRecord record;
      record.Size = c.size;
      EXPECT_EQ(info->GetInfo(c.page, static_cast<std::uint8_t>(c.kind), &record), c.answer);
      // Only kind 1 on the other page answers true, and it points the record at the chapter page.
      if (c.answer && c.kind == 1) {
        EXPECT_EQ(record.Guid, kChapterPropertyPage);
      }
    }
  }
  TPropertyInfoRecord record;
  record.Size = 8;
  // Asked directly, the placeholder fills the record's text with its default name.
  ASSERT_TRUE(dummy->GetPropertyInfo(kChapterPropertyPage, 0, record));
  EXPECT_EQ(record.Text, "Platzhalter");
}

// GetDependencyStates returns one bit per play state found among the dependencies: obj depends on
// a, and a depends on b. With the second argument true the search goes through a on to b, so a's
// playing state and b's idle state both show. With it false the search stops at a. Asked of b with
// the third argument true, it finds a, which depends on b, playing.
TEST_F(CollectionSlideShowObjectTest, DependencyQueriesLookAtEveryPlayableDependency) {
  TOwned<TTestPlayable> obj(New<TTestPlayable>());
  TOwned<TTestPlayable> a(New<TTestPlayable>());
  TOwned<TTestPlayable> b(New<TTestPlayable>());
  obj->AddDependencyOn(a.get());
  a->AddDependencyOn(b.get());
  // Before any Play, a and b are both idle, which makes one bit.
  EXPECT_EQ(GetDependencyStates(obj.get(), true, false), 1u << kPlayIdle);
  a->Play(nullptr, false);
  EXPECT_EQ(GetDependencyStates(obj.get(), true, false), (1u << kPlayIdle) | (1u << kPlayPlaying));
  EXPECT_EQ(GetDependencyStates(obj.get(), false, false), 1u << kPlayPlaying);
  EXPECT_EQ(GetDependencyStates(b.get(), false, true), 1u << kPlayPlaying);

  // Ready only when each dependency is: the first one's state no longer decides alone.
  a->SetInitState(kInitDone);
  b->SetInitState(kInitFailed);
  // Because b failed, obj's whole chain is not ready although a is done. Looking at a alone, it is
  // ready.
  EXPECT_FALSE(AreDependenciesInitialized(obj.get(), true, false));
  EXPECT_TRUE(AreDependenciesInitialized(obj.get(), false, false));
  b->SetInitState(kInitDone);
  EXPECT_TRUE(AreDependenciesInitialized(obj.get(), true, false));
  // The links are removed before the objects go out of scope.
  a->RemoveDependencyOn(b.get());
  obj->RemoveDependencyOn(a.get());
}

// A show list with a chapter, a placeholder carrying events and plain objects is written, read and
// written again byte for byte.
TEST_F(CollectionSlideShowObjectTest, AListOfChaptersPlaceholdersAndEventsRoundTrips) {
  TTestClasses classes;
  TOwned<TTestShow> show = MakeOwned<TTestShow>();
  TSlideShowObjectList* root = show->GetRootList();
  auto* chapter = New<TParallelSlideShowObject>();
  root->AddObject(chapter);
  chapter->SetTitle("Kapitel 1");
  AddChild(chapter->CreateItems(), 1000);
  auto* dummy = New<TDummySlideShowObject>();
  chapter->GetItems()->AddObject(dummy);
  dummy->SetTitle("Warten");
  dummy->SetTrack(1);
  dummy->CreateEvents()->Add(New<TSlideShowObjectEventObjectStarted>());
  dummy->GetEvents()->Add(New<TSlideShowObjectEventTimer>());
  AddChild(root, 2000);

  TMemoryStream first;
  ASSERT_TRUE(root->SaveToStream(first));
  first.SetPosition(0);
  TOwned<TTestShow> other = MakeOwned<TTestShow>();
  TObjectListReadContext context;
  other->GetRootList()->LoadFromStream(first, context);
  EXPECT_FALSE(context.Damaged);
  EXPECT_EQ(context.Flags, 0u);
  // GetTotalCount counts nested objects too: the chapter, its two children and the root's plain
  // object make 4.
  ASSERT_EQ(other->GetRootList()->GetTotalCount(), 4);
  auto* readChapter = dynamic_cast<TParallelSlideShowObject*>(other->GetRootList()->Item(0));
  ASSERT_TRUE(readChapter);
  EXPECT_EQ(readChapter->GetTitle(), "Kapitel 1");
  auto* readDummy = dynamic_cast<TDummySlideShowObject*>(readChapter->GetItems()->Item(1));
  ASSERT_TRUE(readDummy);
  EXPECT_EQ(readDummy->GetTitle(), "Warten");
  ASSERT_TRUE(readDummy->GetEvents());
  EXPECT_EQ(readDummy->GetEvents()->GetCount(), 2);

  TMemoryStream second;
  ASSERT_TRUE(other->GetRootList()->SaveToStream(second));
  // Saving what was read must reproduce the first bytes exactly, so every field, events included,
  // must be read back in place.
  EXPECT_EQ(test::Hex(second), test::Hex(first));
}

}  // namespace
}  // namespace ost
