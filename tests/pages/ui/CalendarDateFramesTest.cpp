// The calendar date frames: the kind list a value offers (sorted captions of its allowed kinds), the
// edit control each kind gets, and on the offscreen screen the date frame made by its registered
// name: switching kinds swaps the edit control, edits reach the value only when they change it, a
// kind the list does not offer shows no edit control, and "Keine" removes a function.
#include "pages/ui/CalendarDateFrames.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <cstdlib>
#include <memory>

#include "desktop/ProgramModules.h"
#include "framework/Plugins.h"

namespace ost {
namespace {

// Stands in for a date function's own frame: the add function names a frame of this name.
class TCalendarDateFunctionAddDatePropertyEditorFrame : public TPropertyEditorFrame {
  OST_CLASS(TCalendarDateFunctionAddDatePropertyEditorFrame, TPropertyEditorFrame)
};

TEST(CalendarDateFrameListsTest, KindListHoldsTheAllowedKindsSortedByCaption) {
  struct TCase {
    std::uint16_t Allowed;
    std::vector<TCalendarKindItem> Expected;
  };
  const TCase cases[] = {
      // A calendar date's value.
      {TCalendarDate().Value->AllowedKinds,
       {{0, "Datum"}, {4, "Jahre"}, {5, "Variable (Datum)"}, {9, "Variable (Jahr)"}}},
      {kAllCalendarValueKinds,
       {{0, "Datum"},
        {4, "Jahre"},
        {3, "Monate"},
        {1, "Tage"},
        {5, "Variable (Datum)"},
        {9, "Variable (Jahr)"},
        {8, "Variable (Monat)"},
        {6, "Variable (Tag)"},
        {7, "Variable (Woche)"},
        {2, "Wochen"}}},
      {CalendarValueKindBit(2) | CalendarValueKindBit(1), {{1, "Tage"}, {2, "Wochen"}}},
      // Bits above the ten kinds stand for nothing.
      {0xFC00, {}},
  };
  for (const TCase& c : cases) EXPECT_EQ(CalendarValueKindItems(c.Allowed), c.Expected) << c.Allowed;
}

TEST(CalendarDateFrameListsTest, EachKindGetsTheControlOfItsField) {
  using K = TCalendarValueEditKind;
  const K expected[] = {K::DateEdit, K::SpinEdit, K::SpinEdit, K::SpinEdit, K::SpinEdit,
                        K::LineEdit, K::LineEdit, K::LineEdit, K::LineEdit, K::LineEdit};
  for (std::uint8_t kind = 0; kind < 10; ++kind) EXPECT_EQ(CalendarValueEditKindOf(kind), expected[kind]) << int(kind);
  EXPECT_EQ(CalendarValueEditKindOf(10), K::None);
}

TEST(CalendarDateFrameListsTest, WithoutDateFunctionPluginsOnlyNoneIsOffered) {
  const std::vector<TCalendarFunctionItem> items = CalendarDateFunctionItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].Class, nullptr);
  EXPECT_EQ(items[0].Caption, "Keine");
}

TEST(CalendarDateFrameListsTest, WholeDaysOfDateTimeNumbers) {
  EXPECT_EQ(CalendarDayOf(0), 0);
  // 2026-12-13 12:00.
  EXPECT_EQ(CalendarDayOf(46369.5), 46369);
  // Before day 0 the integer part still names the day (-1.25 is 1899-12-29 06:00).
  EXPECT_EQ(CalendarDayOf(-1.25), -1);
}

class CalendarDateFramesTest : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    app = std::make_unique<QApplication>(argc, argv);
    RegisterCalendarDateFrames();
  }
  void TearDown() override {
    frame = nullptr;
    UnregisterCalendarDateFrames();
    app.reset();
  }
  // The date's frame, made through the name the date gives, showing Date.
  void Open(TCalendarDate& date) {
    frame = CreateOwnedAs<TCalendarDatePropertyEditorFrame>(date.GetDefaultEditorFrameClass());
    ASSERT_TRUE(frame);
    frame->OnChange = [this](TPropertyEditorFrame&) { ++changes; };
    frame->GetWidget()->show();
    frame->InitProperties(&date);
  }
  QComboBox* Combo(const char* name) {
    return frame->GetWidget()->findChild<QComboBox*>(QString::fromLatin1(name));
  }
  // What a user's choice does: the entry shows, and the list reports it as chosen.
  static void Choose(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  static QStringList Items(QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
  }

  int argc = 1;
  char name[16] = "test_pages";
  char* argv[2] = {name, nullptr};
  std::unique_ptr<QApplication> app;
  TOwned<TCalendarDatePropertyEditorFrame> frame;
  int changes = 0;
};

