// The bitmap button widget on the offscreen screen: the glyph of each state lands on the side its
// layout names, the disabled image shows on a disabled button, a check button latches on clicks and a
// right press reaches only OnRightClick.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <utility>

#include "editing/ui/UiTestApp.h"
#include "editing/ui/WexoBitBtnWidget.h"

namespace ost {
namespace {

class WexoBitBtnWidgetTest : public test::TWithOffscreenApp, public testing::Test {};

// A strip of two 16 x 16 images: red (up), then blue (disabled).
QPixmap RedBlueStrip() {
  QImage strip(32, 16, QImage::Format_RGB32);
  strip.fill(Qt::red);
  for (int y = 0; y < 16; ++y)
    for (int x = 16; x < 32; ++x) strip.setPixel(x, y, qRgb(0, 0, 255));
  return QPixmap::fromImage(strip);
}

// The horizontal extent of the pixels of one colour in the widget's picture; {-1, -1} when none.
std::pair<int, int> ColumnsOf(QWidget* widget, QRgb colour) {
  const QImage shot = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  int first = -1, last = -1;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if ((shot.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) {
        if (first < 0 || x < first) first = x;
        last = std::max(last, x);
      }
  return {first, last};
}

TEST_F(WexoBitBtnWidgetTest, TheGlyphOfTheStateLiesWhereTheLayoutPutsIt) {
  QWidget* button = CreateWexoBitBtnWidget(nullptr, "Button");
  std::unique_ptr<QWidget> owner(button);
  WexoBitBtnOf(button)->Caption = "Weiter";
  SetWexoBitBtnGlyph(button, RedBlueStrip(), 2);
  button->resize(200, 40);
  struct TCase {
    TButtonLayout Layout;
    bool LeftHalf;
  };
  for (const TCase& c : {TCase{TButtonLayout::blGlyphLeft, true}, TCase{TButtonLayout::blGlyphRight, false}}) {
    WexoBitBtnOf(button)->Layout = c.Layout;
    const auto [first, last] = ColumnsOf(button, qRgb(255, 0, 0));
    ASSERT_GE(first, 0);
    EXPECT_EQ(last - first + 1, 16) << "one image of the strip";
    if (c.LeftHalf)
      EXPECT_LT(last, 100);
    else
      EXPECT_GT(first, 100);
  }
  // Disabled: the strip's second image.
  button->setEnabled(false);
  EXPECT_LT(ColumnsOf(button, qRgb(255, 0, 0)).first, 0);
  EXPECT_GE(ColumnsOf(button, qRgb(0, 0, 255)).first, 0);
}

TEST_F(WexoBitBtnWidgetTest, ACheckButtonLatchesAndARightPressOnlyReportsIt) {
  QWidget* button = CreateWexoBitBtnWidget(nullptr, "Button");
  std::unique_ptr<QWidget> owner(button);
  button->resize(80, 30);
  button->show();
  TWexoBitBtn& logic = *WexoBitBtnOf(button);
  logic.ActAsCheckBtn = true;
  int clicks = 0, rightClicks = 0;
  logic.OnClick = [&clicks] { ++clicks; };
  logic.OnRightClick = [&rightClicks] { ++rightClicks; };
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(logic.GetDown());
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_FALSE(logic.GetDown());
  QTest::mouseClick(button, Qt::RightButton);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(rightClicks, 1);
  EXPECT_FALSE(logic.GetDown());
  EXPECT_EQ(WexoBitBtnOf(owner.get()), &logic);
  QWidget plain;
  EXPECT_EQ(WexoBitBtnOf(&plain), nullptr);
}

}  // namespace
}  // namespace ost
