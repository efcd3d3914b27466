// The spin edit widget typed into like a user: keys reach the logic, Enter commits and still reaches
// the dialog, leaving commits, the arrow keys step, and the text shows the committed value.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "editing/ui/UiTestApp.h"
#include "editing/ui/WexoSpinEditWidget.h"

namespace ost {
namespace {

class WexoSpinEditWidgetTest : public test::TWithOffscreenApp, public testing::Test {
 protected:
  WexoSpinEditWidgetTest() {
    auto* layout = new QVBoxLayout(&dialog);
    spin = CreateWexoSpinEditWidget(&dialog, "MinEdit");
    other = new QPushButton(QStringLiteral("OK"), &dialog);
    other->setDefault(true);
    QObject::connect(other, &QPushButton::clicked, &dialog, &QDialog::accept);
    layout->addWidget(spin);
    layout->addWidget(other);
    core = WexoSpinEditOf(spin);
    core->ValueType = TSpinValueType::vtFloat;
    core->DecimalSeparator = ',';
    core->MinValue = 0;
    core->MaxValue = 100;
    core->OnChange = [this] { changes.push_back(core->GetValue()); };
    core->SetValueSilently(1);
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
  TWexoSpinEdit* core = nullptr;
  std::vector<double> changes;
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

}  // namespace
}  // namespace ost
