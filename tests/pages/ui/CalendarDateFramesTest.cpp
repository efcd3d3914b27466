// The calendar date frames: the kind list a value offers (sorted captions of its allowed kinds), the
// edit control each kind gets, and on the offscreen screen the date frame made by its registered
// name: switching kinds swaps the edit control, edits reach the value only when they change it, a
// date is typed as the language writes it and a text that is no date never reaches the value, a
// kind the list does not offer shows no edit control, the function list offers "Keine" and the
// function a date came with, and "Keine" removes it.
#include "pages/ui/CalendarDateFrames.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <cstdlib>
#include <memory>

#include "desktop/ProgramModules.h"
#include "editing/DateText.h"
#include "editing/ui/DateEditWidget.h"
#include "framework/Plugins.h"
#include "platform/Localizer.h"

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
  // Types Text over the whole text of the date field, key by key as a user does.
  void TypeDate(const char* text) {
    QWidget* edit = frame->GetValueFrame().GetEditControl();
    ASSERT_TRUE(DateEditOf(edit));
    QLineEdit* line = edit->findChild<QLineEdit*>(QStringLiteral("DateLine"));
    ASSERT_TRUE(line);
    line->setFocus();
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClicks(line, QString::fromUtf8(text));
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
  TDateEdit* dateEdit = DateEditOf(frame->GetValueFrame().GetEditControl());
  ASSERT_TRUE(dateEdit);
  EXPECT_EQ(dateEdit->GetText(), "13.12.2026");
  // One control at a time in the edit panel.
  EXPECT_EQ(frame->GetWidget()->findChildren<QWidget*>(QStringLiteral("Edit")).size(), 1);

  // Another day is stored as that day; the value is untouched until then.
  EXPECT_EQ(date.Value->Date, 46369.75);
  TypeDate("01.01.2027");
  EXPECT_EQ(date.Value->Date, 46388.0);
  EXPECT_EQ(changes, 2);
}

TEST_F(CalendarDateFramesTest, ATextThatIsNoDateNeverReachesTheValueAndTheFieldSaysSo) {
  TCalendarDate date;
  date.Value->Date = 46461;  // 2027-03-15
  Open(date);
  QLabel* problem = frame->GetWidget()->findChild<QLabel*>(QStringLiteral("DateProblem"));
  ASSERT_TRUE(problem);
  EXPECT_TRUE(frame->IsValid());
  EXPECT_TRUE(problem->isHidden());
  // Typed with points, as German writes dates: the day, not 0720-01-20.
  TypeDate("20.07.2028");
  EXPECT_EQ(date.Value->Date, 46954.0);
  EXPECT_EQ(changes, 1);
  for (const char* text : {"31.02.2028", "20.07.28", "2028-07-20", ""}) {
    SCOPED_TRACE(text);
    TypeDate(text);
    EXPECT_EQ(date.Value->Date, 46954.0) << "the last day typed stays";
    EXPECT_FALSE(frame->IsValid());
    EXPECT_EQ(frame->GetInputProblem(), "Kein gültiges Datum: bitte als TT.MM.JJJJ eingeben");
    EXPECT_FALSE(problem->isHidden());
    EXPECT_EQ(problem->text().toStdString(), frame->GetInputProblem());
  }
  EXPECT_EQ(changes, 1);
  // Mended, the field is quiet again.
  TypeDate("01.02.2000");
  EXPECT_EQ(date.Value->Date, 36557.0);
  EXPECT_TRUE(frame->IsValid());
  EXPECT_TRUE(problem->isHidden());
  // Another kind has no date field to be wrong.
  TypeDate("kein Datum");
  Choose(Combo("FormatComboBox"), QStringLiteral("Jahre"));
  EXPECT_TRUE(frame->IsValid());
}

// The English catalogue's form: month first, slashes.
class TEnglishDates : public Implements<TInterfacedObject, ILocalizer> {
  OST_CLASS(TEnglishDates, TInterfacedObject)

