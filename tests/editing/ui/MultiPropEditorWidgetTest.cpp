// The multi-object property editor widget on the offscreen screen: panels docked in source order
// (top, left, then the rest), a splitter after the top panel that resizes it when dragged, and new
// sources of the same objects keeping the panels while other sources replace them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "editing/BaseMultiPropEditorSrcListImp.h"
#include "editing/EditingTestTools.h"
#include "editing/GuidProperty.h"
#include "editing/ui/MultiPropEditorWidget.h"
#include "editing/ui/UiTestApp.h"
#include "persistence/PropertyImp.h"

namespace ost {
namespace {

using test::ObjectWith;

// Three distinct object ids. Sources hands each one to ObjectWith, and the second test relies on a
// repeated id counting as the same object.
constexpr const char* kA = "{7D0E9A10-0000-4000-8000-00000000000A}";
constexpr const char* kB = "{7D0E9A10-0000-4000-8000-00000000000B}";
constexpr const char* kC = "{7D0E9A10-0000-4000-8000-00000000000C}";

// Builds the top item always, and the left and client items only for non-null ids, in that order.
// The 50 given to the top item and the 80 given to the left one are the height and width the
// geometry test expects.
Ref<IInterfaceList> Sources(const char* top, const char* left, const char* rest) {
  Ref<IInterfaceList> list = Make<TIBaseMultiPropEditorSrcList>().As<IInterfaceList>();
  list->Add(CreateMultiPropEditorSrcItemForObject(ObjectWith(top), alTop, false, 0, 50, false, true).As<IInterface>());
  if (left)
    list->Add(CreateMultiPropEditorSrcItemForObject(ObjectWith(left), alLeft, false, 80, 0, false, false).As<IInterface>());
  if (rest)
    list->Add(CreateMultiPropEditorSrcItemForObject(ObjectWith(rest), alClient, false, 0, 0, false, false).As<IInterface>());
  return list;
}

class MultiPropEditorWidgetTest : public testing::Test {
 protected:
  // Sizes and shows the widget, then runs the event loop once so its layout exists before a test
  // sets sources.
  MultiPropEditorWidgetTest() {
    widget.reset(CreateMultiPropEditorWidget(nullptr, "Editor"));
    widget->resize(300, 200);
    widget->show();
    QApplication::processEvents();
  }
  QList<QWidget*> Panels() { return widget->findChildren<QWidget*>(QStringLiteral("PropertyView")); }
  // Returns the common parent of the panels, or null when none is docked; its rect is the area the
  // panels divide.
  QWidget* Content() { return Panels().value(0) ? Panels().value(0)->parentWidget() : nullptr; }

  // Declared first, so the offscreen application exists before the widget is made and is destroyed
  // only after it.
  test::TWithOffscreenApp app;
  test::TEditingServices services;
  std::unique_ptr<QWidget> widget;
};

TEST_F(MultiPropEditorWidgetTest, PanelsDockInSourceOrderAndTheSplitterResizesTheTopOne) {
  TBaseMultiPropEditor* editor = MultiPropEditorOf(widget.get());
  ASSERT_TRUE(editor);
  editor->SetSources(Sources(kA, kB, kC), nullptr);
  QApplication::processEvents();
  const QList<QWidget*> panels = Panels();
  ASSERT_EQ(panels.size(), 3);
  // For an area W x H: the top panel takes rows 0 to 50, the bar rows 50 to 54, the left panel
  // starts at y 54 and is 80 wide, and the client panel runs from x 80 to W.
  const QRect area = Content()->rect();
  ASSERT_GT(area.height(), 100);
  EXPECT_EQ(panels[0]->geometry(), QRect(0, 0, area.width(), 50));
  auto* splitter = widget->findChild<QWidget*>(QStringLiteral("Splitter"));
  ASSERT_TRUE(splitter);
  EXPECT_EQ(splitter->geometry(), QRect(0, 50, area.width(), 4));
  EXPECT_EQ(panels[1]->geometry(), QRect(0, 54, 80, area.height() - 54));
  EXPECT_EQ(panels[2]->geometry(), QRect(80, 54, area.width() - 80, area.height() - 54));

  // Dragging the bar 10 pixels down makes the top panel 10 pixels taller.
  QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(5, 2));
  // Built by hand so the move carries the held left button, which the bar needs in order to follow
  // the drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 12), splitter->mapToGlobal(QPointF(5, 12)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(splitter, &move);
  QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(5, 12));
  // 50 + 10 = 60 for both the top panel's height and the bar's y; the left panel then starts below
  // the 4-pixel bar, at 64.
  EXPECT_EQ(panels[0]->height(), 60);
  EXPECT_EQ(splitter->y(), 60);
  EXPECT_EQ(panels[1]->y(), 64);
}

TEST_F(MultiPropEditorWidgetTest, SameObjectsKeepThePanelsOtherSourcesReplaceThem) {
  TBaseMultiPropEditor* editor = MultiPropEditorOf(widget.get());
  editor->SetSources(Sources(kA, kB, nullptr), nullptr);
  QApplication::processEvents();
  const QList<QWidget*> before = Panels();
  ASSERT_EQ(before.size(), 2);
  // With the same ids, UpdateSources reports true, the same panel widgets stay, and the build
  // count stays at the 1 from SetSources.
  EXPECT_TRUE(editor->UpdateSources(Sources(kA, kB, nullptr)));
  EXPECT_EQ(Panels(), before);
  EXPECT_EQ(editor->GetBuildCount(), 1);

  // With a third id, UpdateSources reports false and the panels are rebuilt once events run,
  // giving a second build and still only one splitter.
  EXPECT_FALSE(editor->UpdateSources(Sources(kA, kB, kC)));
  QApplication::processEvents();
  EXPECT_EQ(Panels().size(), 3);
  EXPECT_EQ(editor->GetBuildCount(), 2);
  EXPECT_EQ(widget->findChildren<QWidget*>(QStringLiteral("Splitter")).size(), 1);
}

}  // namespace
}  // namespace ost
