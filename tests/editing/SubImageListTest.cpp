// The sub image list: names picked from the image service rendered into cells of the list's size,
// a name that fails to render keeping its place, names and images moving together, and the look of
// disabled images.
#include <gtest/gtest.h>

#include <stdexcept>

#include "editing/EditingTestTools.h"
#include "editing/SubImageList.h"
#include "framework/InterfaceFactoryInt.h"

namespace ost {
namespace {

using test::SolidBitmap;

constexpr TColor32 kRed = Color32(255, 0, 0);
constexpr TColor32 kGreen = Color32(0, 255, 0);
constexpr TColor32 kBlue = Color32(0, 0, 255);

class SubImageListTest : public testing::Test {
 protected:
  SubImageListTest() {
    service = GetInterfaceFactory()->GetInstance(IBaseImageList::IID, HInstance()).As<IBaseImageList>();
    service->Add(SolidBitmap(32, 24, kRed).As<IInterface>(), "Wide");
    service->Add(SolidBitmap(8, 8, kGreen).As<IInterface>(), "Green");
    service->Add(SolidBitmap(8, 8, kBlue).As<IInterface>(), "Blue");
  }
  test::TEditingServices services;
  Ref<IBaseImageList> service;
};

// The colour of each row in column X of a cell.
std::vector<TColor32> Column(const Ref<IBitmap32>& cell, int x) {
  std::vector<TColor32> column;
  for (int y = 0; y < cell->GetHeight(); ++y) column.push_back(cell->GetPixel(x, y));
  return column;
}

TEST_F(SubImageListTest, WideImageIsScaledToFitAndCentredWithBlackBands) {
  Ref<TSubImageList> list = Make<TSubImageList>();
  list->SetNames({"wide"});
  const Ref<IBitmap32> cell = list->GetImage(0);
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->GetWidth(), 16);
  EXPECT_EQ(cell->GetHeight(), 16);
  // 32 x 24 into 16 x 16 is 16 x 12: two rows above and below stay black.
  for (int x : {0, 7, 15}) {
    const std::vector<TColor32> column = Column(cell, x);
    for (int y = 0; y < 16; ++y) EXPECT_EQ(column[y], (y < 2 || y >= 14) ? TColor32(0) : kRed) << x << "," << y;
  }
}

TEST_F(SubImageListTest, EveryNameKeepsItsOwnCell) {
  // A name the service does not know gives a black cell.
  Ref<TSubImageList> list = Make<TSubImageList>();
  list->SetNames({"Green", "Missing", "Blue"});
  ASSERT_EQ(list->GetImageCount(), 3);
  EXPECT_EQ(list->GetImage(0)->GetPixel(8, 8), kGreen);
  EXPECT_EQ(list->GetImage(1)->GetPixel(8, 8), TColor32(0));
  EXPECT_EQ(list->GetImage(2)->GetPixel(8, 8), kBlue);

  // A name whose rendering fails keeps a black place, so later names do not show earlier images.
  class TFailingList : public TSubImageList {
   protected:
    Ref<IBitmap32> RenderNamedImage(const std::string& name, std::int32_t w, std::int32_t h) override {
      if (name == "Green") throw std::runtime_error("kaputt");
      return TSubImageList::RenderNamedImage(name, w, h);
    }
  };
  Ref<TFailingList> failing = Make<TFailingList>();
  failing->SetNames({"Wide", "Green", "Blue"});
  ASSERT_EQ(failing->GetImageCount(), 3);
  EXPECT_EQ(failing->GetImage(1)->GetPixel(8, 8), TColor32(0));
  EXPECT_EQ(failing->GetImage(2)->GetPixel(8, 8), kBlue);
  EXPECT_EQ(failing->GetImage(2)->GetWidth(), 16);
}

TEST_F(SubImageListTest, NamesAndImagesChangeTogether) {
  Ref<TSubImageList> list = Make<TSubImageList>();
  int changes = 0;
  list->OnChange = [&] { ++changes; };
  EXPECT_EQ(list->AddName("Green"), 0);
  EXPECT_EQ(list->AddName("Blue"), 1);
  list->InsertName(0, "Wide");
  list->MoveName(2, 0);  // Blue, Wide, Green
  EXPECT_EQ(list->IndexOfName("BLUE"), 0);
  EXPECT_EQ(list->GetImage(0)->GetPixel(8, 8), kBlue);
  EXPECT_EQ(list->GetImage(2)->GetPixel(8, 8), kGreen);
  list->SetName(1, "green");
  EXPECT_EQ(list->GetImage(1)->GetPixel(8, 8), kGreen);
  list->DeleteName(0);
  list->DeleteName(7);
  EXPECT_EQ(list->GetNameCount(), 2);
  EXPECT_EQ(list->GetImage(0)->GetPixel(8, 8), kGreen);
  EXPECT_EQ(changes, 6);

  list->SetSize(4, 2);
  EXPECT_EQ(list->GetImage(1)->GetWidth(), 4);
  EXPECT_EQ(list->GetImage(1)->GetHeight(), 2);
}

TEST_F(SubImageListTest, DisabledImagesAreDrawnPaleUnlessSwitchedOff) {
  Ref<TSubImageList> list = Make<TSubImageList>();
  list->SetNames({"Green"});
  auto draw = [&](bool enabled) {
    Ref<IBitmap32> target = SolidBitmap(16, 16, Color32(255, 255, 255));
    list->DrawImageCentered(0, target, 0, 0, 16, 16, enabled);
    return target->GetPixel(8, 8);
  };
  EXPECT_EQ(draw(true), kGreen);
  const TColor32 disabled = draw(false);
  const int r = (disabled >> 16) & 0xFF, g = (disabled >> 8) & 0xFF, b = disabled & 0xFF;
  // Half of a paler green over white: green stays the strongest, red and blue rise well above 0.
  EXPECT_GT(g, r);
  EXPECT_GT(r, 127);
  EXPECT_EQ(r, b);
  list->DrawDisabled = false;
  EXPECT_EQ(draw(false), kGreen);
}

}  // namespace
}  // namespace ost
