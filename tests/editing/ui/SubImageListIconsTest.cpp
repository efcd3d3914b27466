// The toolkit's pictures of a sub image list: each cell keeps its size, colours and transparent bands,
// the disabled mode of an icon looks like the list's own disabled draw (over a white ground the two
// agree), it is the enabled cell when the list draws disabled images as enabled ones, and indexes
// outside the list give nothing.
#include <gtest/gtest.h>

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "editing/EditingTestTools.h"
#include "editing/ui/SubImageListIcons.h"
#include "editing/ui/UiTestApp.h"
#include "framework/InterfaceFactoryInt.h"
#include "imaging/Bitmap32Imp.h"

namespace ost {
namespace {

constexpr TColor32 kRed = Color32(255, 0, 0);

class SubImageListIconsTest : public testing::Test {
 protected:
  SubImageListIconsTest() {
    service = GetInterfaceFactory()->GetInstance(IBaseImageList::IID, HInstance()).As<IBaseImageList>();
    service->Add(test::SolidBitmap(32, 24, kRed).As<IInterface>(), "Wide");
    list = Make<TSubImageList>();
    list->SetNames({"Wide", "Missing"});
  }
  test::TWithOffscreenApp app;
  test::TEditingServices services;
  Ref<IBaseImageList> service;
  Ref<TSubImageList> list;
};

TEST_F(SubImageListIconsTest, CellBecomesAPictureWithItsTransparentBands) {
  const QImage image = SubImageOf(*list, 0);
  ASSERT_EQ(image.size(), QSize(16, 16));
  // 32 x 24 scaled into 16 x 16 is 16 x 12: two rows above and below stay clear.
  for (int x : {0, 8, 15})
    for (int y = 0; y < 16; ++y)
      EXPECT_EQ(image.pixel(x, y), (y < 2 || y >= 14) ? 0u : 0xFFFF0000u) << x << "," << y;
  // A name without an image keeps a cell of its own, clear.
  const QImage missing = SubImageOf(*list, 1);
  ASSERT_EQ(missing.size(), QSize(16, 16));
  EXPECT_EQ(qAlpha(missing.pixel(8, 8)), 0);
  EXPECT_TRUE(SubImageOf(*list, 2).isNull());
  EXPECT_TRUE(SubImageOf(*list, -1).isNull());
  EXPECT_TRUE(SubImageIcon(*list, 2).isNull());
}

TEST_F(SubImageListIconsTest, DisabledModeLooksLikeTheListsDisabledDraw) {
  const QIcon icon = SubImageIcon(*list, 0);
  const QImage disabled = icon.pixmap(QSize(16, 16), QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(disabled.size(), QSize(16, 16));
  const QRgb middle = disabled.pixel(8, 8);
  // Half transparent and no longer pure red: greyer, still reddish.
  EXPECT_NEAR(qAlpha(middle), 128, 1);
  EXPECT_GT(qGreen(middle), 0);
  EXPECT_EQ(qGreen(middle), qBlue(middle));
  EXPECT_GT(qRed(middle), qGreen(middle));
  EXPECT_EQ(qAlpha(disabled.pixel(8, 0)), 0);

  // Over white, the picture composited by the toolkit matches the list's own disabled draw.
  Ref<IBitmap32> target = NewBitmap32();
  target->SetSize(16, 16);
  target->Clear(Color32(255, 255, 255));
  list->DrawImageCentered(0, target, 0, 0, 16, 16, false);
  QImage over(16, 16, QImage::Format_ARGB32);
  over.fill(Qt::white);
  {
    QPainter painter(&over);
    painter.drawImage(0, 0, DisabledSubImageOf(*list, 0));
  }
  for (int y : {1, 2, 8, 13, 14}) {
    const TColor32 expected = target->GetPixel(8, y);
    const QRgb got = over.pixel(8, y);
    EXPECT_NEAR(qRed(got), (expected >> 16) & 0xFF, 2) << y;
    EXPECT_NEAR(qGreen(got), (expected >> 8) & 0xFF, 2) << y;
    EXPECT_NEAR(qBlue(got), expected & 0xFF, 2) << y;
  }
}

TEST_F(SubImageListIconsTest, WithoutTheDisabledLookTheDisabledModeIsTheCell) {
  list->DrawDisabled = false;
  EXPECT_EQ(DisabledSubImageOf(*list, 0), SubImageOf(*list, 0));
  const QImage disabled =
      SubImageIcon(*list, 0).pixmap(QSize(16, 16), QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(disabled.pixel(8, 8), 0xFFFF0000u);
}

}  // namespace
}  // namespace ost
