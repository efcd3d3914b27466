/*
 * Checks that a picture's effect data (TBitmapFXData) keeps an effect tree and an output effect
 * tree in one editor property, and that the property copies, clones and loads them. Effects reach
 * the file name of their document through the data's owner: a TPicture passes itself as
 * IDocumentFileName. Once the data object is destroyed, the property and its trees report no
 * owner. PresetDescriptorTest checks how TPresetDescriptor sorts a file into a kind and a root
 * from three configured folders, and which fields it stores.
 */
#include "imaging/effects/BitmapFXData.h"

#include <gtest/gtest.h>

#include <memory>

#include "BitmapFXTestEffects.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "persistence/ZirpTestTools.h"

namespace ost {
namespace {

using test::H;
using test::Hex;
using test::TShiftFX;

// A picture object: the controller of its effect data, and (for the test) its own document.
class TPicture : public Implements<TInterfaceImp, IDocumentFileName> {
  OST_CLASS(TPicture, TInterfaceImp)

 public:
  // Data gets this picture as its document, so effects in its trees reach GetFileName. One test
  // resets Data to cut that link.
  TPicture() : Data(std::make_unique<TBitmapFXData>(static_cast<IDocumentFileName*>(this))) {}
  // The folder an effect reports is this name up to and including its last slash.
  std::string GetFileName() override { return "/home/anna/Alben/Urlaub.qvs"; }

