/*
 * Tests plug-in object streaming: a record holding an object's kind GUID and then its own stream
 * data, read back through the kind's creator registered in the plug-in factory; trees of such
 * objects; and CopyStreamable. TNote stores one text, and TNoteKindImp is the creator that SetUp
 * registers for kNoteKind. kStrangerKind is never registered, so its records exercise the
 * unknown-kind path. Each test writes into a memory stream through a headerless zirp stream,
 * rewinds and reads back. It then checks the bytes, the tree's shape as given by Shape, and that
 * the stream stands just behind what was read.
 */
#include "persistence/PluginStreaming.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/CustomTree.h"
#include "persistence/PersistenceModule.h"
#include "support/LayerSet.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/Plugins.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamImp.h"
#include "persistence/ZirpTestTools.h"
#include "platform/Persistent.h"

namespace ost {
namespace {

using test::H;
using test::Hex;

// The only kind registered with the factory in this file; records carrying it can be recreated on
// read.
constexpr TGUID kNoteKind{"{6C1E0F52-3A4B-4C8D-9E2F-10A2B3C4D5E6}"};
// Registered nowhere, so reading a record of this kind finds no creator.
constexpr TGUID kStrangerKind{"{0F0E0D0C-0B0A-0908-0706-050403020100}"};

// A tree item of a plug-in kind that stores one text.
class TNote : public Implements<TCustomTreeItem, IInterfaceIdent, IZirpStreamable> {
  OST_CLASS(TNote, TCustomTreeItem)

 public:
  // Kind lets the same class claim the stranger GUID, since the record takes its GUID from
  // GetGUID.
  explicit TNote(std::string text = "", TGUID kind = kNoteKind) : Text(std::move(text)), Kind(kind) {}
  TGUID GetGUID() override { return Kind; }
  bool SaveToZirpStream(IZirpStream& stream) override {
    stream.WriteString(Text);
    // The text is written before Saves is returned, so a failing note still leaves a complete
    // record in the stream.
    return Saves;
  }
  bool LoadFromZirpStream(IZirpStream& stream) override {
    Text = stream.ReadString();
    return true;
  }

  std::string Text;
  TGUID Kind;
  bool Saves = true;
};

// An object of the note kind that is no tree item.
class TLooseNote : public Implements<TInterfacedObject, IInterfaceIdent, IZirpStreamable> {
  OST_CLASS(TLooseNote, TInterfacedObject)

 public:
  // Created instead of TNote when the kind is registered with treeItems false; it shares the
  // note's GUID but is no tree item.
  TGUID GetGUID() override { return kNoteKind; }
  bool SaveToZirpStream(IZirpStream& stream) override {
    stream.WriteString("lose");
    return true;
  }
  // Loading succeeds only when the stored string is not empty.
  bool LoadFromZirpStream(IZirpStream& stream) override { return !stream.ReadString().empty(); }
};

// The registered kind: identity and creator in one.
class TNoteKindImp : public Implements<TInterfacedObject, IInterfaceIdent, ICreator> {
  OST_CLASS(TNoteKindImp, TInterfacedObject)

 public:
  // treeItems_ picks which of the two classes CreateInstance returns.
  explicit TNoteKindImp(bool treeItems = true) : treeItems_(treeItems) {}
  TGUID GetGUID() override { return kNoteKind; }
  Ref<IInterface> CreateInstance() override {
    if (treeItems_) return QueryAs<IInterface>(New<TNote>());
    return QueryAs<IInterface>(New<TLooseNote>());
  }

 private:
  bool treeItems_;
};

// Recovers the concrete TNote through ISelf; it gives null when the object has no ISelf or is
// another class.
Ref<TNote> NoteOf(const Ref<IInterface>& obj) {
  const Ref<ISelf> self = obj.As<ISelf>();
  return self ? Ref<TNote>(dynamic_cast<TNote*>(self->GetSelf())) : nullptr;
}

Ref<ITreeItem> AddNote(const Ref<ITreeItemList>& list, const std::string& text, TGUID kind = kNoteKind) {
  Ref<ITreeItem> item(New<TNote>(text, kind));
  list->Add(item);
  return item;
}

// "A(A1(A1a) A2) B" as text: each item's text, its children in parentheses.
std::string Shape(const Ref<ITreeItemList>& list) {
  std::string out;
  for (int i = 0; list && i < list->GetCount(); ++i) {
    const Ref<ITreeItem> item = list->GetItem(i);
    if (!out.empty()) out += ' ';
    out += NoteOf(Ref<IInterface>(item))->Text;
    // Parentheses appear only for items with children, so leaves print as their bare text.
    if (item->HasChildren()) out += "(" + Shape(item->GetChildList()) + ")";
  }
  return out;
}

class PluginStreamingTest : public test::TLayerSetTest<kPersistenceModule> {
 protected:
  void SetUp() override {
    TLayerSetTest<kPersistenceModule>::SetUp();
    RegisterKind(HInstance());
  }
  // The module handle decides which module the registration belongs to; HInstance stands for the
  // program itself.
  static void RegisterKind(HMODULE module, bool treeItems = true) {
    GetPluginFactory()->RegisterSingleton(IInterfaceIdent::IID, Make<TNoteKindImp>(treeItems), module);
  }
  void Rewind() { stream.Seek(0); }

