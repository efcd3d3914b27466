// The designer's dialogs on the offscreen screen, typed into like a user.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "editing/EditingTestTools.h"
#include "editing/KeyOnlyApplicationInfo.h"
#include "editing/MovePanVisualDesignHelper.h"
#include "editing/ui/UiTestApp.h"
#include "editing/ui/VisualDesignHelperDialogWidgets.h"
#include "support/TempHome.h"

namespace ost {
namespace {

// Reads what the field displays from its inner line edit, so the text includes the formatting and
// unit, such as "4.0000 s".
QString Shown(QWidget* spin) { return spin->findChild<QLineEdit*>()->text(); }

// Replaces the field's text and commits it with Enter.
void Enter(QWidget* spin, const char* text) {
  spin->setFocus();
  // Selecting everything first makes the typed keys replace the formatted text instead of being
  // appended to it.
  spin->findChild<QLineEdit*>()->selectAll();
  QTest::keyClicks(spin, QString::fromLatin1(text));
  QTest::keyClick(spin, Qt::Key_Return);
}

// Saves a look at the dialog for the developer's eye (not compared).
void Snapshot(QWidget* widget, const char* name) {
  // Only saves when OST_UI_SNAPSHOT_DIR is set, so the tests write no files by default.
  if (const char* dir = std::getenv("OST_UI_SNAPSHOT_DIR"))
    widget->grab().save(QString::fromLatin1(dir) + QLatin1Char('/') + QString::fromLatin1(name));
}

class DialogWidgetsTest : public test::TWithOffscreenApp, public testing::Test {};

TEST_F(DialogWidgetsTest, DurationFieldsFollowEachOther) {
  // A duration of 4000 shows as 4.0000 s at 100 %.
  TScaleMovementPathModel model(4000);
  const std::unique_ptr<QDialog> dialog(CreateScaleMovementPathDialog(nullptr, model));
  dialog->show();
  QApplication::processEvents();
  auto* seconds = dialog->findChild<QWidget*>(QStringLiteral("edt_Duration"));
  auto* percent = dialog->findChild<QWidget*>(QStringLiteral("edt_Percent"));
  ASSERT_TRUE(seconds && percent);
  EXPECT_EQ(Shown(seconds), QStringLiteral("4.0000 s"));
  EXPECT_EQ(Shown(percent), QStringLiteral("100.0 %"));
  Snapshot(dialog.get(), "duration.png");
  // 200 % of 4 s gives 8 s, the seconds field following the percent field.
  Enter(percent, "200");
  EXPECT_EQ(Shown(seconds), QStringLiteral("8.0000 s"));
  EXPECT_EQ(dialog->result(), QDialog::Accepted) << "Enter also confirms";
  // Enter accepted the dialog, so it is shown again before the next typing.
  dialog->show();
  // 2 s of the model's 4 s is 50 %, which the model keeps as factor 0.5.
  Enter(seconds, "2");
  EXPECT_EQ(Shown(percent), QStringLiteral("50.0 %"));
  EXPECT_EQ(model.GetFactor(), 0.5f);
}

TEST_F(DialogWidgetsTest, DurationDialogWithoutDurationOffersOnlyCancel) {
  // With no duration there is nothing to scale, so both fields and OK are disabled.
  TScaleMovementPathModel model(0);
  const std::unique_ptr<QDialog> dialog(CreateScaleMovementPathDialog(nullptr, model));
  EXPECT_FALSE(dialog->findChild<QWidget*>(QStringLiteral("edt_Duration"))->isEnabled());
  EXPECT_FALSE(dialog->findChild<QWidget*>(QStringLiteral("edt_Percent"))->isEnabled());
  EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("btn_OK"))->isEnabled());
  EXPECT_TRUE(dialog->findChild<QPushButton*>(QStringLiteral("btn_Cancel"))->isEnabled());
}