  std::unique_ptr<TBitmapFXData> Data;
};

class BitmapFXDataTest : public test::TEffectsTest {
 protected:
  // As can give an empty Ref, which the first test checks with ASSERT_TRUE.
  static Ref<IBitmapFXEditorProperty> EditorOf(TBitmapFXData& data) {
    return data.GetBitmapFXProperty().As<IBitmapFXEditorProperty>();
  }
  static Ref<ITreeItemList> RootsOf(const Ref<IBitmapFXTree>& tree) {
    return Ref<IInterface>(tree).As<ITree>()->GetItems();
  }
  static int DxOfFirst(const Ref<IBitmapFXTree>& tree) {
    // This assumes the first root was added by AddShift. The static_cast does not check that.
    return static_cast<TShiftFX*>(RootsOf(tree)->GetItem(0)->GetSelf())->Settings()->Dx;
  }
};

TEST_F(BitmapFXDataTest, EditorPropertyStoresBothTrees) {
  const Ref<TPicture> picture = Make<TPicture>();
  const Ref<IBitmapFXEditorProperty> editor = EditorOf(*picture->Data);
  ASSERT_TRUE(editor);
  // A clone of a fresh editor must have both trees present and empty.
  const Ref<IProperty> empty = editor->Clone();
  EXPECT_EQ(RootsOf(empty.As<IBitmapFXEditorProperty>()->GetEffectTree())->GetCount(), 0);
  EXPECT_EQ(RootsOf(empty.As<IBitmapFXEditorProperty>()->GetOutputEffectTree())->GetCount(), 0);

  AddShift(RootsOf(editor->GetEffectTree()), 5);
  AddShift(RootsOf(editor->GetOutputEffectTree()), 7);
  AddShift(RootsOf(editor->GetOutputEffectTree()), 9);
  const Ref<TPicture> other = Make<TPicture>();
  const Ref<IBitmapFXEditorProperty> copy = EditorOf(*other->Data);
  AddShift(RootsOf(copy->GetEffectTree()), 1);  // replaced by the copy
  // Assign replaces the target's effect tree rather than appending to it, so the tree keeps one
  // root with Dx 5. The output tree gets both roots, in order.
  copy->Assign(Ref<IProperty>(editor));
  EXPECT_EQ(RootsOf(copy->GetEffectTree())->GetCount(), 1);
  EXPECT_EQ(DxOfFirst(copy->GetEffectTree()), 5);
  EXPECT_EQ(RootsOf(copy->GetOutputEffectTree())->GetCount(), 2);
  EXPECT_EQ(DxOfFirst(copy->GetOutputEffectTree()), 7);
  // The tree list holds the two trees, not their effects.
  EXPECT_EQ(copy->GetTreeList()->GetCount(), 2);
}

TEST_F(BitmapFXDataTest, DamagedStoredTreesEmptyThemAndAnswerFalse) {
  const Ref<TPicture> picture = Make<TPicture>();
  const Ref<IBitmapFXEditorProperty> editor = EditorOf(*picture->Data);
  AddShift(RootsOf(editor->GetEffectTree()), 5);
  TMemoryStream memory;
  TZirpStreamWinTypes stream(&memory, zmNoHeader);
  // A version header and then a first tree sub-chunk that holds no effect-tree file.
  stream.BeginWriteSubChunk(0);
  stream.WriteInteger(1);
  stream.EndWriteSubChunk();
  stream.BeginWriteSubChunk(0);
  stream.WriteInteger(42);
  stream.EndWriteSubChunk();
  // The stream is read back from its start. The second sub-chunk holds only the integer 42, so
  // loading fails. The tree that held a shift of 5 must be empty afterwards, not left as it was.
  stream.Seek(0);
  EXPECT_FALSE(editor->LoadFromZirpStream(stream));
  EXPECT_EQ(RootsOf(editor->GetEffectTree())->GetCount(), 0);
}

TEST_F(BitmapFXDataTest, EffectsFindTheirDocumentThroughThePictureObject) {
  const Ref<TPicture> picture = Make<TPicture>();
  const Ref<IBitmapFXEditorProperty> editor = EditorOf(*picture->Data);
  TShiftFX* effect = AddShift(RootsOf(editor->GetOutputEffectTree()), 1);
  EXPECT_EQ(effect->GetDocumentFolder(), "/home/anna/Alben/");
  // Switching the data off only changes the flag. The output tree keeps its effect.
  picture->Data->SetEnabled(false);
  EXPECT_FALSE(picture->Data->GetEnabled());
  EXPECT_EQ(RootsOf(editor->GetOutputEffectTree())->GetCount(), 1) << "the switch leaves the trees alone";

  // A property that outlives its data object has no owner any more.
  picture->Data.reset();
  EXPECT_EQ(editor.As<IHasOwner>()->GetOwner(), nullptr);
  EXPECT_EQ(Ref<IInterface>(editor->GetEffectTree()).As<IHasOwner>()->GetOwner(), nullptr);
  // Without an owner, the file name is empty.
  EXPECT_EQ(effect->GetDocumentFileName(), "");
}

class PresetDescriptorTest : public testing::Test {
 protected:
  // The folder order is shipped, user, global, as the prApp, prUser and prGlobal results below
  // show.
  const TBitmapFXFolders folders{"/opt/ostrevan/fx/", "/home/anna/fx/", "/usr/share/ostrevan/fx/"};
  Ref<TPresetDescriptor> descriptor = Make<TPresetDescriptor>(folders);
};

TEST_F(PresetDescriptorTest, FolderGivesKindRootAndTranslationName) {
  struct Case {
    const char* file;
    std::uint8_t kind, root;
    const char* full;
    const char* name;
  };
  // A known folder followed by a kind sub-folder gives a kind and a root. The sub-folder matches
  // regardless of case and is written back with the known spelling (images becomes Images). The
  // name is file.root.kind. Any other place, including a deeper sub-folder or a folder that only
  // shares a prefix, gives pkNone and prLocal. The full name is then the bare file name.
  const Case cases[] = {
      {"/usr/share/ostrevan/fx/Frames/gold.ini", pkFrame, prGlobal, "/usr/share/ostrevan/fx/Frames/gold.ini",
       "gold.ini.global.frame"},
      {"/opt/ostrevan/fx/Masks/herz.png", pkMask, prApp, "/opt/ostrevan/fx/Masks/herz.png", "herz.png.shipped.mask"},
      {"/home/anna/fx/images/a.png", pkImage, prUser, "/home/anna/fx/Images/a.png", "a.png.user.image"},
      {"/home/anna/fx/Effects/e.BitmapFX", pkEffect, prUser, "/home/anna/fx/Effects/e.BitmapFX",
       "e.BitmapFX.user.effect"},
      // elsewhere: a name beside the document, never one at the root of the file system
      {"/home/anna/Bilder/b.png", pkNone, prLocal, "b.png", "/b.png.local.x"},
      {"/home/anna/fx2/Masks/m.png", pkNone, prLocal, "m.png", "/m.png.local.x"},
      {"/home/anna/fx/Masks/Rund/m.png", pkNone, prLocal, "m.png", "/m.png.local.x"},
  };
  for (const Case& c : cases) {
    descriptor->SetFullFileName(c.file);
    EXPECT_EQ(descriptor->Kind, c.kind) << c.file;
    EXPECT_EQ(descriptor->Root, c.root) << c.file;
    EXPECT_EQ(descriptor->GetFullFileName(), c.full) << c.file;
    EXPECT_EQ(descriptor->ToString(), c.name) << c.file;
  }
}

// With the shipped and global folders empty, a relative path under Masks must not count as lying
// in them. The user folder still classifies an absolute path.
TEST_F(PresetDescriptorTest, ServiceWithoutAFolderMatchesNoRelativeKindFolder) {
  const Ref<TPresetDescriptor> partial = Make<TPresetDescriptor>(TBitmapFXFolders{"", "/home/anna/fx/", ""});
  partial->SetFullFileName("Masks/m.png");
  EXPECT_EQ(partial->Kind, pkNone);
  partial->SetFullFileName("/home/anna/fx/Masks/m.png");
  EXPECT_EQ(partial->Root, prUser);
}

TEST_F(PresetDescriptorTest, NewNameStaysInTheFolder) {
  descriptor->SetFullFileName("/opt/ostrevan/fx/Masks/herz.png");
  // Renaming keeps the folder and the kind.
  descriptor->SetFileNameInFolder("coeur.png");
  EXPECT_EQ(descriptor->GetFullFileName(), "/opt/ostrevan/fx/Masks/coeur.png");
  EXPECT_EQ(descriptor->GetFileName(), "coeur.png");
  EXPECT_EQ(descriptor->Kind, pkMask);
}

TEST_F(PresetDescriptorTest, StoredFormHoldsThePathOnlyForLocalFiles) {
  struct Case {
    std::uint8_t root;
    const char* hex;
  };
  const Case cases[] = {
      // sub-chunk (27): "a.png", kind 1, root 0, path "p/"
      {prLocal, "1B000000 08000000 EFBBBF 612E706E67 01 00 05000000 EFBBBF 702F"},
      // sub-chunk (18): "a.png", kind 1, root 2, no path
      {prUser, "12000000 08000000 EFBBBF 612E706E67 01 02"},
  };
  for (const Case& c : cases) {
    // Path is set in both cases but is written only for prLocal, which makes that sub-chunk 9
    // bytes longer. Loading back must give the same ToString.
    descriptor->FileName = "a.png";
    descriptor->Kind = pkMask;
    descriptor->Root = c.root;
    descriptor->Path = "p/";
    TMemoryStream memory;
    TZirpStreamWinTypes stream(&memory, zmNoHeader);
    ASSERT_TRUE(descriptor->SaveToZirpStream(stream));
    EXPECT_EQ(Hex(memory), H(c.hex));
    stream.Seek(0);
    const Ref<TPresetDescriptor> read = Make<TPresetDescriptor>(folders);
    ASSERT_TRUE(read->LoadFromZirpStream(stream));
    EXPECT_EQ(read->ToString(), descriptor->ToString());
  }
}

TEST_F(PresetDescriptorTest, ALocalResourceStaysBesideTheDocument) {
  descriptor->SetFullFileName("/home/anna/Bilder/b.png");
  // For a local resource, Path is prefixed to the file name as given, with no folder in front. A
  // rename after clearing Path keeps the bare name and the root.
  descriptor->Path = "Rahmen/";  // a stored sub-folder of the document's folder
  EXPECT_EQ(descriptor->GetFullFileName(), "Rahmen/b.png");
  descriptor->Path.clear();
  descriptor->SetFileNameInFolder("c.png");
  EXPECT_EQ(descriptor->GetFullFileName(), "c.png");
  EXPECT_EQ(descriptor->GetFileName(), "c.png");
  EXPECT_EQ(descriptor->Root, prLocal);
}

TEST_F(PresetDescriptorTest, StoredNumbersOutOfRangeNameNothingKnown) {
  descriptor->FileName = "x.png";
  // Kind 200 and root 9 lie outside the known values. ToString then falls back to local and x, the
  // folder to a lone slash, and the full name to the file name.
  descriptor->Kind = 200;
  descriptor->Root = 9;
  EXPECT_EQ(descriptor->ToString(), "x.png.local.x");
  EXPECT_EQ(descriptor->GetFolder(), "/");
  EXPECT_EQ(descriptor->GetFullFileName(), "x.png");
}

}  // namespace
}  // namespace ost
