/*
 * Tests an event-raising object list, its owner-setting variant TOwnerList, and the owner-chain
 * helpers. A Recorder binds every list event to a method that appends a short text, so each test
 * compares the recorded log with an expected sequence. The table test gives every case a fresh
 * list that already holds one item and is watched only after that first Add, so indices in the
 * expected logs count that item. The global counters g_freed and g_log show which items a list
 * frees and when their owner is cleared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/InterfaceImp.h"
#include "framework/ObjectListEvent.h"
#include "framework/OwnerTools.h"
#include "support/FreeMessage.h"

namespace ost {
namespace {

// Records the events of a list as short texts ("attached 0", "added 0", "change", ...).
struct Recorder {
  // One entry per event in firing order; events that carry an index append it, so "attached 1"
  // means position 1.
  std::vector<std::string> log;
  void Change(TObject*) { log.push_back("change"); }
  void Added(TObject*, int i) { log.push_back("added " + std::to_string(i)); }
  void Deleting(TObject*, int i) { log.push_back("deleting " + std::to_string(i)); }
  void ItemChanged(TObject*, int i) { log.push_back("changed " + std::to_string(i)); }
  void Attached(TObject*, int i) { log.push_back("attached " + std::to_string(i)); }
  void Begin(TObject*) { log.push_back("begin"); }
  void End(TObject*) { log.push_back("end"); }

  // Replaces all seven handlers of the list, so any handler set before this call is lost.
  void Watch(TObjectListEvent& list) {
    list.OnChange = TNotifyEvent::Of<&Recorder::Change>(this);
    list.OnItemAdded = TItemNotifyEvent::Of<&Recorder::Added>(this);
    list.OnItemDeleting = TItemNotifyEvent::Of<&Recorder::Deleting>(this);
    list.OnItemChanged = TItemNotifyEvent::Of<&Recorder::ItemChanged>(this);
    list.OnItemAttached = TItemNotifyEvent::Of<&Recorder::Attached>(this);
    list.OnBeginUpdate = TNotifyEvent::Of<&Recorder::Begin>(this);
    list.OnEndUpdate = TNotifyEvent::Of<&Recorder::End>(this);
  }
};

using Log = std::vector<std::string>;

// Counts destructor runs of TItem and TPlain; each test resets it to zero before it measures.
int g_freed = 0;

class TItem : public THasOwnerImplement {
  OST_CLASS(TItem, THasOwnerImplement)

 public:
  ~TItem() override { ++g_freed; }
};

class TPlain : public TObject {
  OST_CLASS(TPlain, TObject)

 public:
  ~TPlain() override { ++g_freed; }
};

// what names the case in a failure message, run acts on a list that already holds one item, and
// expected is the whole log.
struct Case {
  const char* what;
  void (*run)(TObjectListEvent& list);
  Log expected;
};

TEST(ObjectListEventTest, EventOrderOfTheListOperations) {
  const Case cases[] = {
      {"add", [](TObjectListEvent& l) { l.Add(New<TPlain>()); }, {"attached 1", "added 1", "change"}},
      {"insert", [](TObjectListEvent& l) { l.Insert(0, New<TPlain>()); }, {"attached 0", "added 0", "change"}},
      {"replace", [](TObjectListEvent& l) { l.SetItem(0, New<TPlain>()); }, {"attached 0", "changed 0", "change"}},
      {"delete", [](TObjectListEvent& l) { l.Delete(0); }, {"deleting 0", "change"}},
      {"remove", [](TObjectListEvent& l) { l.Remove(l.GetItem(0)); }, {"deleting 0", "change"}},
      {"remove absent", [](TObjectListEvent& l) {
         // other lives on the stack and was never added, so Remove answers -1 and the expected log
         // is empty.
         TPlain other;
         EXPECT_EQ(l.Remove(&other), -1);
       }, {}},
      {"move", [](TObjectListEvent& l) {
         // Move needs a second item: the first "change" comes from this Add and the second from
         // Move, which fires no item event.
         l.Add(New<TPlain>());
         l.Move(0, 1);
       }, {"attached 1", "added 1", "change", "change"}},
      {"three adds in an update",
       [](TObjectListEvent& l) {
         // Inside an update each Add still fires its attached event, but added and change are held
         // back until EndUpdate, which then fires one change.
         l.BeginUpdate();
         for (int i = 0; i < 3; ++i) l.Add(New<TPlain>());
         l.EndUpdate();
       },
       {"begin", "attached 1", "attached 2", "attached 3", "end", "change"}},
      {"update without change", [](TObjectListEvent& l) {
         // An update in which nothing changed fires begin and end but no change.
         l.BeginUpdate();
         l.EndUpdate();
       }, {"begin", "end"}},
      {"nested update and an extra EndUpdate",
       [](TObjectListEvent& l) {
         // Only the outermost BeginUpdate and EndUpdate fire events, the Delete inside fires no
         // deleting event, and the extra EndUpdate past zero adds nothing to the log.
         l.BeginUpdate();
         l.BeginUpdate();
         l.Delete(0);
         l.EndUpdate();
         l.EndUpdate();
         l.EndUpdate();
       },
       {"begin", "end", "change"}},
      {"clear", [](TObjectListEvent& l) { l.Clear(); }, {"begin", "end", "change"}},
  };
  // A fresh list per case means index 0 always exists and a plain Add lands at index 1.
  for (const auto& c : cases) {
    g_freed = 0;
    auto* list = New<TObjectListEvent>();
    list->Add(New<TPlain>());
    Recorder rec;
    // Watched after the setup Add, so that item's attached, added and change events stay out of
    // the log.
    rec.Watch(*list);
    c.run(*list);
    EXPECT_EQ(rec.log, c.expected) << c.what;
    // The list owns its items by default, so Free also frees whatever the case left in it.
    list->Free();
  }
}

TEST(ObjectListEventTest, OwningListsFreeWhatLeavesThem) {
  g_freed = 0;
  auto* list = New<TObjectListEvent>();
  list->Add(New<TPlain>());
  list->Add(New<TPlain>());
  // SetItem frees the item it replaces, so the count rises to 1 before any Delete.
  list->SetItem(0, New<TPlain>());
  EXPECT_EQ(g_freed, 1) << "the replaced item";
  list->Delete(0);
  EXPECT_EQ(g_freed, 2);
  list->Free();
  // Two items were added and one replaced and one deleted, so Free frees the last one: 1 + 1 + 1 =
  // 3.
  EXPECT_EQ(g_freed, 3);

  g_freed = 0;
  TPlain kept;
  // false makes a non-owning list; kept lives on the stack, and the count staying 0 shows neither
  // Clear nor Free touched it.
  auto* borrowing = New<TObjectListEvent>(false);
  borrowing->Add(&kept);
  borrowing->Clear();
  borrowing->Free();
  EXPECT_EQ(g_freed, 0);
}

// The log shows "begin" from BeginUpdate, then only "attached 0" for the Add: ResetEvents cleared
// the added and change handlers but kept the attached and update ones, and it reset the update
// count, so the Add is not deferred.
TEST(ObjectListEventTest, ResetEventsKeepsAttachedAndUpdateHandlers) {
  auto* list = New<TObjectListEvent>();
  Recorder rec;
  rec.Watch(*list);
  list->BeginUpdate();
  list->ResetEvents();
  EXPECT_EQ(list->UpdateCount(), 0);
  list->Add(New<TPlain>());
  EXPECT_EQ(rec.log, (Log{"begin", "attached 0"}));
  list->Free();
}

using test::FreeMessage;

TEST(ObjectListEventTest, ReferenceCountingCanBeSwitchedOn) {
  auto* list = New<TObjectListEvent>();
  Ref<IInterface> held(static_cast<IInterface*>(list));
  // While held adds a second reference, Free is refused and the message carries the count 2.
  EXPECT_EQ(FreeMessage(list), "Interface wird noch referenziert! 2 Klasse: TObjectListEvent");
  held = nullptr;
  // An owned list keeps one unit for its owner, so dropping the last outside reference does not
  // free it.
  EXPECT_EQ(list->RefCount(), 1) << "owned: the owner's unit stays";

  g_freed = 0;
  list->Add(New<TPlain>());
  // From here on the list is counted: dropping the returned reference frees the list and its owned
  // item.
  Ref<IInterface> counted = list->EnableRefCounting();
  EXPECT_TRUE(list->RefCounted());
  EXPECT_TRUE(list->SupportsInterface(IInterface::IID));
  // A counted list answers IInterface but not IHasOwner.
  EXPECT_FALSE(list->SupportsInterface(IHasOwner::IID));
  counted = nullptr;  // the last reference frees the list and its item
  EXPECT_EQ(g_freed, 1);
}

// Records the owner-cleared and freed events of TOwnedItem; each test clears it first.
std::vector<std::string> g_log;

// An owned item (freed by its list) that logs when its owner is cleared and when it is freed.
class TOwnedItem : public Implements<TSwitchableReference, IHasOwner> {
  OST_CLASS(TOwnedItem, TSwitchableReference)

 public:
  explicit TOwnedItem(std::string name) : name_(std::move(name)) {}
  ~TOwnedItem() override { g_log.push_back(name_ + " freed"); }
  Ref<IInterface> GetOwner() override { return owner_; }
  // Logs only when the owner is set to null, so the log shows when a list clears an item's owner.
  void SetOwner(const Ref<IInterface>& owner) override {
    owner_ = owner;
    if (!owner) g_log.push_back(name_ + " owner cleared");
  }

 private:
  std::string name_;
  // A counted reference to the owner; the owner's count rises while an item holds it.
  Ref<IInterface> owner_;
};

// The expected g_log shows Clear working from the last item to the first, clearing each item's
// owner before freeing it, all inside one begin/end pair with no deleting events.
TEST(OwnerListTest, OwningListsSetTheOwnerAndClearItBeforeFreeing) {
  g_log.clear();
  auto* list = New<TOwnerList>();
  auto* a = New<TOwnedItem>("a");
  auto* b = New<TOwnedItem>("b");
  list->Add(a);
  list->Add(b);
  // An owning TOwnerList sets itself as the owner of each added item.
  EXPECT_EQ(a->GetOwner().get(), static_cast<IInterface*>(list));
  Recorder rec;
  rec.Watch(*list);
  list->Clear();
  EXPECT_EQ(rec.log, (Log{"begin", "end", "change"})) << "no deleting event per item";
  EXPECT_EQ(g_log, (Log{"b owner cleared", "b freed", "a owner cleared", "a freed"}));
  // Back to 1 because each item's owner_ reference to the list was released before the item was
  // freed.
  EXPECT_EQ(list->RefCount(), 1) << "the items' owner references are gone";
  list->Free();
}

TEST(OwnerListTest, NonOwningListsLeaveTheOwnerAlone) {
  g_log.clear();
  auto* borrowing = New<TOwnerList>(false);
  auto* a = New<TOwnedItem>("a");
  // Under a non-owning list the owner set elsewhere survives Add and Clear, and g_log stays empty.
  const Ref<IInterface> elsewhere = Make<THasOwnerImplement>();
  a->SetOwner(elsewhere);
  borrowing->Add(a);
  EXPECT_EQ(a->GetOwner(), elsewhere);
  borrowing->Clear();
  EXPECT_EQ(a->GetOwner(), elsewhere);
  EXPECT_TRUE(g_log.empty());
  borrowing->Free();
  // The borrowing list neither clears nor frees a, so the test drops a's reference to elsewhere
  // and frees a itself.
  a->SetOwner(nullptr);
  a->Free();
}

TEST(OwnerListTest, FreeingAReferencedOwnerListRaisesAfterClearing) {
  g_log.clear();
  auto* list = New<TOwnerList>();
  list->Add(New<TOwnedItem>("a"));
  Ref<IInterface> held(static_cast<IInterface*>(list));
  // Free on a referenced owner list clears the items first and only then refuses, so the count is
  // already 0.
  EXPECT_EQ(FreeMessage(list), "Interface wird noch referenziert! 2 Klasse: TOwnerList");
  EXPECT_EQ(list->GetCount(), 0) << "the items went before the check";
  held = nullptr;
  // With the extra reference gone, the second Free succeeds.
  list->Free();
}

TEST(OwnerToolsTest, OwnerChains) {
  // item -> middle -> top, where only top offers IHasOwner's sibling interface ISelf (via a list).
  auto* list = New<TOwnerList>();
  // Builds the chain item -> middle -> list; only middle and item carry IHasOwner.
  Ref<IHasOwner> middle = Make<THasOwnerImplement>();
  middle->SetOwner(Ref<IInterface>(static_cast<IInterface*>(list)));
  Ref<IHasOwner> item = Make<THasOwnerImplement>();
  item->SetOwner(QueryAs<IInterface>(middle.get()));

  EXPECT_EQ(GetInterfaceOwner(QueryAs<IInterface>(item.get())), QueryAs<IInterface>(middle.get()));
  // TrySetOwner answers true for an object with IHasOwner and false for the list, which lacks it.
  EXPECT_TRUE(TrySetOwner(QueryAs<IInterface>(item.get()), QueryAs<IInterface>(middle.get())));
  EXPECT_FALSE(TrySetOwner(Ref<IInterface>(static_cast<IInterface*>(list)), nullptr)) << "a list has no IHasOwner";

  Ref<IHasOwner> found;
  // Walks from item's owner onward and stops at middle, the first owner that supports IHasOwner.
  EXPECT_TRUE(FindOwnerSupporting(item, found)) << "middle itself supports IHasOwner";
  EXPECT_EQ(QueryAs<IInterface>(found.get()), QueryAs<IInterface>(middle.get()));
  Ref<IInterface> none;
  // Nothing in the chain offers ISelf, so the search fails and the out reference stays null.
  EXPECT_FALSE(FindOwnerSupporting(item, ISelf::IID, none)) << "the chain ends at the list";
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(GetOwnerSupporting(item, IInterface::IID), QueryAs<IInterface>(middle.get()));
  EXPECT_EQ(GetObjectOfInterface(nullptr), nullptr);
  // THasOwnerImplement offers no ISelf, so the class check fails even for TObject and the owner
  // search for that class answers null.
  EXPECT_FALSE(IsObjectOfClass(QueryAs<IInterface>(item.get()), TObject::StaticClass())) << "no ISelf";
  EXPECT_EQ(FindOwnerObjectOfClass(QueryAs<IInterface>(item.get()), TObject::StaticClass()), nullptr);
  // Drops middle's reference to the list so that list->Free is not refused.
  middle->SetOwner(nullptr);
  list->Free();
}

}  // namespace
}  // namespace ost
