// The spin edit widget typed into like a user: keys reach the logic, Enter commits and still reaches
// the dialog, leaving commits, the arrow keys step, and the text shows the committed value.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "editing/ui/PropertySheetTools.h"
#include "editing/ui/UiTestApp.h"
#include "editing/ui/WexoCxSpinEditWidget.h"
#include "editing/ui/WexoSpinEditWidget.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/NotifyHintBase.h"

namespace ost {
namespace {

// A dialog holding a spin field and an OK button (the dialog's default) to move the focus to.
class TSpinFieldDialog : public test::TWithOffscreenApp {
 protected:
  // Lays out Spin above the button.
  void Place(QWidget* made) {
    spin = made;
    auto* layout = new QVBoxLayout(&dialog);
    other = new QPushButton(QStringLiteral("OK"), &dialog);
    other->setDefault(true);
    QObject::connect(other, &QPushButton::clicked, &dialog, &QDialog::accept);
    layout->addWidget(spin);
    layout->addWidget(other);
  }
  void Show() {
    dialog.show();
    spin->setFocus();
    QApplication::processEvents();
  }
  QString Shown() const { return spin->findChild<QLineEdit*>()->text(); }
  void Type(const char* text) {
    spin->findChild<QLineEdit*>()->selectAll();
    QTest::keyClicks(spin, QString::fromLatin1(text));
  }

  QDialog dialog;
  QWidget* spin = nullptr;
  QPushButton* other = nullptr;
  std::vector<double> changes;
};

class WexoSpinEditWidgetTest : public TSpinFieldDialog, public testing::Test {
 protected:
  WexoSpinEditWidgetTest() {
    Place(CreateWexoSpinEditWidget(&dialog, "MinEdit"));
    core = WexoSpinEditOf(spin);
    core->ValueType = TSpinValueType::vtFloat;
    core->DecimalSeparator = ',';
    core->MinValue = 0;
    core->MaxValue = 100;
    core->OnChange = [this] { changes.push_back(core->GetValue()); };
    core->SetValueSilently(1);
    Show();
  }

