/*
 * Checks TTimeList, which LoadFromSlideShow fills from a show's object tree, or which AddItem and
 * SortByBegin fill by hand, each entry holding Begin, End and the object that plays then. The
 * first two tests trace show times through chapters, tracks, collages, disabled objects and the
 * int32 limit, and check FindUnplayableDuration. The last two fill lists with null objects and
 * check the queries that look forwards, backwards, at an instant and across a span. GetObjectsAt,
 * CopyItemsAt and CopyItemsInRange answer new lists and leave this one as it was.
 */
#include <gtest/gtest.h>

#include "DocumentSetFixture.h"
#include "SlideShowTestTools.h"
#include "slideshow/TimeList.h"

namespace ost {
namespace {

class TimeListTest : public test::TDocumentSetTest {};

using test::TTestChapter;
using test::TTestCollage;
using test::TTestPlayable;
using test::TTestShow;

// Makes an object of kind T with Duration and Track and adds it to List. The track is set again
// after AddObject, so the object ends with Track whatever AddObject does to it.
template <class T>
T* Add(TSlideShowObjectList* list, std::int32_t duration, std::int32_t track = 0) {
  T* obj = New<T>();
  obj->SetDuration(duration);
  obj->SetTrack(track);
  list->AddObject(obj);
  obj->SetTrack(track);
  return obj;
}

// Worked times: a plays 0–5000, and the chapter starts at 5000 and runs its own 4000 to 9000. Its
// items start with it, x on track 0 until 7000 and y on track 1 until 8000, so tracks overlap. A
// collage is listed whole, so 5 entries remain.
TEST_F(TimeListTest, ListsWhatPlaysOnItsOwnAtItsShowTime) {
  TOwned<TTestShow> show = MakeOwned<TTestShow>();
  TSlideShowObjectList* root = show->GetRootList();
  auto* a = Add<TTestPlayable>(root, 5000);
  auto* chapter = Add<TTestChapter>(root, 4000);
  auto* x = Add<TTestPlayable>(chapter->CreateItems(), 2000, 0);
  auto* y = Add<TTestPlayable>(chapter->CreateItems(), 3000, 1);
  auto* offChapter = Add<TTestChapter>(root, 1000);
  auto* hidden = Add<TTestPlayable>(offChapter->CreateItems(), 1000);
  offChapter->SetEnabled(false);
  auto* collage = Add<TTestCollage>(root, 1000);
  auto* inCollage = Add<TTestPlayable>(collage->CreateItems(), 1000);
  auto* b = Add<TTestPlayable>(root, 500);
  auto* off = Add<TTestPlayable>(root, 500);
  off->SetEnabled(false);

  TTimeList list;
  list.LoadFromSlideShow(show.get());
  ASSERT_EQ(list.GetCount(), 5);
  struct Row {
    TSlideShowObject* Obj;
    std::int32_t Begin, End;
  };
  // The disabled chapter takes no time; the collage plays after the enabled chapter.
  for (const Row& r : {Row{a, 0, 5000}, Row{x, 5000, 7000}, Row{y, 5000, 8000}, Row{collage, 9000, 10000},
                       Row{b, 10000, 10500}}) {
    const TTimeListItem* item = list.FindItem(r.Obj);
    ASSERT_NE(item, nullptr) << r.Begin;
    EXPECT_EQ(item->Begin, r.Begin);
    EXPECT_EQ(item->End, r.End);
  }
  // Containers, items of a disabled chapter, a collage's items and disabled objects get no entry.
  for (TSlideShowObject* absent : {static_cast<TSlideShowObject*>(chapter), static_cast<TSlideShowObject*>(offChapter),
                                   static_cast<TSlideShowObject*>(hidden), static_cast<TSlideShowObject*>(inCollage),
                                   static_cast<TSlideShowObject*>(off)})
    EXPECT_EQ(list.FindItem(absent), nullptr) << absent->ClassName();
  for (int i = 1; i < list.GetCount(); ++i) EXPECT_LE(list.GetItem(i - 1).Begin, list.GetItem(i).Begin);

  // At 7000 x has just ended, because End is exclusive, and y still plays until 8000.
  TOwned<TSlideShowObjectList> at = list.GetObjectsAt(7000);
  ASSERT_EQ(at->GetCount(), 1);
  EXPECT_EQ(at->Item(0), y);
  // The answered list does not own y, so y stays in the chapter's items.
  EXPECT_FALSE(at->GetOwnsObjects());
  EXPECT_EQ(y->OwnerList(), chapter->GetItems());

  list.Remove(y);
  EXPECT_EQ(list.FindItem(y), nullptr);
  EXPECT_EQ(list.GetCount(), 4);
}

// An object lasting up to the largest show time ends there instead of wrapping round to before its
// begin; an object of no duration or less, which no time can play, is found before a run, but not
// when it is switched off or inside a collage.
TEST_F(TimeListTest, DurationsAtTheEndsOfTheRange) {
  // The first object ends at 5000, so `longest` would end past the int32 range and is held at
  // 2147483647.
  TOwned<TTestShow> show = MakeOwned<TTestShow>();
  TSlideShowObjectList* root = show->GetRootList();
  Add<TTestPlayable>(root, 5000);
  auto* longest = Add<TTestPlayable>(root, 2147483647);
  TTimeList list;
  list.LoadFromSlideShow(show.get());
  ASSERT_NE(list.FindItem(longest), nullptr);
  EXPECT_EQ(list.FindItem(longest)->Begin, 5000);
  EXPECT_EQ(list.FindItem(longest)->End, 2147483647);
  // At 100000 the first object is long over, so `longest` is the only one playing.
  TOwned<TSlideShowObjectList> at = list.GetObjectsAt(100000);
  ASSERT_EQ(at->GetCount(), 1);
  EXPECT_EQ(at->Item(0), longest);
  // Starts at 1 so the test shows the call writes 0 when nothing is found.
  std::int32_t duration = 1;
  EXPECT_EQ(TTimeList::FindUnplayableDuration(show.get(), duration), nullptr);
  EXPECT_EQ(duration, 0);

  // Neither of these is reported, although one has duration 0 and the other -1000.
  auto* off = Add<TTestPlayable>(root, 0);
  off->SetEnabled(false);
  auto* collage = Add<TTestCollage>(root, 1000);
  Add<TTestPlayable>(collage->CreateItems(), -1000);
  EXPECT_EQ(TTimeList::FindUnplayableDuration(show.get(), duration), nullptr);
  auto* none = Add<TTestPlayable>(root, 0);
  Add<TTestPlayable>(root, -5);
  // Two root objects cannot play here, and the earlier one, `none`, is answered with its duration
  // of 0.
  EXPECT_EQ(TTimeList::FindUnplayableDuration(show.get(), duration), none);
  EXPECT_EQ(duration, 0);
  none->SetDuration(-5);
  EXPECT_EQ(TTimeList::FindUnplayableDuration(show.get(), duration), none);
  EXPECT_EQ(duration, -5);
}

// Entries get no object, so only Begin and End take part in the queries.
TTimeList& Fill(TTimeList& list, std::initializer_list<std::pair<std::int32_t, std::int32_t>> ranges) {
  for (auto [begin, end] : ranges) list.AddItem({begin, end, nullptr});
  list.SortByBegin();
  return list;
}

TEST_F(TimeListTest, RangeQueries) {
  TTimeList list;
  // Two entries share the begin 5000, with ends 8000 and 6000, which the tie cases below rely on.
  Fill(list, {{5000, 8000}, {5000, 6000}, {7000, 9000}});
  std::int32_t begin = 0, end = 0;
  struct StartCase {
    std::int32_t T;
    bool IncludeT;
    bool Found;
    std::int32_t Begin, End;
  };
  // At 7000, not counted itself, nothing begins later, so the call answers false and writes -1,
  // -1.
  for (const StartCase& c : {StartCase{5000, false, true, 7000, 9000},  // strictly after T
                             StartCase{5000, true, true, 5000, 6000},   // at T: the smaller end
                             StartCase{0, false, true, 5000, 6000}, StartCase{7000, false, false, -1, -1}}) {
    EXPECT_EQ(list.FindNextStart(c.T, c.IncludeT, begin, end), c.Found) << c.T << c.IncludeT;
    EXPECT_EQ(begin, c.Begin) << c.T << c.IncludeT;
    EXPECT_EQ(end, c.End) << c.T << c.IncludeT;
  }

  // 6000 is itself an end, so the next end after it is 8000, of the entry beginning at 5000.
  EXPECT_TRUE(list.FindNextEnd(6000, begin, end));
  EXPECT_EQ(begin, 5000);
  EXPECT_EQ(end, 8000);
  // No entry ends after 9000, the largest end.
  EXPECT_FALSE(list.FindNextEnd(9000, begin, end));
  EXPECT_EQ(begin, -1);
  EXPECT_EQ(list.GetItem(2).Begin, 7000) << "back in begin order";

  // Before every entry: the first entry's begin; after one ended: its begin.
  EXPECT_TRUE(list.FindPreviousRange(1000, begin, end));
  EXPECT_EQ(begin, 5000);
  EXPECT_EQ(end, 6000);
  // All three entries have ended by 9500.
  EXPECT_TRUE(list.FindPreviousRange(9500, begin, end));
  EXPECT_EQ(begin, 7000) << "the last one that ended before";
  EXPECT_EQ(end, 8000) << "the first end after that begin";
  TTimeList empty;
  EXPECT_FALSE(empty.FindPreviousRange(0, begin, end));
  EXPECT_EQ(begin, -1);
  EXPECT_EQ(end, -1);

  // At 5500 both 5000 entries play, and 7000–9000 has not begun.
  EXPECT_EQ(list.CopyItemsAt(5500)->GetCount(), 2);
  EXPECT_EQ(list.CopyItemsAt(6000)->GetCount(), 1) << "End is exclusive";
}

TEST_F(TimeListTest, CopyItemsInRange) {
  TTimeList list;
  // After sorting, the begins are 0, 500, 1000, 3000, and 0–10000 covers every span tested.
  Fill(list, {{3000, 4000}, {0, 10000}, {500, 900}, {1000, 2000}});
  struct Case {
    std::int32_t From, To;
    bool IncludeNext;
    std::vector<std::int32_t> Begins;
  };
  for (const Case& c : {
           Case{2000, 2500, false, {0}},              // only the covering entry
           Case{800, 1500, false, {0, 500, 1000}},    // covers, ends inside, begins inside
           Case{900, 1500, false, {0, 1000}},         // an end at From is not within (From, To]
           Case{2000, 3000, false, {0}},              // a begin at To is not within [From, To)
       }) {
    auto copy = list.CopyItemsInRange(c.From, c.To, c.IncludeNext);
    std::vector<std::int32_t> begins;
    for (int i = 0; i < copy->GetCount(); ++i) begins.push_back(copy->GetItem(i).Begin);
    EXPECT_EQ(begins, c.Begins) << c.From << ".." << c.To;
  }
  TTimeList later;
  Fill(later, {{3000, 4000}, {5000, 6000}});
  // Nothing overlaps [0, 1000); IncludeNext adds the first entry beginning after the span,
  // 3000–4000.
  EXPECT_EQ(later.CopyItemsInRange(0, 1000, false)->GetCount(), 0);
  auto next = later.CopyItemsInRange(0, 1000, true);
  ASSERT_EQ(next->GetCount(), 1);
  EXPECT_EQ(next->GetItem(0).Begin, 3000);
}

}  // namespace
}  // namespace ost
