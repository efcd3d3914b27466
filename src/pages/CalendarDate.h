// Calendar dates as templates define them: a fixed date, 1 January of a year, or a date held by a
// placeholder text ("%CalendarDate%"), optionally passed through a date function (month begin and
// end, year begin and end, week begin and end, or the addition of an amount of days, weeks, months
// or years). Placeholders are expanded with the program-wide variable list in a context of the
// objects a date belongs to (an element, its page, its project).
//
//   TCalendarValue          a date or an amount, given directly or as a placeholder text
//   TCalendarDateFunction   base of the seven date functions
//   TCalendarDate           a TCalendarValue and an optional function; GetDate evaluates both
//
// kInvalidCalendarDate (9999-01-01) stands for no date: every evaluation that cannot compute a date
// answers it, and so does every result outside the years 1 to 9999.
//
// Date texts of placeholders are read in the one fixed form "YYYY-MM-DD" (FormatIsoDate), whatever
// the machine's locale.
//
// Stored form (all within the chunked stream):
//   TCalendarValue:  sub-chunk { byte Kind, double Date, int32 Days, Weeks, Months, Years, strings
//                    DateVariable, DayVariable, WeekVariable, MonthVariable, YearVariable }
//   TCalendarDate:   sub-chunk { the value's data, then, with a function only: string class name and
//                    the function's data }; an unknown class name loads no function
//   add function:    sub-chunk { the operand's data }; the other functions store nothing
//
// Threads: no lock: owned and used by one thread at a time (the variable list is not thread-safe).
#pragma once

#include <cstdint>
#include <string>

#include "persistence/Properties.h"
#include "platform/FloatTypes.h"
#include "platform/InterfaceList.h"

namespace ost {

// 9999-01-01 00:00: no date.
inline constexpr TDateTime kInvalidCalendarDate = 2958101.0;

// A stored date function of a class this program does not know, as a reader collecting skipped
// parts hears of it.
inline constexpr const char* SDateFunctionSkipped = "unbekannte Datumsfunktion \"%s\" wurde übersprungen";

// Date moved by Months calendar months, keeping the day of the month (clamped to the target month's
// length) and the time of day; kInvalidCalendarDate when the result leaves the years 1 to 9999. The
// date placeholders' month and year arithmetic and the moving of the program's calendar range both
// use it.
TDateTime AddMonths(TDateTime date, std::int64_t months);

// Value kinds.
enum : std::uint8_t {
  kCalendarValueDate = 0,
  kCalendarValueDays = 1,
  kCalendarValueWeeks = 2,
  kCalendarValueMonths = 3,
  kCalendarValueYears = 4,
  kCalendarValueDateVariable = 5,
  kCalendarValueDayVariable = 6,
  kCalendarValueWeekVariable = 7,
  kCalendarValueMonthVariable = 8,
  kCalendarValueYearVariable = 9,
};

// Bit K of an allowed-kinds set stands for kind K.
inline constexpr std::uint16_t CalendarValueKindBit(std::uint8_t kind) {
  return static_cast<std::uint16_t>(1u << kind);
}
inline constexpr std::uint16_t kAllCalendarValueKinds = 0x3FF;

class TCalendarValue : public TProperties {
  OST_CLASS(TCalendarValue, TProperties)

 public:
  // Kind 0 with today's date; Weeks, Months and Years of today.
  TCalendarValue();

  bool SaveToZirpStream(TZirpStream& stream) override;
  // All fields or none; False when the sub-chunk is short or damaged.
  bool LoadFromZirpStream(TZirpStream& stream) override;

  // The date the value stands for. Kinds 0, 4, 5 and 9 give dates (kind 4 and 9: 1 January of the
  // year, taken from the low 16 bits); the amounts (kinds 1, 2, 3, 6, 7, 8), a placeholder that
  // gives nothing or no date, and a date outside the years 1 to 9999 answer False and the invalid
  // date.
  bool Evaluate(const Ref<IInterfaceList>& context, TDateTime& date) const;

  std::uint8_t Kind = kCalendarValueDate;
  TDateTime Date = 0;
  std::int32_t Days = 1;
  std::int32_t Weeks = 1;
  std::int32_t Months = 1;
  std::int32_t Years = 1;
  std::string DateVariable;
  std::string DayVariable;
  std::string WeekVariable;
  std::string MonthVariable;
  std::string YearVariable;
  // Which kinds an editor offers; set by the owner, not stored.
  std::uint16_t AllowedKinds = 0;
};

// The German caption of a kind (its low seven bits), '' for codes without one.
void GetCalendarValueKindCaption(std::uint8_t kind, std::string& caption);

// Text expanded with the program-wide variable list in Context, read as "YYYY-MM-DD". An empty
// expansion gives Date := 0 and False; a text that is no date gives False with Date unchanged.
bool EvaluateDateVariable(const std::string& text, const Ref<IInterfaceList>& context, TDateTime& date);
// The same for a whole number (decimal, or hexadecimal after "$" or "0x"); empty gives Value := 0.
bool EvaluateIntegerVariable(const std::string& text, const Ref<IInterfaceList>& context, std::int32_t& value);

class TCalendarDateFunction : public TProperties {
  OST_CLASS(TCalendarDateFunction, TProperties)

