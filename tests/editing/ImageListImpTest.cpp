/*
 * Checks the image list: names match regardless of case and a repeated name replaces its image,
 * each new image takes index 0 and pushes older ones up, null or missing entries answer -1 or
 * null, unnamed images get counting names, and bitmaps come back as copies or scaled copies. The
 * last test checks that the registered service answers the same list on every lookup. Each fixture
 * test starts from a new list and two solid 2 x 2 bitmaps, one red and one green.
 */
#include <gtest/gtest.h>

#include "editing/EditingTestTools.h"
#include "editing/ImageListImp.h"
#include "framework/InterfaceFactoryInt.h"
#include "imaging/Bitmap32Imp.h"

namespace ost {
namespace {

using test::SolidBitmap;

class ImageListTest : public testing::Test {
 protected:
  Ref<IBaseImageList> list = Make<TImageListImp>().As<IBaseImageList>();
  Ref<IInterface> a = SolidBitmap(2, 2, Color32(255, 0, 0)).As<IInterface>();
  Ref<IInterface> b = SolidBitmap(2, 2, Color32(0, 255, 0)).As<IInterface>();
};

TEST_F(ImageListTest, NamesCompareWithoutCaseAndReplace) {
  EXPECT_EQ(list->Add(a, "MoveRectEditorLock"), 0);
  EXPECT_EQ(list->IndexOf("MOVERECTEDITORLOCK"), 0);
  // The same name in other case returns index 0 again and puts b in place of a, so the count stays
  // 1.
  EXPECT_EQ(list->Add(b, "moverecteditorlock"), 0);
  EXPECT_EQ(list.As<IImageListNames>()->GetCount(), 1);
  Ref<IInterface> found;
  list->GetImageByName("MoveRectEditorLock", found);
  EXPECT_EQ(found.get(), b.get());
  std::string name;
  list.As<IImageListNames>()->GetName(0, name);
  // The name comes back in upper case, although the adds used mixed and lower case.
  EXPECT_EQ(name, "MOVERECTEDITORLOCK");
}

TEST_F(ImageListTest, LaterImagesComeFirst) {
  list->Add(a, "A");
  list->Add(b, "B");
  Ref<IInterface> first;
  list->GetImage(0, first);
  EXPECT_EQ(first.get(), b.get());
  // B went in at index 0, which moved A to 1.
  EXPECT_EQ(list->IndexOf("A"), 1);
}

TEST_F(ImageListTest, NilAndMissingAnswerMinusOneAndNil) {
  EXPECT_EQ(list->Add(nullptr, "x"), -1);
  EXPECT_EQ(list->IndexOf("x"), -1);
  Ref<IInterface> image = a;
  list->GetImageByName("x", image);
  EXPECT_FALSE(image);
  image = a;
  list->GetImage(5, image);
  EXPECT_FALSE(image);
  Ref<IBitmap32> bitmap;
  list->GetBitmap("x", 0, bitmap);
  EXPECT_FALSE(bitmap);
  EXPECT_FALSE(list->Remove("x"));
  list->Delete(-1);  // ignored
  // Out of range like -1; the test only requires that neither call fails.
  list->Delete(3);
}

TEST_F(ImageListTest, UnnamedImagesGetCountingNames) {
  std::string first, second;
  list->AddUnnamed(a, first);
  list->AddUnnamed(b, second);
  EXPECT_EQ(first, "0");
  EXPECT_EQ(second, "1");
  // "0" was added first, so "1" going in at index 0 moved it to 1.
  EXPECT_EQ(list->IndexOf("0"), 1);
}

TEST_F(ImageListTest, BitmapsAreCopiesAndScaledCopies) {
  list->Add(SolidBitmap(32, 24, Color32(10, 20, 30)).As<IInterface>(), "Pic");
  Ref<IBitmap32> copy;
  list->GetBitmap("pic", 0, copy);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->GetWidth(), 32);
  EXPECT_EQ(copy->GetPixel(5, 5), Color32(10, 20, 30));
  Ref<IInterface> stored;
  list->GetImageByName("Pic", stored);
  // A different object from the stored bitmap, so changing the copy leaves the list's image alone.
  EXPECT_NE(copy.get(), stored.As<IBitmap32>().get());

  // A 32 x 24 image fitted proportionally into 16 x 16 is 16 x 12.
  Ref<IBitmap32> scaled;
  list->GetScaledBitmap("PIC", 16, 16, true, false, 0, scaled);
  ASSERT_TRUE(scaled);
  EXPECT_EQ(scaled->GetWidth(), 16);
  EXPECT_EQ(scaled->GetHeight(), 12);
}

TEST(ImageListService, RegisteredAsSingleton) {
  const test::TEditingServices services;
  const Ref<IBaseImageList> first = GetService<IBaseImageList>();
  const Ref<IBaseImageList> second = GetService<IBaseImageList>();
  ASSERT_TRUE(first);
  EXPECT_EQ(first.get(), second.get());
}

}  // namespace
}  // namespace ost
