// The date field: a line that reads what is typed in the current language's date form
// (editing/DateText.h: "20.07.2028" in German, "07/20/2028" in English), a button beside it that opens
// a month calendar to pick the day from, and under the line, while its text is no date, a red line
// that says so and how a date is written. The field never turns a text into another day: a text that
// is no date leaves the field without a day (GetDay answers False) until it is mended.
//
// The line's whole text is selected when the keyboard brings the focus in, so typing replaces the
// date shown.
//
// Threads: main thread only, after the toolkit's application object exists.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace ost {

// The field as its users see it; its widget is the one CreateDateEditWidget answers.
class TDateEdit {
 public:
  virtual ~TDateEdit() = default;
  // The day the text names (a whole day of a date-time number); False when the text is no date.
  virtual bool GetDay(std::int64_t& day) const = 0;
  // Shows Day in the current form (the message goes); OnChange is not called.
  virtual void SetDay(std::int64_t day) = 0;
  // What the field says while its text is no date; '' while it is one.
  virtual std::string GetProblem() const = 0;
  // The text the line shows.
  virtual std::string GetText() const = 0;

  // Called after every change the user makes (typing, a day picked from the calendar).
  std::function<void()> OnChange;
};

// A new date field named Name (its object name) under Parent, showing no text until SetDay.
QWidget* CreateDateEditWidget(QWidget* parent, const std::string& name);
// The field of a widget CreateDateEditWidget made; nullptr for any other widget.
TDateEdit* DateEditOf(QWidget* widget);

}  // namespace ost
