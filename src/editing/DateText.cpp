/*
 * Converts between stored day numbers and the date text of a user-chosen form, and builds that
 * form from a pattern string. UserDateFormOf turns a pattern into the field order and the
 * separator, and falls back to the default form when the pattern is unusable. FormatUserDate and
 * ParseUserDate both take that form. Both shift by kDayZero so that the platform's civil-date
 * conversion, which counts from 1970-01-01, can do the calendar work.
 */
#include "editing/DateText.h"

#include <cctype>
#include <vector>

#include "platform/CivilDate.h"
#include "platform/Localizer.h"
#include "platform/SysUtils.h"

namespace ost {

namespace {

// 1899-12-30, day 0 of date-time numbers, counted from 1970-01-01.
constexpr std::int64_t kDayZero = -25569;

// The field a letter of a form stands for; 0 for none.
char FieldOf(char letter) {
  // Case does not matter, so 't', 'T', 'd' and 'D' all give 'D', and 'j' or 'y' give 'Y'. Any
  // other character counts as a separator.
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'T':
    case 'D': return 'D';
    case 'M': return 'M';
    case 'J':
    case 'Y': return 'Y';
    default: return 0;
  }
}

// An empty text is not digits, so an empty field between two separators is rejected.
bool IsDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Callers check the length first (at most four digits), so the value stays at or below 9999.
int Number(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

// Gregorian leap rule: 1900 has 28 days in February and 2000 has 29. Month must be 1 to 12, which
// ParseUserDate checks before calling.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Value must be 0 to 99; for example 7 gives "07".
std::string TwoDigits(int value) {
  return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10);
}

}  // namespace

// A run of the same letter is one field. For "TT.MM.JJJJ" the fields are D, M and Y and the
// separators are "..". Every failure returns a default-constructed form, which is the German one.
TUserDateForm UserDateFormOf(std::string_view pattern) {
  TUserDateForm form;
  std::vector<char> fields;
  std::string separators;
  char last = 0;
  for (char c : pattern) {
    const char field = FieldOf(c);
    if (field == 0) {
      // Last is reset to 0 after each separator, so this also catches two separators in a row.
      if (last == 0) return {};  // a separator first, or two in a row
      separators += c;
      last = 0;
      continue;
    }
    if (field != last) {
      // For example "TTMM.JJJJ" fails here, because M follows T directly.
      if (last != 0) return {};  // two fields without a separator between them
      fields.push_back(field);
    }
    last = field;
  }
  // A last value of 0 means the pattern ended in a separator.
  if (fields.size() != 3 || separators.size() != 2 || separators[0] != separators[1] || last == 0) return {};
  // Each of day, month and year must occur exactly once, so "DD.DD.YYYY" is rejected.
  if (fields[0] == fields[1] || fields[1] == fields[2] || fields[0] == fields[2]) return {};
  // Fields are digits, so a digit separator could not be told apart from them.
  if (std::isdigit(static_cast<unsigned char>(separators[0]))) return {};
  for (int i = 0; i < 3; ++i) form.Order[i] = fields[static_cast<std::size_t>(i)];
  form.Separator = separators[0];
  form.Text = std::string(pattern);
  return form;
}

TUserDateForm CurrentUserDateForm() { return UserDateFormOf(Tr(SUserDateForm)); }

// Day 0 plus kDayZero is 1899-12-30, so with a day-month-year form and '.' it gives "30.12.1899".
std::string FormatUserDate(std::int64_t day, const TUserDateForm& form) {
  const TCivilDate date = CivilFromDays(day + kDayZero);
  if (date.Year < 1 || date.Year > 9999) return {};
  std::string text;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) text += form.Separator;
    switch (form.Order[i]) {
      case 'D': text += TwoDigits(date.Day); break;
      case 'M': text += TwoDigits(date.Month); break;
      default: {
        // The year 2028 gives "20" followed by "28".
        const auto year = static_cast<int>(date.Year);
        text += TwoDigits(year / 100) + TwoDigits(year % 100);
      }
    }
  }
  return text;
}

bool ParseUserDate(std::string_view text, const TUserDateForm& form, std::int64_t& day) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  std::string_view parts[3];
  // Eight digits are cut by field widths in the form's order: "20072028" in D, M, Y order gives
  // "20", "07" and "2028".
  if (IsDigits(text) && text.size() == 8) {
    // The form's fields without separators: two digits for day and month, four for the year.
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) {
      const std::size_t width = form.Order[i] == 'Y' ? 4 : 2;
      parts[i] = text.substr(at, width);
      at += width;
    }
  } else {
    // The third part takes the rest of the text, so any extra separator ends up in it and fails
    // the digit check.
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
      const std::size_t end = i < 2 ? text.find(form.Separator, start) : text.size();
      if (end == std::string_view::npos) return false;
      parts[i] = text.substr(start, end - start);
      start = end + 1;
    }
  }
  int year = 0, month = 0, dayOfMonth = 0;
  // Day and month may have one or two digits, so "7.3.2028" is read as 7 March 2028.
  for (int i = 0; i < 3; ++i) {
    const std::string_view part = parts[i];
    const bool isYear = form.Order[i] == 'Y';
    // A year has all four digits: "28" could be 28 or 2028, and is neither taken.
    if (!IsDigits(part) || (isYear ? part.size() != 4 : part.size() > 2)) return false;
    (isYear ? year : form.Order[i] == 'M' ? month : dayOfMonth) = Number(part);
  }
  // The month range is checked before DaysInMonth, so its table is never indexed out of range.
  if (year < 1 || month < 1 || month > 12 || dayOfMonth < 1 || dayOfMonth > DaysInMonth(year, month)) return false;
  // Day is written only here, so a failed parse leaves the caller's value as it was.
  day = DaysFromCivil(year, month, dayOfMonth) - kDayZero;
  return true;
}

std::string NoUserDateMessage(const TUserDateForm& form) { return Format(Tr(SNoUserDate), {form.Text}); }

}  // namespace ost
