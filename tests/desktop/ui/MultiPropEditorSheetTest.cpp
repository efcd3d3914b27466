// The multi-object property editor with a real property sheet inside, on the offscreen screen: the
// month and weekday names sheet embedded in each panel's view shows the names of its own object,
// names typed into it land in that object at once and the editor hears each change, new sources of
// the same kind keep the sheets and hand them the new objects, and other sources build them anew.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <cstdlib>
#include <memory>

#include "desktop/DesktopTestTools.h"
#include "desktop/ui/DesktopSettingsFrames.h"
#include "editing/BaseMultiPropEditorSrcListImp.h"
#include "editing/ui/MultiPropEditorWidget.h"
#include "pages/AlbumLanguageProperties.h"

namespace ost {
namespace {

// The program's modules and, over them, the toolkit with the desktop's user interface.
class MultiPropEditorSheetTest : public test::TProgramModulesTest {
 protected:
  void SetUp() override {
    TProgramModulesTest::SetUp();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    app = std::make_unique<QApplication>(argc, argv);
    InitDesktopUi();
    widget.reset(CreateMultiPropEditorWidget(nullptr, "Editor"));
    widget->resize(520, 900);
    widget->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    widget.reset();
    FinalizeDesktopUi();
    app.reset();
    TProgramModulesTest::TearDown();
  }

  static TOwned<TAlbumLanguageProperties> Names(const char* january) {
    TOwned<TAlbumLanguageProperties> names = MakeOwned<TAlbumLanguageProperties>();
    names->Names.SetValue("january", january);
    return names;
  }
  // A top panel for Top and, when given, the rest of the editor for Rest.
  static Ref<IInterfaceList> Sources(TAlbumLanguageProperties* top, TAlbumLanguageProperties* rest) {
    Ref<IInterfaceList> list = Make<TIBaseMultiPropEditorSrcList>().As<IInterfaceList>();
    const auto item = [](TAlbumLanguageProperties* names, TAlign align, std::int32_t height, bool splitter) {
      const Ref<IInterface> object{Ref<IProperty>(names)};
      return CreateMultiPropEditorSrcItemForObject(object, align, false, 0, height, false, splitter).As<IInterface>();
    };
    list->Add(item(top, alTop, 400, true));
    if (rest) list->Add(item(rest, alClient, 0, false));
    return list;
  }
  // The embedded sheets in panel order, once Count of them show (the views embed them, and hand kept
  // sheets their new objects, when the event loop turns: it turns once before the first look).
  QList<QWidget*> Sheets(qsizetype count) {
    QList<QWidget*> sheets;
    QApplication::processEvents();
    // What shows after the wait is what the caller checks, whether Count came or not.
    static_cast<void>(QTest::qWaitFor(
        [&] {
          sheets.clear();
          for (QWidget* panel : widget->findChildren<QWidget*>(QStringLiteral("PropertyView")))
            if (auto* sheet = panel->findChild<QWidget*>(QStringLiteral("AlbumLanguageNamesSheet"));
                sheet && sheet->isVisible())
              sheets << sheet;
          return sheets.size() == count;
        },
        60000));
    return sheets;
  }
  static QLineEdit* Field(QWidget* sheet, const char* key) {
    return sheet->findChild<QLineEdit*>(QString::fromLatin1(key));
  }
  static void Type(QWidget* sheet, const char* key, const QString& text) {
    QLineEdit* field = Field(sheet, key);
    ASSERT_TRUE(field) << key;
    field->setFocus();
    field->selectAll();
    if (text.isEmpty())
      QTest::keyClick(field, Qt::Key_Delete);
    else
      QTest::keyClicks(field, text);
  }

