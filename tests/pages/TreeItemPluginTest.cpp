/*
 * Exercises the streamed form of tree-item plug-ins and the item lists that hold them. Test items
 * are built into a tree's root list with Add, written into bytes with WriteStreamableTree, and
 * read back through ReadStreamableTree into a fresh tree, whose shape Dump turns into a string to
 * compare. CreateKnown stands for a reader that knows only some classes, so the tests can check
 * that unknown items are passed over together with everything stored beneath them. Further tests
 * cover cloning, child-list ownership, change events, creation by registered name and copying one
 * item's data into another.
 */
#include <gtest/gtest.h>

#include <string>

#include "pages/PagesTestTools.h"
#include "pages/TreeItemPlugin.h"
#include "persistence/PluginStreaming.h"

namespace ost {
namespace {

using test::Bytes;

// A node with one text in its own data sub-chunk. Trailer, when set, is written after that sub-chunk
// and never read: stored data longer than what the class reads.
class TTestNode : public TCustomTreeItemPlugin {
  OST_CLASS(TTestNode, TCustomTreeItemPlugin)

 public:
  std::string Text, Trailer;
  bool FailSave = false;

  // Text goes inside its own sub-chunk and the trailer after it, so a reader has to step past
  // bytes the class never reads. The failure flag is reported only after everything is written, so
  // a failing save still leaves a complete stream.
  bool SaveToZirpStream(IZirpStream& stream) override {
    TWriteSubChunkScope data(stream);
    stream.WriteString(Text);
    data.Close();
    if (!Trailer.empty()) stream.WriteString(Trailer);
    return !FailSave;
  }
  // Reads only the sub-chunk that the save wrote first; any trailer is left for the caller to pass
  // over.
  bool LoadFromZirpStream(IZirpStream& stream) override {
    TReadSubChunkScope data(stream);
    Text = stream.ReadString();
    return true;
  }
};

// A node the reader does not know.
class TForeignNode : public TTestNode {
  // Shares TTestNode's stored layout, but CreateKnown refuses its class name, so reading treats
  // its records as unknown.
  OST_CLASS(TForeignNode, TTestNode)
};

// A node without data of its own.
class TBareNode : public TCustomTreeItemPlugin {
  // Stores no text, so NodeOf answers null for it and Dump prints its class name instead.
  OST_CLASS(TBareNode, TCustomTreeItemPlugin)
};

// Null when the item's object is neither a TTestNode nor a class derived from it.
TTestNode* NodeOf(const Ref<ITreeItem>& item) { return dynamic_cast<TTestNode*>(item->GetSelf()); }

// The class must be TTestNode or derive from it, because the cast result is used unchecked to set
// the text.
Ref<ITreeItem> Add(const Ref<ITreeItemList>& list, const std::string& text, TClass cls = TTestNode::StaticClass()) {
  Ref<ITreeItem> item = CreateTreeItemPlugin(cls);
  NodeOf(item)->Text = text;
  list->Add(item);
  return item;
}

// "a(b(c) d) e": texts in list order, children in brackets.
std::string Dump(const Ref<ITreeItemList>& list) {
  std::string out;
  // The null check on the list covers items whose child list is absent.
  for (int i = 0; list && i < list->GetCount(); ++i) {
    const Ref<ITreeItem> item = list->GetItem(i);
    if (i > 0) out += ' ';
    TTestNode* node = NodeOf(item);
    out += node ? node->Text : std::string(item->GetSelf()->ClassName());
    // For a tree where a holds b and e, and b holds c and d, this recursion gives "a(b(c d) e)".
    if (item->HasChildren()) out += "(" + Dump(item->GetChildList()) + ")";
  }
  return out;
}

// Knows TTestNode and TBareNode, not TForeignNode.
Ref<ITreeItem> CreateKnown(const std::string& name, const Ref<ITreeItemList>&) {
  // Names are compared exactly, letter case included; any other name gives null, which the reader
  // takes as an unknown item to skip.
  for (TClass cls : {TTestNode::StaticClass(), TBareNode::StaticClass()})
    if (name == cls->ClassName()) return CreateTreeItemPlugin(cls);
  return nullptr;
}

// The result flag is optional; the bytes are answered whether or not the write succeeded.
Bytes Write(const Ref<ITreeItemList>& list, bool* result = nullptr) {
  return test::WrittenBytes([&](IZirpStream& z) {
    const bool ok = WriteStreamableTree(list, z);
    if (result) *result = ok;
  });
}

// Reads the bytes into a new list; answers its dump and checks that the whole input was read.
std::string ReadBack(const Bytes& bytes) {
  const Ref<TInterfacedTree> tree = Make<TInterfacedTree>();
  const Ref<ITreeItemList> list = tree->GetItems();
  // end is the stream position when reading stopped, so equality with the byte count means nothing
  // was left unread.
  const std::int64_t end = test::ReadBytes(bytes, [&](IZirpStream& z) { EXPECT_TRUE(ReadStreamableTree(list, z, CreateKnown)); });
  EXPECT_EQ(end, static_cast<std::int64_t>(bytes.size()));
  return Dump(list);
}

class TreeStreamingTest : public test::TPagesServicesTest {
 protected:
  // Trees free their root lists; a counted owning list would be held by its own items.
  Ref<TInterfacedTree> tree = Make<TInterfacedTree>();
  // The root list of the fixture's tree; items added here belong to that tree.
  Ref<ITreeItemList> list = tree->GetItems();
};

TEST_F(TreeStreamingTest, EmptyListAndOneItemAreStoredAsTheLayoutSays) {
  // An empty list is written as a list chunk holding only its count, wrapped in one more
  // sub-chunk.
  EXPECT_EQ(Write(list), test::SubChunk(test::SubChunk({0, 0, 0, 0})));
  EXPECT_EQ(ReadBack(Write(list)), "");

  list->Add(CreateTreeItemPlugin(TBareNode::StaticClass()));
  Bytes item;
  test::PutString(item, "TBareNode");
  Bytes content;
  test::PutInt(content, 1);
  test::Append(content, test::SubChunk(item));
  content.push_back(0);  // no children
  // One item is written as the count, then the item's sub-chunk holding its class name, then the
  // children flag.
  EXPECT_EQ(Write(list), test::SubChunk(test::SubChunk(content)));
  EXPECT_EQ(ReadBack(Write(list)), "TBareNode");
}

TEST_F(TreeStreamingTest, ThreeLevelTreeReadsBackInShapeAndOrder) {
  const Ref<ITreeItem> a = Add(list, "a");
  const Ref<ITreeItem> b = Add(a->GetChildren(), "b");
  Add(b->GetChildren(), "c");
  Add(b->GetChildren(), "d");
  Add(a->GetChildren(), "e");
  Add(list, "f");
  bool ok = false;
  const Bytes bytes = Write(list, &ok);
  EXPECT_TRUE(ok);
  // The dump shows that both depth and sibling order survive the round trip.
  EXPECT_EQ(ReadBack(bytes), "a(b(c d) e) f");
  // Reading appends to what the list holds.
  Add(list, "x");
  // The same bytes are read into a list that already holds the tree and x; the read items come
  // after x instead of replacing anything.
  test::ReadBytes(bytes, [&](IZirpStream& z) { ReadStreamableTree(list, z, CreateKnown); });
  EXPECT_EQ(Dump(list), "a(b(c d) e) f x a(b(c d) e) f");
}

TEST_F(TreeStreamingTest, SkippedItemsTakeTheirStoredChildrenWithThem) {
  // An unknown class, at the top and inside a child list, with children and grandchildren of known
  // classes; and stored data longer than what the class reads.
  const Ref<ITreeItem> a = Add(list, "a", TForeignNode::StaticClass());
  Add(Add(a->GetChildren(), "a1")->GetChildren(), "a1x");
  const Ref<ITreeItem> b = Add(list, "b");
  NodeOf(b)->Trailer = "never read";
  const Ref<ITreeItem> b1 = Add(b->GetChildren(), "b1", TForeignNode::StaticClass());
  Add(b1->GetChildren(), "b1x");
  Add(b->GetChildren(), "b2");
  Add(list, "c");
  // a is skipped together with a1 and a1x, b1 together with b1x, and b's trailer is stepped over,
  // leaving only b, its child b2, and c.
  EXPECT_EQ(ReadBack(Write(list)), "b(b2) c");
  // A creator that knows nothing reads past everything.
  const Ref<TInterfacedTree> other = Make<TInterfacedTree>();
  const Ref<ITreeItemList> none = other->GetItems();
  const Bytes bytes = Write(list);
  // With no creator at all every item is unknown, yet the reader still consumes the whole input
  // and adds nothing.
  EXPECT_EQ(test::ReadBytes(bytes, [&](IZirpStream& z) { ReadStreamableTree(none, z, nullptr); }),
            static_cast<std::int64_t>(bytes.size()));
  EXPECT_EQ(none->GetCount(), 0);
}

TEST_F(TreeStreamingTest, WriteFailsWhenAnyItemAtAnyDepthFails) {
  const Ref<ITreeItem> a = Add(list, "a");
  const Ref<ITreeItem> a1 = Add(a->GetChildren(), "a1");
  const Ref<ITreeItem> a1x = Add(a1->GetChildren(), "a1x");
  // Each depth fails in turn, and the flag is reset at the end of each pass, so only one item
  // fails at a time.
  for (TTestNode* failing : {NodeOf(a), NodeOf(a1), NodeOf(a1x)}) {
    failing->FailSave = true;
    bool ok = true;
    const Bytes bytes = Write(list, &ok);
    EXPECT_FALSE(ok) << failing->Text;
    // The whole tree still reads back because a failing node writes its data before reporting
    // failure, and the writer goes on with the rest.
    EXPECT_EQ(ReadBack(bytes), "a(a1(a1x))") << "the rest is still written";
    failing->FailSave = false;
  }
}

TEST_F(TreeStreamingTest, DamagedBytesRaiseAndNeverReadOutOfBounds) {
  const Ref<ITreeItem> a = Add(list, "a");
  Add(Add(a->GetChildren(), "b")->GetChildren(), "c");
  Add(list, "d");
  const Bytes bytes = Write(list);
  // Every shortened copy either raises the chunked stream's error or reads a tree.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    // Every proper prefix, from the empty one up to one byte short, is expected to raise.
    const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    const Ref<TInterfacedTree> other = Make<TInterfacedTree>();
    const Ref<ITreeItemList> into = other->GetItems();
    EXPECT_THROW(test::ReadBytes(cut, [&](IZirpStream& z) { ReadStreamableTree(into, z, CreateKnown); }), Exception)
        << n;
  }
  // Child lists nested beyond the limit are damage, not a deep recursion.
  Bytes deep;
  // Each pass wraps the previous level as the child list of one TBareNode, with flag 1 when a list
  // follows and 0 for the innermost, giving kMaxPluginTreeDepth + 2 nested lists.
  for (int level = 0; level <= kMaxPluginTreeDepth + 1; ++level) {
    Bytes content;
    test::PutInt(content, 1);
    Bytes item;
    test::PutString(item, "TBareNode");
    test::Append(content, test::SubChunk(item));
    content.push_back(deep.empty() ? 0 : 1);
    test::Append(content, deep);
    deep = test::SubChunk(content);
  }
  const Ref<TInterfacedTree> other = Make<TInterfacedTree>();
  const Ref<ITreeItemList> into = other->GetItems();
  // The extra wrap matches the outer sub-chunk that Write puts around the list.
  EXPECT_THROW(test::ReadBytes(test::SubChunk(deep), [&](IZirpStream& z) { ReadStreamableTree(into, z, CreateKnown); }),
               EZirpError);
}

TEST_F(TreeStreamingTest, CloneCopiesDataWithoutChildrenAndKeepsCounting) {
  const Ref<ITreeItem> a = Add(list, "a");
  Add(a->GetChildren(), "a1");
  // Cloning goes through ICloneable, and the result is asked again for ITreeItem.
  const Ref<ITreeItem> copy = a.As<ICloneable>()->Clone().As<ITreeItem>();
  ASSERT_TRUE(copy);
  EXPECT_NE(copy->GetSelf(), a->GetSelf());
  EXPECT_EQ(copy->GetSelf()->ClassType(), TTestNode::StaticClass());
  EXPECT_EQ(NodeOf(copy)->Text, "a");
  EXPECT_FALSE(copy->HasChildren());
  // The copy has its own object, the same class and text, no children and no owner, and like its
  // source it is reference-counted.
  EXPECT_FALSE(copy->GetOwner());
  EXPECT_TRUE(static_cast<TCustomTreeItemPlugin*>(copy->GetSelf())->RefCounted());

  // An owner-managed item gives an owner-managed copy, freed by its holder.
  TTestNode* owned = New<TTestNode>();
  owned->Text = "owned";
  Ref<IInterface> ownedCopy = owned->Clone();
  auto* ownedCopyObject = static_cast<TTestNode*>(ownedCopy.As<ITreeItem>()->GetSelf());
  EXPECT_EQ(ownedCopyObject->Text, "owned");
  EXPECT_FALSE(ownedCopyObject->RefCounted());
  // The reference is dropped before Free so that it never names a freed object; the uncounted copy
  // is then freed by hand, like its source.
  ownedCopy = nullptr;
  ownedCopyObject->Free();
  owned->Free();
}

TEST_F(TreeStreamingTest, ChildListsFollowTheHoldingList) {
  // A non-owning holder gives non-owning child lists; an item outside any list gives an owning one.
  const Ref<ITreeItemList> selection = tree->CreateItemList();
  const Ref<ITreeItem> a = CreateTreeItemPlugin(TTestNode::StaticClass());
  selection->Add(a);
  // Giving a the non-owning selection as its owner is what makes a's child list non-owning.
  a->SetOwner(selection);
  EXPECT_FALSE(a->GetChildren()->GetOwnsObjects());
  const Ref<ITreeItem> loose = CreateTreeItemPlugin(TTestNode::StaticClass());
  EXPECT_TRUE(loose->GetChildren()->GetOwnsObjects());
  // GetChildren makes the child list on the first request and answers that same list afterwards;
  // an empty list still counts as having no children.
  EXPECT_EQ(loose->GetChildren(), loose->GetChildren()) << "later requests answer the same list";
  EXPECT_FALSE(loose->HasChildren());
  EXPECT_EQ(loose->GetChildList()->GetOwner(), loose.As<IInterface>());
  loose->FreeChildren();
  // After FreeChildren the child list is gone, so GetChildList answers null.
  EXPECT_FALSE(loose->GetChildList());
  a->FreeChildren();
  selection->Clear();

  // Changes among children reach the tree that holds the parent.
  int added = 0;
  // Holds the count by pointer so that the listener can be a plain member function.
  struct Counter {
    int* count;
    void Added(const Ref<IInterface>&, void*, std::int32_t) { ++*count; }
  } counter{&added};
  tree->GetOnItemAdded()->AddListener(0, TChangeNotifyEvent::Of<&Counter::Added>(&counter));
  const Ref<ITreeItem> top = Add(tree->GetItems(), "top");
  Add(Add(top->GetChildren(), "child")->GetChildren(), "grandchild");
  // One notification each for top, child and grandchild, although only top went into the tree's
  // own list.
  EXPECT_EQ(added, 3);
  // Removed before counter, a stack object, goes out of scope.
  tree->GetOnItemAdded()->RemoveListener(TChangeNotifyEvent::Of<&Counter::Added>(&counter));
}

TEST_F(TreeStreamingTest, ALooseItemWithChildrenIsFreedByItsLastReference) {
  int freed = 0;
  // Each destruction bumps the shared count, so Freed must be set before the node can be
  // destroyed.
  struct TCountedNode : TTestNode {
    int* Freed = nullptr;
    ~TCountedNode() override { ++*Freed; }
  };
  const auto make = [&freed] {
    auto* node = New<TCountedNode>();
    node->Freed = &freed;
    // Counting is switched on so that the last Ref frees the node.
    node->SetRefCounted(true);
    return Ref<ITreeItem>(node);
  };
  {
    const Ref<ITreeItem> loose = make();
    const Ref<ITreeItem> child = make();
    loose->GetChildren()->Add(child);
    child->GetChildren()->Add(make());
  }
  // Leaving the scope drops the last references; a count of three shows that an item outside any
  // list frees its owning child list and, through it, every item below.
  EXPECT_EQ(freed, 3) << "the item, its child and its grandchild";
}

TEST_F(TreeStreamingTest, ItemsAreMadeOnlyForRegisteredTreeItemClasses) {
  // Registration is undone at the end so that later tests do not find TTestNode by name.
  RegisterClass(TTestNode::StaticClass());
  EXPECT_TRUE(CreateTreeItemPluginByName("TTestNode"));
  EXPECT_TRUE(CreateTreeItemPluginByName("ttestnode")) << "names compare without case";
  EXPECT_FALSE(CreateTreeItemPluginByName("TForeignNode")) << "not registered";
  EXPECT_FALSE(CreateTreeItemPluginByName(""));
  // Refused because that class is not a tree-item plug-in, even though the class is given
  // directly.
  EXPECT_FALSE(CreateTreeItemPlugin(TCustomTreeItemList::StaticClass())) << "no tree-item plug-in";
  UnRegisterClass(TTestNode::StaticClass());
  EXPECT_FALSE(CreateTreeItemPluginByName("TTestNode"));
}

TEST_F(TreeStreamingTest, CopyTZirpStreamableCopiesOnlyWhatWasWritten) {
  const Ref<ITreeItem> a = Add(list, "a");
  const Ref<ITreeItem> b = Add(list, "b");
  // The copy is made by saving a and loading the saved data into b.
  EXPECT_TRUE(CopyTZirpStreamable(a.As<ITZirpStreamable>(), b.As<ITZirpStreamable>()));
  EXPECT_EQ(NodeOf(b)->Text, "a");
  NodeOf(a)->Text = "changed";
  NodeOf(a)->FailSave = true;
  EXPECT_FALSE(CopyTZirpStreamable(a.As<ITZirpStreamable>(), b.As<ITZirpStreamable>()));
  // a's text had changed, so b still holding "a" shows that nothing was loaded after the failed
  // save.
  EXPECT_EQ(NodeOf(b)->Text, "a") << "a failed save leaves the destination alone";
  EXPECT_FALSE(CopyTZirpStreamable(nullptr, b.As<ITZirpStreamable>()));
}

}  // namespace
}  // namespace ost
