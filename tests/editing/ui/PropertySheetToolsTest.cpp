// The property sheets' geometry helpers on real widgets of the offscreen screen: screen rectangles
// and overlaps, the child of a parent that holds a widget, and the image behind a widget painted from
// its parent and the siblings below it.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "editing/ui/PropertySheetTools.h"
#include "editing/ui/UiTestApp.h"

namespace ost {
namespace {

class PropertySheetToolsTest : public test::TWithOffscreenApp, public testing::Test {};

// A parent that paints its left half red and its right half blue.
class TTwoColourParent : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(0, 0, width() / 2, height(), Qt::red);
    painter.fillRect(width() / 2, 0, width() - width() / 2, height(), Qt::blue);
  }
};

QWidget* Child(QWidget* parent, const QRect& geometry, const QColor& colour = Qt::transparent) {
  auto* child = new QWidget(parent);
  child->setGeometry(geometry);
  if (colour.alpha() > 0) {
    QPalette palette = child->palette();
    palette.setColor(QPalette::Window, colour);
    child->setPalette(palette);
    child->setAutoFillBackground(true);
  }
  return child;
}

TEST_F(PropertySheetToolsTest, ScreenRectanglesOverlapsAndTheHoldingChild) {
  QWidget parent;
  parent.setGeometry(200, 100, 300, 200);
  QWidget* a = Child(&parent, {10, 10, 50, 50});
  QWidget* b = Child(&parent, {50, 50, 50, 50});
  QWidget* c = Child(&parent, {200, 10, 50, 50});
  QWidget* inner = Child(b, {5, 5, 10, 10});
  QWidget outsider;
  EXPECT_EQ(GetControlScreenRect(a).topLeft(), parent.mapToGlobal(QPoint(10, 10)));
  EXPECT_EQ(GetControlScreenRect(inner), QRect(parent.mapToGlobal(QPoint(55, 55)), QSize(10, 10)));
  EXPECT_EQ(GetControlScreenRect(nullptr), QRect());
  EXPECT_EQ(GetWindowClientOffset(b), QPoint(0, 0)) << "a child has no frame";

  EXPECT_TRUE(ControlsOverlap(a, b));
  EXPECT_FALSE(ControlsOverlap(a, c));
  EXPECT_TRUE(ControlsOverlap(inner, b));
  // A rectangle of B's coordinates: (0, 0, 5, 5) of B lies in A, (40, 40, 5, 5) of B does not.
  EXPECT_TRUE(ControlOverlapsRect(a, b, QRect(0, 0, 5, 5)));
  EXPECT_FALSE(ControlOverlapsRect(a, b, QRect(40, 40, 5, 5)));

  EXPECT_EQ(IndexOfChildControl(&parent, a), 0);
  EXPECT_EQ(IndexOfChildControl(&parent, inner), 1) << "the child that holds it";
  EXPECT_EQ(IndexOfChildControl(&parent, c), 2);
  EXPECT_EQ(IndexOfChildControl(&parent, &outsider), -1);
  EXPECT_EQ(IndexOfChildControl(&parent, &parent), -1);
  c->raise();
  a->raise();
  EXPECT_EQ(IndexOfChildControl(&parent, a), 2) << "in stacking order";
}

TEST_F(PropertySheetToolsTest, TheImageBehindAWidgetIsItsParentAndTheSiblingsBelowIt) {
  TTwoColourParent parent;
  parent.resize(100, 100);
  Child(&parent, {40, 40, 20, 20}, Qt::green);     // below the control
  QWidget* control = Child(&parent, {30, 30, 40, 40});
  Child(&parent, {30, 30, 10, 10}, Qt::yellow);    // above it: not behind
  parent.show();
  for (bool siblings : {true, false}) {
    SCOPED_TRACE(siblings ? "with siblings" : "without siblings");
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
      QPainter painter(&image);
      ASSERT_TRUE(DrawParentImage(control, painter, siblings));
    }
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::red)) << "the parent's left half";
    EXPECT_EQ(image.pixelColor(35, 35), QColor(Qt::blue)) << "the parent's right half";
    EXPECT_EQ(image.pixelColor(15, 15), siblings ? QColor(Qt::green) : QColor(Qt::red));
  }
  QPainter painter;
  EXPECT_FALSE(DrawParentImage(nullptr, painter, true));
  EXPECT_FALSE(DrawParentImage(&parent, painter, true)) << "no parent";
}

}  // namespace
}  // namespace ost
