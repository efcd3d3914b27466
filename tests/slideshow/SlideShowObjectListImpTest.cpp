/*
 * Checks the slide show object list against its rules: how it assigns tracks, keeps GUIDs unique,
 * walks, flattens and sorts its tree, fits durations, and moves, copies, deletes and detaches
 * objects. It also checks how it writes its stored chunk layout and reads that layout back. Small
 * helpers build stored lists by hand, byte by byte. Read and Written push those bytes through a
 * headerless stream carrying the slide show format type and version, so each stored test can
 * compare exact bytes, counts, stop positions and the read context's flags. Most tests create
 * TTestClasses first, and the reads resolve stored class names through it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "DocumentSetFixture.h"
#include "SlideShowTestTools.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/PathImp.h"

namespace ost {
namespace {

// Adds nothing to the document-set fixture; every test below runs with its setup and teardown.
class SlideShowObjectListImpTest : public test::TDocumentSetTest {};

using test::Bytes;
using test::Hex;
using test::TTestChapter;
using test::TTestClasses;
using test::TTestCollage;
using test::TTestCollection;
using test::TTestPlayable;
using test::TTestShow;

// ---- stored lists made by hand from the layout

using TBytes = std::vector<std::uint8_t>;

void Append(TBytes& out, const TBytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// Stores v in host byte order. The hex tables elsewhere are written low byte first, which matches
// what this produces on a little-endian host.
TBytes Int(std::int32_t v) {
  TBytes b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}

TBytes Str(const std::string& s) {
  // The length prefix counts the three fixed bytes as well as the text, so "ab" gives 5, then the
  // three bytes, then 'a' and 'b'.
  TBytes b = Int(static_cast<std::int32_t>(s.size() + 3));
  Append(b, {0xEF, 0xBB, 0xBF});
  b.insert(b.end(), s.begin(), s.end());
  return b;
}

TBytes Chunk(std::int32_t id, const TBytes& content) {
  // Each chunk is a 12-byte header (the four magic bytes, the id, then a size that includes the
  // header itself) followed by its content. Head(2) is therefore 16 bytes, with a size field of
  // 16.
  TBytes b = Bytes("43484E4B");
  Append(b, Int(id));
  Append(b, Int(static_cast<std::int32_t>(content.size() + 12)));
  Append(b, content);
  return b;
}

// A list head: chunk 1026 whose only content is the number of records the reader should expect.
TBytes Head(std::int32_t count) { return Chunk(1026, Int(count)); }

// An object record of Cls on Track with a GUID numbered Id; playable classes get their sub-chunk
// (default duration, show start -1, cached start -1, offset 0, no keywords, no events), then Tail.
TBytes Record(const std::string& cls, std::int32_t track, std::uint8_t id, bool playable = true,
              const TBytes& tail = {}) {
  TBytes b = Str(cls);
  Append(b, Bytes("08000000 00000000 22000000 09000000 00 00000000 01"));
  Append(b, Int(track));
  // Only the last byte of the 16 is set, so GetItemGUID().D4[7] reads back as id, which the tests
  // use to tell records apart.
  TBytes guid(16, 0);
  guid[15] = id;
  Append(b, guid);
  if (playable) Append(b, Bytes("1F000000 FFFFFFFF FFFFFFFF FFFFFFFF 00000000 03000000 EFBBBF 00000000"));
  Append(b, tail);
  return Chunk(1025, b);
}

// A chapter's record: the playable record and the sub-chunk of its (empty) title.
TBytes ChapterRecord(std::int32_t track, std::uint8_t id) {
  return Record("TParallelSlideShowObject", track, id, true, Bytes("08000000 00000000"));
}

// What one Read call left behind: the pass count ReadFromStream returned, the context as it ended,
// and where the memory stream stopped.
struct TReadResult {
  int passes;
  TObjectListReadContext context;
  std::int64_t position;
};

// The context is taken by value, so the caller's copy never changes; the updated one comes back in
// the result instead.
TReadResult Read(TSlideShowObjectList& list, const TBytes& bytes, TObjectListReadContext context = {}) {
  TMemoryStream m;
  m.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  m.SetPosition(0);
  // With no header in the bytes, the format type and version are set by hand so that records are
  // read as the current slide show format.
  TZirpStreamWinTypes z(&m, zmNoHeader);
  z.SetFormatType(kSlideShowFormat);
  z.SetFormatVersion(kSlideShowVersion);
  const int passes = list.ReadFromStream(z, context);
  return {passes, context, m.GetPosition()};
}

TBytes Written(TSlideShowObjectList& list) {
  TMemoryStream m;
  {
    TZirpStreamWinTypes z(&m, zmNoHeader);
    z.SetFormatType(kSlideShowFormat);
    z.SetFormatVersion(kSlideShowVersion);
    EXPECT_TRUE(list.WriteToStream(z));
  }
  const auto* p = static_cast<const std::uint8_t*>(m.GetMemory());
  return TBytes(p, p + m.GetSize());
}

// The IDs and list counts of the top-level chunks: "1026{2}", "1025".
std::vector<std::string> ChunkOutline(const TBytes& b) {
  std::vector<std::string> out;
  // Steps from chunk to chunk by each chunk's own size field and stops when fewer than 12 header
  // bytes remain. Head(3) followed by one record gives "1026{3}", "1025".
  for (std::size_t pos = 0; pos + 12 <= b.size();) {
    std::int32_t id, size;
    std::memcpy(&id, &b[pos + 4], 4);
    std::memcpy(&size, &b[pos + 8], 4);
    std::string s = std::to_string(id);
    if (id == 1026) {
      std::int32_t count;
      // The count sits right after the 12-byte header, as Head lays it out.
      std::memcpy(&count, &b[pos + 12], 4);
      s += "{" + std::to_string(count) + "}";
    }
    out.push_back(s);
    pos += static_cast<std::size_t>(size);
  }
  return out;
}

// Lists the track of each item in list order.
std::vector<std::int32_t> Tracks(TSlideShowObjectList& list) {
  std::vector<std::int32_t> t;
  for (int i = 0; i < list.GetCount(); ++i) t.push_back(list.Item(i)->GetTrack());
  return t;
}

// ---- tracks

TEST_F(SlideShowObjectListImpTest, NewObjectsTakeTheirTrackFromTheContainer) {
  TOwned<TTestShow> show = MakeOwned<TTestShow>();
  TSlideShowObjectList* root = show->GetRootList();

  // A chapter whose last item is on track 2: a new object of track 0 joins track 2.
  auto* chapter = New<TTestChapter>();
  root->AddObject(chapter);
  auto* onTwo = New<TTestPlayable>();
  onTwo->SetTrack(2);
  // The first item keeps track 0. onTwo was set to 2 before it was added and stays there; the
  // third item then joins track 2, the track of the last item.
  chapter->CreateItems()->AddObject(New<TTestPlayable>());
  chapter->GetItems()->AddObject(onTwo);
  chapter->GetItems()->AddObject(New<TTestPlayable>());
  EXPECT_EQ(Tracks(*chapter->GetItems()), (std::vector<std::int32_t>{0, 2, 2}));

  // A collage gives every new object a track of its own: its position.
  auto* collage = New<TTestCollage>();
  root->AddObject(collage);
  for (int i = 0; i < 4; ++i) collage->CreateItems()->AddObject(New<TTestPlayable>());
  EXPECT_EQ(Tracks(*collage->GetItems()), (std::vector<std::int32_t>{0, 1, 2, 3}));
  // Deleting item 1 renumbers the rest, so tracks follow positions again: 0, 1, 2.
  collage->GetItems()->Delete(1);
  EXPECT_EQ(Tracks(*collage->GetItems()), (std::vector<std::int32_t>{0, 1, 2}));

  // Inserting: a track-0 object takes the track of the item before it.
  chapter->GetItems()->InsertObject(2, New<TTestPlayable>());
  EXPECT_EQ(Tracks(*chapter->GetItems()), (std::vector<std::int32_t>{0, 2, 2, 2}));
  // Inserting also renumbers Index for every item after the insertion point.
  for (int i = 0; i < chapter->GetItems()->GetCount(); ++i) EXPECT_EQ(chapter->GetItems()->Item(i)->Index(), i);
}

TEST_F(SlideShowObjectListImpTest, RemoveEmptyTracksClosesGaps) {
  struct TCase {
    std::vector<std::int32_t> before, after;
  };
  const TCase cases[] = {
      {{0, 2, 2, 5}, {0, 1, 1, 2}},
      {{3}, {0}},
      {{0, 1, 2}, {0, 1, 2}},
      {{}, {}},
  };
  for (const TCase& c : cases) {
    TOwned<TSlideShowObjectList> list = MakeOwned<TSlideShowObjectList>(nullptr, true);
    for (std::int32_t t : c.before) {
      auto* obj = New<TTestPlayable>();
      list->AddObject(obj);
      // The track is set after AddObject so that the list's own track assignment cannot override
      // the case's value.
      obj->SetTrack(t);
    }
    // Distinct tracks are renumbered from 0 in rising order and equal tracks stay equal: {0,2,2,5}
    // becomes {0,1,1,2}, a lone {3} becomes {0}, and an empty list stays empty.
    list->RemoveEmptyTracks(nullptr, false);
    EXPECT_EQ(Tracks(*list), c.after);
  }
}

TEST_F(SlideShowObjectListImpTest, TrackQueriesLookAtSiblingsInsideAChapter) {
  TOwned<TTestChapter> chapter = MakeOwned<TTestChapter>();
  TSlideShowObjectList* items = chapter->CreateItems();
  TTestPlayable* objs[4];
  for (int i = 0; i < 4; ++i) items->AddObject(objs[i] = New<TTestPlayable>());
  // Each new chapter item joined the last item's track, so the tracks are 0,0,0 before object 3 is
  // moved to 1.
  objs[3]->SetTrack(1);
  EXPECT_EQ(objs[1]->CountObjectsOnTrack(), 2);
  EXPECT_TRUE(objs[1]->HasPredecessorOnTrack());
  EXPECT_TRUE(objs[1]->HasSuccessorOnTrack());
  EXPECT_FALSE(objs[3]->IsTrackShared());
  // Object 1 gets a track of its own: it and everything after it move down, then the followers.
  objs[1]->MoveToOwnTrack(true, false, false);
  // Object 1 goes to track 1, object 2 to 2 and object 3 from 1 to 3, so no two items share a
  // track.
  EXPECT_EQ(Tracks(*items), (std::vector<std::int32_t>{0, 1, 2, 3}));
  // Moving object 3 up one track lowers its number from 3 to 2, onto the track of object 2.
  objs[3]->MoveTrackUp(false);
  EXPECT_EQ(Tracks(*items), (std::vector<std::int32_t>{0, 1, 2, 2}));
  // At top level there are no tracks to share.
  TOwned<TTestPlayable> alone = MakeOwned<TTestPlayable>();
  // An object in no list reports 0 objects on its track.
  EXPECT_EQ(alone->CountObjectsOnTrack(), 0);
}

// ---- GUIDs

TEST_F(SlideShowObjectListImpTest, CopiesAddedToTheDocumentGetFreshGUIDsAndMovesKeepThem) {
  TOwned<TTestShow> show = MakeOwned<TTestShow>();
  TSlideShowObjectList* root = show->GetRootList();
  auto* chapter = New<TTestChapter>();
  root->AddObject(chapter);
  auto* child = New<TTestPlayable>();
  chapter->CreateItems()->AddObject(child);

  // A copy carrying the same GUIDs (as pasted bytes would).
  auto* copy = New<TTestChapter>();
  copy->SetItemGUID(chapter->GetItemGUID());
  auto* copiedChild = New<TTestPlayable>();
  copy->CreateItems()->AddObject(copiedChild);
  copiedChild->SetItemGUID(child->GetItemGUID());
  auto* twin = New<TTestPlayable>();
  copy->GetItems()->AddObject(twin);
  twin->SetItemGUID(child->GetItemGUID());
  root->AddObject(copy);
  Ref<IGUIDList> all;
  root->CollectGUIDs(all);
  // Five objects in the tree (chapter, child, copy, copiedChild, twin) give five GUIDs, and every
  // pair is checked to differ.
  ASSERT_EQ(all->GetCount(), 5);
  for (int i = 0; i < all->GetCount(); ++i)
    for (int j = i + 1; j < all->GetCount(); ++j) EXPECT_NE(all->GetItem(i), all->GetItem(j));

  // Moving within the document keeps the GUID.
  const TGUID kept = child->GetItemGUID();
  // Removing with false hands the object back instead of freeing it, so it can be added again; its
  // GUID is not treated as new.
  chapter->GetItems()->RemoveObject(child, false);
  root->AddObject(child);
  EXPECT_EQ(child->GetItemGUID(), kept);
  // Moving the last item to position 0 reorders the list and updates Index without touching the
  // GUID.
  root->Move(root->GetCount() - 1, 0);
  EXPECT_EQ(child->GetItemGUID(), kept);
  EXPECT_EQ(child->Index(), 0);

  // With the switch off, a duplicate stays.
  show->EnsureUnique = false;
  auto* duplicate = New<TTestPlayable>();
  duplicate->SetItemGUID(kept);
  root->AddObject(duplicate);
  EXPECT_EQ(duplicate->GetItemGUID(), kept);
  EXPECT_TRUE(root->IsGUIDUsed(kept));
}

// ---- walks

TEST_F(SlideShowObjectListImpTest, WalksTheTreeInPreOrderBothWays) {
  TOwned<TTestShow> show = MakeOwned<TTestShow>();
  TSlideShowObjectList* root = show->GetRootList();
  auto* a = New<TTestCollection>();
  root->AddObject(a);
  auto* a1 = New<TTestPlayable>();
  auto* a2 = New<TTestCollection>();
  a->CreateItems()->AddObject(a1);
  a->GetItems()->AddObject(a2);
  a2->CreateItems();  // an empty child list is passed over
  auto* b = New<TTestPlayable>();
  root->AddObject(b);

  std::vector<TSlideShowObject*> forward;
  // Passing null starts at the first item, and each object is followed by its descendants before
  // its next sibling: a, a1, a2, b.
  for (TSlideShowObject* o = root->GetNextObject(nullptr, true); o; o = root->GetNextObject(o, true)) forward.push_back(o);
  EXPECT_EQ(forward, (std::vector<TSlideShowObject*>{a, a1, a2, b}));
  // With false the walk from a2 yields nothing, although b follows a2 when true is passed.
  EXPECT_EQ(root->GetNextObject(a2, false), nullptr);

  std::vector<TSlideShowObject*> backward{b};
  // Walks back from b to the first item in reverse pre-order; a descendant comes before its
  // parent.
  for (TSlideShowObject* o = root->GetPreviousObject(b); o; o = root->GetPreviousObject(o)) backward.push_back(o);
  EXPECT_EQ(backward, (std::vector<TSlideShowObject*>{b, a2, a1, a}));
  EXPECT_EQ(root->GetPreviousObject(nullptr), a2);
  EXPECT_EQ(root->GetLastDescendant(), b);
  // The empty child list of a2 adds nothing to the total of four objects.
  EXPECT_EQ(root->GetTotalCount(), 4);
}

TEST_F(SlideShowObjectListImpTest, FlattensAndSortsTheTree) {
  TOwned<TTestShow> show = MakeOwned<TTestShow>();
  TSlideShowObjectList* root = show->GetRootList();
  const auto playable = [](std::int32_t duration) {
    auto* obj = New<TTestPlayable>();
    obj->SetDuration(duration);
    return obj;
  };
  auto* a = New<TTestCollection>();
  root->AddObject(a);
  TTestPlayable* a1 = playable(300);
  TTestPlayable* a2 = playable(100);
  a->CreateItems()->AddObject(a1);
  a->GetItems()->AddObject(a2);
  TTestPlayable* b = playable(200);
  root->AddObject(b);

  // Every item followed by its descendants, taken by a plain list.
  TOwned<TSlideShowObjectList> flat = MakeOwned<TSlideShowObjectList>(nullptr, false);
  flat->AddFlattened(root);
  std::vector<TSlideShowObject*> got;
  for (int i = 0; i < flat->GetCount(); ++i) got.push_back(flat->Item(i));
  EXPECT_EQ(got, (std::vector<TSlideShowObject*>{a, a1, a2, b}));
  EXPECT_EQ(a1->OwnerList(), a->GetItems()) << "the plain list does not take the objects";
  // Emptied before it goes out of scope; the tree's objects remain in their owner lists.
  flat->Clear();

  // By a rank of each object: the root alone, then the child lists too; indexes follow.
  const std::map<TSlideShowObject*, int> rank{{b, 0}, {a, 1}, {a2, 2}, {a1, 3}};
  // The comparator returns the rank difference, so a negative result puts x first: b (0) comes
  // before a (1), and a2 (2) comes before a1 (3).
  const auto shorter = [&rank](TSlideShowObject* x, TSlideShowObject* y) { return rank.at(x) - rank.at(y); };
  // With false only the root list is sorted; with true the child lists are sorted too, and every
  // moved item's Index is updated.
  root->SortTree(shorter, false);
  EXPECT_EQ(root->Item(0), b);
  EXPECT_EQ(b->Index(), 0);
  EXPECT_EQ(a->GetItems()->Item(0), a1) << "child lists keep their order";
  root->SortTree(shorter, true);
  EXPECT_EQ(a->GetItems()->Item(0), a2);
  EXPECT_EQ(a2->Index(), 0);
  EXPECT_EQ(a1->Index(), 1);
}

TEST_F(SlideShowObjectListImpTest, InsertsAtAPathThroughCollectionsOnly) {
  TOwned<TSlideShowObjectList> root = MakeOwned<TSlideShowObjectList>(nullptr, true);
  auto* a = New<TTestCollection>();
  root->AddObject(a);
  root->AddObject(New<TTestPlayable>());
  auto* deep = New<TTestPlayable>();
  // Item 0 is a collection with no child list yet. The insert still succeeds, and an index past
  // the end appends, so deep lands at {0, 0}.
  EXPECT_TRUE(InsertObjectAtPath(root.get(), deep, MakePath({0, 5})));  // beyond the end: appended
  EXPECT_EQ(FindObjectByPath(root.get(), MakePath({0, 0})), deep);
  TOwned<TTestPlayable> refused = MakeOwned<TTestPlayable>();
  // Item 1 is a playable, not a collection, so the path is refused and refused stays with its
  // TOwned holder.
  EXPECT_FALSE(InsertObjectAtPath(root.get(), refused.get(), MakePath({1, 0})));
  EXPECT_EQ(FindObjectByPath(root.get(), MakePath({0, 1})), nullptr);
  EXPECT_EQ(FindObjectByPath(root.get(), MakePath({1, 0})), nullptr);
  // Finding a path fails for an index past the end, a step through a non-collection, and a
  // negative index.
  EXPECT_EQ(FindObjectByPath(root.get(), MakePath({-1})), nullptr);
}

// ---- durations

TEST_F(SlideShowObjectListImpTest, FitToDurationScalesTheItems) {
  TOwned<TTestShow> show = MakeOwned<TTestShow>();
  TSlideShowObjectList* root = show->GetRootList();
  for (int d : {5000, 3000, 2000}) {
    auto* obj = New<TTestPlayable>();
    root->AddObject(obj);
    obj->SetDuration(d);
  }
  // Only enabled items count: 5000 + 3000 gives 8000, and the disabled 2000 is left out.
  root->Item(2)->SetEnabled(false);
  EXPECT_EQ(root->GetTotalDuration(), 8000);
  // Target 0: one pass with factor 1.
  EXPECT_EQ(root->FitToDuration(0, nullptr, 100, 2, 1e-6), 8000);
  // Fitting 8000 to 16000 scales each enabled item by 2, so 5000 becomes 10000 and 3000 becomes
  // 6000.
  EXPECT_EQ(root->FitToDuration(16000, nullptr, 100, 2, 1e-6), 16000);
  EXPECT_EQ(root->Item(0)->GetDuration(), 10000);
  EXPECT_EQ(root->Item(1)->GetDuration(), 6000);
  // Scaling changes durations in place; the items stay in the root list.
  EXPECT_EQ(root->Item(0)->OwnerList(), root);
}

// ---- stored lists

TEST_F(SlideShowObjectListImpTest, WritesHeadsAfterCollectionsAndReadsTheSameTreeBack) {
  TTestClasses classes;
  TOwned<TTestShow> show = MakeOwned<TTestShow>();
  TSlideShowObjectList* root = show->GetRootList();
  auto* chapter = New<TTestChapter>();
  root->AddObject(chapter);
  chapter->CreateItems()->AddObject(New<TTestPlayable>());
  chapter->GetItems()->AddObject(New<TTestPlayable>());
  root->AddObject(New<TTestCollection>());  // no child list: nothing after its record
  auto* empty = New<TTestCollection>();
  root->AddObject(empty);
  empty->CreateItems();  // an empty child list: a head of count 0

  // Each list head follows the record of the collection that owns the list. The root head comes
  // first, and a collection without a child list has nothing after its record.
  const TBytes first = Written(*root);
  EXPECT_EQ(ChunkOutline(first),
            (std::vector<std::string>{"1026{3}", "1025", "1026{2}", "1025", "1025", "1025", "1025", "1026{0}"}));

  TOwned<TTestShow> other = MakeOwned<TTestShow>();
  // The read must leave no flags set, stop exactly at the end of the written bytes, and restore
  // all five objects.
  const TReadResult r = Read(*other->GetRootList(), first);
  EXPECT_EQ(r.context.Flags, 0u);
  EXPECT_EQ(r.context.Consumed, 7);
  EXPECT_EQ(r.position, static_cast<std::int64_t>(first.size()));
  EXPECT_EQ(other->GetRootList()->GetTotalCount(), 5);
  // Writing the tree that was read gives back the same bytes, so a read followed by a write is a
  // byte-exact round trip.
  EXPECT_EQ(Written(*other->GetRootList()), first);
  TSlideShowObject* inner = other->GetRootList()->Item(0)->GetChildObjectList()->Item(1);
  EXPECT_EQ(inner->GetSlideShow(), other.get());
  // Path text is one-based: the second child of the first root item gives "1.2".
  EXPECT_EQ(inner->GetPathText(), "1.2");
}

TEST_F(SlideShowObjectListImpTest, AnEmptyChapterOfVersion1024IsDisabledWithTheDefaultDuration) {
  // The document set's chapter kind.
  TTestClasses classes;
  for (std::int32_t version : {1024, 1025}) {
    // The first chapter is followed by a head of count 0 (an empty child list). The second
    // chapter's head has one playable record.
    TBytes bytes = Head(2);
    Append(bytes, ChapterRecord(0, 1));
    Append(bytes, Head(0));
    Append(bytes, ChapterRecord(0, 2));
    Append(bytes, Head(1));
    Append(bytes, Record("TTestPlayable", 0, 3));
    TOwned<TTestShow> show = MakeOwned<TTestShow>();
    show->Properties->SetDefaultObjectDuration(4321);
    TMemoryStream m;
    m.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    m.SetPosition(0);
    TZirpStreamWinTypes z(&m, zmNoHeader);
    // Only the version is set here, and it decides how the empty chapter is treated.
    z.SetFormatVersion(version);
    TObjectListReadContext context;
    show->GetRootList()->ReadFromStream(z, context);
    ASSERT_EQ(show->GetRootList()->GetCount(), 2);
    auto* empty = dynamic_cast<TParallelSlideShowObject*>(show->GetRootList()->Item(0));
    auto* full = dynamic_cast<TParallelSlideShowObject*>(show->GetRootList()->Item(1));
    ASSERT_TRUE(empty && full) << version;
    EXPECT_EQ(empty->GetEnabled(), version != 1024) << version;
    // For version 1024 the empty chapter is disabled and takes the show's default duration of
    // 4321. For 1025 it stays enabled and keeps the stored -1, like the chapter that has a child.
    EXPECT_EQ(empty->GetStoredDuration(), version == 1024 ? 4321 : -1) << version;
    EXPECT_TRUE(full->GetEnabled());
    EXPECT_EQ(full->GetStoredDuration(), -1);
  }
}

TEST_F(SlideShowObjectListImpTest, UnknownClassesAreSkippedAndReported) {
  TTestClasses classes;
  TBytes bytes = Head(3);
  Append(bytes, Record("TTestPlayable", 0, 1));
  Append(bytes, Record("TNobodyKnows", 0, 2));
  Append(bytes, Record("TTestPlayable", 0, 3));
  TOwned<TSlideShowObjectList> list = MakeOwned<TSlideShowObjectList>(nullptr, true);
  // The unknown class's record is skipped by its chunk size, so the third record is still read.
  const TReadResult r = Read(*list, bytes);
  EXPECT_EQ(list->GetCount(), 2);
  EXPECT_EQ(r.context.Flags, kListReadFailedObject);
  EXPECT_EQ(r.context.Consumed, 3);
  EXPECT_EQ(r.passes, 3);
  // The surviving second item is record 3, and its Index was set to 1 to close the gap.
  EXPECT_EQ(list->Item(1)->GetItemGUID().D4[7], 3);
  EXPECT_EQ(list->Item(1)->Index(), 1);
}

TEST_F(SlideShowObjectListImpTest, ListEndsWhereItsCountSays) {
  TTestClasses classes;
  struct TCase {
    const char* what;
    TBytes bytes;
    int count;
    std::int64_t stopsAt;  // -1: at the end
  };
  TBytes zeroThenHead = Head(0);
  Append(zeroThenHead, Head(4));
  TBytes oneThenMore = Head(1);
  Append(oneThenMore, Record("TTestPlayable", 0, 1));
  // The stop position for this case: just after the one record that the count of 1 allows.
  const std::int64_t afterOne = static_cast<std::int64_t>(oneThenMore.size());
  Append(oneThenMore, Record("TTestPlayable", 0, 2));
  TBytes foreign = Head(1);
  Append(foreign, Record("TTestPlayable", 0, 1));
  const std::int64_t afterRecord = static_cast<std::int64_t>(foreign.size());
  Append(foreign, Chunk(1040, Int(7)));
  const TCase cases[] = {
      {"a head of count 0 followed by another head ends at once", zeroThenHead, 0, 12 + 4},
      {"records beyond the count are left to the caller", oneThenMore, 1, afterOne},
      {"another chunk after the last object is left to the caller", foreign, 1, afterRecord},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TOwned<TSlideShowObjectList> list = MakeOwned<TSlideShowObjectList>(nullptr, true);
    const TReadResult r = Read(*list, c.bytes);
    EXPECT_EQ(list->GetCount(), c.count);
    EXPECT_EQ(r.position, c.stopsAt);
    EXPECT_EQ(r.context.Flags, 0u);
  }
}

TEST_F(SlideShowObjectListImpTest, LimitAndIndexDecideWhatIsTakenWhere) {
  TTestClasses classes;
  TBytes bytes = Head(3);
  for (std::uint8_t id = 1; id <= 3; ++id) Append(bytes, Record("TTestPlayable", 0, id));
  struct TCase {
    std::int32_t limit;
    int taken;
    std::uint32_t flags;
  };
  // A limit of -1 takes all three records. A limit of 2, 0 or -5 takes min(limit, 3) records, or
  // none if the limit is negative, and sets the failed-object flag because records were left
  // untaken.
  for (const TCase& c : {TCase{-1, 3, 0}, TCase{2, 2, kListReadFailedObject}, TCase{0, 0, kListReadFailedObject},
                         TCase{-5, 0, kListReadFailedObject}}) {
    TOwned<TSlideShowObjectList> list = MakeOwned<TSlideShowObjectList>(nullptr, true);
    TObjectListReadContext context;
    context.Limit = c.limit;
    const TReadResult r = Read(*list, bytes, context);
    EXPECT_EQ(list->GetCount(), c.taken) << c.limit;
    EXPECT_EQ(r.context.Flags, c.flags) << c.limit;
  }
  TOwned<TSlideShowObjectList> list = MakeOwned<TSlideShowObjectList>(nullptr, true);
  list->AddObject(New<TTestPlayable>());
  list->AddObject(New<TTestPlayable>());
  TObjectListReadContext context;
  // Index 1 inserts the read records between the two existing items, so records 1 to 3 sit at
  // positions 1 to 3 and the old second item moves to 4.
  context.Index = 1;
  Read(*list, bytes, context);
  ASSERT_EQ(list->GetCount(), 5);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(list->Item(i)->GetItemGUID().D4[7], i);
}

TEST_F(SlideShowObjectListImpTest, DamagedListsEndReadingWithoutHarm) {
  TTestClasses classes;
  struct TCase {
    const char* what;
    TBytes bytes;
    int objects;
  };
  TBytes hugeCount = Head(0x7FFFFFFF);
  Append(hugeCount, Record("TTestPlayable", 0, 1));
  TBytes badMagic = Head(2);
  Append(badMagic, Record("TTestPlayable", 0, 1));
  // A second chunk with altered magic bytes: reading ends there and keeps the one record before
  // it.
  Append(badMagic, Bytes("43484E4C 01040000 0C000000"));
  TBytes sizeBeyond = Head(2);
  Append(sizeBeyond, Record("TTestPlayable", 0, 1));
  // The size field promises more bytes than the stream has.
  Append(sizeBeyond, Bytes("43484E4B 01040000 FFFFFF7F 00"));
  TBytes tinySize = Head(1);
  // A size of 4 is below the 12-byte header, so no record can be read from it.
  Append(tinySize, Bytes("43484E4B 01040000 04000000"));
  TBytes cutRecord = Head(1);
  TBytes record = Record("TTestPlayable", 0, 1);
  // Cutting the last five bytes leaves the record's chunk size pointing past the end of the
  // stream.
  record.erase(record.end() - 5, record.end());
  Append(cutRecord, record);
  // A negative count reads nothing, even though a valid record follows.
  TBytes negative = Head(-3);
  Append(negative, Record("TTestPlayable", 0, 1));
  const TCase cases[] = {
      {"count far beyond the records present", hugeCount, 1},
      {"chunk magic damaged", badMagic, 1},
      {"chunk size beyond the stream", sizeBeyond, 1},
      {"chunk size smaller than its header", tinySize, 0},
      {"record cut short", cutRecord, 0},
      {"negative count", negative, 0},
      {"head cut short", Bytes("43484E4B 02040000 10000000 01"), 0},
      {"nothing", {}, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TOwned<TSlideShowObjectList> list = MakeOwned<TSlideShowObjectList>(nullptr, true);
    Read(*list, c.bytes);
    EXPECT_EQ(list->GetCount(), c.objects);
  }
}

TEST_F(SlideShowObjectListImpTest, NestingDeeperThanTheLimitIsDamageNotAStackOverflow) {
  TTestClasses classes;
  TBytes bytes;
  // Each level is a collection whose child list holds one more collection, going
  // kMaxObjectTreeDepth + 10 levels deep.
  for (int level = 0; level < kMaxObjectTreeDepth + 10; ++level) {
    Append(bytes, Head(1));
    Append(bytes, Record("TTestCollection", 0, 1));
  }
  TOwned<TSlideShowObjectList> list = MakeOwned<TSlideShowObjectList>(nullptr, true);
  const TReadResult r = Read(*list, bytes);
  // Exceeding the depth limit returns a negative pass count and marks the context both damaged and
  // failed.
  EXPECT_LT(r.passes, 0);
  EXPECT_TRUE(r.context.Damaged);
  EXPECT_TRUE(r.context.Flags & kListReadFailedObject);
  ASSERT_EQ(list->GetCount(), 1);  // what was read stays
  // Freeing the partial tree takes no recursion the limit did not allow either.
}

TEST_F(SlideShowObjectListImpTest, DeletingFreesAndRemovingHandsTheObjectBack) {
  TOwned<TTestShow> show = MakeOwned<TTestShow>();
  TSlideShowObjectList* root = show->GetRootList();
  TTestPlayable* objs[3];
  for (auto*& o : objs) root->AddObject(o = New<TTestPlayable>());
  // The extra reference keeps the object alive after Delete, detached from its list.
  Ref<IInterface> held = QueryAs<IInterface>(static_cast<IPlayable*>(objs[0]));  // a reference held elsewhere
  root->Delete(0);
  EXPECT_EQ(held.As<ISlideShowObject>()->GetObject()->OwnerList(), nullptr);
  held = nullptr;  // the last reference frees it
  EXPECT_EQ(objs[1]->Index(), 0);
  // RemoveObject with false returns the former index and leaves the object unfreed, so the test
  // takes ownership of it with back.
  EXPECT_EQ(root->RemoveObject(objs[1], false), 0);
  TOwned<TTestPlayable> back(objs[1]);
  EXPECT_EQ(back->OwnerList(), nullptr);
  EXPECT_EQ(objs[2]->Index(), 0);
  // An object no longer in the list is reported with -1.
  EXPECT_EQ(root->RemoveObject(objs[1], false), -1);

  // An object still referenced when its list goes outlives it, detached.
  Ref<IInterface> survivor = QueryAs<IInterface>(static_cast<IPlayable*>(objs[2]));
  // Destroying the show frees the list, but survivor's reference keeps objs[2] alive, with no
  // owner list and no slide show.
  show = nullptr;
  TSlideShowObject* alive = survivor.As<ISlideShowObject>()->GetObject();
  EXPECT_EQ(alive->OwnerList(), nullptr);
  EXPECT_EQ(alive->GetSlideShow(), nullptr);
  alive->SetEnabled(false);  // notifies nobody
}

class TFailingPlayable : public TTestPlayable {
  OST_CLASS(TFailingPlayable, TTestPlayable)

 public:
  // Always reports a failed write, to check what SaveToFile does when an object cannot be written.
  bool WriteToStream(IZirpStream&) override { return false; }
};

std::string FileText(const std::string& name) {
  // Reads every byte of the file in binary mode so that two saves can be compared exactly.
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(SlideShowObjectListImpTest, AListFileIsReplacedOnlyWhenEveryObjectWasWritten) {
  TTestClasses classes;
  const std::string name = testing::TempDir() + "objects.qvs";
  TOwned<TSlideShowObjectList> list = MakeOwned<TSlideShowObjectList>(nullptr, true);
  list->AddObject(New<TTestPlayable>());
  list->AddObject(New<TTestPlayable>());
  ASSERT_TRUE(list->SaveToFile(name));
  const std::string written = FileText(name);
  {
    // Opening the file with a header check shows that SaveToFile writes the format type and
    // version that the headerless helpers set by hand.
    TZirpFileWinTypes z(name, zmRead);
    EXPECT_EQ(z.GetFormatType(), kSlideShowFormat);
    EXPECT_EQ(z.GetFormatVersion(), kSlideShowVersion);
    TOwned<TSlideShowObjectList> back = MakeOwned<TSlideShowObjectList>(nullptr, true);
    TObjectListReadContext context;
    back->ReadFromStream(z, context);
    EXPECT_EQ(back->GetCount(), 2);
  }
  list->AddObject(New<TFailingPlayable>());
  // One object failing to write makes the save fail as a whole, and the file keeps exactly the
  // bytes of the earlier save.
  EXPECT_FALSE(list->SaveToFile(name));
  EXPECT_EQ(FileText(name), written);

  // The same list through a plain stream and back.
  list->DeleteItem(2, true);
  TMemoryStream m;
  ASSERT_TRUE(list->SaveToStream(m));
  m.SetPosition(0);
  TOwned<TSlideShowObjectList> back = MakeOwned<TSlideShowObjectList>(nullptr, true);
  TObjectListReadContext context;
  // LoadFromStream reads what SaveToStream wrote and leaves the context undamaged.
  back->LoadFromStream(m, context);
  EXPECT_EQ(back->GetCount(), 2);
  EXPECT_FALSE(context.Damaged);
}

TEST_F(SlideShowObjectListImpTest, MovedObjectsKeepTheirOrderTheirGUIDsAndNeverEnterThemselves) {
  TOwned<TTestShow> show = MakeOwned<TTestShow>();
  TSlideShowObjectList* root = show->GetRootList();
  std::vector<TSlideShowObject*> objs;
  for (int i = 0; i < 4; ++i) {
    objs.push_back(New<TTestPlayable>());
    root->AddObject(objs.back());
  }
  auto order = [&](TSlideShowObjectList* list) {
    std::string text;
    for (int i = 0; i < list->GetCount(); ++i) {
      auto it = std::find(objs.begin(), objs.end(), list->Item(i));
      text += it == objs.end() ? '?' : static_cast<char>('A' + (it - objs.begin()));
      // Each order check also confirms that Index matches the position of every item.
      EXPECT_EQ(list->Item(i)->Index(), i);
    }
    return text;
  };
  struct TCase {
    std::vector<int> moved;
    int moveIndex;
    const char* after;
  };
  // The cases run one after another on the same list. moved names entries of objs, not list
  // positions, and moveIndex counts positions in the list before the move.
  const TCase cases[] = {
      {{0, 1}, -1, "CDAB"},  // to the end
      {{0, 1}, 0, "ABCD"},   // back to the front
      {{0, 1}, 3, "CABD"},   // forward, before D
      {{3}, 1, "CDAB"},      // backward
      {{0, 1}, 2, "CDAB"},   // onto their own place
  };
  for (const TCase& c : cases) {
    std::vector<TSlideShowObject*> source;
    for (int i : c.moved) source.push_back(objs[static_cast<std::size_t>(i)]);
    std::int32_t first = -1, last = -1;
    // first and last are filled by the call but not checked here.
    root->MoveObjects(source, first, last, c.moveIndex);
    EXPECT_EQ(order(root), c.after);
  }

  // Into a chapter and out again: attached, the GUID kept.
  auto* chapter = New<TTestChapter>();
  root->AddObject(chapter);
  const TGUID guid = objs[0]->GetItemGUID();
  std::int32_t first = 0, last = 0;
  chapter->CreateItems()->MoveObjects({objs[0]}, first, last, -1);
  EXPECT_EQ(objs[0]->GetParentObject(), chapter);
  EXPECT_EQ(objs[0]->GetItemGUID(), guid);
  // A leaves the root and the chapter has joined it, so C, D, B and the chapter make four items.
  EXPECT_EQ(root->GetCount(), 4);
  // The chapter cannot move into its own child list.
  chapter->GetItems()->MoveObjects({chapter}, first, last, 0);
  EXPECT_EQ(chapter->OwnerList(), root);
  EXPECT_EQ(chapter->GetItems()->GetCount(), 1);

  // A collage takes objects with its own duration and no offset.
  auto* collage = New<TTestCollage>();
  root->AddObject(collage);
  collage->SetDuration(9000);
  static_cast<TTestPlayable*>(objs[1])->SetOffset(300);
  // Moving into a collage gives the object the collage's duration of 9000 and resets its offset to
  // 0.
  collage->CreateItems()->MoveObjects({objs[1]}, first, last, -1);
  EXPECT_EQ(objs[1]->GetDuration(), 9000);
  EXPECT_EQ(static_cast<TTestPlayable*>(objs[1])->GetOffset(), 0);
}

TEST_F(SlideShowObjectListImpTest, InsertedCopiesAreNewObjectsInTheGivenOrder) {
  TOwned<TTestShow> show = MakeOwned<TTestShow>();
  TSlideShowObjectList* root = show->GetRootList();
  root->AddObject(New<TTestPlayable>());
  root->AddObject(New<TTestPlayable>());
  std::vector<TSlideShowObject*> source{root->Item(0), root->Item(1)};
  std::vector<TSlideShowObject*> inserted;
  // With true, copies of the source objects are inserted at index 1 in source order, and their
  // pointers are returned in inserted.
  ASSERT_TRUE(root->InsertObjects(source, 1, &inserted, true));
  ASSERT_EQ(root->GetCount(), 4);
  ASSERT_EQ(inserted.size(), 2u);
  EXPECT_EQ(root->Item(1), inserted[0]);
  EXPECT_EQ(root->Item(2), inserted[1]);
  // Each copy gets a new GUID and belongs to the same show, and the originals stay where they
  // were: source[1] moves to index 3.
  EXPECT_NE(inserted[0]->GetItemGUID(), source[0]->GetItemGUID());
  EXPECT_EQ(inserted[1]->GetSlideShow(), show.get());
  EXPECT_EQ(root->Item(3), source[1]);

  // At the end's index (not -1) as well: the first goes to the end, the rest after it.
  inserted.clear();
  // Using the count as the index behaves like appending, so the two copies take positions 4 and 5.
  ASSERT_TRUE(root->InsertObjects(source, root->GetCount(), &inserted, true));
  ASSERT_EQ(root->GetCount(), 6);
  EXPECT_EQ(root->Item(4), inserted[0]);
  EXPECT_EQ(root->Item(5), inserted[1]);

  auto* collage = New<TTestCollage>();
  root->AddObject(collage);
  collage->SetDuration(2500);
  auto* loose = New<TTestPlayable>();
  loose->SetOffset(10);
  // With false, loose itself is inserted, as the checks on it show, and it takes the collage's
  // duration of 2500 and an offset of 0.
  ASSERT_TRUE(collage->CreateItems()->InsertObjects({loose}, -1, nullptr, false));
  EXPECT_EQ(loose->GetDuration(), 2500);
  EXPECT_EQ(loose->GetOffset(), 0);
}

TEST_F(SlideShowObjectListImpTest, ChaptersReadIntoACollageGiveItTheirChildren) {
  TTestClasses classes;
  TBytes bytes = Head(2);
  // A chapter record with a head of 2 for its two children, followed by one more playable record
  // at root level.
  Append(bytes, Record("TTestChapter", 0, 1));
  Append(bytes, Head(2));
  Append(bytes, Record("TTestPlayable", 0, 2));
  Append(bytes, Record("TTestPlayable", 0, 3));
  Append(bytes, Record("TTestPlayable", 0, 4));
  TOwned<TTestCollage> collage = MakeOwned<TTestCollage>();
  const TReadResult r = Read(*collage->CreateItems(), bytes);
  // The chapter itself is not kept: its two children and the final playable fill the collage, as
  // records 2, 3 and 4.
  ASSERT_EQ(collage->GetItems()->GetCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(collage->GetItems()->Item(i)->GetItemGUID().D4[7], i + 2);
    // Each object in the collage gets its own track, equal to its position.
    EXPECT_EQ(collage->GetItems()->Item(i)->GetTrack(), i);
  }
  EXPECT_EQ(r.context.Flags & kListReadFailedObject, 0u);
  EXPECT_EQ(r.position, static_cast<std::int64_t>(bytes.size()));
}

}  // namespace
}  // namespace ost