  int argc = 1;
  char name[16] = "test_desktop";
  char* argv[2] = {name, nullptr};
  std::unique_ptr<QApplication> app;
  std::unique_ptr<QWidget> widget;
};

TEST_F(MultiPropEditorSheetTest, TypedNamesLandInTheSheetsOwnObjectAndTheEditorHearsThem) {
  TOwned<TAlbumLanguageProperties> first = Names("Jänner"), second = Names("Janvier");
  TBaseMultiPropEditor* editor = MultiPropEditorOf(widget.get());
  ASSERT_TRUE(editor);
  int changes = 0;
  editor->SetSources(Sources(first.get(), second.get()), [&] { ++changes; });
  const QList<QWidget*> sheets = Sheets(2);
  ASSERT_EQ(sheets.size(), 2);
  ASSERT_NE(sheets[0], sheets[1]);
  EXPECT_EQ(Field(sheets[0], "january")->text(), QStringLiteral("Jänner"));
  EXPECT_EQ(Field(sheets[1], "january")->text(), QStringLiteral("Janvier"));
  // Each sheet fills its view's panel: the top one 400 pixels high, the other the rest.
  EXPECT_EQ(sheets[0]->height(), 400);
  EXPECT_GT(sheets[1]->height(), 300);

  Type(sheets[0], "mondayshort", QStringLiteral("Mon"));
  Type(sheets[1], "december", QStringLiteral("Decembre"));
  Type(sheets[1], "january", QString());  // cleared: the built-in name is in force again
  QApplication::processEvents();
  EXPECT_EQ(first->Names.GetValue("mondayshort"), "Mon");
  EXPECT_EQ(first->Names.GetValue("december"), "");
  EXPECT_EQ(second->Names.GetValue("december"), "Decembre");
  EXPECT_EQ(second->Names.GetValue("mondayshort"), "");
  EXPECT_EQ(second->Names.GetValue("january"), "");
  EXPECT_EQ(first->Names.GetValue("january"), "Jänner");
  std::string builtIn;
  second->GetName("january", builtIn);
  EXPECT_EQ(builtIn, "Januar");
  EXPECT_GE(changes, 3) << "every committed name reaches the editor";
}

TEST_F(MultiPropEditorSheetTest, NewObjectsOfTheSameKindKeepTheSheetsOtherSourcesBuildThemAnew) {
  TOwned<TAlbumLanguageProperties> first = Names("Jänner"), second = Names("Janvier");
  TOwned<TAlbumLanguageProperties> third = Names("Gennaio"), fourth = Names("Enero");
  TBaseMultiPropEditor* editor = MultiPropEditorOf(widget.get());
  ASSERT_TRUE(editor);
  editor->SetSources(Sources(first.get(), second.get()), nullptr);
  const QList<QWidget*> before = Sheets(2);
  ASSERT_EQ(before.size(), 2);
  const std::int32_t builds = editor->GetBuildCount();

  EXPECT_TRUE(editor->UpdateSources(Sources(third.get(), fourth.get())));
  EXPECT_EQ(editor->GetBuildCount(), builds);
  QList<QWidget*> after = Sheets(2);
  ASSERT_EQ(after.size(), 2);
  EXPECT_EQ(after, before) << "the same sheets, handed the new objects";
  EXPECT_EQ(Field(after[0], "january")->text(), QStringLiteral("Gennaio"));
  EXPECT_EQ(Field(after[1], "january")->text(), QStringLiteral("Enero"));
  Type(after[0], "sunday", QStringLiteral("Domenica"));
  EXPECT_EQ(third->Names.GetValue("sunday"), "Domenica");
  EXPECT_EQ(first->Names.GetValue("sunday"), "") << "the object shown before is left alone";

  EXPECT_FALSE(editor->UpdateSources(Sources(second.get(), nullptr)));
  EXPECT_EQ(editor->GetBuildCount(), builds + 1);
  after = Sheets(1);
  ASSERT_EQ(after.size(), 1);
  EXPECT_EQ(Field(after[0], "january")->text(), QStringLiteral("Janvier"));
  Type(after[0], "sunday", QStringLiteral("Dimanche"));
  EXPECT_EQ(second->Names.GetValue("sunday"), "Dimanche");
  EXPECT_EQ(third->Names.GetValue("sunday"), "Domenica");
}

}  // namespace
}  // namespace ost
