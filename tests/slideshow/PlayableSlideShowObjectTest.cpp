/*
 * Exercises how playable slide-show objects derive durations and start times, track play and ready
 * states, serialize their timing data and run staged initialization, using small test doubles.
 * Most tests build trees of shows, chapters and collages with AddTo, then check how a start is
 * derived from enabled siblings on the same track, offsets and the path to the root. Serialization
 * tests feed hand-written byte records to ReadObjectFromStream and compare the bytes written back.
 * The initialization tests use TStagedPlayable, which records the order its steps run in and can
 * be told to fail one.
 */
#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

#include "DocumentSetFixture.h"
#include "SlideShowTestTools.h"
#include "platform/MainThread.h"

namespace ost {
namespace {

using test::Fill;
using test::H;
using test::TTestChapter;
using test::TTestClasses;
using test::TTestCollage;
using test::TTestPlayable;
using test::TTestShow;
using test::WrittenHex;

// Uses the document-set fixture unchanged, so every test below runs inside its setup and teardown.
class PlayableSlideShowObjectTest : public test::TDocumentSetTest {};

// Creates a T, appends it to the list and puts it on the given track; a negative duration stores
// none, so the object falls back to a default, as the first test relies on.
template <class T>
T* AddTo(TSlideShowObjectList* list, std::int32_t duration, std::int32_t track = 0) {
  auto* obj = New<T>();
  list->AddObject(obj);
  obj->SetTrack(track);
  if (duration >= 0) obj->SetDuration(duration);
  return obj;
}

TEST_F(PlayableSlideShowObjectTest, TheDefaultDurationComesFromTheShow) {
  TOwned<TTestShow> show = MakeOwned<TTestShow>();
  auto* obj = AddTo<TTestPlayable>(show->GetRootList(), -1);
  // With no stored duration, GetDuration follows the show's default object duration, 5000 until
  // the show changes it.
  EXPECT_EQ(obj->GetDuration(), 5000);
  show->Properties->SetDefaultObjectDuration(1200);
  EXPECT_EQ(obj->GetDuration(), 1200);
  // Only GetDuration follows the show's new 1200: the stored value stays -1 and the object's own
  // default stays 5000.
  EXPECT_EQ(obj->GetStoredDuration(), -1);
  EXPECT_EQ(obj->GetDefaultDuration(), 5000);
  obj->SetDuration(800);
  // Setting the same value a second time must not add a second timing change to the show's log.
  obj->SetDuration(800);
  ASSERT_EQ(show->Changes.size(), 1u);
  EXPECT_EQ(show->Changes[0].Kind, kChangeTiming);
  TOwned<TTestPlayable> detached = MakeOwned<TTestPlayable>();
  // Without a show, an object with no stored duration reports 0, although its own default is still
  // 5000.
  EXPECT_EQ(detached->GetDuration(), 0);
  EXPECT_EQ(detached->GetDefaultDuration(), 5000);
}

TEST_F(PlayableSlideShowObjectTest, AChapterChildStartsAfterTheNearestEnabledSiblingOfItsTrack) {
  TOwned<TTestChapter> chapter = MakeOwned<TTestChapter>();
  TSlideShowObjectList* items = chapter->CreateItems();
  auto* a = AddTo<TTestPlayable>(items, 1000, 0);
  auto* b = AddTo<TTestPlayable>(items, 500, 1);
  auto* c = AddTo<TTestPlayable>(items, 300, 0);
  c->SetOffset(50);
  // B lies on another track, so C has no predecessor.
  EXPECT_EQ(a->GetStartTime(), 0);
  EXPECT_EQ(b->GetStartTime(), 0);
  // C has an offset of 50 and no predecessor on track 0, so it starts at 0 + 50.
  EXPECT_EQ(c->GetStartTime(), 50);
  // A disabled sibling between two of one track is passed over.
  b->SetTrack(0);
  b->SetEnabled(false);
  // C's start was already computed, so it is invalidated before the check; without that the old 50
  // could come back. Trace: A starts at 0 and lasts 1000, disabled B is skipped, so C starts at
  // 1000 + 50 = 1050.
  c->InvalidateStartTime();
  EXPECT_EQ(c->GetStartTime(), 1050);
  // Outside a chapter nothing precedes.
  TOwned<TTestPlayable> alone = MakeOwned<TTestPlayable>();
  alone->SetOffset(7);
  EXPECT_EQ(alone->GetStartTime(), 7);
}

TEST_F(PlayableSlideShowObjectTest, ALongTrackCostsNoRecursion) {
  // The 30000 siblings share track 0 and form one chain of predecessors, so each start time
  // depends on every earlier sibling.
  constexpr int kCount = 30000;
  TOwned<TTestChapter> chapter = MakeOwned<TTestChapter>();
  TSlideShowObjectList* items = chapter->CreateItems();
  for (int i = 0; i < kCount; ++i) AddTo<TTestPlayable>(items, 2)->SetOffset(1);
  auto* last = static_cast<TTestPlayable*>(items->LastObject());
  // Each object adds duration 2 + offset 1 = 3 to the chain, so object i starts at 3i + 1; the
  // last, i = 29999, starts at 89998.
  EXPECT_EQ(last->GetStartTime(), (kCount - 1) * 3 + 1);
  // The middle object, i = 15000, starts at 45001.
  EXPECT_EQ(static_cast<TTestPlayable*>(items->Item(kCount / 2))->GetStartTime(), kCount / 2 * 3 + 1);
}

TEST_F(PlayableSlideShowObjectTest, ShowStartTimesAddUpAlongThePath) {
  TOwned<TTestShow> show = MakeOwned<TTestShow>();
  TSlideShowObjectList* root = show->GetRootList();
  auto* a = AddTo<TTestPlayable>(root, 1000);
  AddTo<TTestPlayable>(root, 2000)->SetEnabled(false);
  auto* chapter = AddTo<TTestChapter>(root, 3000);
  AddTo<TTestPlayable>(chapter->CreateItems(), 500);
  auto* second = AddTo<TTestPlayable>(chapter->GetItems(), 700);
  second->SetOffset(20);
  auto* collage = AddTo<TTestCollage>(root, 4000);
  auto* x = AddTo<TTestPlayable>(collage->CreateItems(), 100);
  auto* y = AddTo<TTestPlayable>(collage->GetItems(), 100);
  auto* off = AddTo<TTestChapter>(root, 1000);
  auto* inOff = AddTo<TTestPlayable>(off->CreateItems(), 100);
  off->SetEnabled(false);
  // A second track in the chapter, a chapter inside the collage, a sequence after them.
  AddTo<TTestPlayable>(chapter->GetItems(), 300, 1)->SetOffset(50);
  auto* inner = AddTo<TTestChapter>(collage->GetItems(), 200);
  AddTo<TTestPlayable>(inner->CreateItems(), 50)->SetOffset(10);
  // This root object comes after the disabled chapter and must still be visited by the walk below.
  AddTo<TTestPlayable>(root, 600);

  // Trace along the root: A covers 0 to 1000 and the disabled 2000 object adds nothing, so the
  // chapter starts at 1000 and lasts 3000.
  EXPECT_EQ(a->CalcShowStartTime(), 0);
  EXPECT_EQ(chapter->CalcShowStartTime(), 1000);
  // Inside the chapter: its first child runs 500 ms, then the second child's offset of 20 gives
  // 1000 + 500 + 20 = 1520.
  EXPECT_EQ(second->CalcShowStartTime(), 1000 + 500 + 20);
  EXPECT_EQ(collage->CalcShowStartTime(), 4000);
  EXPECT_EQ(x->CalcShowStartTime(), 4000);
  // The collage begins at 1000 + 3000 = 4000, and both of its children start together with it.
  EXPECT_EQ(y->CalcShowStartTime(), 4000);
  // A disabled chapter and everything inside it report -1.
  EXPECT_EQ(inOff->CalcShowStartTime(), -1);
  EXPECT_EQ(off->CalcShowStartTime(), -1);
  // A chapter's total: the latest end among its enabled children.
  EXPECT_EQ(chapter->GetItems()->GetTotalDuration(), 500 + 20 + 700);

  // One walk over the tree gives every object the start it answers itself.
  std::vector<TSlideShowObject*> all;
  root->CollectObjects(all);
  std::map<TSlideShowObject*, std::int32_t> walked;
  // emplace keeps the first start reported for an object, should the visitor ever report one
  // twice.
  VisitShowStartTimes(root, [&](TSlideShowObject* obj, std::int32_t start) { walked.emplace(obj, start); });
  // Equal sizes mean the walk reaches exactly as many objects as CollectObjects returns, disabled
  // ones included.
  EXPECT_EQ(walked.size(), all.size());
  for (TSlideShowObject* obj : all)
    EXPECT_EQ(walked[obj], QueryAs<IPlayable>(obj)->CalcShowStartTime()) << obj->GetName() << " " << obj->Index();
}

TEST_F(PlayableSlideShowObjectTest, PlayStatesFollowThePlayer) {
  TOwned<TTestPlayable> obj = MakeOwned<TTestPlayable>();
  // Each step applies one action and then checks state and IsFinished. All steps run in order on
  // the same object, so each starts from the state the previous one left.
  struct TStep {
    void (*act)(TTestPlayable&);
    std::uint8_t state;
    bool finished;
  };
  const TStep steps[] = {
      {[](TTestPlayable& o) { o.MarkInitializing(); }, kPlayInitializing, false},
      {[](TTestPlayable& o) { EXPECT_EQ(o.Play(nullptr, false), -1); }, kPlayPlaying, false},
      {[](TTestPlayable& o) { o.Stop(); }, kPlayStopped, true},
      {[](TTestPlayable& o) { o.Reset(); }, kPlayIdle, false},
      {[](TTestPlayable& o) { o.MarkFinished(); }, kPlayFinishedKept, true},
  };
  for (const TStep& s : steps) {
    s.act(*obj);
    EXPECT_EQ(obj->GetState(), s.state);
    EXPECT_EQ(obj->IsFinished(), s.finished);
  }
}

TEST_F(PlayableSlideShowObjectTest, CapabilitiesSayWhetherTheObjectLiesInsideAnother) {
  TOwned<TTestChapter> chapter = MakeOwned<TTestChapter>();
  auto* child = AddTo<TTestPlayable>(chapter->CreateItems(), 100);
  // The child's value exceeds the chapter's by exactly 8, the part that appears once the object
  // lies inside another.
  EXPECT_EQ(chapter->GetCapabilities(), 1u + 4 + 16);
  EXPECT_EQ(child->GetCapabilities(), 1u + 4 + 8 + 16);
  EXPECT_EQ(child->GetTimingFlags(), 7);
}

TEST_F(PlayableSlideShowObjectTest, WritesItsTimingSubChunkAndReadsTheCacheAsUnset) {
  TTestClasses classes;
  TOwned<TTestShow> show = MakeOwned<TTestShow>();
  auto* obj = AddTo<TTestPlayable>(show->GetRootList(), 2500);
  obj->SetShowStartTime(100);
  obj->SetOffset(3);
  obj->SetKeywords("ab");
  // Asking for the start time first fills the cache with the offset, 3, which the sub-chunk below
  // then holds.
  EXPECT_EQ(obj->GetStartTime(), 3);
  const std::string all = WrittenHex([&](auto& z) { EXPECT_TRUE(obj->WriteToStream(z)); });
  const std::string playable = H(
      "21000000"          // sub-chunk, 33 bytes
      " C4090000"         // duration 2500
      " 64000000"         // show start time 100
      " 03000000"         // cached start time 3
      " 03000000"         // offset 3
      " 05000000 EFBBBF 6162"  // keywords "ab"
      " 00000000");       // no events
  ASSERT_GE(all.size(), playable.size());
  // Only the tail is compared, because the timing sub-chunk is the last thing written, after the
  // base object's data.
  EXPECT_EQ(all.substr(all.size() - playable.size()), playable);

  const std::string record = WrittenHex([&](auto& z) { EXPECT_TRUE(obj->WriteObjectChunk(z)); });
  TMemoryStream m;
  Fill(m, record.substr(24));  // behind the chunk header
  TZirpStreamWinTypes z(&m, zmNoHeader);
  // kSlideShowVersion selects the layout with a timing sub-chunk, in contrast to version 900 in
  // the old-layout test.
  z.SetFormatVersion(kSlideShowVersion);
  TOwned<TSlideShowObject> copy(ReadObjectFromStream(z));
  ASSERT_TRUE(copy);
  auto* read = static_cast<TTestPlayable*>(copy.get());
  EXPECT_EQ(read->GetStoredDuration(), 2500);
  EXPECT_EQ(read->GetShowStartTime(), 100);
  EXPECT_EQ(read->GetOffset(), 3);
  EXPECT_EQ(read->GetKeywords(), "ab");
  // No events were written, so the copy has no event list at all rather than an empty one.
  EXPECT_FALSE(read->GetEvents());
  // The cache was not taken: outside a chapter the start is the offset again.
  read->SetOffset(9);
  EXPECT_EQ(read->GetStartTime(), 9);
}

TEST_F(PlayableSlideShowObjectTest, EventRecordsAreReadByTheirClassesAndBoundedByTheBytes) {
  TTestClasses classes;
  const std::string name = "10000000 EFBBBF 5454657374506C617961626C65 ";  // "TTestPlayable"
  const std::string base = "08000000 00000000 22000000 09000000 00 00000000 01 00000000 "
                           "00000000000000000000000000000001 ";
  // "TSlideShowObjectEventTimer" without actions and settings.
  const std::string timer = "2D000000 1D000000 EFBBBF 54536C69646553686F774F626A6563744576656E7454696D6572 "
                            "00000000 00000000 ";
  // "TNoSuchEvent" followed by two bytes of its own.
  const std::string unknown = "19000000 0F000000 EFBBBF 544E6F537563684576656E74 AABB ";
  // read says whether ReadObjectFromStream must return an object, events how many events it keeps,
  // and same whether writing it back reproduces the input exactly.
  struct TCase {
    const char* what;
    std::string timing;
    bool read;
    int events;
    bool same;  // written back unchanged
  };
  const TCase cases[] = {
      {"an event of a known kind", "4C000000 FFFFFFFF FFFFFFFF FFFFFFFF 00000000 03000000 EFBBBF 01000000 " + timer,
       true, 1, true},
      {"an event of an unknown kind passed over",
       "65000000 FFFFFFFF FFFFFFFF FFFFFFFF 00000000 03000000 EFBBBF 02000000 " + unknown + timer, true, 1, false},
      {"an event count beyond the records", "1F000000 FFFFFFFF FFFFFFFF FFFFFFFF 00000000 03000000 EFBBBF 05000000",
       false, 0, false},
      {"a negative event count", "1F000000 FFFFFFFF FFFFFFFF FFFFFFFF 00000000 03000000 EFBBBF FFFFFFFF", false, 0,
       false},
      {"an event record longer than the sub-chunk",
       "23000000 FFFFFFFF FFFFFFFF FFFFFFFF 00000000 03000000 EFBBBF 01000000 FF000000", false, 0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = name + base + c.timing;
    TMemoryStream m;
    Fill(m, bytes);
    TZirpStreamWinTypes z(&m, zmNoHeader);
    z.SetFormatVersion(kSlideShowVersion);
    TOwned<TSlideShowObject> obj(ReadObjectFromStream(z));
    // Each malformed event list rejects the whole object rather than yielding a partial one.
    ASSERT_EQ(static_cast<bool>(obj), c.read);
    if (!obj) continue;
    auto* playable = static_cast<TTestPlayable*>(obj.get());
    ASSERT_TRUE(playable->GetEvents());
    EXPECT_EQ(playable->GetEvents()->GetCount(), c.events);
    // Both cases that read successfully keep the timer event, which is found by its class.
    EXPECT_TRUE(playable->GetEvents()->FindByClass(TSlideShowObjectEventTimer::StaticClass()));
    const std::string again = WrittenHex([&](auto& w) {
      // The class name is written first so the output starts like the input and the two can be
      // compared whole.
      w.WriteString("TTestPlayable");
      EXPECT_TRUE(obj->WriteWithHeader(w));
    });
    // The unknown record is skipped by its length and not kept, so writing back loses it and the
    // bytes differ.
    EXPECT_EQ(again == H(bytes), c.same);
  }
}

TEST_F(PlayableSlideShowObjectTest, ReadsTheOldLayoutWithoutSubChunk) {
  TTestClasses classes;
  TMemoryStream m;
  Fill(m,
       "10000000 EFBBBF 5454657374506C617961626C65"  // "TTestPlayable"
       " 09000000 00 00000000"                       // metadata
       " 14000000 00000000000000000000000000000007"  // GUID sub-chunk
       " 01"                                         // Enabled
       " E8030000 0A000000 05000000"                 // duration 1000, show start 10, offset 5
       " 04000000 EFBBBF 78"                         // keywords "x"
       " 00000000");                                 // no events
  TZirpStreamWinTypes z(&m, zmNoHeader);
  // Version 900 makes the reader expect the timing fields inline, with no cached start time among
  // them.
  z.SetFormatVersion(900);
  TOwned<TSlideShowObject> obj(ReadObjectFromStream(z));
  ASSERT_TRUE(obj);
  auto* playable = static_cast<TTestPlayable*>(obj.get());
  EXPECT_EQ(playable->GetStoredDuration(), 1000);
  EXPECT_EQ(playable->GetShowStartTime(), 10);
  EXPECT_EQ(playable->GetOffset(), 5);
  EXPECT_EQ(playable->GetKeywords(), "x");
  // The GUID's last byte, 07, ends up in the last byte of D4.
  EXPECT_EQ(playable->GetItemGUID().D4[7], 7);
  // The reader must consume the whole record and leave no trailing bytes.
  EXPECT_EQ(m.GetPosition(), m.GetSize());
}

TEST_F(PlayableSlideShowObjectTest, TheReadyEventHandsTheObjectToThePlayerAcrossThreads) {
  TOwned<TTestPlayable> obj = MakeOwned<TTestPlayable>();
  obj->SetShowStartTime(1500);
  // The due time equals the show start time set just above.
  EXPECT_EQ(obj->GetDueTime(), 1500);
  EXPECT_FALSE(obj->IsReady());
  std::int32_t prepared = 0;
  std::thread worker([&] {
    obj->SetInitState(kInitRunning);
    prepared = 42;  // what the initialization leaves for the player
    obj->SetInitState(kInitDone);
    // prepared is written before the signal and read only after WaitUntilReady returns, so the
    // signal has to order the two accesses.
    obj->SignalReady();
  });
  obj->WaitUntilReady();
  EXPECT_EQ(prepared, 42);
  EXPECT_EQ(obj->GetInitState(), kInitDone);
  worker.join();
  obj->SetNewWorker(true);
  EXPECT_TRUE(obj->GetNewWorker());
  // Reset clears readiness and the init state, leaving the object ready to be prepared again.
  obj->Reset();
  EXPECT_FALSE(obj->IsReady());
  EXPECT_EQ(obj->GetInitState(), kInitNone);
}

TEST_F(PlayableSlideShowObjectTest, WaitingOnTheMainThreadServesItsQueue) {
  TOwned<TTestPlayable> obj = MakeOwned<TTestPlayable>();
  // The worker needs the main thread before it can signal: the wait must serve it.
  std::thread worker([&] {
    Synchronize([] {});
    obj->SignalReady();
  });
  // Were this a plain blocking wait, the worker would stay inside Synchronize and the test would
  // hang.
  obj->WaitUntilReady();
  worker.join();
  EXPECT_TRUE(obj->IsReady());
}

TEST_F(PlayableSlideShowObjectTest, AttributeFlagIsKindZero) {
  TOwned<TTestPlayable> obj = MakeOwned<TTestPlayable>();
  EXPECT_FALSE(GetAttributeFlag(obj.get()));  // kind 0 is unknown to the base: status 2
  // A null object also yields false.
  EXPECT_FALSE(GetAttributeFlag(nullptr));
}

// Two levels: level 0 with a costly and a cheap step, level 1 with a step meant for close to the
// due time.
class TStagedPlayable : public TTestPlayable {
  OST_CLASS(TStagedPlayable, TTestPlayable)

 public:
  std::int32_t GetMaxInitLevel() override { return 1; }
  // Adds the base steps, then the steps of the requested level, or of both levels for
  // kInitAllLevels. Entries are {id, level, cost}, as the sorting test below shows.
  void AddInitSteps(TObject* player, std::int32_t level) override {
    TTestPlayable::AddInitSteps(player, level);
    if (level == 0 || level == kInitAllLevels) {
      GetInitList()->Add({1, 0, 50});
      GetInitList()->Add({2, 0, 5});
    }
    if (level == 1 || level == kInitAllLevels) GetInitList()->Add({3, 1, 10});
  }
  // Records every step it is asked to run and fails only FailingStep; with -1 no step fails.
  bool InitializeStep(const Ref<IBitmap32>&, TObject*, std::int32_t step) override {
    Ran.push_back(step);
    return step != FailingStep;
  }
  bool GetInitLevelInfo(std::int32_t step, TInitLevelInfo& info) override {
    // Only step 3 reports flag 1; the idle test shows such a step being held back while the due
    // time is still too far away.
    info.Flags = step == 3 ? 1 : 0;
    return true;
  }
  std::vector<std::int32_t> Ran;
  std::int32_t FailingStep = -1;
};

TEST_F(PlayableSlideShowObjectTest, InitializeNowRunsTheCheapestStepsOfEachLevelFirst) {
  TOwned<TStagedPlayable> obj = MakeOwned<TStagedPlayable>();
  EXPECT_FALSE(obj->IsInitialized());
  EXPECT_TRUE(obj->InitializeNow(nullptr, nullptr));
  // Level 0 runs by ascending cost, step 2 (cost 5) before step 1 (cost 50), and level 1's step 3
  // comes last.
  EXPECT_EQ(obj->Ran, (std::vector<std::int32_t>{2, 1, 3}));
  EXPECT_TRUE(obj->IsInitialized());
  obj->Reset();
  EXPECT_FALSE(obj->IsInitialized());
  // Reset also drops the step list.
  EXPECT_EQ(obj->GetInitList(), nullptr);
  obj->FailingStep = 1;
  obj->Ran.clear();
  EXPECT_FALSE(obj->InitializeNow(nullptr, nullptr));
  // The failure at step 1 ends the run, so step 3 is never reached.
  EXPECT_EQ(obj->Ran, (std::vector<std::int32_t>{2, 1}));
  // An object without levels is done as soon as its list is prepared.
  TOwned<TTestPlayable> plain = MakeOwned<TTestPlayable>();
  EXPECT_TRUE(plain->InitializeNow(nullptr, nullptr));
  EXPECT_TRUE(plain->IsInitialized());
}

TEST_F(PlayableSlideShowObjectTest, IdleInitializationWaitsForTheDueTimeAndStopsWhenCancelled) {
  TOwned<TStagedPlayable> obj = MakeOwned<TStagedPlayable>();
  obj->SetShowStartTime(5000);
  std::int32_t now = 3000;
  TInitializationJob job;
  job.PlayerTime = [&] { return now; };
  // At 3000 the due time of 5000 is 2000 away: the level-0 steps run, but step 3 is held back and
  // remains the only list entry.
  EXPECT_EQ(obj->IdleInitialize(job), kIdleTooEarly);
  EXPECT_EQ(obj->GetState(), kPlayInitializing);
  ASSERT_EQ(obj->GetInitList()->Count(), 1);
  EXPECT_EQ(obj->GetInitList()->First()->Id, 3);
  now = 4000;
  // At 4000 the remaining step runs; Ran shows the level-0 steps were not repeated.
  EXPECT_EQ(obj->IdleInitialize(job), kIdleDone);
  EXPECT_EQ(obj->Ran, (std::vector<std::int32_t>{2, 1, 3}));
  EXPECT_TRUE(obj->IsInitialized());

  // In idle time the step runs however far away the due time is.
  obj->Reset();
  obj->Ran.clear();
  now = 0;
  // With Idle set, step 3 runs even at time 0, with the due time 5000 away.
  job.Idle = true;
  EXPECT_EQ(obj->IdleInitialize(job), kIdleDone);
  EXPECT_EQ(obj->Ran.size(), 3u);

  // Cancelled after the first step; a failing step.
  obj->Reset();
  obj->Ran.clear();
  // Cancelled turns true once any step has run, so the run stops right after step 2.
  job.Cancelled = [&] { return !obj->Ran.empty(); };
  EXPECT_EQ(obj->IdleInitialize(job), kIdleCancelled);
  EXPECT_EQ(obj->Ran, (std::vector<std::int32_t>{2}));
  job.Cancelled = nullptr;
  obj->FailingStep = 1;
  EXPECT_EQ(obj->IdleInitialize(job), kIdleFailed);
  // The failing step stays at the head of the list rather than being removed.
  EXPECT_EQ(obj->GetInitList()->First()->Id, 1);
}

TEST_F(PlayableSlideShowObjectTest, InitializationStepsStaySortedByLevelThenCost) {
  TSlideShowObjectInitializationList list;
  // An empty list reports no level.
  EXPECT_EQ(list.GetLevel(), kInitLevelNone);
  for (TSlideShowObjectInitialization step : {TSlideShowObjectInitialization{1, 1, 5}, {2, 0, 9}, {3, 0, 2}, {4, 1, 1},
                                              {5, 0, 9}})
    list.Add(step);
  std::vector<std::int32_t> ids;
  for (int i = 0; i < list.Count(); ++i) ids.push_back(list.GetItem(i).Id);
  // Sorted by level and then cost, with equal costs kept in insertion order: 3(0,2), 2(0,9),
  // 5(0,9), 4(1,1), 1(1,5).
  EXPECT_EQ(ids, (std::vector<std::int32_t>{3, 2, 5, 4, 1}));
  // Costs 5 + 9 + 2 + 1 + 9 = 26.
  EXPECT_EQ(list.TotalCost(), 26);
  list.DeleteById(5);
  EXPECT_EQ(list.IndexOfId(5), -1);
  // With 5 removed, id 4 moves up from index 3 to index 2.
  EXPECT_EQ(list.IndexOfId(4), 2);
  list.DeleteById(99);  // absent: nothing happens
  EXPECT_EQ(list.Count(), 4);
}

}  // namespace
}  // namespace ost
