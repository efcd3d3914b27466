/*
 * The date field as one widget that also serves as its TDateEdit. A line and a calendar button sit
 * side by side, and a hidden red label sits below them. Every user edit of the line re-checks the
 * text through ParseUserDate, shows or hides the problem label, then calls OnChange. SetDay writes
 * the formatted day with the line's signals held back. The calendar is a popup child that a picked
 * day closes and deletes. The date form is taken once at construction, so a later change of
 * language does not reach a field that already exists.
 */
#include "editing/ui/DateEditWidget.h"

#include <QCalendarWidget>
#include <QDate>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>
#include <QPointer>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "editing/DateText.h"
#include "platform/Localizer.h"

namespace ost {

namespace {

// Day 0 of date-time numbers.
QDate DayZero() { return QDate(1899, 12, 30); }

// The toolkit's names of months and weekdays for the calendar: German with the German user interface,
// English otherwise.
QLocale CalendarLocale() {
  return (GetLocalizer()->GetLanguageID() & 0x3FF) == 7 ? QLocale(QLocale::German, QLocale::Germany)
                                                         : QLocale(QLocale::English, QLocale::UnitedStates);
}

class TDateEditWidget : public QWidget, public TDateEdit {
 public:
  // The column stacks the line-and-button row over the message label; the spacing of 1 keeps the
  // label close under the line.
  explicit TDateEditWidget(QWidget* parent) : QWidget(parent), form_(CurrentUserDateForm()) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    line_ = new QLineEdit(this);
    line_->setObjectName(QStringLiteral("DateLine"));
    line_->setPlaceholderText(QString::fromStdString(form_.Text));
    line_->installEventFilter(this);
    button_ = new QToolButton(this);
    button_->setObjectName(QStringLiteral("CalendarButton"));
    button_->setArrowType(Qt::DownArrow);
    // The mouse opens the calendar; the keyboard goes from the line to the next control.
    button_->setFocusPolicy(Qt::NoFocus);
    row->addWidget(line_, 1);
    row->addWidget(button_);
    column->addLayout(row);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("DateProblem"));
    message_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText);
    QPalette palette = message_->palette();
    palette.setColor(QPalette::WindowText, QColor(0xC0, 0x00, 0x00));
    message_->setPalette(palette);
    message_->hide();
    column->addWidget(message_);
    setFocusProxy(line_);
    // textEdited fires only for the user's edits, not for setText, so SetDay never calls OnChange
    // through this connection.
    QObject::connect(line_, &QLineEdit::textEdited, this, [this] {
      ShowProblem();
      if (OnChange) OnChange();
    });
    QObject::connect(button_, &QToolButton::clicked, this, [this] { OpenCalendar(); });
  }

  // The text is read afresh on each call; no day is cached.
  bool GetDay(std::int64_t& day) const override { return ParseUserDate(line_->text().toStdString(), form_, day); }

  void SetDay(std::int64_t day) override {
    // This holds back the line's other signals, such as textChanged, while the formatted day
    // replaces the text; the problem label is then updated for the new text.
    const QSignalBlocker blocker(line_);
    line_->setText(QString::fromStdString(FormatUserDate(day, form_)));
    ShowProblem();
  }

  std::string GetProblem() const override {
    std::int64_t day = 0;
    return GetDay(day) ? std::string() : NoUserDateMessage(form_);
  }

  std::string GetText() const override { return line_->text().toStdString(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Focus from the keyboard or the window selects the date shown, so that typing replaces it; a
    // click places the cursor as usual.
    if (watched == line_ && event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason)
      line_->selectAll();
    return QWidget::eventFilter(watched, event);
  }

 private:
  void ShowProblem() {
    const std::string problem = GetProblem();
    message_->setText(QString::fromStdString(problem));
    message_->setVisible(!problem.empty());
  }

  void OpenCalendar() {
    // A popup window of the field's own: it goes with the field.
    auto* calendar = new QCalendarWidget(this);
    calendar->setObjectName(QStringLiteral("DateCalendar"));
    calendar->setWindowFlags(Qt::Popup);
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    calendar->setLocale(CalendarLocale());
    calendar->setDateRange(QDate(1, 1, 1), QDate(9999, 12, 31));
    // With no readable day in the line, the calendar keeps its own default selection.
    if (std::int64_t day = 0; GetDay(day)) calendar->setSelectedDate(DayZero().addDays(day));
    QObject::connect(calendar, &QCalendarWidget::clicked, calendar, [this, calendar](QDate date) {
      // The picked date becomes a day count from DayZero; for example, 1900-01-01 gives 2.
      SetDay(DayZero().daysTo(date));
      calendar->close();
      if (OnChange) OnChange();
    });
    calendar->adjustSize();
    // The popup opens under the line's bottom-left corner, in screen coordinates.
    calendar->move(line_->mapToGlobal(QPoint(0, line_->height())));
    calendar->show();
  }

  TUserDateForm form_;
  QLineEdit* line_ = nullptr;
  QToolButton* button_ = nullptr;
  QLabel* message_ = nullptr;
};

}  // namespace

QWidget* CreateDateEditWidget(QWidget* parent, const std::string& name) {
  auto* widget = new TDateEditWidget(parent);
  widget->setObjectName(QString::fromStdString(name));
  return widget;
}

// The cast succeeds only for widgets made by CreateDateEditWidget.
TDateEdit* DateEditOf(QWidget* widget) { return dynamic_cast<TDateEditWidget*>(widget); }

}  // namespace ost