TEST_F(CalendarDateFramesTest, SwitchingFromYearsToDateReplacesTheSpinEditByADateEdit) {
  TCalendarDate date;
  date.Value->Kind = kCalendarValueYears;
  date.Value->Years = 2027;
  date.Value->Date = 46369.75;  // 2026-12-13 18:00
  Open(date);
  QComboBox* kinds = Combo("FormatComboBox");
  ASSERT_TRUE(kinds);
  EXPECT_EQ(Items(kinds), (QStringList{"Datum", "Jahre", "Variable (Datum)", "Variable (Jahr)"}));
  EXPECT_EQ(kinds->currentText(), QStringLiteral("Jahre"));
  EXPECT_EQ(frame->GetValueFrame().GetEditKind(), TCalendarValueEditKind::SpinEdit);
  EXPECT_EQ(changes, 0);

  // Choosing the shown kind again changes nothing.
  Choose(kinds, QStringLiteral("Jahre"));
  EXPECT_EQ(changes, 0);
  Choose(kinds, QStringLiteral("Datum"));
  EXPECT_EQ(date.Value->Kind, kCalendarValueDate);
  EXPECT_EQ(changes, 1);
  auto* dateEdit = qobject_cast<QDateEdit*>(frame->GetValueFrame().GetEditControl());
  ASSERT_TRUE(dateEdit);
  EXPECT_EQ(dateEdit->date(), QDate(2026, 12, 13));
  // One control at a time in the edit panel.
  EXPECT_EQ(frame->GetWidget()->findChildren<QWidget*>(QStringLiteral("Edit")).size(), 1);

  // Another day is stored as that day; the value is untouched until then.
  EXPECT_EQ(date.Value->Date, 46369.75);
  dateEdit->setDate(QDate(2027, 1, 1));
  EXPECT_EQ(date.Value->Date, 46388.0);
  EXPECT_EQ(changes, 2);
}

TEST_F(CalendarDateFramesTest, TypingTheSameVariableTextAgainRaisesNoChange) {
  TCalendarDate date;
  date.Value->Kind = kCalendarValueDateVariable;
  date.Value->DateVariable = "%Start%";
  Open(date);
  auto* line = qobject_cast<QLineEdit*>(frame->GetValueFrame().GetEditControl());
  ASSERT_TRUE(line);
  EXPECT_EQ(line->text(), QStringLiteral("%Start%"));
  int edits = 0;
  QObject::connect(line, &QLineEdit::textChanged, line, [&edits] { ++edits; });
  line->setFocus();
  // The closing "%" typed over itself: the field reports an edit, the text is what the value holds.
  QTest::keyClick(line, Qt::Key_End);
  QTest::keyClick(line, Qt::Key_Left, Qt::ShiftModifier);
  QTest::keyClicks(line, QStringLiteral("%"));
  EXPECT_EQ(line->text(), QStringLiteral("%Start%"));
  EXPECT_GE(edits, 1);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(date.Value->DateVariable, "%Start%");
  QTest::keyClick(line, Qt::Key_Backspace);
  EXPECT_EQ(date.Value->DateVariable, "%Start");
  EXPECT_EQ(changes, 1);
  // The other placeholder fields stay as they were.
  EXPECT_EQ(date.Value->YearVariable, "");
}

TEST_F(CalendarDateFramesTest, YearsTypedIntoTheSpinEditAreTakenOverOnReturn) {
  TCalendarDate date;
  date.Value->Kind = kCalendarValueYears;
  date.Value->Years = 2020;
  Open(date);
  QWidget* spin = frame->GetValueFrame().GetEditControl();
  ASSERT_TRUE(spin);
  spin->activateWindow();
  spin->setFocus();
  QLineEdit* line = spin->findChild<QLineEdit*>();
  ASSERT_TRUE(line);
  line->selectAll();
  QTest::keyClicks(line, QStringLiteral("2031"));
  EXPECT_EQ(date.Value->Years, 2020);
  QTest::keyClick(line, Qt::Key_Return);
  EXPECT_EQ(date.Value->Years, 2031);
  EXPECT_EQ(changes, 1);
}

TEST_F(CalendarDateFramesTest, AKindTheListDoesNotOfferShowsTheFirstKindAndNoEditControl) {
  TCalendarDate date;
  date.Value->Kind = kCalendarValueWeeks;
  Open(date);
  EXPECT_EQ(Combo("FormatComboBox")->currentText(), QStringLiteral("Datum"));
  EXPECT_EQ(frame->GetValueFrame().GetEditControl(), nullptr);
  EXPECT_EQ(date.Value->Kind, kCalendarValueWeeks);
  EXPECT_EQ(changes, 0);
  // Choosing the kind the list shows takes it.
  Choose(Combo("FormatComboBox"), QStringLiteral("Datum"));
  EXPECT_EQ(date.Value->Kind, kCalendarValueDate);
  EXPECT_TRUE(qobject_cast<QDateEdit*>(frame->GetValueFrame().GetEditControl()));
  EXPECT_EQ(changes, 1);
}

