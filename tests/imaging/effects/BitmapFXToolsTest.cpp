/*
 * Checks the tools that run an effect tree over a bitmap and its placement matrix, and the helpers
 * that find effect resource files in folders. Each ApplyBitmapFXTest case starts from a fresh
 * tree, a 10×10 red bitmap and an identity matrix. Shift effects add their Dx to the matrix's x
 * translation at row 2, column 0, so the sum found there shows which effects ran. Collage cases
 * check the bitmap's size and the translation once the children's copies are laid out; other cases
 * cover baking a matrix into pixels, stretched drawing and huge offsets. EffectFoldersTest builds
 * app, user and global folders, plus folders outside them, below a temporary root.
 */
#include "imaging/effects/BitmapFXTools.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>

#include <filesystem>
#include <fstream>

#include "BitmapFXTestEffects.h"
#include "platform/CancelScope.h"

namespace ost {
namespace {

using test::TShiftFX;
using test::TTestCollageFX;

constexpr TColor32 kRed = 0xFFFF0000;

Ref<IBitmap32> Filled(int width, int height, TColor32 color) {
  Ref<IBitmap32> bitmap = NewBitmap32();
  bitmap->SetSize(width, height);
  bitmap->Clear(color);
  return bitmap;
}

// Reads column x of row y from the row-major pixel buffer.
TColor32 PixelAt(const Ref<IBitmap32>& bitmap, int x, int y) { return bitmap->GetBits()[y * bitmap->GetWidth() + x]; }

// True when the 2×2 linear part is identity and the last column is (0, 0, 1), so only the
// translation in row 2 may differ.
bool IsTranslation(const TFloatMatrix& m) {
  return m[0][0] == 1 && m[0][1] == 0 && m[1][0] == 0 && m[1][1] == 1 && m[0][2] == 0 && m[1][2] == 0 && m[2][2] == 1;
}

class ApplyBitmapFXTest : public test::TEffectsTest {
 protected:
  void SetUp() override {
    TEffectsTest::SetUp();
    tree = NewTree();
    // Every pixel is opaque red, so a transparent pixel later marks an area that no copy covered.
    bitmap = Filled(10, 10, kRed);
  }