  TWexoSpinEdit* core = nullptr;
};

TEST_F(WexoSpinEditWidgetTest, TypingCommitsOnEnterWhichAlsoConfirmsTheDialog) {
  ASSERT_TRUE(core);
  EXPECT_EQ(Shown(), QStringLiteral("1,00"));
  Type("2.5");
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(core->GetValue(), 2.5);
  QTest::keyClick(spin, Qt::Key_Return);
  EXPECT_EQ(changes, std::vector<double>{2.5});
  EXPECT_EQ(Shown(), QStringLiteral("2,50"));
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(WexoSpinEditWidgetTest, LeavingCommitsAndArrowsStep) {
  Type("7,25");
  other->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(changes, std::vector<double>{7.25});
  spin->setFocus();
  core->Increment = 0.5;
  QTest::keyClick(spin, Qt::Key_Up);
  EXPECT_EQ(changes.back(), 7.75);
  EXPECT_EQ(Shown(), QStringLiteral("7,75"));
}

TEST_F(WexoSpinEditWidgetTest, OutOfRangeAndUnreadableTextShowTheRange) {
  Type("150");
  QTest::keyClick(spin, Qt::Key_Return);
  EXPECT_EQ(Shown(), QStringLiteral("100,00"));
  EXPECT_EQ(LastWexoSpinEditMessage(spin), "Der einzugebende Wert muß zwischen 0,00 und 100,00 liegen.");
  dialog.show();  // Enter confirmed it
  spin->setFocus();
  QApplication::processEvents();
  Type("xyz");
  other->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(Shown(), QStringLiteral("0,00")) << "decimal text without a number is the least value";
  EXPECT_EQ(changes, (std::vector<double>{100, 0}));
}

// The range message reaches the user as a notification hint from the factory: at the field's
// bottom-right corner, without title or close button, for three seconds, right of and below it.
struct TShownHint {
  TPoint Position;
  std::string Title, Text;
  std::int32_t DisplayTime = 0;
  bool CloseButton = true;
  std::uint8_t Placement = 0;
};
std::vector<TShownHint> g_shownHints;

class TRecordedHint : public TBaseNotifyHint {
  OST_CLASS(TRecordedHint, TBaseNotifyHint)
 public:
  void Show() override {
    g_shownHints.push_back({GetPosition(), GetTitle(), GetText(), GetDisplayTime(), GetShowCloseButton(), GetPlacement()});
  }
};

class TRecordedHintCreator : public Implements<TInterfaceImp, ICreator> {
  OST_CLASS(TRecordedHintCreator, TInterfaceImp)
 public:
  Ref<IInterface> CreateInstance() override { return Ref<IInterface>(static_cast<INotifyHint*>(New<TRecordedHint>())); }
};

TEST_F(WexoSpinEditWidgetTest, TheRangeMessageIsANotificationHintAtTheBottomRightCorner) {
  CreateInterfaceFactories();
  RegisterOnDemandInterface<INotifyHint>(Make<TRecordedHintCreator>());
  g_shownHints.clear();
  Type("150");
  QTest::keyClick(spin, Qt::Key_Return);
  // Leaving with a value out of range again: the message waits for the event loop.
  dialog.show();
  spin->setFocus();
  QApplication::processEvents();
  Type("-5");
  other->setFocus();
  QApplication::processEvents();
  FreeInterfaceFactories();
  ASSERT_EQ(g_shownHints.size(), 2u);
  const QPoint corner = GetControlScreenRect(spin).bottomRight();
  for (const TShownHint& hint : g_shownHints) {
    EXPECT_EQ(hint.Text, "Der einzugebende Wert muß zwischen 0,00 und 100,00 liegen.");
    EXPECT_EQ(hint.Position, (TPoint{corner.x(), corner.y()}));
    EXPECT_EQ(hint.Title, "");
    EXPECT_FALSE(hint.CloseButton);
    EXPECT_EQ(hint.DisplayTime, 3000);
    EXPECT_EQ(hint.Placement, 4);
  }
  // Without any hint service the field still takes the value back into its range.
  Type("150");
  QTest::keyClick(spin, Qt::Key_Return);
  EXPECT_EQ(Shown(), QStringLiteral("100,00"));
}

// The second kind: its value-changed event fires after each step and after a commit of a changed
// value (Enter, leaving the field), never while typing nor for a value set silently.
class WexoCxSpinEditWidgetTest : public TSpinFieldDialog, public testing::Test {
 protected:
  WexoCxSpinEditWidgetTest() {
    TCxSpinEditLook look;
    look.MinValue = 1;
    look.MaxValue = 1000;
    look.Increment = 25;
    look.LargeIncrement = 100;
    look.Decimals = 1;
    look.Suffix = "%";
    Place(CreateWexoCxSpinEditWidget(&dialog, "edt_Percent", look));
    core = WexoCxSpinEditOf(spin);
    core->OnValueChanged = [this] { changes.push_back(core->GetValue()); };
    SetWexoCxSpinEditValueSilently(spin, 100);
    Show();
  }

  TWexoCxSpinEdit* core = nullptr;
};

TEST_F(WexoCxSpinEditWidgetTest, ValueChangedFiresOnStepsAndCommitsOnly) {
  ASSERT_TRUE(core);
  EXPECT_EQ(Shown(), QStringLiteral("100.0 %"));
  EXPECT_TRUE(changes.empty()) << "a silent value fires nothing";
  QTest::keyClick(spin, Qt::Key_Up);
  QTest::keyClick(spin, Qt::Key_PageUp);
  EXPECT_EQ(changes, (std::vector<double>{125, 225}));
  Type("37,5");
  EXPECT_EQ(changes.size(), 2u) << "typing fires nothing";
  QTest::keyClick(spin, Qt::Key_Return);
  EXPECT_EQ(changes.back(), 37.5);
  EXPECT_EQ(dialog.result(), QDialog::Accepted) << "Enter also reaches the dialog";
  Show();
  Type("12.5");
  other->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(changes, (std::vector<double>{125, 225, 37.5, 12.5}));
  // Leaving again without a change fires nothing; a value beyond the range is taken back to it.
  spin->setFocus();
  other->setFocus();
  spin->setFocus();
  Type("5000");
  QTest::keyClick(spin, Qt::Key_Return);
  EXPECT_EQ(changes, (std::vector<double>{125, 225, 37.5, 12.5, 1000}));
  EXPECT_EQ(Shown(), QStringLiteral("1000.0 %"));
}

}  // namespace
}  // namespace ost