 public:
  std::int32_t GetLanguageID() override { return 0x0409; }
  std::vector<std::int32_t> GetLanguages() override { return {0x0407, 0x0409}; }
  void SwitchLanguage(std::int32_t) override {}
  bool TranslateComponent(TObject*) override { return true; }
  void AddLanguageFolder(const std::string&) override {}
  std::string TranslateText(const std::string& german) override {
    if (german == SUserDateForm) return "MM/DD/YYYY";
    if (german == SNoUserDate) return "Not a valid date: please type it as %s";
    return german;
  }
  std::string TranslateMessage(const std::string& message) override { return TranslateText(message); }
  std::string SourceText(const std::string& text) override { return text; }
};

TEST_F(CalendarDateFramesTest, InEnglishDatesAreTypedAndShownMonthFirst) {
  SetLocalizer(Make<TEnglishDates>());
  struct TRestore {
    ~TRestore() { SetLocalizer(nullptr); }
  } restore;
  TCalendarDate date;
  date.Value->Date = 46461;  // 2027-03-15
  Open(date);
  EXPECT_EQ(DateEditOf(frame->GetValueFrame().GetEditControl())->GetText(), "03/15/2027");
  TypeDate("07/20/2028");
  EXPECT_EQ(date.Value->Date, 46954.0);
  TypeDate("20.07.2028");
  EXPECT_EQ(date.Value->Date, 46954.0);
  EXPECT_EQ(frame->GetInputProblem(), "Not a valid date: please type it as MM/DD/YYYY");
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
  EXPECT_TRUE(DateEditOf(frame->GetValueFrame().GetEditControl()));
  EXPECT_EQ(changes, 1);
}

TEST_F(CalendarDateFramesTest, TheFunctionADateCameWithIsShownAndKeptUntilNoneIsChosen) {
  // As the program starts: no date function is a plug-in.
  const TProgramModulesScope pages(TProgramModules::Pages);
  TCalendarDate date;
  date.Function.reset(New<TCalendarDateFunctionMonthEnd>());
  Open(date);
  QComboBox* functions = Combo("FunctionComboBox");
  ASSERT_TRUE(functions);
  EXPECT_EQ(Items(functions), (QStringList{"Keine", "Monatsende"}));
  EXPECT_EQ(functions->currentText(), QStringLiteral("Monatsende"));
  EXPECT_EQ(frame->GetFunctionEditor(), nullptr);
  // Chosen again, it stays as it is.
  TCalendarDateFunction* kept = date.Function.get();
  Choose(functions, QStringLiteral("Monatsende"));
  EXPECT_EQ(date.Function.get(), kept);
  EXPECT_EQ(changes, 1);
  // "Keine" removes it, and with it its entry.
  Choose(functions, QStringLiteral("Keine"));
  EXPECT_FALSE(date.Function);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(Items(functions), QStringList{"Keine"});
  // A date without a function is offered "Keine" alone.
  TCalendarDate plain;
  Open(plain);
  EXPECT_EQ(Items(Combo("FunctionComboBox")), QStringList{"Keine"});
}

TEST_F(CalendarDateFramesTest, RegisteredFunctionsAreOfferedAndTheChosenOneGetsItsFrame) {
  // Date functions registered as object plug-ins (the program registers none; a plug-in may), and a
  // frame for the one that names a frame of its own.
  const TProgramModulesScope pages(TProgramModules::Pages);
  const TClass functionClasses[] = {
      TCalendarDateFunctionAddDate::StaticClass(),  TCalendarDateFunctionMonthBegin::StaticClass(),
      TCalendarDateFunctionMonthEnd::StaticClass(), TCalendarDateFunctionYearBegin::StaticClass(),
      TCalendarDateFunctionYearEnd::StaticClass(),  TCalendarDateFunctionWeekBegin::StaticClass(),
      TCalendarDateFunctionWeekEnd::StaticClass()};
  for (TClass cls : functionClasses) ASSERT_TRUE(RegisterObjectPluginClass(cls));
  RegisterClass(TCalendarDateFunctionAddDatePropertyEditorFrame::StaticClass());
  struct TCleanUp {
    const TClass* Classes;
    ~TCleanUp() {
      UnRegisterClass(TCalendarDateFunctionAddDatePropertyEditorFrame::StaticClass());
      for (int i = 0; i < 7; ++i) UnregisterObjectPlugin(Classes[i], true);
    }
  } cleanUp{functionClasses};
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