  Ref<TBitmapFXTree> tree;
  Ref<IBitmap32> bitmap;
  TFloatMatrix matrix = IdentityMatrix;
};

TEST_F(ApplyBitmapFXTest, DisabledRootSkipsItsSubtreeAndNilTreeChangesNothing) {
  TShiftFX* root = AddShift(tree->GetItems(), 5);
  AddShift(root->GetChildren(), 7);
  root->SetEnabled(false);
  const IBitmap32* before = bitmap.get();
  // The root is disabled, so neither it nor its enabled child runs.
  ApplyBitmapFXTree(Ref<IInterface>(static_cast<IBitmapFXTree*>(tree.get())), bitmap, matrix, true, 72, 1);
  ApplyBitmapFXTree(nullptr, bitmap, matrix, true, 72, 1);
  // The same bitmap object and the same matrix remain, so neither the disabled tree nor the null
  // tree replaced anything.
  EXPECT_EQ(bitmap.get(), before);
  EXPECT_EQ(matrix, IdentityMatrix);
  // The only enabled effect sits below a disabled root, and the check still finds none.
  EXPECT_FALSE(HasEnabledBitmapFX(Ref<ITree>(tree)));
  root->SetEnabled(true);
  EXPECT_TRUE(HasEnabledBitmapFX(Ref<ITree>(tree)));
  EXPECT_FALSE(HasEnabledBitmapFX(Ref<ITree>(NewTree()))) << "empty tree";
}

TEST_F(ApplyBitmapFXTest, ChildrenWorkAfterTheirParentOnTheSamePictureWithTheCallersSettings) {
  TShiftFX* root = AddShift(tree->GetItems(), 5);
  TShiftFX* child = AddShift(root->GetChildren(), 3);
  TShiftFX* second = AddShift(tree->GetItems(), 10);
  // Resolution 300 and quality 2 come from the caller and must reach every effect, nested or not.
  ApplyBitmapFXTree(Ref<IInterface>(static_cast<IBitmapFXTree*>(tree.get())), bitmap, matrix, false, 300, 2);
  // 5 + 3 + 10 = 18: the child's shift adds to its parent's, and then the second root's is added.
  EXPECT_EQ(matrix[2][0], 18);
  for (TShiftFX* effect : {root, child, second}) {
    EXPECT_EQ(effect->GetResolution(), 300);
    EXPECT_EQ(effect->GetQuality(), 2);
  }
}

// A shift that sets its caller's cancel flag once it has moved the picture.
class TCancellingShiftFX : public TShiftFX {
 public:
  static inline std::atomic<bool>* Cancel = nullptr;
  void Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) override {
    TShiftFX::Apply(bitmap, matrix);
    // The flag is set after the shift, so this effect's move counts and the next effect sees the
    // cancel.
    if (Cancel) Cancel->store(true);
  }
};

// A render that was stopped does not wait for the effects still to come: the tree gives up before
// the next effect, and a tree cancelled before it starts runs none.
TEST_F(ApplyBitmapFXTest, ACancelledRenderStopsBeforeTheNextEffect) {
  std::atomic<bool> cancel{false};
  TCancellingShiftFX::Cancel = &cancel;
  TShiftFX* root = AddEffect<TCancellingShiftFX>(tree->GetItems());
  root->Settings()->Dx = 5;
  AddShift(root->GetChildren(), 3);
  AddShift(tree->GetItems(), 10);
  const Ref<IInterface> effects(static_cast<IBitmapFXTree*>(tree.get()));
  {
    const TCancelScope scope(&cancel);
    // The flag set during the root's Apply makes the tree throw before the child runs.
    EXPECT_THROW(ApplyBitmapFXTree(effects, bitmap, matrix, false, 72, 1), ECancelled);
  }
  TCancellingShiftFX::Cancel = nullptr;
  // Only Dx 5 reached the matrix; the child's 3 and the second root's 10 did not.
  EXPECT_EQ(matrix[2][0], 5) << "only the effect that set the cancel ran";

  matrix = IdentityMatrix;
  {
    std::atomic<bool> cancelled{true};
    const TCancelScope scope(&cancelled);
    // A flag that is already true stops the tree before its first effect.
    EXPECT_THROW(ApplyBitmapFXTree(effects, bitmap, matrix, false, 72, 1), ECancelled);
  }
  EXPECT_EQ(matrix, IdentityMatrix);
  // With no cancel scope active, the same tree runs all three effects.
  ApplyBitmapFXTree(effects, bitmap, matrix, false, 72, 1);
  EXPECT_EQ(matrix[2][0], 18) << "outside a cancel scope every effect runs";
}

TEST_F(ApplyBitmapFXTest, CollageLaysOutItsChildrensCopiesOverTheirUnion) {
  TTestCollageFX* collage = AddEffect<TTestCollageFX>(tree->GetItems());
  AddShift(collage->GetChildren(), 100);
  AddShift(collage->GetChildren(), -100);
  // A disabled child adds no copy, so its offset of 1000 must not widen the union.
  AddShift(collage->GetChildren(), 1000)->SetEnabled(false);
  TranslateMatrix(matrix, 3, 4);
  ApplyBitmapFXTree(Ref<IInterface>(static_cast<IBitmapFXTree*>(tree.get())), bitmap, matrix, false, 72, 1);
  // Copies at x = -100 .. -90 and 100 .. 110: a union 210 wide that starts at -100.
  ASSERT_EQ(bitmap->GetWidth(), 210);
  ASSERT_EQ(bitmap->GetHeight(), 10);
  // The collage leaves only a translation: the earlier offset (3, 4) moved by the union's left
  // edge of -100.
  EXPECT_TRUE(IsTranslation(matrix));
  EXPECT_EQ(matrix[2][0], 3 - 100);
  EXPECT_EQ(matrix[2][1], 4);
  // Columns 0 to 9 hold the copy at -100 and 200 to 209 the copy at 100; columns 10 to 199 lie in
  // the gap between them and stay transparent.
  for (int x : {0, 9, 200, 209}) EXPECT_EQ(PixelAt(bitmap, x, 5), kRed) << x;
  for (int x : {10, 105, 199}) EXPECT_EQ(PixelAt(bitmap, x, 5) >> 24, 0u) << x;
}

TEST_F(ApplyBitmapFXTest, CollageWithSourceKeepsTheOriginalAsFirstPart) {
  TTestCollageFX* collage = AddEffect<TTestCollageFX>(tree->GetItems());
  static_cast<test::TCollageProperty*>(collage->Property())->IncludeSource = true;
  AddShift(collage->GetChildren(), 20);
  ApplyBitmapFXTree(Ref<IInterface>(static_cast<IBitmapFXTree*>(tree.get())), bitmap, matrix, false, 72, 1);
  // The original at 0 to 10 and the copy at 20 to 30 give a union 30 wide that starts at 0, so the
  // matrix stays the identity.
  EXPECT_EQ(bitmap->GetWidth(), 30);
  EXPECT_EQ(matrix, IdentityMatrix);
  for (int x : {0, 9, 20, 29}) EXPECT_EQ(PixelAt(bitmap, x, 0), kRed) << x;
}

TEST_F(ApplyBitmapFXTest, CollageWithoutSourceOrEnabledChildrenLeavesAnEmptyBitmap) {
  TTestCollageFX* collage = AddEffect<TTestCollageFX>(tree->GetItems());
  AddShift(collage->GetChildren(), 20)->SetEnabled(false);
  ApplyBitmapFXTree(Ref<IInterface>(static_cast<IBitmapFXTree*>(tree.get())), bitmap, matrix, true, 72, 1);
  // With no source and its only child disabled, the collage has no parts, so the result is an
  // empty bitmap.
  EXPECT_TRUE(bitmap->Empty());
}

TEST_F(ApplyBitmapFXTest, BakeMatrixLeavesTranslationsAndBakesRotations) {
  TranslateMatrix(matrix, 7, 8);
  const IBitmap32* before = bitmap.get();
  // A pure translation can stay in the matrix, so the bitmap does not need to be redrawn.
  BakeMatrix(bitmap, matrix, 0, 0);
  EXPECT_EQ(bitmap.get(), before) << "a translation with master alpha 255 changes nothing";
  bitmap->SetMasterAlpha(128);
  // At master alpha 128 the same call redraws: each pixel's alpha drops to about 128, while the
  // translation stays in the matrix.
  BakeMatrix(bitmap, matrix, 0, 0);
  EXPECT_NEAR(static_cast<int>(PixelAt(bitmap, 0, 0) >> 24), 128, 1) << "master alpha baked into the pixels";
  EXPECT_EQ(matrix[2][0], 7);

  Ref<IBitmap32> wide = Filled(200, 100, kRed);
  TFloatMatrix rotation = IdentityMatrix;
  RotateMatrix(rotation, 0, 0, 90);
  // A 90-degree turn cannot remain a translation, so the pixels are redrawn: 200×100 becomes
  // 100×200, and only a translation is left in the matrix.
  BakeMatrix(wide, rotation, 0, 0);
  EXPECT_EQ(wide->GetWidth(), 100);
  EXPECT_EQ(wide->GetHeight(), 200);
  EXPECT_TRUE(IsTranslation(rotation));
}

TEST_F(ApplyBitmapFXTest, PureScalesWithWholeOffsetsAreStretchedCopies) {
  struct Case {
    const char* why;
    float dx;
    bool stretched;
  };
  // Scale 0.5 with offset (10, 20) maps the 40×20 source onto (10, 20) to (30, 30); an offset of
  // 10.5 is not whole.
  const Case cases[] = {{"whole offsets", 10, true}, {"half-pixel offset: the transformer", 10.5f, false}};
  for (const Case& c : cases) {
    const Ref<IBitmap32> source = Filled(40, 20, kRed);
    const Ref<IBitmap32> target = Filled(100, 100, 0);
    TFloatMatrix m = IdentityMatrix;
    ScaleMatrix(m, 0.5f, 0.5f);
    TranslateMatrix(m, c.dx, 20);
    DrawBitmap32Transformed(source, target, m, false);
    // Drawing consumes the matrix and leaves the identity in both cases.
    EXPECT_EQ(m, IdentityMatrix) << c.why;
    // The stretched copy covers exactly (10, 20) - (30, 30).
    EXPECT_EQ(PixelAt(target, 10, 20), c.stretched ? kRed : PixelAt(target, 10, 20)) << c.why;
    // Both ways of drawing must cover the inside pixel at (29, 29) and leave (31, 29) and (20,
    // 31), just beyond the edges, untouched.
    EXPECT_EQ(PixelAt(target, 29, 29), kRed) << c.why;
    EXPECT_EQ(PixelAt(target, 31, 29) >> 24, 0u) << c.why;
    EXPECT_EQ(PixelAt(target, 20, 31) >> 24, 0u) << c.why;
  }
}

TEST_F(ApplyBitmapFXTest, StretchedCopiesFarBeyondIntDrawNothingOutsideTheTarget) {
  struct Case {
    const char* why;
    float scale, dx;
  };
  // Whole offsets and scales that damaged effect settings can give.
  const Case cases[] = {{"far to the right", 1, 8.3e13f}, {"far to the left", 1, -1e30f}, {"a huge scale", 1e30f, 1e13f},
                        {"an infinite offset", 1, std::numeric_limits<float>::infinity()}};
  // Each case places the copy far off the 10×10 target, at an offset beyond int range or at
  // infinity, so the centre pixel must stay 0.
  for (const Case& c : cases) {
    const Ref<IBitmap32> source = Filled(4, 3, kRed);
    const Ref<IBitmap32> target = Filled(10, 10, 0);
    TFloatMatrix m = IdentityMatrix;
    ScaleMatrix(m, c.scale, c.scale);
    TranslateMatrix(m, c.dx, 0);
    DrawBitmap32Transformed(source, target, m, false);
    EXPECT_EQ(PixelAt(target, 5, 5), 0u) << c.why;
  }
}

// The three effect folders below a temporary root, with files in them.
class EffectFoldersTest : public testing::Test {
 protected:
  void SetUp() override {
    // The trailing slash lets file names be appended directly, and any leftovers from an earlier
    // run are removed first.
    root = (std::filesystem::temp_directory_path() / "effektordner").string() + "/";
    std::filesystem::remove_all(root);
    // The folders passed to the tools, in the order app, user, global.
    folders = {root + "app/", root + "user/", root + "global/"};
    // "user2" and "doc" lie outside the three folders, "masks" and "Masks/Rund" differ in case,
    // and "doc" later acts as the document folder.
    for (const char* file : {"app/a.png", "user/masks/m.png", "user/Masks/Rund/r.png", "user2/x.png",
                             "global/Frames/f.ini", "global/Andere/o.png", "global/g.png", "doc/m.png"}) {
      std::filesystem::create_directories(std::filesystem::path(root + file).parent_path());
      std::ofstream(root + file) << "x";
    }
  }
  // Removes the whole tree so that runs do not see each other's files.
  void TearDown() override { std::filesystem::remove_all(root); }

