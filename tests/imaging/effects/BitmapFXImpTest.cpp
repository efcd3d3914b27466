/*
 * Checks the effect tree's file format against a hand-written byte image: the tree that GoldenTree
 * builds must save to exactly kTreeFile and load back from it. Damaged, truncated or foreign files
 * must fail, and effects of unknown kinds must drop out together with their subtrees. StreamOf and
 * HexOf move bytes into and out of memory streams so that saved output can be compared as hex
 * text, and Shape turns a loaded tree into a short string such as "5(-2off)". Further cases cover
 * a tree nested inside another document, saving and loading whole files with cloning, and the
 * length conversion of the effect property.
 */
#include "imaging/effects/BitmapFXImp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "BitmapFXTestEffects.h"
#include "framework/ErrorCounterImp.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "persistence/ZirpTestTools.h"

namespace ost {
namespace {

using test::Bytes;
using test::H;
using test::Hex;
using test::TShiftFX;

// A shift effect (Dx 5) holding a disabled shift effect (Dx -2), as a whole effect-tree file.
constexpr const char* kTreeFile =
    // file header: "KWTZ", size32 166, header version 1.2, format type 3330, 1 chunk, format
    // version 256, size64 166
    "4B57545A A6000000 02000100 020D0000 01000000 00010000 A600000000000000"
    // chunk "CHNK", ID 256, size 12 + 122
    "43484E4B 00010000 86000000"
    // the stored tree: a sub-chunk (122) holding the root list (118): count 1
    "7A000000 76000000 01000000"
    // root item sub-chunk (50) holding its record (46): the shift effect's GUID
    "32000000 2E000000 11111111 2222 3333 445566778899AABB"
    // the effect's data (26): property header (version 0), unit 4 (pixels) and Enabled, Dx 5
    "1A000000 08000000 00000000 06000000 04 01 08000000 05000000"
    // HasChildren, then the child list (59): count 1
    "01 3B000000 01000000"
    // child item (50), record (46), GUID, data: version 0, unit 4, disabled, Dx -2; no children
    "32000000 2E000000 11111111 2222 3333 445566778899AABB"
    "1A000000 08000000 00000000 06000000 04 00 08000000 FEFFFFFF"
    "00";

// Rewinds to 0 after writing so a loader reads from the first byte; an empty vector gives an empty
// stream ready for a save.
Ref<IMemoryStream> StreamOf(const std::vector<std::uint8_t>& bytes) {
  Ref<IMemoryStream> m(Make<TMemoryStreamImp>());
  if (!bytes.empty()) m->WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  m->SetPosition(0);
  return m;
}

// Takes the whole stream memory from its start to its size, whatever the current position is.
std::string HexOf(const Ref<IMemoryStream>& m) {
  return Hex(static_cast<const std::uint8_t*>(m->GetMemory()), static_cast<std::size_t>(m->GetSize()));
}

// "5(-2) 7": each root's Dx, its children in parentheses.
std::string Shape(const Ref<ITreeItemList>& list) {
  std::string out;
  // A null list gives an empty string.
  for (int i = 0; list && i < list->GetCount(); ++i) {
    const Ref<ITreeItem> item = list->GetItem(i);
    if (!out.empty()) out += ' ';
    // Items that are not shift effects show as "?", so an unexpected class fails the shape
    // comparison instead of being dereferenced.
    auto* shift = dynamic_cast<TShiftFX*>(item->GetSelf());
    // A disabled effect gets "off" appended, so a disabled child with Dx -2 becomes "-2off".
    out += shift ? std::to_string(shift->Settings()->Dx) + (shift->GetEnabled() ? "" : "off") : "?";
    if (item->HasChildren()) out += "(" + Shape(item->GetChildList()) + ")";
  }
  return out;
}

class BitmapFXTreeTest : public test::TEffectsTest {
 protected:
  // Builds exactly the tree that kTreeFile encodes: a root with Dx 5 and one disabled child with
  // Dx -2.
  Ref<TBitmapFXTree> GoldenTree() {
    Ref<TBitmapFXTree> tree = NewTree();
    TShiftFX* root = AddShift(tree->GetItems(), 5);
    TShiftFX* child = AddShift(root->GetChildren(), -2);
    child->SetEnabled(false);
    return tree;
  }
};

TEST_F(BitmapFXTreeTest, FileHasItsStoredBytesAndReadsBackToTheSameBytes) {
  const Ref<IMemoryStream> written = StreamOf({});
  ASSERT_TRUE(GoldenTree()->SaveToIStream(written, nullptr));
  EXPECT_EQ(HexOf(written), H(kTreeFile));

  const Ref<TBitmapFXTree> loaded = NewTree();
  // A name set before loading shows that the load resets it to empty, since the file carries no
  // name.
  loaded->SetTreeName("alt");
  ASSERT_TRUE(loaded->LoadFromIStream(StreamOf(Bytes(kTreeFile)), nullptr));
  EXPECT_EQ(Shape(loaded->GetItems()), "5(-2off)");
  EXPECT_EQ(loaded->GetTreeName(), "") << "the name is not part of the file";
  const Ref<IMemoryStream> again = StreamOf({});
  // Saving the loaded tree again must give the same bytes, so no field is lost or altered on the
  // way through.
  ASSERT_TRUE(loaded->SaveToIStream(again, nullptr));
  EXPECT_EQ(HexOf(again), H(kTreeFile));
}

TEST_F(BitmapFXTreeTest, AnotherFormatTypeGivesFalseSilentlyAndAnEmptyTree) {
  std::vector<std::uint8_t> bytes = Bytes(kTreeFile);
  bytes[12] = 0x07;  // format type 1287 (0x0507), a settings file
  bytes[13] = 0x05;
  // Starting from the golden tree shows that a failed load still clears the items that were there.
  const Ref<TBitmapFXTree> tree = GoldenTree();
  const Ref<TErrorCounterImp> errors = Make<TErrorCounterImp>();
  EXPECT_FALSE(tree->LoadFromIStream(StreamOf(bytes), Ref<IErrorCounter>(errors)));
  EXPECT_EQ(tree->GetItems()->GetCount(), 0);
  // A foreign format type is taken as a different kind of file, so nothing is counted as an error.
  EXPECT_FALSE(errors->HasErrors());
}

TEST_F(BitmapFXTreeTest, DamagedFilesGiveFalseAndAreReported) {
  const std::vector<std::uint8_t> good = Bytes(kTreeFile);
  struct Case {
    const char* why;
    std::size_t offset;
    std::vector<std::uint8_t> patch;
  };
  // Offsets follow kTreeFile's layout: the 32-byte file header, the 12-byte chunk header at 32,
  // the tree's sub-chunk length at 44, the root count at 52, the root item's sub-chunk at 56 and
  // the child list length at 107; the patch bytes are little-endian.
  const Case cases[] = {
      {"root count far beyond the bytes", 52, {0xFF, 0xFF, 0xFF, 0x7F}},
      {"negative sub-chunk length of the tree", 44, {0x00, 0x00, 0x00, 0x80}},
      {"item sub-chunk longer than its list", 56, {0x00, 0x10, 0x00, 0x00}},
      {"child list longer than the file", 107, {0x00, 0x00, 0x01, 0x00}},
      {"chunk size beyond the file", 40, {0xFF, 0xFF, 0xFF, 0x00}},
      {"no chunk magic", 32, {0x00}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = good;
    std::copy(c.patch.begin(), c.patch.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.offset));
    const Ref<TErrorCounterImp> errors = Make<TErrorCounterImp>();
    EXPECT_FALSE(NewTree()->LoadFromIStream(StreamOf(bytes), Ref<IErrorCounter>(errors))) << c.why;
    // Unlike a foreign format type, structural damage must be reported as a critical error.
    EXPECT_TRUE(errors->HasCriticalErrors()) << c.why;
  }
}

TEST_F(BitmapFXTreeTest, EveryTruncationGivesFalse) {
  const std::vector<std::uint8_t> good = Bytes(kTreeFile);
  // Every prefix from 0 bytes up to one byte short of the full 166 must fail, so no read may run
  // past the end or accept a partial tree.
  for (std::size_t size = 0; size < good.size(); ++size) {
    const std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_FALSE(NewTree()->LoadFromIStream(StreamOf(cut), nullptr)) << size << " bytes";
  }
}

TEST_F(BitmapFXTreeTest, EffectsOfUnknownKindsAreSkippedWithTheirSubtrees) {
  struct Case {
    const char* why;
    std::size_t guidOffset;
    const char* shape;
  };
  // Offset 64 is the first GUID byte of the root record and 123 the first of the child record;
  // writing 0x99 there makes the GUID match no registered effect.
  const Case cases[] = {
      {"unknown root: its child goes too", 64, ""},
      {"unknown child", 123, "5"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = Bytes(kTreeFile);
    bytes[c.guidOffset] = 0x99;
    const Ref<TBitmapFXTree> tree = NewTree();
    // Unknown kinds do not fail the load: an unknown root leaves the tree empty, and an unknown
    // child leaves only the root's "5".
    EXPECT_TRUE(tree->LoadFromIStream(StreamOf(bytes), nullptr)) << c.why;
    EXPECT_EQ(Shape(tree->GetItems()), c.shape) << c.why;
  }
}

TEST_F(BitmapFXTreeTest, TreeInsideAnotherDocumentIsAWholeNestedFile) {
  TMemoryStream memory;
  {
    // The writer lives in its own scope so that it is destroyed, and the document finished, before
    // the memory is read back.
    TZirpStreamWinTypes document(&memory, zmCreate);
    document.BeginWriteChunk(1);
    ASSERT_TRUE(GoldenTree()->SaveToZirpStream(document));
    // A marker after the nested tree shows whether the tree's loader leaves the reader exactly
    // behind its own bytes.
    document.WriteInteger(0x0BADF00D);
    document.EndWriteChunk();
  }
  // The nested file starts after the outer 32-byte file header and the 12-byte chunk header; hex
  // uses two characters per byte, so the 166 bytes sit at character 88 with length 332.
  EXPECT_EQ(Hex(memory).substr(2 * (32 + 12), 2 * 166), H(kTreeFile));
  TZirpStreamWinTypes document(&memory, zmRead);
  TZirpChunkHeader header;
  // The outer chunk header has to be read first so the stream stands at the start of the nested
  // file.
  document.BeginReadChunk(header);
  const Ref<TBitmapFXTree> tree = NewTree();
  ASSERT_TRUE(tree->LoadFromZirpStream(document));
  EXPECT_EQ(Shape(tree->GetItems()), "5(-2off)");
  EXPECT_EQ(document.ReadInteger(), 0x0BADF00D) << "the reader stands behind the nested file";
}

TEST_F(BitmapFXTreeTest, FilesAreReplacedWholeAndCloneCopiesTheEffects) {
  const std::string fileName = (std::filesystem::temp_directory_path() / "Rahmen.BitmapFX").string();
  ASSERT_TRUE(GoldenTree()->SaveToFile(fileName, nullptr));
  const Ref<TBitmapFXTree> tree = NewTree();
  ASSERT_TRUE(tree->LoadFromFile(fileName, nullptr));
  // The clone is taken before Clear, so the later shape check shows that it holds effects of its
  // own.
  const Ref<IBitmapFXTree> clone = tree->Clone().As<IBitmapFXTree>();
  ASSERT_TRUE(clone);
  tree->Clear();
  EXPECT_EQ(Shape(Ref<IInterface>(clone).As<ITree>()->GetItems()), "5(-2off)");

  const Ref<TErrorCounterImp> errors = Make<TErrorCounterImp>();
  // A missing file must count as a critical error, not just return false.
  EXPECT_FALSE(tree->LoadFromFile(fileName + ".fehlt", Ref<IErrorCounter>(errors)));
  EXPECT_TRUE(errors->HasCriticalErrors());
  // A file in a folder that does not exist cannot be created, so the save must return false.
  EXPECT_FALSE(tree->SaveToFile("/nonexistent-folder/x.BitmapFX", nullptr));
}

TEST_F(BitmapFXTreeTest, EffectCloneKeepsSettingsAndResolution) {
  const Ref<TBitmapFXTree> tree = GoldenTree();
  auto* effect = dynamic_cast<TShiftFX*>(tree->GetItems()->GetItem(0)->GetSelf());
  // Resolution and Unit get values other than the defaults, so the clone shows that it copies both
  // along with Dx.
  effect->SetResolution(300);
  effect->Property()->Unit = 3;
  const Ref<IInterface> copy = effect->Clone();
  auto* clone = dynamic_cast<TShiftFX*>(copy.As<ITreeItem>()->GetSelf());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->Settings()->Dx, 5);
  EXPECT_EQ(clone->Property()->Unit, 3);
  EXPECT_EQ(clone->GetResolution(), 300);
  // The golden root has a child, but its clone has none: only the effect itself is copied.
  EXPECT_FALSE(clone->HasChildren());
}

using BitmapFXPropertyTest = test::TEffectsTest;

TEST_F(BitmapFXPropertyTest, LengthsBecomePixelsAtTheResolution) {
  // Made with New rather than Make, so it is released with Free at the end.
  TBitmapFXProperty* property = New<TBitmapFXProperty>();
  EXPECT_FLOAT_EQ(property->ToPixels(10), 10) << "pixels at the default 72 dpi";
  property->Resolution = 300;
  // The default unit scales by Resolution / 72: 10 × 300 / 72 ≈ 41.67 pixels.
  EXPECT_NEAR(property->ToPixels(10), 41.67, 0.01);
  property->Unit = 3;  // inches
  // Unit 3 scales by Resolution alone: 2 × 300 = 600 pixels.
  EXPECT_FLOAT_EQ(property->ToPixels(2), 600);
  property->Free();
}

}  // namespace
}  // namespace ost
