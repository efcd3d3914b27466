/*
 * Runs a spin box whose typing, keys, steps and focus loss go to the TWexoSpinEdit it owns (Core),
 * and which shows whatever text Core reports back. The constructor wires Core's callbacks: shown
 * text goes into the line edit, messages become notification hints and are kept in LastMessage,
 * posted messages wait for a zero-time timer, and beeps use the toolkit's beep. The base class's
 * own checking is switched off, so Core alone judges the text. The free functions make the widget
 * and reach its Core or last message by dynamic_cast.
 */
#include "editing/ui/WexoSpinEditWidget.h"

#include <QAbstractSpinBox>
#include <cstdio>
#include <cstdlib>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTimer>

#include "editing/NotifyHintTools.h"
#include "editing/ui/PropertySheetTools.h"
#include "platform/Localizer.h"
#include "platform/SysUtils.h"

namespace ost {

namespace {

class TWexoSpinEditWidget : public QAbstractSpinBox {
 public:
  explicit TWexoSpinEditWidget(QWidget* parent) : QAbstractSpinBox(parent) {
    const QString point = QLocale().decimalPoint();
    // Core takes the locale's decimal point when it is one ASCII character (',' under a German
    // locale), and '.' otherwise.
    Core.DecimalSeparator = point.size() == 1 && point[0].unicode() < 0x80 ? static_cast<char>(point[0].unicode()) : '.';
    Core.OnTextShown = [this](const std::string& text) { ShowText(text); };
    Core.OnShowMessage = [this](const std::string& message) {
      LastMessage = message;
      ShowMessageHint(message);
    };
    // Bound to the widget: a message still queued when the widget goes is dropped with it.
    Core.OnPostMessage = [this] { QTimer::singleShot(0, this, [this] { Core.DeliverPostedMessage(); }); };
    Core.OnBeep = [] { QApplication::beep(); };
    setKeyboardTracking(false);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    // Only user edits reach Core here: textEdited does not fire for setText, so ShowText never
    // feeds Core's own text back into it.
    QObject::connect(lineEdit(), &QLineEdit::textEdited, this,
                     [this](const QString& text) { Core.TextEdited(text.toStdString()); });
    // Shows Core's starting text, so the field is not blank before the first change.
    ShowText(Core.GetText());
  }

  // Every text is Acceptable to the base class and nothing is fixed up, so Core makes all range
  // and parse decisions.
  QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }
  void fixup(QString&) const override {}

  void stepBy(int steps) override {
    // Each unit of the step count becomes one Core.Step, upward when positive: steps -3 gives
    // three Step(false) calls, and 0 gives none.
    for (int i = 0; i < std::abs(steps); ++i) Core.Step(steps > 0);
  }

  // Wide enough for the longest text of the range (as the toolkit's own spin boxes size themselves).
  QSize sizeHint() const override {
    ensurePolished();
    QString widest;
    // Takes the longest of the minimum's, the maximum's and the current text; on equal lengths the
    // earlier one stays.
    for (const std::string& text : {Core.TextFor(Core.MinValue), Core.TextFor(Core.MaxValue), Core.GetText()})
      if (static_cast<int>(text.size()) > widest.size()) widest = QString::fromStdString(text);
    const QFontMetrics metrics(fontMetrics());
    // The text plus a blank and 2 pixels, at the line edit's height; the style then adds the
    // buttons and the frame.
    const QSize content(metrics.horizontalAdvance(widest + QLatin1Char(' ')) + 2, lineEdit()->sizeHint().height());
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_SpinBox, &option, content, this);
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

  TWexoSpinEdit Core;
  std::string LastMessage;

 protected:
  StepEnabled stepEnabled() const override {
    // Both directions stay enabled even at a range end, so Core decides what a step there does;
    // only ReadOnly disables them.
    return Core.ReadOnly ? StepNone : StepEnabled(StepUpEnabled | StepDownEnabled);
  }

  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      // With ocmReturn among the change modes, Enter reaches Core as a '\r' key; otherwise Core
      // gets DialogReturn. In both cases the base class never sees Enter.
      if (Core.GetChangeModes().Has(TOnChangeMode::ocmReturn))
        Core.KeyPress('\r');
      else
        Core.DialogReturn();
      // The dialog gets Enter as well (its default button).
      event->ignore();
      return;
    }
    const QString text = event->text();
    // Printable ASCII reaches Core as itself. Other printable characters reach it as '?', so Core
    // still counts a key but gets no character it could read as part of a number.
    if (text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() < 0x7F)
      Core.KeyPress(static_cast<char>(text[0].unicode()));
    else if (!text.isEmpty() && text[0].unicode() >= 0x20)
      Core.KeyPress('?');
    // The base class still handles every key after Core has seen it: typing, arrows and page keys.
    QAbstractSpinBox::keyPressEvent(event);
  }

  void focusOutEvent(QFocusEvent* event) override {
    // Core commits or reports before the base class runs its own focus-out handling.
    Core.FocusLost();
    QAbstractSpinBox::focusOutEvent(event);
  }

 private:
  // The message as a notification hint at the field's bottom-right corner. A process that registered
  // no hints cannot show one: it says so on standard error, and the field goes on.
  void ShowMessageHint(const std::string& message) {
    const QPoint corner = GetControlScreenRect(this).bottomRight();
    try {
      ShowSpinEditMessage({corner.x(), corner.y()}, message, hint_);
    } catch (const Exception& e) {
      std::fprintf(stderr, "%s\n", TrMessage(e.Message()).c_str());
    }
  }

  Ref<INotifyHint> hint_;

  void ShowText(const std::string& text) {
    const QString shown = QString::fromStdString(text);
    // Sets the text only when it differs, so a repeat of the same text leaves the cursor and the
    // selection alone.
    if (lineEdit()->text() != shown) lineEdit()->setText(shown);
  }
};

}  // namespace

QWidget* CreateWexoSpinEditWidget(QWidget* parent, const std::string& name) {
  auto* widget = new TWexoSpinEditWidget(parent);
  widget->setObjectName(QString::fromStdString(name));
  return widget;
}

TWexoSpinEdit* WexoSpinEditOf(QWidget* widget) {
  // dynamic_cast gives nullptr for a widget of any other class, which becomes the nullptr result.
  auto* spin = dynamic_cast<TWexoSpinEditWidget*>(widget);
  return spin ? &spin->Core : nullptr;
}

std::string LastWexoSpinEditMessage(QWidget* widget) {
  auto* spin = dynamic_cast<TWexoSpinEditWidget*>(widget);
  return spin ? spin->LastMessage : std::string();
}

}  // namespace ost