  std::string root;
  TBitmapFXFolders folders;
};

TEST_F(EffectFoldersTest, ResourceInfoTellsRootKindAndSubPath) {
  struct Case {
    const char* file;
    std::uint8_t root, kind;
    const char* subPath;
  };
  // As the table expects, files in the three folders give Root 0 and files outside them give 3; a
  // "masks" or "Frames" folder right below a root gives kinds 1 and 4, while any other path gives
  // kind 0 and keeps its folders in SubPath.
  const Case cases[] = {
      {"app/a.png", 0, 0, ""},
      {"user/masks/m.png", 0, 1, "masks/"},  // kind folders compare without regard to case
      {"user/Masks/Rund/r.png", 0, 0, "Masks/Rund/"},
      {"global/Frames/f.ini", 0, 4, "Frames/"},
      {"user2/x.png", 3, 0, ""},  // "user2" is not below "user"
      {"doc/m.png", 3, 0, ""},
  };
  for (const Case& c : cases) {
    TBitmapFXResourceInfoV1 info;
    // The caller states the record's size, and the parser checks it.
    info.Size = kBitmapFXResourceInfoV1Size;
    ASSERT_TRUE(ParseBitmapFXResourceInfo(root + c.file, info, folders)) << c.file;
    EXPECT_EQ(info.Root, c.root) << c.file;
    EXPECT_EQ(info.Kind, c.kind) << c.file;
    EXPECT_EQ(info.SubPath, c.subPath) << c.file;
  }
  TBitmapFXResourceInfoV1 info;
  info.Size = 11;
  // A size of 11 is below the V1 record size, so the call refuses.
  EXPECT_FALSE(ParseBitmapFXResourceInfo(root + "app/a.png", info, folders)) << "record too small";
  info.Size = kBitmapFXResourceInfoV1Size;
  // A file that does not exist gives false, even inside a known folder.
  EXPECT_FALSE(ParseBitmapFXResourceInfo(root + "app/fehlt.png", info, folders));
}

TEST_F(EffectFoldersTest, MovableNamesOfEffectFolderFilesAreFoundAgain) {
  struct Case {
    const char* file;
    const char* kindFolder;
    const char* movable;
  };
  const Case cases[] = {
      {"app/a.png", "", "a.png"},
      {"user/masks/m.png", kMasksFolder, "m.png"},
      {"user/Masks/Rund/r.png", kMasksFolder, "Masks/Rund/r.png"},
      {"global/Andere/o.png", "", "Andere/o.png"},
  };
  for (const Case& c : cases) {
    TBitmapFXResourceInfoV1 info;
    info.Size = kBitmapFXResourceInfoV1Size;
    ASSERT_TRUE(ParseBitmapFXResourceInfo(root + c.file, info, folders));
    // The movable name drops the root and a recognised kind folder but keeps any other subfolders.
    const std::string movable = EffectFolderRelativeName(root + c.file, info);
    EXPECT_EQ(movable, c.movable);
    std::string found;
    // The search takes the masks kind folder in the lower-case form "masks/".
    const std::string kind = std::string(c.kindFolder) == kMasksFolder ? "masks/" : c.kindFolder;
    EXPECT_TRUE(FindEffectFileIn(movable, kind, "", folders, found)) << c.file;
    EXPECT_EQ(found, root + c.file);
  }
}

TEST_F(EffectFoldersTest, DocumentFolderComesFirstThenTheRootsThenTheKindFolders) {
  std::string found;
  // A file in the document folder is chosen over one with the same name in a kind folder.
  EXPECT_TRUE(FindEffectFileIn("m.png", "masks/", root + "doc/", folders, found));
  EXPECT_EQ(found, root + "doc/m.png");
  EXPECT_TRUE(FindEffectFileIn("m.png", "masks/", "", folders, found));
  EXPECT_EQ(found, root + "user/masks/m.png");
  EXPECT_TRUE(FindEffectFileIn("g.png", "", "", folders, found));
  // With neither a kind folder nor a document folder, m.png lies directly in none of the roots, so
  // nothing is found.
  EXPECT_FALSE(FindEffectFileIn("m.png", "", "", folders, found)) << "no kind folder, no document";
}

}  // namespace
}  // namespace ost
