/*
 * Tests the interface tree with a fixture of eleven TNode items, each of which counts its
 * destruction in g_freed so ownership and freeing can be checked by number. Navigation helpers are
 * checked against the pre-order A, A1, A1a, A2, B, B1, B1a, B1b, B1c, B2, C; then moving, removing
 * and replacing items, the notifications every list of a tree sends to that tree, delivery of
 * worker-thread changes on the main thread, and how long items and child lists live once
 * references go. A last part adds items of a separate ITreeItem implementation to show that walks
 * handle them too.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "framework/CustomTree.h"
#include "framework/OwnerTools.h"
#include "framework/TreeTools.h"
#include "platform/MainThread.h"

namespace ost {
namespace {

// Reset at the start of each test that counts frees, before anything is built.
int g_freed = 0;

class TNode : public Implements<TCustomTreeItem, ICloneable> {
  OST_CLASS(TNode, TCustomTreeItem)

 public:
  explicit TNode(std::string name = "") : Name(std::move(name)) {}
  // Every destroyed node adds one, whoever frees it.
  ~TNode() override { ++g_freed; }
  // The copy's name gets an apostrophe so a cloned move can be told apart from its original.
  Ref<IInterface> Clone() override { return QueryAs<IInterface>(New<TNode>(Name + "'")); }
  std::string Name;
};

Ref<ITreeItem> Add(const Ref<ITreeItemList>& list, const std::string& name) {
  Ref<ITreeItem> node(New<TNode>(name));
  list->Add(node);
  return node;
}

// Casts GetSelf straight to TNode, so it is meant for TNode items only; a nil item gives "nil".
std::string NameOf(const Ref<ITreeItem>& item) { return item ? static_cast<TNode*>(item->GetSelf())->Name : "nil"; }

std::vector<std::string> Names(const Ref<ITreeItemList>& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list->GetCount(); ++i) out.push_back(NameOf(list->GetItem(i)));
  return out;
}

using V = std::vector<std::string>;

// A  (A1 (A1a), A2),  B (B1 (B1a, B1b, B1c), B2),  C
class TreeTest : public testing::Test {
 protected:
  void SetUp() override {
    g_freed = 0;
    tree = Make<TInterfacedTree>();
    root = tree->GetItems();
    A = Add(root, "A");
    A1 = Add(A->GetChildren(), "A1");
    Add(A1->GetChildren(), "A1a");
    Add(A->GetChildren(), "A2");
    B = Add(root, "B");
    B1 = Add(B->GetChildren(), "B1");
    for (const char* n : {"B1a", "B1b", "B1c"}) Add(B1->GetChildren(), n);
    Add(B->GetChildren(), "B2");
    C = Add(root, "C");
  }
  Ref<ITreeItem> Find(const std::string& name) {
    // Linear pre-order search; gives the first item with that name, or nullptr.
    for (Ref<ITreeItem> i = TTreeImplement::GetFirst(tree); i; i = TTreeImplement::GetNext(tree, i, true))
      if (NameOf(i) == name) return i;
    return nullptr;
  }

  Ref<ITree> tree;
  Ref<ITreeItemList> root;
  Ref<ITreeItem> A, A1, B, B1, C;
};

TEST_F(TreeTest, NextAndPreviousWalkInPreOrder) {
  const V preOrder = {"A", "A1", "A1a", "A2", "B", "B1", "B1a", "B1b", "B1c", "B2", "C"};
  V forward;
  for (Ref<ITreeItem> i = TTreeImplement::GetFirst(tree); i; i = TTreeImplement::GetNext(tree, i, true))
    forward.push_back(NameOf(i));
  EXPECT_EQ(forward, preOrder);

  V backward;
  // Walking back from the last item and prepending each name must rebuild the same pre-order list.
  for (Ref<ITreeItem> i = TTreeImplement::GetLast(tree); i; i = TTreeImplement::GetPrevious(tree, i))
    backward.insert(backward.begin(), NameOf(i));
  EXPECT_EQ(backward, preOrder);

  V enumerated;
  TITreeEnumerator e = tree.As<ITreeEnumerable>()->GetEnumerator();
  // A new enumerator stands before the first item, so Current is nil until the first MoveNext.
  EXPECT_EQ(e.Current(), nullptr);
  while (e.MoveNext()) enumerated.push_back(NameOf(e.Current()));
  EXPECT_EQ(enumerated, preOrder);
  EXPECT_EQ(CountItems(tree), 11);
}

TEST_F(TreeTest, TreeEnumeratorMoveNextWalksEveryItemOnce) {
  V enumerated;
  TITreeEnumerator e = tree.As<ITreeEnumerable>()->GetEnumerator();
  while (TreeEnumeratorMoveNext(e)) enumerated.push_back(NameOf(e.Current()));
  EXPECT_EQ(enumerated, (V{"A", "A1", "A1a", "A2", "B", "B1", "B1a", "B1b", "B1c", "B2", "C"}));
  // A call past the end keeps answering false, with Current left nil.
  EXPECT_FALSE(TreeEnumeratorMoveNext(e)) << "stays at the end";
  EXPECT_EQ(e.Current(), nullptr);

  Ref<ITree> empty = Make<TInterfacedTree>();
  TITreeEnumerator none = empty.As<ITreeEnumerable>()->GetEnumerator();
  EXPECT_FALSE(TreeEnumeratorMoveNext(none));
}

TEST_F(TreeTest, NavigationCases) {
  struct Row {
    const char* what;
    std::string got;
    const char* expected;
  } rows[] = {
      {"next of a deep last item: the nearest ancestor's sibling", NameOf(TTreeImplement::GetNext(tree, Find("A1a"), true)), "A2"},
      {"next without going into children", NameOf(TTreeImplement::GetNext(tree, A, false)), "B"},
      {"next after the last item", NameOf(TTreeImplement::GetNext(tree, C, true)), "nil"},
      {"next of nil is the first", NameOf(TTreeImplement::GetNext(tree, nullptr, true)), "A"},
      {"previous of a first child is its parent", NameOf(TTreeImplement::GetPrevious(tree, A1)), "A"},
      {"previous of B is A's deepest last descendant", NameOf(TTreeImplement::GetPrevious(tree, B)), "A2"},
      {"previous of C", NameOf(TTreeImplement::GetPrevious(tree, C)), "B2"},
      {"previous of the first item", NameOf(TTreeImplement::GetPrevious(tree, A)), "nil"},
      {"last descendant", NameOf(TTreeImplement::GetLastDescendant(A)), "A2"},
      {"last descendant of a leaf", NameOf(TTreeImplement::GetLastDescendant(C)), "nil"},
      {"first child or next sibling, with children", NameOf(TTreeImplement::GetFirstChildOrNextSibling(B)), "B1"},
      {"first child or next sibling, leaf", NameOf(TTreeImplement::GetFirstChildOrNextSibling(Find("B1a"))), "B1b"},
      {"previous sibling", NameOf(TTreeImplement::GetPreviousSibling(Find("B1c"))), "B1b"},
      {"last child", NameOf(GetLastChild(B1)), "B1c"},
      {"parent of a root item", NameOf(GetParentItem(A)), "nil"},
      {"parent", NameOf(GetParentItem(Find("B1b"))), "B1"},
      {"index path", GetIndexPath(Find("B1c")), "2.1.3"},
      {"index path of a root item", GetIndexPath(C), "3"},
      {"nil path", GetIndexPath(nullptr), ""},
      {"nil navigation", NameOf(TTreeImplement::GetNextSibling(nullptr)), "nil"},
  };
  // Index paths are 1-based positions joined by dots: B1c is item 3 of B1, which is item 1 of B,
  // item 2 of the root, hence 2.1.3.
  for (const auto& r : rows) EXPECT_EQ(r.got, r.expected) << r.what;

  // The last argument lets deeper descendants count: B1a is B's grandchild, so only the recursive
  // check holds.
  EXPECT_TRUE(IsChildOf(Find("B1a"), B, true));
  EXPECT_FALSE(IsChildOf(Find("B1a"), B, false));
  EXPECT_TRUE(IsLastInBranch(Find("B1c"), B1, true));
  EXPECT_FALSE(IsLastInBranch(Find("B1b"), B1, true));
  EXPECT_FALSE(IsLastInBranch(C, B, true)) << "no next item, and C is not inside B";
  EXPECT_TRUE(IsLastInBranch(Find("A1a"), A1, true)) << "the next item A2 is outside A1";
  EXPECT_TRUE(SameObject(GetTree(Find("B1b")), tree));
  EXPECT_TRUE(SameObject(GetTreeOfList(B1->GetChildList()), tree));
  EXPECT_TRUE(SameObject(GetTreeOfList(root), tree));
  EXPECT_EQ(IndexOfItem(Find("B2")), 1);
  EXPECT_EQ(FindOwnerObjectOfClass(QueryAs<IInterface>(Find("B1b").get()), TCustomTreeItem::StaticClass()),
            B1->GetSelf())
      << "climbs list, item";
  EXPECT_TRUE(IsObjectOfClass(QueryAs<IInterface>(A.get()), TNode::StaticClass()));

  std::vector<std::string> visited;
  std::string stopAt = "B";
  // With children left out only A, B and C are offered; the callback answers 7 at B, the walk
  // stops there and returns that 7.
  const int stopped = ForEachTreeItem(
      tree,
      [&visited](const Ref<ITreeItem>& item, void* data) {
        visited.push_back(NameOf(item));
        return NameOf(item) == *static_cast<std::string*>(data) ? 7 : 0;
      },
      false, &stopAt);
  EXPECT_EQ(stopped, 7);
  EXPECT_EQ(visited, (V{"A", "B"})) << "without children, stopping at the first non-zero answer";
}

TEST_F(TreeTest, MoveItemsWithinOneListKeepsTheirOrder) {
  Ref<ITreeItem> D = Add(root, "D");
  Ref<ITreeItemList> selection = tree->CreateItemList();
  selection->Add(A);
  selection->Add(B);
  EXPECT_TRUE(SameObject(A->GetOwner(), root)) << "a selection leaves the owner";
  // Index 4 is past the end of the four-item root, so A and B are appended in their selection
  // order after C and D.
  TTreeImplement::MoveItems(selection, root, false, 4);
  EXPECT_EQ(Names(root), (V{"C", "D", "A", "B"}));
  EXPECT_EQ(g_freed, 0);
  EXPECT_EQ(GetIndexPath(Find("B1c")), "4.1.3") << "children moved along";

  selection->Clear();
  selection->Add(C);
  // -1 appends: C leaves the root and becomes A's last child.
  TTreeImplement::MoveItems(selection, A->GetChildren(), false, -1);
  EXPECT_EQ(Names(root), (V{"D", "A", "B"}));
  EXPECT_EQ(Names(A->GetChildList()), (V{"A1", "A2", "C"}));
  EXPECT_TRUE(SameObject(C->GetOwner(), A->GetChildList())) << "the owning destination takes ownership";

  // With cloning, C stays under A and a copy named C' goes in at index 0 of the root.
  TTreeImplement::MoveItems(selection, root, true, 0);
  EXPECT_EQ(Names(root), (V{"C'", "D", "A", "B"})) << "a clone is inserted, the original stays";
  EXPECT_EQ(Names(A->GetChildList()), (V{"A1", "A2", "C"}));
}

TEST_F(TreeTest, RemoveItemKeepChildrenFreesOnlyTheItem) {
  TNode* b1 = static_cast<TNode*>(B1->GetSelf());
  B1 = nullptr;
  // The fixture's B1 reference is dropped and a new one made from the object, so after the call
  // this is the last reference and releasing it frees B1.
  Ref<ITreeItem> item(b1);
  RemoveItemKeepChildren(item);
  item = nullptr;
  EXPECT_EQ(g_freed, 1);
  // B1's three children take its place in B's list, ahead of B2, and now have that list as owner.
  EXPECT_EQ(Names(B->GetChildList()), (V{"B1a", "B1b", "B1c", "B2"}));
  EXPECT_TRUE(SameObject(Find("B1b")->GetOwner(), B->GetChildList()));
}

TEST_F(TreeTest, SetItemThenDeleteFreesTheNewItemOnce) {
  Ref<ITreeItemList> list = B->GetChildList();
  // SetItem frees the item it replaces, so B2 is gone at once.
  list->SetItem(1, Ref<ITreeItem>(New<TNode>("X")));
  EXPECT_EQ(g_freed, 1) << "B2 replaced";
  EXPECT_EQ(Names(list), (V{"B1", "X"}));
  list->Delete(1);
  EXPECT_EQ(g_freed, 2);
  Ref<ITreeItem> b1 = B1;
  B1 = nullptr;
  DeleteItem(b1);
  EXPECT_EQ(b1, nullptr) << "the caller's reference is cleared";
  EXPECT_EQ(g_freed, 6) << "B1 and its three children";
  list = nullptr;  // a child list still referenced cannot be freed with its item
  dynamic_cast<TCustomTree*>(tree->GetSelf())->Clear();
  // Dropping the fixture's references lets the cleared A, A1, A1a, A2, B and C go, six more.
  A = B = C = A1 = nullptr;
  EXPECT_EQ(g_freed, 12) << "the eleven items and X";
}

struct Listener {
  std::vector<std::string> log;
  void Hear(const std::string& what, void* param) {
    auto* info = static_cast<TTreeChangeNotifierInfo*>(param);
    // Each entry holds the event, the index from the info and, when one is given, the item's name.
    log.push_back(what + " " + std::to_string(info->Index) + (info->Item ? " " + NameOf(info->Item) : ""));
  }
  void Change(const Ref<IInterface>&, void* p, std::int32_t) { Hear("change", p); }
  void Added(const Ref<IInterface>&, void* p, std::int32_t) { Hear("added", p); }
  void Deleting(const Ref<IInterface>&, void* p, std::int32_t) { Hear("deleting", p); }
  void Changed(const Ref<IInterface>&, void* p, std::int32_t) { Hear("changed", p); }
  void Attached(const Ref<IInterface>&, void* p, std::int32_t) { Hear("attached", p); }
  void Watch(const Ref<ITree>& tree) {
    const auto n = tree.As<ITreeNotifiers>();
    n->GetOnChange()->AddListener(0, TChangeNotifyEvent::Of<&Listener::Change>(this));
    n->GetOnItemAdded()->AddListener(0, TChangeNotifyEvent::Of<&Listener::Added>(this));
    n->GetOnItemDeleting()->AddListener(0, TChangeNotifyEvent::Of<&Listener::Deleting>(this));
    n->GetOnItemChanged()->AddListener(0, TChangeNotifyEvent::Of<&Listener::Changed>(this));
    n->GetOnItemAttached()->AddListener(0, TChangeNotifyEvent::Of<&Listener::Attached>(this));
  }
};

TEST_F(TreeTest, NotificationsFromEveryListOfTheTree) {
  Listener l;
  l.Watch(tree);
  Add(root, "D");
  // D becomes index 3 of the root; the attach comes before the add, and the tree-wide change with
  // index -1 comes last.
  EXPECT_EQ(l.log, (V{"attached 3 D", "added 3 D", "change -1"}));
  l.log.clear();
  Ref<ITreeItem> x = Add(C->GetChildren(), "X");
  EXPECT_EQ(l.log, (V{"attached 0 X", "added 0 X", "change -1"})) << "a new child list reports to the tree";
  l.log.clear();
  static_cast<TNode*>(x->GetSelf())->Changed();
  EXPECT_EQ(l.log, (V{"changed 0 X", "change -1"}));
  l.log.clear();
  C->GetChildList()->Delete(0);
  // A deletion reports only the index, with no item.
  EXPECT_EQ(l.log, (V{"deleting 0", "change -1"}));

  const auto notifiers = tree.As<ITreeNotifiers>();
  l.log.clear();
  notifiers->BeginUpdate();
  Add(root, "E");
  notifiers->EndUpdate();
  EXPECT_EQ(l.log, (V{"attached 4 E", "added 4 E", "change -1"})) << "item notifications still fire, the change once at the end";
  l.log.clear();
  notifiers->BeginUpdate();
  notifiers->EndUpdate();
  notifiers->EndUpdate();
  EXPECT_EQ(l.log, (V{"change -1"})) << "EndUpdate fires a change even when nothing changed; an extra one is ignored";
  l.log.clear();
  A = B = C = A1 = B1 = nullptr;
  dynamic_cast<TCustomTree*>(tree->GetSelf())->Clear();
  EXPECT_EQ(l.log, (V{"change -1"})) << "clearing: one change, no deleting per item";
  EXPECT_EQ(g_freed, 13) << "eleven items, D and E; X lives on in the test's reference";
}

TEST_F(TreeTest, WorkerThreadChangesAreReportedOnTheMainThread) {
  Listener l;
  l.Watch(tree);
  std::atomic<bool> done{false};
  std::atomic<std::size_t> heardBeforeReturn{0};
  std::thread worker([&] {
    Add(root, "W");
    // Read on the worker as Add returns: 3 entries mean all three notifications were delivered
    // before Add went on.
    heardBeforeReturn = l.log.size();
    done = true;
  });
  while (!done) CheckSynchronize(10);
  // Joined only once the pump loop has seen the worker finish.
  worker.join();
  EXPECT_EQ(heardBeforeReturn, 3u) << "the worker waited for each delivery";
  EXPECT_EQ(l.log, (V{"attached 3 W", "added 3 W", "change -1"}));
}

TEST(CustomTreeTest, FreeingAReferencedTreeRaisesAndAnOwnedTreeFreesItsItems) {
  g_freed = 0;
  // A TObjectTree is ended by Free rather than by its count; root is released first so only the
  // reference below holds it.
  auto* tree = New<TObjectTree>();
  Ref<ITreeItemList> root = tree->GetItems();
  Add(Add(root, "A")->GetChildren(), "A1");
  root = nullptr;
  {
    Ref<ITree> held(tree);
    try {
      // While held exists, Free must throw; FAIL marks the case where it returned.
      tree->Free();
      FAIL();
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Interface wird noch referenziert! 2 TObjectTree");
    }
  }
  // With held gone the same call succeeds and frees A and A1.
  tree->Free();
  EXPECT_EQ(g_freed, 2);
}

TEST(CustomTreeTest, ALooseItemWithChildrenIsFreedByItsLastReference) {
  // The child lists point back at their items without a count, so nothing holds the item but us.
  g_freed = 0;
  {
    const Ref<ITreeItem> loose(New<TNode>("loose"));
    Add(Add(loose->GetChildren(), "child")->GetChildren(), "grandchild");
    Add(loose->GetChildren(), "second");
    EXPECT_EQ(loose->GetChildList()->GetOwner(), loose.As<IInterface>());
  }
  EXPECT_EQ(g_freed, 4) << "the item, its children and its grandchild";
}

TEST(CustomTreeTest, AChildListHeldBeyondItsItemIsEmptiedAndForgetsIt) {
  g_freed = 0;
  Ref<ITreeItemList> children;
  {
    const Ref<ITreeItem> item(New<TNode>("item"));
    children = item->GetChildren();
    Add(children, "child");
  }
  EXPECT_EQ(g_freed, 2) << "the item goes although its child list is held";
  EXPECT_EQ(children->GetCount(), 0);
  EXPECT_FALSE(children->GetOwner()) << "no link to the freed item";

  // Freeing the children of an item whose list someone holds does not refuse either.
  const Ref<ITreeItem> item(New<TNode>("other"));
  const Ref<ITreeItemList> held = item->GetChildren();
  Add(held, "child");
  // FreeChildren takes the list away from the item although held still references it, emptying it
  // instead of throwing.
  EXPECT_NO_THROW(item->FreeChildren());
  EXPECT_FALSE(item->GetChildList());
  EXPECT_EQ(held->GetCount(), 0);
  EXPECT_EQ(g_freed, 3);
  children = nullptr;  // the held lists are freed by their last references; ASan reports a leak otherwise
}

TEST(CustomTreeTest, ARootListHeldBeyondTheTreeIsFreedByItsLastReference) {
  g_freed = 0;
  Ref<ITreeItemList> root;
  {
    Ref<ITree> tree = Make<TInterfacedTree>();
    root = tree->GetItems();
    Add(root, "A");
  }
  EXPECT_EQ(g_freed, 1) << "the tree's end frees its items";
  EXPECT_EQ(root->GetCount(), 0);
  root = nullptr;  // frees the list; ASan reports a leak otherwise
}

}  // namespace
}  // namespace ost

namespace ost {
namespace {

// An item of another implementation: walks fall back from the plain-pointer path to the interfaces.
class TForeignItem : public Implements<TInterfaceImp, ITreeItem> {
  OST_CLASS(TForeignItem, TInterfaceImp)

 public:
  // This item owns its child list by raw pointer and frees it itself.
  ~TForeignItem() override {
    if (children_) children_->Free();
  }
  Ref<IInterface> GetOwner() override { return owner_; }
  void SetOwner(const Ref<IInterface>& owner) override { owner_ = owner; }
  // Made on first request with this item as owner, so walks can climb from a child back to it.
  Ref<ITreeItemList> GetChildren() override {
    if (!children_) {
      children_ = New<TCustomTreeItemList>(true);
      children_->SetOwner(QueryAs<IInterface>(this));
    }
    return Ref<ITreeItemList>(children_);
  }
  // Nulled after freeing so GetChildList and HasChildren then see no list.
  void FreeChildren() override {
    if (children_) children_->Free();
    children_ = nullptr;
  }
  Ref<ITreeItemList> GetChildList() override { return Ref<ITreeItemList>(children_); }
  TObject* GetSelf() override { return this; }
  bool HasChildren() override { return children_ && children_->GetCount() > 0; }

 private:
  Ref<IInterface> owner_;
  TCustomTreeItemList* children_ = nullptr;
};

TEST(CustomTreeTest, WalksThroughItemsOfAnotherImplementation) {
  Ref<ITree> tree = Make<TInterfacedTree>();
  Ref<ITreeItemList> root = tree->GetItems();
  Add(root, "A");
  Ref<ITreeItem> foreign(New<TForeignItem>());
  root->Add(foreign);
  Add(foreign->GetChildren(), "F1");
  Add(Add(foreign->GetChildren(), "F2")->GetChildren(), "F2a");
  Add(root, "C");

  std::vector<std::string> forward;
  for (Ref<ITreeItem> i = TTreeImplement::GetFirst(tree); i; i = TTreeImplement::GetNext(tree, i, true))
    forward.push_back(dynamic_cast<TNode*>(i->GetSelf()) ? NameOf(i) : "F");
  EXPECT_EQ(forward, (V{"A", "F", "F1", "F2", "F2a", "C"}));
  std::vector<std::string> backward;
  for (Ref<ITreeItem> i = TTreeImplement::GetLast(tree); i; i = TTreeImplement::GetPrevious(tree, i))
    backward.insert(backward.begin(), dynamic_cast<TNode*>(i->GetSelf()) ? NameOf(i) : "F");
  EXPECT_EQ(backward, forward);
  // The foreign item is root item 2, F2 its second child and F2a F2's first, giving 2.2.1.
  EXPECT_EQ(GetIndexPath(foreign->GetChildList()->GetItem(1)->GetChildList()->GetItem(0)), "2.2.1");
}

}  // namespace
}  // namespace ost
