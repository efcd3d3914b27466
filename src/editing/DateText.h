// Dates as the user types and reads them in the user interface's language: the form is itself a
// resource string ("TT.MM.JJJJ" in German, "MM/DD/YYYY" in the English catalogue), so every language
// brings its own order of day, month and year and its own separator. A typed text is a date when it
// has the form's three fields in the form's order, split by its separator (day and month with one or
// two digits, the year with four), or the eight digits of the form without separators ("20072028"),
// and names a day of the years 1 to 9999 that exists (no 31 February). Anything else is no date, and
// is never read as some other day.
//
// Dates are the whole days of date-time numbers (days since 1899-12-30).
//
// Threads: any thread (the form is read from the localizer, which may be asked from any thread).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ost {

// The form of dates in German; its translation is the form of that language. Letters: T or D the
// day, M the month, J or Y the year.
inline constexpr const char* SUserDateForm = "TT.MM.JJJJ";
// What a field says when its text is no date; %s is the form.
inline constexpr const char* SNoUserDate = "Kein gültiges Datum: bitte als %s eingeben";

struct TUserDateForm {
  // The fields in their order: 'D' day, 'M' month, 'Y' year.
  char Order[3] = {'D', 'M', 'Y'};
  char Separator = '.';
  // The form as the user reads it ("TT.MM.JJJJ").
  std::string Text = SUserDateForm;
};

// The form a pattern describes: three fields of the letters above, one separator character between
// them. A pattern that does not describe a usable form gives the German one.
TUserDateForm UserDateFormOf(std::string_view pattern);
// The form of the current language (the translation of SUserDateForm).
TUserDateForm CurrentUserDateForm();

// Day (a whole day of a date-time number) in Form, day and month with two digits, the year with four;
// a day outside the years 1 to 9999 gives the empty text.
std::string FormatUserDate(std::int64_t day, const TUserDateForm& form);
// Text (blanks around it ignored) read in Form; False, Day unchanged, when it is no date.
bool ParseUserDate(std::string_view text, const TUserDateForm& form, std::int64_t& day);
// SNoUserDate in the current language with the form filled in.
std::string NoUserDateMessage(const TUserDateForm& form);

}  // namespace ost
