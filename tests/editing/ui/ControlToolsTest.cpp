// The silent setters on real widgets: the current value does nothing, a new one sets the widget
// without its signal, and the signal works again afterwards; and disabling a container disables
// what is inside it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QTimer>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

#include <stdexcept>
#include <string>

#include "editing/ui/ControlTools.h"
#include "editing/ui/UiTestApp.h"

namespace ost {
namespace {

class ControlToolsTest : public test::TWithOffscreenApp, public testing::Test {};

TEST_F(ControlToolsTest, SilentSettersHoldTheSignalOnlyWhileSetting) {
  QComboBox combo;
  combo.addItems({QStringLiteral("Keine"), QStringLiteral("Datum"), QStringLiteral("Jahre")});
  QListWidget list;
  list.addItems({QStringLiteral("a"), QStringLiteral("b")});
  QRadioButton radio;
  radio.setAutoExclusive(false);  // a lone radio button could not be unchecked again
  int signals_ = 0;
  QObject::connect(&combo, &QComboBox::currentIndexChanged, [&] { ++signals_; });
  QObject::connect(&list, &QListWidget::currentRowChanged, [&] { ++signals_; });
  QObject::connect(&radio, &QRadioButton::toggled, [&] { ++signals_; });

  SetComboBoxItemIndexSilently(&combo, 0);
  SetComboBoxItemIndexSilently(&combo, 2);
  SetListBoxItemIndexSilently(&list, 1);
  SetRadioButtonCheckedSilently(&radio, true);
  EXPECT_EQ(combo.currentIndex(), 2);
  EXPECT_EQ(list.currentRow(), 1);
  EXPECT_TRUE(radio.isChecked());
  EXPECT_EQ(signals_, 0);
  combo.setCurrentIndex(1);
  radio.setChecked(false);
  EXPECT_EQ(signals_, 2) << "the signals are back";
}

TEST_F(ControlToolsTest, DisablingAContainerDisablesEverythingInIt) {
  QWidget container;
  auto* layout = new QVBoxLayout(&container);
  auto* inner = new QWidget(&container);
  auto* innerLayout = new QVBoxLayout(inner);
  auto* combo = new QComboBox(inner);
  innerLayout->addWidget(combo);
  layout->addWidget(inner);
  SetControlEnabledRecursive(&container, false);
  EXPECT_FALSE(container.isEnabled());
  EXPECT_TRUE(inner->testAttribute(Qt::WA_Disabled));
  EXPECT_TRUE(combo->testAttribute(Qt::WA_Disabled)) << "set on the nested control itself";
  SetControlEnabledRecursive(&container, true);
  EXPECT_TRUE(combo->isEnabled());
}

// A command that throws is a message naming it and the reason (access-key marks dropped), and the
// caller goes on; one that runs through shows nothing.
TEST_F(ControlToolsTest, AFailingCommandIsAMessageNamingIt) {
  QString shown;
  QTimer answer;
  answer.setInterval(10);
  QObject::connect(&answer, &QTimer::timeout, [&shown, &answer] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text();
      answer.stop();
      box->accept();
    }
  });
  answer.start();
  const bool ran = RunGuarded(nullptr, "Dre&hung per Eingabe...", [] { throw std::runtime_error("Interface fehlt"); });
  EXPECT_FALSE(ran);
  EXPECT_EQ(shown.toStdString(), "\u201EDrehung per Eingabe...\u201C ist fehlgeschlagen:\nInterface fehlt");

  int runs = 0;
  EXPECT_TRUE(RunGuarded(nullptr, "Speichern", [&runs] { ++runs; }));
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace ost