TEST_F(DialogWidgetsTest, RotationDialogShowsThePresetAndWritesBackOnlyOnOk) {
  // Angle 90 with Clockwise false must preselect the counter-clockwise button.
  TRotateMovePathModel model{90, false};
  {
    const std::unique_ptr<QDialog> dialog(CreateRotateMovePathDialog(nullptr, model));
    dialog->show();
    QApplication::processEvents();
    auto* angle = dialog->findChild<QWidget*>(QStringLiteral("edt_Angle"));
    EXPECT_EQ(Shown(angle), QStringLiteral("90.00 \u00B0"));
    EXPECT_TRUE(dialog->findChild<QRadioButton*>(QStringLiteral("rBtn_CounterClockwise"))->isChecked());
    Snapshot(dialog.get(), "rotation.png");
    angle->findChild<QLineEdit*>()->selectAll();
    QTest::keyClicks(angle, QStringLiteral("45"));
    dialog->findChild<QRadioButton*>(QStringLiteral("rBtn_Clockwise"))->click();
    // Cancel must leave the model as it was, despite the typed angle and the changed direction.
    dialog->findChild<QPushButton*>(QStringLiteral("btn_Cancel"))->click();
  }
  EXPECT_EQ(model.Angle, 90);
  EXPECT_FALSE(model.Clockwise);
  {
    const std::unique_ptr<QDialog> dialog(CreateRotateMovePathDialog(nullptr, model));
    dialog->show();
    auto* angle = dialog->findChild<QWidget*>(QStringLiteral("edt_Angle"));
    angle->setFocus();
    angle->findChild<QLineEdit*>()->selectAll();
    QTest::keyClicks(angle, QStringLiteral("45"));
    dialog->findChild<QRadioButton*>(QStringLiteral("rBtn_Clockwise"))->click();
    // OK takes the typed 45 even though it was never committed with Enter.
    dialog->findChild<QPushButton*>(QStringLiteral("btn_OK"))->click();
  }
  EXPECT_EQ(model.Angle, 45);
  EXPECT_TRUE(model.Clockwise);
}

