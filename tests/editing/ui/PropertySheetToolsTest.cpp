// The property sheets' geometry helpers on real widgets of the offscreen screen: screen rectangles
// and overlaps, the child of a parent that holds a widget, and the image behind a widget painted from
// its parent and the siblings below it.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <QApplication>
#include <QPointer>

#include "editing/EditingTestTools.h"
#include "editing/IPropertyView.h"
#include "editing/PropertySheetInt.h"
#include "editing/ui/PropertySheetTools.h"
#include "editing/ui/PropertyViewWidget.h"
#include "editing/ui/UiTestApp.h"
#include "framework/InterfaceFactoryInt.h"
#include "persistence/PropertyImp.h"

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

// A sheet whose control would paint itself green all over.
class TGreenSheet : public Implements<TInterfacedObject, IPropertySheet> {
  OST_CLASS(TGreenSheet, TInterfacedObject)
 public:
  ~TGreenSheet() override { delete control_.data(); }
  void SetProperty(const Ref<IInterface>&) override {}
  void Embed(TWindowHandle parent, const TRect& r) override {
    auto* parentWidget = static_cast<QWidget*>(parent);
    if (!parentWidget) {
      delete control_.data();
      return;
    }
    if (!control_) control_ = Child(parentWidget, {}, Qt::green);
    if (r.Width() > 0 && r.Height() > 0) control_->setGeometry(r.Left, r.Top, r.Width(), r.Height());
    control_->show();
    if (callback_) callback_(static_cast<QWidget*>(control_.data()));
  }
  void SetEmbeddingCallback(TSheetEmbeddingCallback callback) override { callback_ = std::move(callback); }

 private:
  QPointer<QWidget> control_;
  TSheetEmbeddingCallback callback_;
};

// An object whose first sheet is of Kind.
class TSheetKindProperty : public TCustomProperty {
  OST_CLASS(TSheetKindProperty, TCustomProperty)
 public:
  TGUID Kind;
  Ref<IGUIDList> GetDependencies() override {
    Ref<IGUIDList> list = TCustomProperty::GetDependencies();
    list->Add(Kind);
    return list;
  }
};

class TGreenSheetCreator : public Implements<TInterfacedObject, ICreator> {
  OST_CLASS(TGreenSheetCreator, TInterfacedObject)
 public:
  Ref<IInterface> CreateInstance() override { return Make<TGreenSheet>().As<IInterface>(); }
};

// The property view draws what lies behind it under its sheet's control: the painting of the
// widget the view stands on shows through the sheet, whatever the sheet's control paints itself.
TEST_F(PropertySheetToolsTest, ThePropertyViewShowsWhatLiesBehindItUnderItsSheet) {
  constexpr const char* kKind = "{7D0E9A10-0000-4000-8000-0000000000D1}";
  test::TEditingServices services;
  GetPluginFactory()->RegisterOnDemand(TGUID::Parse(kKind), Make<TGreenSheetCreator>().As<ICreator>(), HInstance(),
                                       nullptr);
  TTwoColourParent parent;
  parent.resize(100, 60);
  QWidget* view = CreatePropertyViewWidget(&parent, "PropertyView");
  view->setGeometry(10, 10, 80, 40);
  parent.show();
  Ref<TSheetKindProperty> object = Make<TSheetKindProperty>();
  object->Kind = TGUID::Parse(kKind);
  PropertyViewOf(view)->SetProperties(object.As<IInterface>());
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  ASSERT_TRUE(view->findChild<QWidget*>()) << "no sheet embedded";
  const QImage shot = parent.grab().toImage();
  EXPECT_EQ(shot.pixelColor(20, 30), QColor(Qt::red)) << "the parent's left half behind the sheet";
  EXPECT_EQ(shot.pixelColor(80, 30), QColor(Qt::blue)) << "the parent's right half behind the sheet";
  PropertyViewOf(view)->ClearProperties();
}

}  // namespace
}  // namespace ost