  TMemoryStream memory;
  // zmNoHeader keeps the stream from writing a header, so the bytes start with the first record as
  // the hex expectations require.
  TZirpStream stream{&memory, zmNoHeader};
};

TEST_F(PluginStreamingTest, RecordHoldsTheKindGUIDAndTheObjectsData) {
  ASSERT_TRUE(WritePluginObject(stream, Make<TNote>("hallo")));
  stream.WriteInteger(0x0BADF00D);
  // The record's length 0x20 = 32 counts itself (4), the GUID (16) and the text (12): its own
  // length word 8 plus a 3-byte BOM and 5 letters.
  EXPECT_EQ(Hex(memory), H("20 00 00 00"                                       // record sub-chunk, 32 bytes
                           "52 0F 1E 6C 4B 3A 8D 4C 9E 2F 10 A2 B3 C4 D5 E6"  // kind GUID in memory layout
                           "08 00 00 00 EF BB BF 68 61 6C 6C 6F"              // the note's text "hallo"
                           "0D F0 AD 0B"));                                   // what follows the record
  // The integer after the record is read back only if reading consumes exactly the record.
  Rewind();
  const Ref<TNote> note = NoteOf(ReadPluginObject(stream));
  ASSERT_TRUE(note);
  EXPECT_EQ(note->Text, "hallo");
  EXPECT_EQ(stream.ReadInteger(), 0x0BADF00D);
}

TEST_F(PluginStreamingTest, KindsAreFoundInThePluginModulesWhenTheProgramHasNone) {
  // Restarting the layer set before registering lets the next line's registration under module 77
  // be the one reading depends on.
  TLayerSetTest<kPersistenceModule>::TearDown();
  TLayerSetTest<kPersistenceModule>::SetUp();
  RegisterKind(77);  // only a plug-in library registers the kind
  WritePluginObject(stream, Make<TNote>("aus dem Modul"));
  Rewind();
  const Ref<TNote> note = NoteOf(ReadPluginObject(stream));
  ASSERT_TRUE(note);
  EXPECT_EQ(note->Text, "aus dem Modul");
}

TEST_F(PluginStreamingTest, UnknownKindGivesNilAndLeavesTheStreamBehindTheRecord) {
  WritePluginObject(stream, Make<TNote>("fremd", kStrangerKind));
  WritePluginObject(stream, Make<TNote>("bekannt"));
  Rewind();
  // An unknown kind yields null but still skips the whole record, so the following record reads
  // intact.
  EXPECT_FALSE(ReadPluginObject(stream));
  const Ref<TNote> next = NoteOf(ReadPluginObject(stream));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->Text, "bekannt");
}

TEST_F(PluginStreamingTest, ObjectsThatCannotBeStoredRaiseAndLeaveTheStreamInStep) {
  // Identity but no IZirpStreamable, then nothing at all.
  const Ref<IInterface> noStreamable = Make<TNoteKindImp>();
  const Ref<IInterface> plain = QueryAs<IInterface>(New<TInterfacedObject>());
  for (const Ref<IInterface>& obj : {noStreamable, plain}) {
    EXPECT_THROW(WritePluginObject(stream, obj), EIntfCastError);
    // After the throw no sub-chunk stays open, so later writes are not nested inside the failed
    // record.
    EXPECT_EQ(stream.WriteSubChunkDepth(), 0u);
  }
}

TEST_F(PluginStreamingTest, TextRecordsCarryTheGUIDAsString) {
  ASSERT_TRUE(WritePluginObjectWithGUIDString(stream, Make<TNote>("text")));
  WritePluginObjectWithGUIDString(stream, Make<TNote>("fremd", kStrangerKind));
  const std::string guidText = "{6C1E0F52-3A4B-4C8D-9E2F-10A2B3C4D5E6}";
  // Each byte is two hex digits: record length 0x3C, string length 0x29 = 41 (3-byte BOM plus 38
  // GUID characters), the BOM, then the GUID text.
  EXPECT_EQ(Hex(memory).substr(0, 2 * (4 + 4 + 3 + 38)),
            H("3C 00 00 00 29 00 00 00 EF BB BF") +
                Hex(reinterpret_cast<const std::uint8_t*>(guidText.data()), guidText.size()));
  Rewind();
  const Ref<TNote> note = NoteOf(ReadPluginObjectWithGUIDString(stream));
  ASSERT_TRUE(note);
  EXPECT_EQ(note->Text, "text");
  // The stranger's text record gives null, like the binary form.
  EXPECT_FALSE(ReadPluginObjectWithGUIDString(stream));

  // Emptying the memory drops the earlier records before a record with unparsable GUID text is
  // written.
  memory.SetSize(0);
  Rewind();
  stream.BeginWriteSubChunk(0);
  stream.WriteString("{kein GUID}");
  stream.EndWriteSubChunk();
  Rewind();
  EXPECT_THROW(ReadPluginObjectWithGUIDString(stream), EConvertError);
  // The conversion error leaves no read sub-chunk open.
  EXPECT_EQ(stream.ReadSubChunkDepth(), 0u);
}

class PluginTreeTest : public PluginStreamingTest {
 protected:
  void SetUp() override {
    PluginStreamingTest::SetUp();
    source = Make<TInterfacedTree>();
    target = Make<TInterfacedTree>();
  }
  // Rewinds and reads the whole stream into the target's root list.
  Ref<ITreeItemList> ReadBack() {
    Rewind();
    EXPECT_TRUE(ReadPluginTree(target->GetItems(), stream));
    return target->GetItems();
  }