TEST_F(CalendarDateFramesTest, ChoosingNoneRemovesTheFunction) {
  TCalendarDate date;
  date.Function.reset(New<TCalendarDateFunctionMonthEnd>());
  Open(date);
  QComboBox* functions = Combo("FunctionComboBox");
  ASSERT_TRUE(functions);
  EXPECT_EQ(Items(functions), QStringList{"Keine"});
  EXPECT_EQ(frame->GetFunctionEditor(), nullptr);
  EXPECT_TRUE(date.Function);
  // The user picks "Keine", the entry shown already.
  Choose(functions, QStringLiteral("Keine"));
  EXPECT_FALSE(date.Function);
  EXPECT_EQ(changes, 1);
}

TEST_F(CalendarDateFramesTest, RegisteredFunctionsAreOfferedAndTheChosenOneGetsItsFrame) {
  // The date functions as the program registers them (object plug-ins of the page set), and a frame
  // for the one that names a frame of its own.
  const TProgramModulesScope pages(TProgramModules::Pages);
  RegisterClass(TCalendarDateFunctionAddDatePropertyEditorFrame::StaticClass());
  struct TCleanUp {
    ~TCleanUp() { UnRegisterClass(TCalendarDateFunctionAddDatePropertyEditorFrame::StaticClass()); }
  } cleanUp;
  TCalendarDate date;
  Open(date);
  QComboBox* functions = Combo("FunctionComboBox");
  EXPECT_EQ(Items(functions), (QStringList{"Keine", "Datum addieren", "Jahresanfang", "Jahresende", "Monatsanfang",
                                           "Monatsende", "Wochenanfang", "Wochenende"}));
  EXPECT_EQ(functions->currentText(), QStringLiteral("Keine"));

  // A function without a frame of its own.
  Choose(functions, QStringLiteral("Monatsende"));
  ASSERT_TRUE(date.Function);
  EXPECT_EQ(date.Function->ClassType(), TCalendarDateFunctionMonthEnd::StaticClass());
  EXPECT_EQ(frame->GetFunctionEditor(), nullptr);
  EXPECT_EQ(changes, 1);

  // Another function replaces it and brings its frame, editing it, inside the function panel.
  Choose(functions, QStringLiteral("Datum addieren"));
  ASSERT_TRUE(date.Function);
  EXPECT_EQ(date.Function->ClassType(), TCalendarDateFunctionAddDate::StaticClass());
  TPropertyEditorFrame* editor = frame->GetFunctionEditor();
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->GetProperties(), date.Function.get());
  EXPECT_EQ(editor->GetWidget()->parentWidget()->objectName(), QStringLiteral("FunctionPropertiesPanel"));
  // The function frame's edits are the date frame's.
  editor->DoChange();
  EXPECT_EQ(changes, 3);

  // Choosing the shown function again keeps it and its frame.
  TCalendarDateFunction* kept = date.Function.get();
  Choose(functions, QStringLiteral("Datum addieren"));
  EXPECT_EQ(date.Function.get(), kept);
  EXPECT_EQ(frame->GetFunctionEditor(), editor);

  // A date shown anew selects its function.
  frame->UpdateControls();
  EXPECT_EQ(functions->currentText(), QStringLiteral("Datum addieren"));

  Choose(functions, QStringLiteral("Keine"));
  EXPECT_FALSE(date.Function);
  EXPECT_EQ(frame->GetFunctionEditor(), nullptr);
}

TEST_F(CalendarDateFramesTest, LargerDesktopFontLaysOutWithoutClippedTexts) {
  // The desktop's font at twice its size, as a 192-dpi desktop gives it.
  QFont font = QApplication::font();
  font.setPointSizeF(font.pointSizeF() * 2);
  QApplication::setFont(font);
  TCalendarDate date;
  date.Value->Kind = kCalendarValueDateVariable;
  date.Value->DateVariable = "%Start%";
  Open(date);
  QWidget* widget = frame->GetWidget();
  widget->adjustSize();
  QApplication::processEvents();
  auto* label = widget->findChild<QLabel*>(QStringLiteral("Label1"));
  ASSERT_TRUE(label);
  EXPECT_GE(label->width(), label->sizeHint().width());
  EXPECT_GE(label->height(), label->sizeHint().height());
  for (QComboBox* combo : widget->findChildren<QComboBox*>()) {
    EXPECT_GE(combo->width(), combo->minimumSizeHint().width()) << combo->objectName().toStdString();
    EXPECT_GE(combo->height(), combo->minimumSizeHint().height()) << combo->objectName().toStdString();
  }
  QWidget* edit = frame->GetValueFrame().GetEditControl();
  ASSERT_TRUE(edit);
  EXPECT_GE(edit->height(), edit->minimumSizeHint().height());
}

}  // namespace
}  // namespace ost
