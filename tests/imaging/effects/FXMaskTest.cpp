/*
 * Checks the mask effect, which uses the blue byte of a bitmap as the picture's opacity, with the
 * bitmap stretched over the picture and optionally inverted, while the picture's colour bytes
 * stay. Each test gets its own temporary folder, and WriteMask writes one-colour masks into its
 * "user/Masks". The user effect folder points at that folder's "user" part, so bare names resolve
 * there. The fixture builds a tree holding one mask effect, and AlphaAfterApply runs the whole
 * tree over a flat picture and reduces the result to one alpha value. Further tests cover name
 * resolution and renaming, stored bytes, translation from preset sections, and creation through
 * the registration.
 */
#include "imaging/effects/FXMask.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../PictureAccessTestTools.h"
#include "BitmapFXTestEffects.h"
#include "imaging/Bitmap32CacheImp.h"
#include "imaging/effects/BitmapFXTools.h"
#include "persistence/FileAccessTools.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "persistence/ZirpTestTools.h"
#include "platform/codecs/BmpCodec.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using test::H;
using test::Hex;

// Picture colour with full alpha. Only the alpha may change, so AlphaAfterApply counts any change
// in the low three bytes as a failure.
constexpr TColor32 kPixel = 0xFF336699;

class FXMaskTest : public test::TEffectsTest {
 protected:
  void SetUp() override {
    TEffectsTest::SetUp();
    access_ = GetService<IFileAccess>().As<IInterface>();
    // Naming the folder after the running test keeps tests from sharing files. TearDown deletes
    // the folder.
    dir_ = fs::temp_directory_path() /
           ("mask-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(dir_ / "user/Masks");
    // Masks are looked up below this folder, so a bare name such as "m0.bmp" resolves to
    // dir_/user/Masks/m0.bmp.
    GetService<IDirManager>()->SetDir(kUserBitmapFXDir, (dir_ / "user").string(), HInstance());
    tree_ = NewTree();
    mask_ = AddEffect<TFXMask>(tree_->GetItems());
  }
  void TearDown() override {
    // References are dropped before the base TearDown runs, and the folder is removed last.
    mask_ = nullptr;
    tree_ = nullptr;
    access_ = nullptr;
    TEffectsTest::TearDown();
    fs::remove_all(dir_);
  }

  // A one-colour BMP in the user effect folder's "Masks/".
  std::string WriteMask(const std::string& name, int width, int height, TColor32 colour) {
    const std::vector<TColor32> pixels(static_cast<std::size_t>(width) * height, colour);
    const std::vector<std::uint8_t> bytes = TBMPGraphic().SaveToBytes({pixels.data(), width, height});
    const std::string file = (dir_ / "user/Masks" / name).string();
    // Writes the encoded BMP bytes unchanged in binary mode and returns the full path, which tests
    // compare with the resolved names.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return file;
  }
  // The alpha of every pixel of a 4 x 3 picture after the tree was applied (all alike, or -1).
  int AlphaAfterApply() {
    Ref<IBitmap32> picture = NewBitmap32();
    picture->SetSize(4, 3);
    picture->Clear(kPixel);
    TFloatMatrix matrix = IdentityMatrix;
    // Runs the tree as a whole rather than the effect alone, so the mask is found through the
    // folder setup of SetUp.
    ApplyBitmapFXTree(Ref<IInterface>(static_cast<IBitmapFXTree*>(tree_.get())), picture, matrix, false, 72, 1);
    const TColor32 first = picture->GetBits()[0];
    // Returns -1 if any of the 12 pixels differs from the first one or has lost 0x336699. A result
    // of 128 therefore means every pixel kept its colour and has alpha 128.
    for (int i = 0; i < 12; ++i) {
      const TColor32 p = picture->GetBits()[i];
      if (p != first || (p & 0xFFFFFF) != (kPixel & 0xFFFFFF)) return -1;
    }
    return static_cast<int>(first >> 24);
  }

  Ref<IInterface> access_;
  fs::path dir_;
  Ref<TBitmapFXTree> tree_;
  TFXMask* mask_ = nullptr;
};

TEST_F(FXMaskTest, MaskValuesBecomeTheOpacity) {
  struct Case {
    const char* why;
    TColor32 maskColour;
    int width, height;
    bool invert;
    int alpha;
  };
  // A white mask (blue byte 255) leaves alpha 255, and inverting swaps 255 and 0. The yellow case
  // shows that red and green at 255 do not count when blue is 0.
  const Case cases[] = {
      {"white leaves the picture", 0xFFFFFFFF, 4, 3, false, 255},
      {"black clears it", 0xFF000000, 4, 3, false, 0},
      {"inverted white clears it", 0xFFFFFFFF, 4, 3, true, 0},
      {"inverted black leaves it", 0xFF000000, 4, 3, true, 255},
      // stretched to the picture; 255 * 128 / 255 through the division table
      {"a 1 x 1 grey 128 halves the opacity", 0xFF808080, 1, 1, false, 128},
      {"only the blue byte counts", 0xFFFFFF00, 4, 3, false, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets a new file name, so no case can read the previous case's mask.
    const std::string name = "m" + std::to_string(n++) + ".bmp";
    WriteMask(name, c.width, c.height, c.maskColour);
    mask_->Settings()->FileName = name;
    mask_->Settings()->Invert = c.invert;
    EXPECT_EQ(AlphaAfterApply(), c.alpha) << c.why;
  }
}

TEST_F(FXMaskTest, MissingMasksAndPackageNamesAreNotSearchedInTheEffectFolders) {
  // m.bmp is black, so if any name below reached it the alpha would drop to 0. A result of 255
  // shows the picture was left alone.
  WriteMask("m.bmp", 1, 1, 0xFF000000);
  // A name with no file, a name starting with '|', and the empty name.
  for (const char* name : {"fehlt.bmp", "|m.bmp", ""}) {
    mask_->Settings()->FileName = name;
    EXPECT_EQ(AlphaAfterApply(), 255) << name;
  }
}

TEST_F(FXMaskTest, FileReferencesResolveAndRename) {
  // WriteMask returns the full path under user/Masks, and the bare name set next must resolve to
  // exactly that path.
  const std::string full = WriteMask("herz.bmp", 1, 1, 0xFFFFFFFF);
  mask_->SetFileName("herz.bmp");
  EXPECT_EQ(mask_->GetFileName(), full);
  // The effect and its tree both report the resolved path as a used file, while the stored name
  // keeps the bare form.
  EXPECT_EQ(mask_->GetUsedFiles()->Get(0), full);
  EXPECT_EQ(tree_->GetUsedFiles()->Get(0), full);
  EXPECT_EQ(mask_->GetStoredFileNames()->Get(0), "herz.bmp");
  // Renaming matches the resolved path, not the stored bare name. No stern.bmp exists, so the
  // resolved name then becomes empty.
  tree_->ReplaceFileName(full, "stern.bmp");
  EXPECT_EQ(mask_->GetStoredFileName(), "stern.bmp") << "the resolved path replaces the bare name";
  EXPECT_EQ(mask_->GetFileName(), "");
  // Renaming a name the mask does not use changes nothing.
  mask_->ReplaceFileName("anders.bmp", "x.bmp");
  EXPECT_EQ(mask_->GetStoredFileName(), "stern.bmp");
}

TEST_F(FXMaskTest, SettingsHaveTheirStoredBytesAndKindDependency) {
  mask_->Settings()->FileName = "m.bmp";
  mask_->Settings()->Invert = true;
  TMemoryStream memory;
  // With no stream header, the bytes start directly with the effect's sub-chunk, and each
  // sub-chunk's length comes before its content.
  TZirpStreamWinTypes stream(&memory, zmNoHeader);
  ASSERT_TRUE(mask_->SaveToZirpStream(stream));
  EXPECT_EQ(Hex(memory), H("2A000000"                  // the effect's sub-chunk (42)
                           "08000000 00000000"         // property header: version 0
                           "06000000 04 01"            // unit pixels, enabled
                           "18000000"                  // the mask's sub-chunk (24)
                           "08000000 EFBBBF 6D2E626D70"  // FileName "m.bmp"
                           "03000000 EFBBBF"           // Name ""
                           "01"));                     // Invert
  // Reading starts again from the beginning, into a second mask in the same tree.
  stream.Seek(0);
  TFXMask* read = AddEffect<TFXMask>(tree_->GetItems());
  ASSERT_TRUE(read->LoadFromZirpStream(stream));
  EXPECT_EQ(read->Settings()->FileName, "m.bmp");
  EXPECT_TRUE(read->Settings()->Invert);
  // IndexOf is at least 0 only when the given GUID is among the settings' dependencies.
  EXPECT_GE(mask_->Settings()->GetDependencies()->IndexOf(TGUID{"{84C9CE55-3866-4B2B-ADB8-A082E2FDFC5C}"}), 0);
}

TEST_F(FXMaskTest, TranslateTakesFileAndNameFromThePresetSection) {
  // Both masks exist, so their stored names resolve. fehlt.bmp in the last case is never written.
  WriteMask("herz.bmp", 1, 1, 0xFFFFFFFF);
  WriteMask("stern.bmp", 1, 1, 0xFFFFFFFF);
  struct Case {
    const char* what;
    const char* stored;  // the mask's FileName before translating
    const char* lines;   // the translation's file lines
    const char *fileName, *name;
  };
  // The section is named after the stored file name with ".user.mask" appended, and the first case
  // matches it regardless of case. A key with a comma part still sets Name. A stored full path
  // takes File but keeps the name, and a mask that cannot be found ignores both of its sections.
  const Case cases[] = {
      {"file and name", "herz.bmp", "[HERZ.BMP.user.mask]\nFile=stern.bmp\nName,Vorlage=Stern\n", "stern.bmp", "Stern"},
      {"name only", "herz.bmp", "[herz.bmp.user.mask]\nName=Herzform\n", "herz.bmp", "Herzform"},
      {"stored as a full path", "FULL", "[herz.bmp.user.mask]\nFile=stern.bmp\n", "stern.bmp", "Alt"},
      {"no section of this preset", "herz.bmp", "[stern.bmp.user.mask]\nName=Stern\n", "herz.bmp", "Alt"},
      {"mask not found", "fehlt.bmp", "[fehlt.bmp.user.mask]\nName=Fehlt\n[fehlt.bmp]\nName=Fehlt\n", "fehlt.bmp",
       "Alt"},
  };
  const Ref<ITranslatableFX> translatable = QueryAs<ITranslatableFX>(static_cast<ITreeItem*>(mask_));
  ASSERT_TRUE(translatable);
  for (const Case& c : cases) {
    // The case "FULL" stores herz.bmp's full path instead of a bare name.
    mask_->Settings()->FileName =
        std::string(c.stored) == "FULL" ? (dir_ / "user/Masks/herz.bmp").string() : std::string(c.stored);
    // Name is reset in each case, so "Alt" afterwards shows that the translation left it
    // unchanged.
    mask_->Settings()->Name = "Alt";
    TSimpleTranslation translation;
    TStringList lines;
    lines.SetText(c.lines);
    translation.SetFileLines(lines);
    // CollectTexts runs before each Translate in this test.
    translatable->CollectTexts();
    translatable->Translate(translation);
    EXPECT_EQ(mask_->Settings()->FileName, c.fileName) << c.what;
    EXPECT_EQ(mask_->Settings()->Name, c.name) << c.what;
  }
}

// A language switch translates the same mask again, each time from its own texts: a translation
// without a section of the preset (the program's own language has no file) brings them back, and
// one language never starts from another one's names. Texts changed after a translation stay.
TEST_F(FXMaskTest, EachTranslationStartsFromTheMasksOwnTexts) {
  // All three target names exist, so every File a translation sets can resolve.
  for (const char* name : {"herz.bmp", "heart.bmp", "coeur.bmp"}) WriteMask(name, 1, 1, 0xFFFFFFFF);
  const char* const english = "[herz.bmp.user.mask]\nFile=heart.bmp\nName=Heart\n";
  struct Step {
    const char* what;
    const char* lines;   // the translation's file lines
    const char* edited;  // a name the user gives before this step, or none
    const char *fileName, *name;
  };
  // Step 2's empty translation restores herz.bmp and Herz. Step 4's lines also hold a heart.bmp
  // section, but translation starts from the German names, so only the herz.bmp section applies.
  // Once the user gives a name in step 5, step 6's English lines change neither the file nor that
  // name.
  const Step steps[] = {
      {"English", english, nullptr, "heart.bmp", "Heart"},
      {"back to German, which has no file", "", nullptr, "herz.bmp", "Herz"},
      {"English again", english, nullptr, "heart.bmp", "Heart"},
      {"French from the German names, not the English ones",
       "[heart.bmp.user.mask]\nName=Falsch\n[herz.bmp.user.mask]\nFile=coeur.bmp\nName=Coeur\n", nullptr, "coeur.bmp",
       "Coeur"},
      {"a name given after the translation stays", "", "Mein Herz", "coeur.bmp", "Mein Herz"},
      {"and is the mask's own from then on", english, nullptr, "coeur.bmp", "Mein Herz"},
  };
  // The German texts the mask starts from.
  mask_->Settings()->FileName = "herz.bmp";
  mask_->Settings()->Name = "Herz";
  const Ref<ITranslatableFX> translatable = QueryAs<ITranslatableFX>(static_cast<ITreeItem*>(mask_));
  ASSERT_TRUE(translatable);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // The edit is made on the translated settings, just before the next Translate.
    if (step.edited) mask_->Settings()->Name = step.edited;
    TSimpleTranslation translation;
    TStringList lines;
    lines.SetText(step.lines);
    translation.SetFileLines(lines);
    // Unlike the previous test, no CollectTexts call comes before Translate.
    translatable->Translate(translation);
    EXPECT_EQ(mask_->Settings()->FileName, step.fileName);
    EXPECT_EQ(mask_->Settings()->Name, step.name);
  }
}

TEST_F(FXMaskTest, RegistrationMakesAMaskFromItsGUID) {
  RegisterBitmapFX();
  // Finds the registered singleton for the mask GUID and asks it, as a creator, for a new tree
  // item. GetSelf gives the object behind the interface for the class check.
  const Ref<IInterface> kind =
      FindPluginByIdent(kFXMaskGUID, GetPluginFactory()->GetSingletonList(IInterfaceIdent::IID));
  ASSERT_TRUE(kind);
  const Ref<ITreeItem> made = kind.As<ICreator>()->CreateInstance().As<ITreeItem>();
  ASSERT_TRUE(made);
  auto* mask = dynamic_cast<TFXMask*>(made->GetSelf());
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->GetCaption(), "Maske");
}

}  // namespace
}  // namespace ost
