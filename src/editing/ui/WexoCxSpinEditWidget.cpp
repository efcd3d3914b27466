/*
 * Couples a double spin box to a TWexoCxSpinEdit core: the look sets the box's range, decimals,
 * step and suffix as well as the core's limits. Each value change goes to Core.SetValue, the end
 * of editing goes to EditValueChanged, and each step first tells the core which spin button ran.
 * Text is read with ParseDecimalText after the suffix is removed and written with the locale's
 * decimal point. A silent set changes the box with its signals blocked and then brings the core in
 * line without a report.
 */
#include "editing/ui/WexoCxSpinEditWidget.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

namespace ost {

namespace {

class TWexoCxSpinEditWidget : public QDoubleSpinBox {
 public:
  TWexoCxSpinEditWidget(QWidget* parent, const TCxSpinEditLook& look) : QDoubleSpinBox(parent), look_(look) {
    Core.IsFloat = look.IsFloat;
    Core.MinValue = look.MinValue;
    Core.MaxValue = look.MaxValue;
    // A non-float look shows whole numbers only.
    setDecimals(look.IsFloat ? look.Decimals : 0);
    setRange(look.MinValue, look.MaxValue);
    setSingleStep(look.Increment);
    if (!look.Suffix.empty()) setSuffix(QLatin1Char(' ') + QString::fromStdString(look.Suffix));
    // A typed value outside the range is pulled to the nearest bound when it is committed.
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    // Typing changes the value at once (the logic decides whether that is reported); Enter and the
    // focus leaving commit it.
    setKeyboardTracking(true);
    // With keyboard tracking on, values typed reach the core while they are being typed.
    QObject::connect(this, &QDoubleSpinBox::valueChanged, this, [this](double value) { Core.SetValue(value); });
    QObject::connect(this, &QDoubleSpinBox::editingFinished, this, [this] { Core.EditValueChanged(); });
  }

  void stepBy(int steps) override {
    // The toolkit steps ten at a time for the page keys: those are the large steps.
    const bool large = std::abs(steps) >= 10;
    const bool up = steps > 0;
    Core.SpinStep(large ? (up ? TCxSpinButton::FastUp : TCxSpinButton::FastDown)
                        : (up ? TCxSpinButton::Up : TCxSpinButton::Down));
    if (large)
      setValue(value() + (up ? look_.LargeIncrement : -look_.LargeIncrement));
    else
      QDoubleSpinBox::stepBy(steps);
    // The text stays selected, so the next key typed replaces it.
    selectAll();
  }

  QString textFromValue(double value) const override {
    QString text = QString::number(value, 'f', decimals());
    const QString point = locale().decimalPoint();
    // Example: 2.5 with one decimal in a locale whose decimal point is a comma reads "2,5".
    if (point != QLatin1String(".")) text.replace(QLatin1Char('.'), point);
    return text;
  }

  double valueFromText(const QString& text) const override {
    double value = 0;
    // A value beyond the range is taken back to it.
    return ParseDecimalText(Stripped(text).toStdString(), value) ? std::clamp(value, minimum(), maximum()) : this->value();
  }

  QValidator::State validate(QString& text, int&) const override {
    const QString number = Stripped(text).trimmed();
    // An empty field or a lone minus sign counts as unfinished input, so typing can go on.
    if (number.isEmpty() || number == QLatin1String("-")) return QValidator::Intermediate;
    double value = 0;
    if (!ParseDecimalText(number.toStdString(), value)) return QValidator::Invalid;
    return QValidator::Acceptable;
  }

  TWexoCxSpinEdit Core;

 private:
  QString Stripped(const QString& text) const {
    const QString tail = suffix();
    // The suffix is dropped only when the text ends with it.
    return !tail.isEmpty() && text.endsWith(tail) ? text.left(text.size() - tail.size()) : text;
  }

  TCxSpinEditLook look_;
};

}  // namespace

QWidget* CreateWexoCxSpinEditWidget(QWidget* parent, const std::string& name, const TCxSpinEditLook& look) {
  auto* widget = new TWexoCxSpinEditWidget(parent, look);
  widget->setObjectName(QString::fromStdString(name));
  return widget;
}

TWexoCxSpinEdit* WexoCxSpinEditOf(QWidget* widget) {
  auto* spin = dynamic_cast<TWexoCxSpinEditWidget*>(widget);
  return spin ? &spin->Core : nullptr;
}

void SetWexoCxSpinEditValueSilently(QWidget* widget, double value) {
  auto* spin = dynamic_cast<TWexoCxSpinEditWidget*>(widget);
  if (!spin) return;
  {
    // With signals blocked, valueChanged does not reach Core.SetValue.
    const QSignalBlocker quiet(spin);
    spin->setValue(value);
  }
  // The box's own value, after its clamping and rounding, goes to the core, so both hold what is
  // shown.
  spin->Core.SetValueSilently(spin->value());
}

}  // namespace ost