class ManualTypeInWidgetTest : public test::TWithOffscreenApp, public testing::Test {
 protected:
  ManualTypeInWidgetTest() {
    // The second key's -1 entries are the case the test expects to take the predecessor's size.
    test::AddKey(*path, {0, 0.5, 0.25, 0.4, 0.2, 450});
    test::AddKey(*path, {1500, 0.6, 0.6, -1, -1, 0});
  }
  // Frees the window, so no test starts with one left by another.
  ~ManualTypeInWidgetTest() override { FreeVisualDesignManualTypeIn(); }
  template <class T = QWidget>
  T* Find(const char* name) {
    T* widget = VisualDesignManualTypeInWindow()->findChild<T*>(QString::fromLatin1(name));
    // Records a failure naming the missing widget; the caller still gets a null pointer.
    EXPECT_TRUE(widget) << name;
    return widget;
  }
  // Lets the posted refresh run.
  static void Settle() {
    // Three rounds of the event loop give the posted refresh time to run.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }

  // Declared before path, so the services exist when the path is made and are destroyed after it.
  test::TEditingServices services;
  TOwned<TMovementPath> path{New<TMovementPath>()};
};

TEST_F(ManualTypeInWidgetTest, ShowsAndEditsTheFocusedKey) {
  TOwned<TMoveRectVisualDesignHelper> editor(New<TMoveRectVisualDesignHelper>());
  editor->SetPath(path.get());
  const std::int32_t first[] = {0};
  editor->SetSelection(first);
  ShowVisualDesignManualTypeIn(nullptr, editor.get());
  Settle();
  ASSERT_TRUE(VisualDesignManualTypeInWindow());
  // The first key's x of 0.5 shows as 500, and its left edge as 500 - 400 / 2 = 300, from its
  // width of 0.4.
  EXPECT_EQ(Shown(Find("XEdit")), QStringLiteral("500"));
  EXPECT_EQ(Shown(Find("LeftEdit")), QStringLiteral("300"));
  EXPECT_EQ(Find<QLabel>("AngleLabel")->text(), QStringLiteral("1.3 Umdrehungen rechts"));
  EXPECT_EQ(Find<QComboBox>("ItemComboBox")->count(), 2);
  // The second key's time of 1500 is listed as 1.50 s.
  EXPECT_EQ(Find<QComboBox>("ItemComboBox")->itemText(1), QStringLiteral("Marke 2 - 1.50 s"));
  EXPECT_FALSE(Find("SizeModeComboBox")->isEnabled()) << "the first key has no predecessor";
  Snapshot(VisualDesignManualTypeInWindow(), "manual.png");

  Enter(Find("XEdit"), "250");
  Settle();
  // Typing 250 stores 0.25, and the left edge follows as 250 - 200 = 50.
  EXPECT_DOUBLE_EQ(path->GetKey(0)->GetX(), 0.25);
  EXPECT_EQ(Shown(Find("XEdit")), QStringLiteral("250"));
  EXPECT_EQ(Shown(Find("LeftEdit")), QStringLiteral("50")) << "the other fields follow";

  // Choosing the second key in the list moves the editor's focused index as well.
  Find<QComboBox>("ItemComboBox")->setCurrentIndex(1);
  Settle();
  EXPECT_EQ(editor->GetFocusedIndex(), 1);
  EXPECT_FALSE(Find("WidthEdit")->isEnabled()) << "the key takes its predecessor's size";
  EXPECT_TRUE(Find("SizeModeComboBox")->isEnabled());
  EXPECT_EQ(Find<QComboBox>("SizeModeComboBox")->currentIndex(), 1);

  Find<QCheckBox>("chk_HighAccuracy")->click();
  Settle();
  // High accuracy shows the second key's x of 0.6 with three decimals.
  EXPECT_EQ(Shown(Find("XEdit")), QStringLiteral("600.000"));

  // Once the editor is destroyed, the window disables its fields rather than keeping a stale
  // editor.
  editor.reset();  // the window lets go of the editor
  Settle();
  EXPECT_FALSE(Find("XEdit")->isEnabled());
  EXPECT_FALSE(Find("grBx_Center")->isEnabled());
}

TEST_F(ManualTypeInWidgetTest, FixedPointsKeepTheirTimes) {
  // This helper cannot add points, so key times stay fixed while positions stay editable.
  TOwned<TCantAddPointsMoveRectVisualDesignHelper> editor(New<TCantAddPointsMoveRectVisualDesignHelper>());
  editor->SetPath(path.get());
  ShowVisualDesignManualTypeIn(nullptr, editor.get());
  Settle();
  EXPECT_FALSE(Find("TimeEdit")->isEnabled());
  EXPECT_FALSE(Find("TimeEditLabel")->isEnabled());
  EXPECT_TRUE(Find("XEdit")->isEnabled());
  EXPECT_TRUE(Find("grBx_Rotation")->isVisibleTo(VisualDesignManualTypeInWindow()));
}

TEST_F(ManualTypeInWidgetTest, ReopensWhereItWasLeft) {
  // A temporary home and the key-only application info give the window somewhere to store its
  // position.
  test::TTempHome home;
  RegisterSingletonInterface<IApplicationInfo>(Make<test::TKeyOnlyInfo>().As<IInterface>());
  TOwned<TMoveRectVisualDesignHelper> editor(New<TMoveRectVisualDesignHelper>());
  editor->SetPath(path.get());
  ShowVisualDesignManualTypeIn(nullptr, editor.get());
  Settle();
  VisualDesignManualTypeInWindow()->setGeometry(40, 50, 330, 500);
  Settle();
  const QRect left = VisualDesignManualTypeInWindow()->geometry();
  // Closing the window destroys it, which the null check below confirms.
  VisualDesignManualTypeInWindow()->close();  // frees the window
  Settle();
  ASSERT_EQ(VisualDesignManualTypeInWindow(), nullptr);
  ShowVisualDesignManualTypeIn(nullptr, editor.get());
  Settle();
  // The second window opens with the geometry the first one had when it closed.
  EXPECT_EQ(VisualDesignManualTypeInWindow()->geometry(), left);
  // Freeing the window here lets it save before the temporary home and settings are removed.
  FreeVisualDesignManualTypeIn();  // saves while this test's settings are still there
}

TEST_F(ManualTypeInWidgetTest, PanModeHidesTheRotation) {
  TOwned<TMovementPath> pan(New<TMovementPath>());
  test::AddKey(*pan, {0, 0.5, 0.5, 0.5, 0.5, 0});
  TOwned<TMovePanVisualDesignHelper> editor(New<TMovePanVisualDesignHelper>());
  // Gives the helper both the moving path and a one-key pan path.
  editor->SetPaths(path.get(), pan.get());
  ShowVisualDesignManualTypeIn(nullptr, editor.get());
  Settle();
  QWidget* window = VisualDesignManualTypeInWindow();
  const int tall = window->height();
  EXPECT_TRUE(Find("grBx_Rotation")->isVisibleTo(window));
  // Switching to pan mode alone does not refresh the window; the selection change below does.
  editor->SetPanMode(true);
  const std::int32_t first[] = {0};
  editor->SetSelection(first);  // a change the window hears of
  Settle();
  EXPECT_FALSE(Find("grBx_Rotation")->isVisibleTo(window));
  // Hiding the rotation group also makes the window shorter.
  EXPECT_LT(window->height(), tall) << "the window shrinks by the group";
}

}  // namespace
}  // namespace ost