 public:
  // The function of the date Value evaluates to; the invalid date when Value gives none.
  virtual TDateTime Apply(const TCalendarValue& value, const Ref<IInterfaceList>& context) const = 0;
};

// The date plus an operand: a fixed amount, a date-time number taken as days, or a placeholder that
// gives one (a placeholder that gives nothing adds nothing). Months and years keep the day of the
// month, clipped to the last day of the resulting month; the time of day stays.
class TCalendarDateFunctionAddDate : public TCalendarDateFunction {
  OST_CLASS(TCalendarDateFunctionAddDate, TCalendarDateFunction)

 public:
  // Operand: 15 days, all kinds allowed.
  TCalendarDateFunctionAddDate();
  static std::string GetCaption() { return "Datum addieren"; }
  std::string GetEditorFrameClassNames() const override;
  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;
  TDateTime Apply(const TCalendarValue& value, const Ref<IInterfaceList>& context) const override;

  TOwned<TCalendarValue> Operand;
};

// The functions below answer a date without time of day.
class TCalendarDateFunctionMonthBegin : public TCalendarDateFunction {
  OST_CLASS(TCalendarDateFunctionMonthBegin, TCalendarDateFunction)

 public:
  static std::string GetCaption() { return "Monatsanfang"; }
  TDateTime Apply(const TCalendarValue& value, const Ref<IInterfaceList>& context) const override;
};

class TCalendarDateFunctionMonthEnd : public TCalendarDateFunction {
  OST_CLASS(TCalendarDateFunctionMonthEnd, TCalendarDateFunction)

 public:
  static std::string GetCaption() { return "Monatsende"; }
  TDateTime Apply(const TCalendarValue& value, const Ref<IInterfaceList>& context) const override;
};

class TCalendarDateFunctionYearBegin : public TCalendarDateFunction {
  OST_CLASS(TCalendarDateFunctionYearBegin, TCalendarDateFunction)

 public:
  static std::string GetCaption() { return "Jahresanfang"; }
  TDateTime Apply(const TCalendarValue& value, const Ref<IInterfaceList>& context) const override;
};

class TCalendarDateFunctionYearEnd : public TCalendarDateFunction {
  OST_CLASS(TCalendarDateFunctionYearEnd, TCalendarDateFunction)

 public:
  static std::string GetCaption() { return "Jahresende"; }
  TDateTime Apply(const TCalendarValue& value, const Ref<IInterfaceList>& context) const override;
};

// The Monday of the date's week (the date itself on a Monday).
class TCalendarDateFunctionWeekBegin : public TCalendarDateFunction {
  OST_CLASS(TCalendarDateFunctionWeekBegin, TCalendarDateFunction)

 public:
  static std::string GetCaption() { return "Wochenanfang"; }
  TDateTime Apply(const TCalendarValue& value, const Ref<IInterfaceList>& context) const override;
};

// The Sunday of the date's week (the date itself on a Sunday).
class TCalendarDateFunctionWeekEnd : public TCalendarDateFunction {
  OST_CLASS(TCalendarDateFunctionWeekEnd, TCalendarDateFunction)

 public:
  static std::string GetCaption() { return "Wochenende"; }
  TDateTime Apply(const TCalendarValue& value, const Ref<IInterfaceList>& context) const override;
};

class TCalendarDate : public TProperties {
  OST_CLASS(TCalendarDate, TProperties)

 public:
  // Value with the kinds 0, 4, 5 and 9 allowed; no function.
  TCalendarDate();
  std::string GetEditorFrameClassNames() const override;
  bool SaveToZirpStream(TZirpStream& stream) override;
  // The value, then the function named by its stored class; a class that is unknown or no date
  // function leaves no function, the rest of the record is skipped and the class is reported as a
  // skipped part (SDateFunctionSkipped). All or nothing.
  bool LoadFromZirpStream(TZirpStream& stream) override;
  // The same for the dates of documents of content version 512, which stand behind a 4-byte word
  // in place of their sub-chunk's header: the word is skipped, and the value and the function's
  // class name (empty for none) are read from the enclosing record.
  bool LoadFromZirpStreamVersion512(TZirpStream& stream);

  // Function applied to Value when one is set, else Value's date; the invalid date when there is none.
  virtual TDateTime GetDate(const Ref<IInterfaceList>& context) const;
  virtual void ClearFunction();

  TOwned<TCalendarValue> Value;
  TOwned<TCalendarDateFunction> Function;

 private:
  bool LoadRecord(TZirpStream& stream, bool inSubChunk);
};

}  // namespace ost
