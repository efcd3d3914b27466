/*
 * Tests the document's undo list: step captions, grouping and chaining, restoring deleted objects,
 * dropping steps that changed nothing, the per-object undo facade, moving closed steps to files
 * above a size limit, and a long run of random edits. Saved turns the whole document into a hex
 * string with freshly computed start times, so a test can compare a document before an edit with
 * the one after undo. Make builds test objects with a duration and track, and UndoFiles lists what
 * lies in the undo folder. TRandomEditor draws every choice from a seeded generator, so the same
 * seed on the same document replays the same edits.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <random>

#include "DocumentSetFixture.h"
#include "../support/TempHome.h"
#include "SlideShowTestTools.h"
#include "slideshow/PathImp.h"
#include "slideshow/SlideShow.h"
#include "slideshow/UndoList.h"

namespace ost {
namespace {

class UndoListTest : public test::TDocumentSetTest {
 protected:
  test::TTestClasses classes_;
};

using test::Hex;
using test::TTestChapter;
using test::TTestCollection;
using test::TTestPlayable;

// The document's bytes, with the start times computed as undo leaves them.
std::string Saved(TSlideShow& show) {
  // All start times are invalidated in a first pass before any is recomputed, so that no
  // computation reads a value still cached from before the edit or the undo.
  std::vector<TSlideShowObject*> all;
  show.CollectObjects(all);
  for (TSlideShowObject* obj : all)
    if (Ref<IPlayable> p = QueryAs<IPlayable>(obj)) p->InvalidateStartTime();
  for (TSlideShowObject* obj : all)
    if (Ref<IPlayable> p = QueryAs<IPlayable>(obj)) p->SetShowStartTime(p->CalcShowStartTime());
  TMemoryStream m;
  // A failed save marks the calling test as failed but still returns the hex of whatever reached
  // the stream.
  EXPECT_TRUE(show.SaveToStream(m));
  return Hex(m);
}

// T defaults to a plain playable; tests pass TTestChapter or TTestCollection when they need an
// object with children.
template <class T = TTestPlayable>
T* Make(std::int32_t duration, std::int32_t track = 0) {
  T* obj = New<T>();
  obj->SetDuration(duration);
  obj->SetTrack(track);
  return obj;
}

std::vector<std::string> UndoFiles(const std::string& folder) {
  std::vector<std::string> names;
  // A folder that cannot be opened gives an empty list, which the tests read as no files.
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  // Sorted so that the result does not depend on the order readdir returns entries in.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(UndoListTest, CaptionsAndAnEmptyList) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TSlideShowUndoList& undo = *show->GetUndoList();
  // A new document's list is empty: nothing to undo, Undo reports false and the caption is empty.
  EXPECT_FALSE(undo.CanUndo());
  EXPECT_FALSE(undo.Undo(false));
  EXPECT_EQ(undo.GetUndoCaption(), "");

  struct Case {
    std::uint8_t Kind;
    std::string Caption;
    std::uint8_t Chain;
    std::string Expected;
  };
  // An empty caption takes the kind's own caption and a given one replaces it; in the last case
  // chain 1 makes the list keep showing the caption of the step before, the paste, instead of the
  // move's.
  for (const Case& c : {Case{kUndoModify, "", 0, "Objekt-Einstellungen ändern"},
                        Case{kUndoInsertGroup, "", 0, "Objekt(e) einfügen"},
                        Case{kUndoDelete, "", 0, "Objekt(e) löschen"},
                        Case{kUndoMove, "", 0, "Objekt(e) verschieben"},
                        Case{kUndoInsert, "Einfügen aus der Zwischenablage", 0, "Einfügen aus der Zwischenablage"},
                        Case{kUndoMove, "", 1, "Einfügen aus der Zwischenablage"}}) {
    // Each case opens and closes a step with nothing recorded, and the caption is read right after
    // it closes.
    undo.BeginStep(c.Caption, c.Kind, c.Chain);
    undo.EndStep();
    EXPECT_EQ(undo.GetUndoCaption(), c.Expected) << int(c.Kind);
  }
  // Closing without an open step does nothing.
  const int steps = undo.GetStepCount();
  undo.EndStep();
  undo.CancelStep();
  EXPECT_EQ(undo.GetStepCount(), steps);
  // Recording a null object is refused with false.
  EXPECT_FALSE(undo.RecordObject(nullptr, false));
}

TEST_F(UndoListTest, InsertAndChainedMoveUndoneInOneCall) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TSlideShowObjectList* root = show->Items();
  TTestChapter* chapter = Make<TTestChapter>(9000);
  root->AddObject(chapter);
  chapter->CreateItems()->AddObject(Make(1000, 0));
  chapter->GetItems()->AddObject(Make(1000, 1));
  const std::string before = Saved(*show);
  TSlideShowUndoList& undo = *show->GetUndoList();

  // What pasting does: an insert group, then a move group chained to it whose track changes are
  // steps of their own chained again.
  std::vector<TSlideShowObject*> pasted{Make(500), Make(700)};
  TEditOptions edit;
  // One chained assignment turns on all three options: record undo, as a group, and report updates
  // to the views.
  edit.Undo = edit.UndoGroup = edit.AddUpdates = true;
  ASSERT_TRUE(chapter->GetItems()->InsertObjects(pasted, 1, nullptr, false, edit));
  // Chain 1 ties the move group to the insert group, so that one Undo takes back both.
  undo.BeginStep("", kUndoMove, 1);
  for (TSlideShowObject* obj : pasted) obj->ChangeTrack(5, true);
  std::int32_t first = -1, last = -1;
  // first and last are out-parameters; -1 as destination is passed as the place to move to in the
  // root list.
  root->MoveObjects({pasted[1]}, first, last, -1, edit);
  undo.EndStep();
  // The root holds the chapter and the moved pasted[1]; the chapter holds its two objects and
  // pasted[0].
  EXPECT_EQ(root->GetCount(), 2);
  EXPECT_EQ(chapter->GetItems()->GetCount(), 3);
  // The chained move does not change the caption: it is still that of the insert group.
  EXPECT_EQ(undo.GetUndoCaption(), "Objekt(e) einfügen");

  // Updates are cleared first so that only those sent by the undo are counted.
  show->ClearUpdates();
  EXPECT_TRUE(undo.Undo(false));
  EXPECT_FALSE(undo.CanUndo());
  EXPECT_EQ(Saved(*show), before);
  // The views hear of the objects taken out.
  int removed = 0;
  // At least one entry is expected for each of the two pasted objects taken out.
  for (int i = 0; i < show->Updates().GetCount(); ++i) removed += show->Updates().Item(i).Flag == 3;
  EXPECT_GE(removed, 2);
}

TEST_F(UndoListTest, UndoingADeleteRestoresGUIDTrackDataAndChildren) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TSlideShowObjectList* root = show->Items();
  root->AddObject(Make(1000));
  TTestChapter* chapter = Make<TTestChapter>(9000);
  root->AddObject(chapter);
  chapter->CreateItems()->AddObject(Make(1000, 0));
  TTestPlayable* victim = Make(2500, 2);
  chapter->GetItems()->AddObject(victim);
  victim->SetTrack(2);
  victim->SetKeywords("Strand");
  TTestCollection* group = Make<TTestCollection>(4000);
  root->AddObject(group);
  group->CreateItems()->AddObject(Make(300));
  group->GetItems()->AddObject(Make(400));
  const TGUID victimGUID = victim->GetItemGUID();
  const TGUID groupGUID = group->GetItemGUID();
  const std::string before = Saved(*show);
  TSlideShowUndoList& undo = *show->GetUndoList();

  // The step is added before the object is removed, so that it records the object while still in
  // place.
  ASSERT_TRUE(undo.AddStep(victim, "", 0, kUndoDelete));
  chapter->GetItems()->RemoveObject(victim, true);
  ASSERT_TRUE(undo.AddSteps({group}, "", 0, kUndoDelete));
  root->RemoveObject(group, true);
  ASSERT_EQ(root->GetCount(), 2);

  // Steps come back newest first: the group returns as the third root entry (zero-based path 2)
  // with its GUID and both children.
  EXPECT_TRUE(undo.Undo(false));
  TSlideShowObject* back = FindObjectByPath(root, MakePath({2}));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetItemGUID(), groupGUID);
  ASSERT_NE(back->GetChildObjectList(), nullptr);
  EXPECT_EQ(back->GetChildObjectList()->GetCount(), 2);

  EXPECT_TRUE(undo.Undo(false));
  // Path {1, 1} is the chapter's second item, where the victim stood, and it comes back with track
  // 2.
  back = FindObjectByPath(root, MakePath({1, 1}));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetItemGUID(), victimGUID);
  EXPECT_EQ(back->GetTrack(), 2);
  EXPECT_EQ(Saved(*show), before);
}

TEST_F(UndoListTest, ChainFlagsDecideWhereOneUndoStops) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TTestPlayable* obj = Make(1000);
  show->Items()->AddObject(obj);
  TSlideShowUndoList& undo = *show->GetUndoList();
  // Each step changes the duration: the duration left tells how far one undo went.
  auto step = [&](std::uint8_t chain, std::int32_t newDuration) {
    undo.AddStep(obj, "", chain, kUndoModify);
    obj->SetDuration(newDuration);
  };
  struct Case {
    std::vector<std::uint8_t> Chains;
    std::int32_t After;  // duration after one undo
    int StepsLeft;
  };
  for (const Case& c : {
           // Durations run 2000, 3000, 4000 by step; {0, 0} undoes only the newest, back to 2000,
           // leaving one step; {3, 0, 0} undoes only the third, back to 3000, since the 3 sits two
           // steps below.
           Case{{0, 0}, 2000, 1},     // one step
           Case{{0, 1}, 1000, 0},     // chained to the one before
           Case{{1}, 1000, 0},        // the oldest step chained: undone, and the call ends
           Case{{2, 0}, 1000, 0},     // 2 on the step before pulls it in
           Case{{3, 0, 0}, 3000, 2},  // only the step right before counts
       }) {
    // Clear drops every step and the base duration is set with no step recorded, so each case
    // starts from 1000.
    undo.Clear();
    obj->SetDuration(1000);
    std::int32_t d = 2000;
    for (std::uint8_t chain : c.Chains) {
      step(chain, d);
      d += 1000;
    }
    EXPECT_TRUE(undo.Undo(false));
    EXPECT_EQ(obj->GetDuration(), c.After) << testing::PrintToString(c.Chains);
    EXPECT_EQ(undo.GetStepCount(), c.StepsLeft) << testing::PrintToString(c.Chains);
  }
}

// A designer's change closes its step: a step under which its object did not change goes again, so
// that the next undo takes back a change; a step under which it changed stays, and so do a chained
// step, another object's step and the steps before the newest.
TEST_F(UndoListTest, AStepThatChangedNothingIsDroppedWhenItCloses) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TTestPlayable* obj = Make(1000);
  TTestPlayable* other = Make(1000);
  show->Items()->AddObject(obj);
  show->Items()->AddObject(other);
  TSlideShowUndoList& undo = *show->GetUndoList();
  // With no steps there is nothing to drop.
  EXPECT_FALSE(undo.DropNewestStepIfUnchanged(obj)) << "no step";

  ASSERT_TRUE(undo.AddStep(obj, "", 0, kUndoModify));
  obj->SetDuration(2000);
  EXPECT_FALSE(undo.DropNewestStepIfUnchanged(obj)) << "the object changed";
  // The step stays because its object changed from 1000 to 2000.
  ASSERT_EQ(undo.GetStepCount(), 1);

  ASSERT_TRUE(undo.AddStep(obj, "", 0, kUndoModify));
  // The newest step belongs to obj, so asking for another object drops nothing.
  EXPECT_FALSE(undo.DropNewestStepIfUnchanged(other)) << "another object";
  // The newest step saw no change to obj, so it goes and the count falls back to one.
  EXPECT_TRUE(undo.DropNewestStepIfUnchanged(obj));
  EXPECT_EQ(undo.GetStepCount(), 1);
  // Now the newest step is the first one, under which obj changed, so it stays.
  EXPECT_FALSE(undo.DropNewestStepIfUnchanged(obj)) << "the step before changed the object";
  EXPECT_EQ(undo.GetStepCount(), 1);

  EXPECT_TRUE(undo.Undo(false));
  // Undo takes the surviving step back to 1000; the dropped step never held a value of its own.
  EXPECT_EQ(obj->GetDuration(), 1000) << "the change survived the dropped step";

  ASSERT_TRUE(undo.AddStep(obj, "", 0, kUndoModify));
  obj->SetDuration(2000);
  ASSERT_TRUE(undo.AddStep(obj, "", 1, kUndoModify));
  // The new step did not change obj but is chained, so both steps remain.
  EXPECT_FALSE(undo.DropNewestStepIfUnchanged(obj)) << "chained to the step before";
  EXPECT_EQ(undo.GetStepCount(), 2);
}

TEST_F(UndoListTest, NestedGroupsAreUndoneAsOneInTheRightOrder) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TSlideShowObjectList* root = show->Items();
  TTestChapter* chapter = Make<TTestChapter>(9000);
  root->AddObject(chapter);
  TTestPlayable* a = Make(1000, 0);
  chapter->CreateItems()->AddObject(a);
  const std::string before = Saved(*show);
  TSlideShowUndoList& undo = *show->GetUndoList();

  // The group stays open across everything recorded up to its EndStep, and everything in it is
  // undone together.
  undo.BeginStep("Gruppe", kUndoInsertGroup, 0);
  TTestPlayable* b = Make(1000, 0);
  chapter->GetItems()->AddObject(b);
  // b is recorded after it is added, so undoing the group takes it out again.
  EXPECT_TRUE(undo.RecordObject(b, false));
  // A track change opens and closes a step of its own inside the group.
  b->ChangeTrack(3, true);
  EXPECT_TRUE(undo.IsStepOpen()) << "the group is still open";
  TTestPlayable* c = Make(1000, 0);
  chapter->GetItems()->AddObject(c);
  EXPECT_TRUE(undo.RecordObject(c, false)) << "the group records after the inner step";
  undo.EndStep();
  EXPECT_FALSE(undo.IsStepOpen());
  EXPECT_EQ(undo.GetUndoCaption(), "Gruppe");

  // One Undo takes back b, its track step and c, and the document matches the state saved before.
  EXPECT_TRUE(undo.Undo(false));
  EXPECT_FALSE(undo.CanUndo());
  EXPECT_EQ(Saved(*show), before);

  // Cancelling the inner step keeps the group.
  undo.BeginStep("Gruppe", kUndoInsertGroup, 0);
  // A step opened inside the group and cancelled leaves the group open; only the second cancel
  // closes it.
  undo.BeginStep("", kUndoMove, 0);
  undo.CancelStep();
  EXPECT_TRUE(undo.IsStepOpen());
  undo.CancelStep();
  EXPECT_FALSE(undo.IsStepOpen());
}

TEST_F(UndoListTest, TheObjectsFacadeForwardsToTheirDocument) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TTestPlayable* obj = Make(1000);
  show->Items()->AddObject(obj);
  // The object's undo interface forwards to the undo list of the document the object belongs to.
  Ref<ISlideShowUndo> facade = QueryAs<ISlideShowUndo>(obj);
  ASSERT_TRUE(facade);
  int changes = 0;
  struct TCounter {
    int* Count;
    void Changed(TObject*) { ++*Count; }
  } counter{&changes};
  // OnChange counts calls; together the AddStep and the Undo below make it fire twice.
  facade->SetOnChange(TNotifyEvent::Of<&TCounter::Changed>(&counter));
  EXPECT_TRUE(facade->AddStep(obj, "Dauer", 0, kUndoModify));
  obj->SetDuration(3000);
  EXPECT_TRUE(facade->CanUndo());
  EXPECT_EQ(facade->GetUndoCaption(), "Dauer");
  EXPECT_TRUE(facade->Undo(false));
  EXPECT_EQ(obj->GetDuration(), 1000);
  EXPECT_EQ(changes, 2);

  // An object in no document has no list to forward to: AddStep fails, nothing can be undone and
  // the caption is empty.
  TOwned<TTestPlayable> detached = MakeOwned<TTestPlayable>();
  Ref<ISlideShowUndo> lone = QueryAs<ISlideShowUndo>(detached.get());
  ASSERT_TRUE(lone);
  EXPECT_FALSE(lone->AddStep(detached.get(), "", 0, kUndoModify));
  EXPECT_FALSE(lone->CanUndo());
  EXPECT_EQ(lone->GetUndoCaption(), "");
}

TEST_F(UndoListTest, StepsAboveTheLimitGoToFilesAndComeBack) {
  // TTempHome supplies a temporary folder for the test; the undo folder is made under it.
  test::TTempHome home;
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TTestPlayable* obj = Make(1000);
  show->Items()->AddObject(obj);
  TSlideShowUndoList& undo = *show->GetUndoList();
  undo.SetTempFolder(home.Temp());
  // A size limit of 1 makes every closed step too big to stay in memory.
  undo.SetSizeLimit(1);
  const std::string folder = home.Temp() + "/QVSUndo/";
  EXPECT_EQ(undo.GetUndoFolder(), folder);

  undo.AddStep(obj, "", 0, kUndoModify);
  obj->SetDuration(2000);
  undo.BeginStep("", kUndoModify, 0);
  undo.RecordObject(obj, false);
  obj->SetDuration(3000);
  // Nested inside the open group: the closed steps go out, the open one stays in memory.
  undo.AddStep(obj, "", 0, kUndoModify);
  obj->SetDuration(4000);
  // At this point there are four steps; the newest is still open and keeps its data in memory.
  ASSERT_EQ(undo.GetStepCount(), 4);
  EXPECT_TRUE(undo.IsStepOpen());
  EXPECT_GT(undo.GetStep(3).DataSize(), 0);
  EXPECT_TRUE(undo.GetStep(3).FileName.empty());
  std::vector<std::string> files = UndoFiles(folder);
  ASSERT_EQ(files.size(), 3u);
  for (const std::string& name : files) {
    // Each spilled file is named with the prefix Undo and the extension .qvu.
    EXPECT_EQ(name.rfind("Undo", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".qvu") << name;
  }
  for (int i = 0; i < 3; ++i) {
    // A spilled step holds no data in memory and names its file inside the undo folder.
    EXPECT_EQ(undo.GetStep(i).DataSize(), 0);
    EXPECT_EQ(undo.GetStep(i).FileName.rfind(folder, 0), 0u);
  }
  undo.EndStep();
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  // The permission bits are masked out: only the owner may read, write or enter the folder.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // The group (its first part and the nested step) is read back from its files.
  EXPECT_TRUE(undo.Undo(false));
  EXPECT_EQ(obj->GetDuration(), 2000);
  EXPECT_EQ(UndoFiles(folder).size(), 1u) << "the undone steps' files went with them";
  // Clear deletes the file of the step that was left.
  undo.Clear();
  EXPECT_TRUE(UndoFiles(folder).empty());
}

TEST_F(UndoListTest, AFailedSpillKeepsTheStepsAndSaysSoOnce) {
  test::TTempHome home;
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TTestPlayable* obj = Make(1000);
  show->Items()->AddObject(obj);
  TSlideShowUndoList& undo = *show->GetUndoList();
  // The folder cannot be made: a file stands where it would go.
  std::ofstream(home.Temp() + "/QVSUndo") << "x";
  undo.SetTempFolder(home.Temp());
  undo.SetSizeLimit(1);
  std::vector<std::string> said;
  undo.OnSpillFailed = [&](const std::string& text) { said.push_back(text); };
  for (std::int32_t d : {2000, 3000, 4000}) {
    undo.AddStep(obj, "", 0, kUndoModify);
    obj->SetDuration(d);
  }
  // Three steps each try to spill, yet the failure is reported only once, and the message names
  // the folder.
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("QVSUndo"), std::string::npos) << said[0];
  // The steps stayed in memory, so three undos go back step by step to 1000.
  for (std::int32_t d : {3000, 2000, 1000}) {
    EXPECT_TRUE(undo.Undo(false));
    EXPECT_EQ(obj->GetDuration(), d);
  }
}

TEST_F(UndoListTest, AStepWhoseFileVanishedAnswersFalse) {
  test::TTempHome home;
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TTestPlayable* obj = Make(1000);
  show->Items()->AddObject(obj);
  TSlideShowUndoList& undo = *show->GetUndoList();
  undo.SetTempFolder(home.Temp());
  undo.SetSizeLimit(1);
  undo.AddStep(obj, "", 0, kUndoModify);
  obj->SetDuration(2000);
  ASSERT_FALSE(undo.GetStep(0).FileName.empty());
  // With the file gone the step cannot be read back.
  ASSERT_EQ(unlink(undo.GetStep(0).FileName.c_str()), 0);
  // Undo fails, leaves the duration at 2000 and still removes the step, so nothing is left to
  // undo.
  EXPECT_FALSE(undo.Undo(false));
  EXPECT_EQ(obj->GetDuration(), 2000);
  EXPECT_FALSE(undo.CanUndo());
}

// ---- random edits

class TRandomEditor {
 public:
  TRandomEditor(TSlideShow& show, std::uint32_t seed) : show_(show), random_(seed) {}

  // Gives a value from 0 to n - 1; n must be at least 1.
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  // Returns null when the document holds no objects.
  TSlideShowObject* AnyObject() {
    std::vector<TSlideShowObject*> all;
    show_.CollectObjects(all);
    return all.empty() ? nullptr : all[static_cast<std::size_t>(Below(static_cast<int>(all.size())))];
  }

  // The root list or the child list of any collection.
  TSlideShowObjectList* AnyList() {
    std::vector<TSlideShowObjectList*> lists{show_.Items()};
    std::vector<TSlideShowObject*> all;
    show_.CollectObjects(all);
    for (TSlideShowObject* obj : all)
      if (Ref<ICollection> c = QueryAs<ICollection>(obj)) lists.push_back(c->GetItems());
    return lists[static_cast<std::size_t>(Below(static_cast<int>(lists.size())))];
  }

  TSlideShowObject* NewObject() {
    TSlideShowObject* obj = nullptr;
    // Below(4) gives a collection for 0, a chapter for 1 and a playable for 2 or 3, so half the
    // new objects are playables.
    switch (Below(4)) {
      case 0:
        obj = New<TTestCollection>();
        break;
      case 1:
        obj = New<TTestChapter>();
        break;
      default:
        obj = New<TTestPlayable>();
    }
    TGUID guid{};
    // Only D4 and D1 are drawn at random, D1 below 2^30; the other GUID fields stay zero.
    for (auto& b : guid.D4) b = static_cast<std::uint8_t>(Below(256));
    guid.D1 = static_cast<std::uint32_t>(Below(1 << 30));
    obj->SetItemGUID(guid);
    // The duration is a multiple of 100 from 100 to 5000, and the track is 0, 1 or 2.
    obj->SetDuration(100 * (1 + Below(50)));
    obj->SetTrack(Below(3));
    // Every collection has its list from the start, so that picking a list changes nothing.
    if (Ref<ICollection> c = QueryAs<ICollection>(obj)) c->CreateItems();
    return obj;
  }

  void Edit() {
    TSlideShowUndoList& undo = *show_.GetUndoList();
    TEditOptions edit;
    edit.Undo = edit.UndoGroup = edit.AddUpdates = true;
    TSlideShowObject* obj = AnyObject();
    // With no object in the document only case 0, an insert, can run.
    const int what = obj ? Below(6) : 0;
    switch (what) {
      case 0: {  // insert one or two
        TSlideShowObjectList* list = AnyList();
        std::vector<TSlideShowObject*> objects{NewObject()};
        if (Below(2)) objects.push_back(NewObject());
        // The position runs from -1 to the list's count.
        list->InsertObjects(objects, Below(list->GetCount() + 2) - 1, nullptr, false, edit);
        break;
      }
      case 1: {  // move one or two
        TSlideShowObjectList* list = AnyList();
        std::vector<TSlideShowObject*> objects{obj};
        // A second object is added only when neither contains the other, so no object is moved
        // along with its own subtree.
        if (TSlideShowObject* other = AnyObject(); other && Below(2) && !IsInSubtreeOf(other, obj) &&
                                                   !IsInSubtreeOf(obj, other))
          objects.push_back(other);
        std::int32_t first = -1, last = -1;
        // Objects never move below themselves.
        if (list->OwnerObject() && (IsInSubtreeOf(list->OwnerObject(), objects[0]) ||
                                    (objects.size() > 1 && IsInSubtreeOf(list->OwnerObject(), objects[1]))))
          list = show_.Items();
        list->MoveObjects(objects, first, last, Below(list->GetCount() + 2) - 1, edit);
        break;
      }
      case 2:  // delete
        // The delete step is recorded before the object is removed, while the object is still in
        // its list.
        undo.AddStep(obj, "", 0, kUndoDelete);
        obj->OwnerList()->RemoveObject(obj, true);
        break;
      case 3: {  // property change
        undo.AddStep(obj, "", 0, kUndoModify);
        auto* playable = dynamic_cast<TPlayableSlideShowObject*>(obj);
        switch (Below(3)) {
          case 0:
            obj->SetDuration(100 * (1 + Below(50)));
            break;
          case 1:
            obj->SetEnabled(!obj->GetEnabled());
            break;
          default:
            playable->SetKeywords("k" + std::to_string(Below(1000)));
            playable->SetOffset(Below(500));
        }
        break;
      }
      case 4: {  // a modify step, then a track change chained to it
        undo.AddStep(obj, "", 0, kUndoModify);
        obj->SetDuration(100 * (1 + Below(50)));
        obj->ChangeTrack(Below(4), true);
        break;
      }
      default:  // own track inside a chapter, as its own group
        // The track change runs as a group of its own, so the editor needs no BeginStep here.
        obj->MoveToOwnTrack(Below(2) != 0, true, true);
    }
  }

 private:
  TSlideShow& show_;
  std::mt19937 random_;
};

TEST_F(UndoListTest, TwoHundredRandomEditsUndoneAndDoneAgain) {
  // Each seed builds its own document, so a failure names the seed that made it.
  for (std::uint32_t seed : {1u, 7u, 2024u}) {
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    // A separate seed builds the 12 starting objects, apart from the edits that follow.
    TRandomEditor setup(*show, seed + 1000);
    for (int i = 0; i < 12; ++i) show->Items()->AddObject(setup.NewObject());
    const std::string first = Saved(*show);
    TSlideShowUndoList& undo = *show->GetUndoList();

    // The document after each edit, by the number of steps then.
    std::map<int, std::string> states{{0, first}};
    TRandomEditor editor(*show, seed);
    for (int i = 0; i < 200; ++i) {
      editor.Edit();
      // Every edit must leave no step open, or the next edit would join it.
      ASSERT_FALSE(undo.IsStepOpen()) << "edit " << i;
      states[undo.GetStepCount()] = Saved(*show);
    }
    const std::string last = Saved(*show);
    ASSERT_NE(last, first);
    // At least one step per edit is required: 200 edits, at least 200 steps.
    ASSERT_GE(undo.GetStepCount(), 200);

    while (undo.CanUndo()) {
      EXPECT_TRUE(undo.Undo(false)) << "seed " << seed << ", " << undo.GetStepCount() << " steps left";
      auto it = states.find(undo.GetStepCount());
      ASSERT_NE(it, states.end());
      // After each Undo the step count must match an edit boundary and the document that edit
      // left.
      ASSERT_EQ(Saved(*show), it->second) << "seed " << seed << ", " << undo.GetStepCount() << " steps left";
    }
    EXPECT_EQ(Saved(*show), first) << "seed " << seed;

    // Editing again from the restored document with the same seed must make the same choices and
    // so the same final document.
    TRandomEditor again(*show, seed);
    for (int i = 0; i < 200; ++i) again.Edit();
    EXPECT_EQ(Saved(*show), last) << "seed " << seed;
  }
}

}  // namespace
}  // namespace ost