  Ref<ITree> source, target;
};

TEST_F(PluginTreeTest, ThreeLevelsKeepTheirShapeAndOrder) {
  const Ref<ITreeItemList> root = source->GetItems();
  const Ref<ITreeItem> a = AddNote(root, "A");
  const Ref<ITreeItem> a1 = AddNote(a->GetChildren(), "A1");
  AddNote(a1->GetChildren(), "A1a");
  AddNote(a1->GetChildren(), "A1b");
  AddNote(a->GetChildren(), "A2");
  AddNote(root, "B");
  ASSERT_TRUE(WritePluginTree(root, stream));
  stream.WriteInteger(7);
  EXPECT_EQ(Shape(ReadBack()), "A(A1(A1a A1b) A2) B");
  // The trailing 7 shows the tree reader stops exactly at the tree's end.
  EXPECT_EQ(stream.ReadInteger(), 7);
}

TEST_F(PluginTreeTest, UnknownEntriesAreDroppedWithTheirSubtrees) {
  const Ref<ITreeItemList> root = source->GetItems();
  AddNote(root, "A");
  const Ref<ITreeItem> stranger = AddNote(root, "X", kStrangerKind);
  AddNote(stranger->GetChildren(), "X1");
  AddNote(stranger->GetChildren(), "X2");
  const Ref<ITreeItem> b = AddNote(root, "B");
  AddNote(b->GetChildren(), "B1");
  AddNote(root, "C");
  WritePluginTree(root, stream);
  EXPECT_EQ(Shape(ReadBack()), "A B(B1) C") << "X's children are neither kept nor attached to A";
}

TEST_F(PluginTreeTest, ObjectsThatAreNoTreeItemsAreDroppedWithTheirSubtrees) {
  TLayerSetTest<kPersistenceModule>::TearDown();
  TLayerSetTest<kPersistenceModule>::SetUp();
  // With this registration every record recreates a TLooseNote, which cannot join a tree.
  RegisterKind(HInstance(), false);
  const Ref<ITreeItemList> root = source->GetItems();
  AddNote(AddNote(root, "A")->GetChildren(), "A1");
  WritePluginTree(root, stream);
  EXPECT_EQ(ReadBack()->GetCount(), 0);
  // The dropped items and their children are still consumed, so nothing is left unread.
  EXPECT_TRUE(stream.EndOfStream());
}

// The tree's sub-chunk length 12 is its own word plus the list's 8, which is its own word plus
// Count.
TEST_F(PluginTreeTest, EmptyListWritesCountZero) {
  ASSERT_TRUE(WritePluginTree(source->GetItems(), stream));
  EXPECT_EQ(Hex(memory), H("0C 00 00 00"     // the tree's sub-chunk
                           "08 00 00 00"     // the item list's sub-chunk
                           "00 00 00 00"));  // Count
  EXPECT_EQ(ReadBack()->GetCount(), 0);
}

TEST_F(PluginTreeTest, AFailedObjectMakesTheResultFalseButEverythingIsWritten) {
  const Ref<ITreeItemList> root = source->GetItems();
  AddNote(root, "A");
  NoteOf(Ref<IInterface>(AddNote(root, "B")))->Saves = false;
  AddNote(root, "C");
  // B's failure only makes the result false; its record is still complete, so all three read back.
  EXPECT_FALSE(WritePluginTree(root, stream));
  EXPECT_EQ(Shape(ReadBack()), "A B C");
}

TEST_F(PluginTreeTest, NestingDeeperThanTheLimitIsDamageNotAStackOverflow) {
  // One level beyond the limit still reads; two levels beyond must raise a bad-format error before
  // recursion goes on.
  for (const int levels : {kMaxPluginTreeDepth + 1, kMaxPluginTreeDepth + 2}) {
    memory.SetSize(0);
    Rewind();
    source = Make<TInterfacedTree>();
    target = Make<TInterfacedTree>();
    Ref<ITreeItemList> list = source->GetItems();
    // Each step moves into the new note's children, building a single chain of levels nested
    // notes.
    for (int level = 0; level < levels; ++level) list = AddNote(list, "n")->GetChildren();
    WritePluginTree(source->GetItems(), stream);
    Rewind();
    if (levels <= kMaxPluginTreeDepth + 1) {
      EXPECT_TRUE(ReadPluginTree(target->GetItems(), stream)) << levels;
      continue;
    }
    try {
      ReadPluginTree(target->GetItems(), stream);
      ADD_FAILURE() << "read " << levels << " levels";
    } catch (const EZirpError& e) {
      EXPECT_EQ(e.Code(), zeBadFileFormat);
    }
  }
}

TEST_F(PluginTreeTest, DamagedBytesGiveErrorsNotCrashes) {
  const Ref<ITreeItemList> root = source->GetItems();
  const Ref<ITreeItem> a = AddNote(root, "A");
  AddNote(AddNote(a->GetChildren(), "A1")->GetChildren(), "A1a");
  AddNote(AddNote(root, "X", kStrangerKind)->GetChildren(), "X1");
  AddNote(root, "B");
  WritePluginTree(root, stream);
  const std::vector<std::uint8_t> good(static_cast<std::uint8_t*>(memory.GetMemory()),
                                       static_cast<std::uint8_t*>(memory.GetMemory()) + memory.GetSize());
  for (std::size_t pos = 0; pos < good.size(); ++pos) {
    // Every byte is overwritten in turn with three values; only crashes count, so any Exception is
    // swallowed and the result goes unchecked.
    for (std::uint8_t value : {0x00, 0x7F, 0xFF}) {
      std::vector<std::uint8_t> bad = good;
      bad[pos] = value;
      TMemoryStream damaged;
      damaged.WriteBuffer(bad.data(), static_cast<std::int32_t>(bad.size()));
      damaged.SetPosition(0);
      TZirpStream reader(&damaged, zmNoHeader);
      const Ref<ITree> tree = Make<TInterfacedTree>();
      try {
        ReadPluginTree(tree->GetItems(), reader);
      } catch (const Exception&) {
      }
    }
  }
}

TEST_F(PluginStreamingTest, CopyStreamableCopiesTheStreamForm) {
  const Ref<TNote> source = Make<TNote>("Quelle");
  const Ref<TNote> dest = Make<TNote>("Ziel");
  // Dest is overwritten by loading what the source saves, replacing its own text.
  EXPECT_TRUE(CopyStreamable(*source, *dest));
  EXPECT_EQ(dest->Text, "Quelle");

  source->Text = "neu";
  source->Saves = false;
  EXPECT_FALSE(CopyStreamable(Ref<IZirpStreamable>(source), Ref<IZirpStreamable>(dest)));
  EXPECT_EQ(dest->Text, "Quelle") << "nothing is loaded when the source's saving fails";
}

}  // namespace
}  // namespace ost
