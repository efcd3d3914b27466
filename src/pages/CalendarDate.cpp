/*
 * Computes the dates that templates define. A TCalendarValue yields a date from a fixed date, a
 * year, or an expanded placeholder, and TCalendarDate can pass that date through a date function
 * whose Apply does month, year, week or add arithmetic. All day arithmetic goes through ToLinear
 * and FromLinear, so negative platform dates that carry a time of day move evenly. Every computed
 * result is bounded to the years 1 to 9999 or becomes kInvalidCalendarDate. Each class stores its
 * base TProperties data and then one sub-chunk, written and read in the same field order. On load,
 * the class's own fields are read into locals or fresh objects and are replaced only after every
 * read has succeeded.
 */
#include "pages/CalendarDate.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

#include "framework/TextTools.h"
#include "pages/CalendarEventTools.h"
#include "pages/PageTemplateTools.h"
#include "persistence/PluginStreaming.h"
#include "persistence/SkippedParts.h"
#include "platform/SysUtils.h"

namespace ost {

namespace {

// The first and the last day of the years 1 to 9999, the range every computed date must lie in.
const double kFirstDay = EncodeCalendarDay(1, 1, 1);
// Exclusive upper bound: Bounded accepts only linear values below the first day of year 10000.
const double kEndDay = EncodeCalendarDay(10000, 1, 1);

// The platform keeps the time of day as a positive fraction also before 1899-12-30 (-1.25 is
// 1899-12-29 06:00); arithmetic runs on a count that goes forward evenly: day number + time.
double ToLinear(TDateTime value) {
  // trunc takes the day toward zero and fabs takes the time as a positive fraction. For example,
  // -1.25 gives -1 + 0.25 = -0.75, which is six hours into day -1 on an even scale.
  const double day = std::trunc(value);
  return day + std::fabs(value - day);
}

// This is the inverse of ToLinear. floor splits off the day, and for negative days the fraction is
// subtracted again to return to the platform's form: -0.75 gives day -1 and time 0.25, which
// become -1.25.
TDateTime FromLinear(double linear) {
  const double day = std::floor(linear);
  const double time = linear - day;
  return day >= 0 ? day + time : day - time;
}

// Value itself when it lies in the years 1 to 9999, else the invalid date (also for NaN).
TDateTime Bounded(TDateTime value) {
  // The range check runs on the linear form, so a negative value with a time of day is judged by
  // where it really lies.
  const double linear = ToLinear(value);
  return linear >= kFirstDay && linear < kEndDay ? value : kInvalidCalendarDate;
}

// 1 January of the year in the low 16 bits of Years; False for a year outside 1 to 9999.
bool YearBegin(std::int32_t years, TDateTime& date) {
  // Only the low 16 bits count: 0x107E8 gives 0x07E8, which is year 2024. A negative int32 such as
  // -1 becomes 65535 and is refused.
  const int year = static_cast<int>(static_cast<std::uint32_t>(years) & 0xFFFF);
  if (year < 1 || year > 9999) return false;
  date = EncodeCalendarDay(year, 1, 1);
  return true;
}

}  // namespace

// Counts months from year 0 so that one integer division gives the year and one remainder gives
// the month. For example, 2024-01-31 plus 1 gives 24289, which is year 2024, month 2, and the day
// clamps to 29, giving 2024-02-29.
TDateTime AddMonths(TDateTime date, std::int64_t months) {
  const TCalendarDay day = DecodeCalendarDay(date);
  const std::int64_t total = static_cast<std::int64_t>(day.Year) * 12 + (day.Month - 1) + months;
  // A total below 12 lies in year 0 or earlier, and a total from 120000 up lies in year 10000 or
  // later. Both are refused before EncodeCalendarDay sees them.
  if (total < 12 || total >= 10000 * 12) return kInvalidCalendarDate;
  const int year = static_cast<int>(total / 12), month = static_cast<int>(total % 12) + 1;
  // The time is taken from the linear form, so it is the positive fraction even for dates before
  // 1899-12-30. FromLinear then puts it back in the platform's form.
  const double time = ToLinear(date) - std::floor(ToLinear(date));
  return FromLinear(EncodeCalendarDay(year, month, std::min(day.Day, DaysInMonth(year, month))) + time);
}

namespace {

// Date plus Days (a real number of days), the time of day carried along.
TDateTime AddDays(TDateTime date, double days) { return Bounded(FromLinear(ToLinear(date) + days)); }

// The date Value gives, in the years 1 to 9999; False when it gives none.
bool BaseDate(const TCalendarValue& value, const Ref<IInterfaceList>& context, TDateTime& date) {
  // Evaluate already refuses dates outside the years 1 to 9999, so Apply only ever receives valid
  // base dates.
  return value.Evaluate(context, date);
}

// The day Make computes from the date Value gives; the invalid date when there is none.
template <class F>
TDateTime ApplyToDay(const TCalendarValue& value, const Ref<IInterfaceList>& context, F make) {
  // Starts as the invalid date so that a failed evaluation leaves nothing for the lambda to work
  // on.
  TDateTime date = kInvalidCalendarDate;
  if (!BaseDate(value, context, date)) return kInvalidCalendarDate;
  // A day function can leave the range, for example a week's Monday before 0001-01-01 or its
  // Sunday after 9999-12-31. Bounded turns those results into the invalid date.
  return Bounded(make(date));
}

// The write order must stay the same as the read order in TCalendarValue::LoadFromZirpStream: the
// kind, the date, four integers, then five strings. AllowedKinds is not written.
void WriteValue(TZirpStream& stream, const TCalendarValue& v) {
  stream.WriteByte(v.Kind);
  stream.WriteDouble(v.Date);
  stream.WriteInteger(v.Days);
  stream.WriteInteger(v.Weeks);
  stream.WriteInteger(v.Months);
  stream.WriteInteger(v.Years);
  for (const std::string* text : {&v.DateVariable, &v.DayVariable, &v.WeekVariable, &v.MonthVariable,
                                  &v.YearVariable})
    stream.WriteString(*text);
}

// Whether Text is the whole number Value (the conversion's two defaults differ only for no number).
bool ParseInteger(const std::string& text, std::int32_t& value) {
  // A number gives the same result with both defaults ("12" gives 12 and 12). Text that is not a
  // number gives the defaults themselves ("x" gives 0 and 1), so the two results differ.
  const int a = StrToIntDefault(text, 0), b = StrToIntDefault(text, 1);
  if (a != b) return false;
  value = a;
  return true;
}

// Holds the abstract base and the seven date functions, registered together so that a stored class
// name can be turned back into a class.
constexpr TClass (*kFunctionClasses[])() = {
    &TCalendarDateFunction::StaticClass,          &TCalendarDateFunctionAddDate::StaticClass,
    &TCalendarDateFunctionMonthBegin::StaticClass, &TCalendarDateFunctionMonthEnd::StaticClass,
    &TCalendarDateFunctionYearBegin::StaticClass,  &TCalendarDateFunctionYearEnd::StaticClass,
    &TCalendarDateFunctionWeekBegin::StaticClass,  &TCalendarDateFunctionWeekEnd::StaticClass,
};

struct TRegisterCalendarDateClasses {
  TRegisterCalendarDateClasses() {
    // Registration happens during static initialisation, before any document can be loaded.
    for (auto staticClass : kFunctionClasses) RegisterClass(staticClass());
  }
  ~TRegisterCalendarDateClasses() {
    // Unregisters the same classes when the program's static objects are destroyed.
    for (auto staticClass : kFunctionClasses) UnRegisterClass(staticClass());
  }
} registerCalendarDateClasses;

}  // namespace

// ---- TCalendarValue

TCalendarValue::TCalendarValue() : Date(TodayDate()) {
  // Days keeps its default of 1. The other amounts start from today so that the editor offers the
  // current week, month and year.
  const TCalendarDay today = DecodeCalendarDay(Date);
  Weeks = IsoWeekOfYear(Date);
  Months = today.Month;
  Years = today.Year;
}

bool TCalendarValue::SaveToZirpStream(TZirpStream& stream) {
  try {
    // Writes the base properties first. Their own data follows in a separate sub-chunk that Close
    // ends.
    if (!TProperties::SaveToZirpStream(stream)) return false;
    TWriteSubChunkScope chunk(stream);
    WriteValue(stream, *this);
    chunk.Close();
    return true;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

// Reads every field into locals first. A short or damaged chunk throws before any field is
// changed, so the value keeps all its old fields.
bool TCalendarValue::LoadFromZirpStream(TZirpStream& stream) {
  try {
    if (!TProperties::LoadFromZirpStream(stream)) return false;
    std::uint8_t kind;
    TDateTime date;
    std::int32_t amounts[4];
    std::string texts[5];
    {
      // The scope lives in its own block, so the sub-chunk is finished before the fields are
      // replaced.
      TReadSubChunkScope chunk(stream);
      kind = stream.ReadByte();
      date = stream.ReadDouble();
      for (std::int32_t& amount : amounts) amount = stream.ReadInteger();
      for (std::string& text : texts) text = stream.ReadString();
    }
    Kind = kind;
    Date = date;
    Days = amounts[0];
    Weeks = amounts[1];
    Months = amounts[2];
    Years = amounts[3];
    DateVariable = std::move(texts[0]);
    DayVariable = std::move(texts[1]);
    WeekVariable = std::move(texts[2]);
    MonthVariable = std::move(texts[3]);
    YearVariable = std::move(texts[4]);
    return true;
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

bool TCalendarValue::Evaluate(const Ref<IInterfaceList>& context, TDateTime& date) const {
  // The output is set to the invalid date first, so every False path leaves it there.
  date = kInvalidCalendarDate;
  TDateTime result = kInvalidCalendarDate;
  bool ok = false;
  switch (Kind) {
    case kCalendarValueDate:
      result = Date;
      ok = true;
      break;
    case kCalendarValueYears:
      // Kind 4 stands for 1 January of Years. The amount kinds fall to the default case and give
      // no date.
      ok = YearBegin(Years, result);
      break;
    case kCalendarValueDateVariable:
      ok = EvaluateDateVariable(DateVariable, context, result);
      break;
    case kCalendarValueYearVariable: {
      std::int32_t year = 0;
      // The placeholder must expand to a whole number, and that number must be a year from 1 to
      // 9999.
      ok = EvaluateIntegerVariable(YearVariable, context, year) && YearBegin(year, result);
      break;
    }
    default:  // the amounts are no dates
      break;
  }
  // A result of exactly 9999-01-01 00:00 also answers False, because Bounded returns that same
  // value as its marker for no date.
  if (!ok || Bounded(result) == kInvalidCalendarDate) return false;
  date = result;
  return true;
}

void GetCalendarValueKindCaption(std::uint8_t kind, std::string& caption) {
  static const char* const kCaptions[] = {"Datum",
                                          "Tage",
                                          "Wochen",
                                          "Monate",
                                          "Jahre",
                                          "Variable (Datum)",
                                          "Variable (Tag)",
                                          "Variable (Woche)",
                                          "Variable (Monat)",
                                          "Variable (Jahr)"};
  // The top bit is ignored, so 0x85 gives index 5, "Variable (Datum)". Codes from 10 to 127 get
  // the empty caption.
  const unsigned index = kind & 0x7F;
  caption = index < std::size(kCaptions) ? kCaptions[index] : "";
}

bool EvaluateDateVariable(const std::string& text, const Ref<IInterfaceList>& context, TDateTime& date) {
  std::string expanded;
  ReplaceGlobalVariables(text, context, expanded);
  // An empty expansion sets Date to 0, which is why callers keep their own fallback rather than
  // use the output.
  if (expanded.empty()) {
    date = 0;
    return false;
  }
  return ParseIsoDate(expanded, date);
}

bool EvaluateIntegerVariable(const std::string& text, const Ref<IInterfaceList>& context, std::int32_t& value) {
  std::string expanded;
  ReplaceGlobalVariables(text, context, expanded);
  if (expanded.empty()) {
    value = 0;
    return false;
  }
  // ParseInteger leaves Value unchanged when the text is not a number.
  return ParseInteger(expanded, value);
}

// ---- Date functions

TCalendarDateFunctionAddDate::TCalendarDateFunctionAddDate() : Operand(New<TCalendarValue>()) {
  // Defaults to an addition of 15 days. All ten kinds are allowed because the operand can be a
  // date-time number or an amount.
  Operand->Kind = kCalendarValueDays;
  Operand->Days = 15;
  Operand->AllowedKinds = kAllCalendarValueKinds;
}

std::string TCalendarDateFunctionAddDate::GetEditorFrameClassNames() const {
  return AppendEditorFrameNames(TCalendarDateFunction::GetEditorFrameClassNames(),
                                {"TCalendarDateFunctionAddDatePropertyEditorFrame"});
}

bool TCalendarDateFunctionAddDate::SaveToZirpStream(TZirpStream& stream) {
  try {
    if (!TCalendarDateFunction::SaveToZirpStream(stream)) return false;
    TWriteSubChunkScope chunk(stream);
    // The operand writes its own base properties and sub-chunk inside this one. A failed operand
    // save makes the result False, but the chunk is still closed.
    const bool saved = Operand->SaveToZirpStream(stream);
    chunk.Close();
    return saved;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

bool TCalendarDateFunctionAddDate::LoadFromZirpStream(TZirpStream& stream) {
  try {
    if (!TCalendarDateFunction::LoadFromZirpStream(stream)) return false;
    TReadSubChunkScope chunk(stream);
    // The scope stays open while the operand reads, so the operand's data is read from within this
    // function's sub-chunk.
    return Operand->LoadFromZirpStream(stream);
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

TDateTime TCalendarDateFunctionAddDate::Apply(const TCalendarValue& value, const Ref<IInterfaceList>& context) const {
  TDateTime base = kInvalidCalendarDate;
  if (!BaseDate(value, context, base)) return kInvalidCalendarDate;
  const TCalendarValue& op = *Operand;
  // Shared by the integer placeholder cases below.
  std::int32_t amount = 0;
  switch (op.Kind) {
    case kCalendarValueDate:
      // The date-time number itself counts as days: a Date of 1.5 adds one day and twelve hours.
      return AddDays(base, op.Date);
    case kCalendarValueDays:
      return AddDays(base, op.Days);
    case kCalendarValueWeeks:
      return AddDays(base, 7.0 * op.Weeks);
    case kCalendarValueMonths:
      return AddMonths(base, op.Months);
    case kCalendarValueYears:
      // Multiplies in 64 bits so that a large Years cannot overflow int32. AddMonths then refuses
      // results outside the years 1 to 9999.
      return AddMonths(base, std::int64_t{12} * op.Years);
    case kCalendarValueDateVariable: {
      TDateTime days = 0;
      // The parsed date's day number counts as days. A placeholder that is empty or is not a date
      // leaves the base date unchanged.
      return EvaluateDateVariable(op.DateVariable, context, days) ? AddDays(base, days) : base;
    }
    case kCalendarValueDayVariable:
      // A placeholder that gives no whole number adds nothing, and the same holds for the week,
      // month and year placeholders below.
      return EvaluateIntegerVariable(op.DayVariable, context, amount) ? AddDays(base, amount) : base;
    case kCalendarValueWeekVariable:
      return EvaluateIntegerVariable(op.WeekVariable, context, amount) ? AddDays(base, 7.0 * amount) : base;
    case kCalendarValueMonthVariable:
      return EvaluateIntegerVariable(op.MonthVariable, context, amount) ? AddMonths(base, amount) : base;
    case kCalendarValueYearVariable:
      return EvaluateIntegerVariable(op.YearVariable, context, amount) ? AddMonths(base, std::int64_t{12} * amount)
                                                                       : base;
    // An unknown operand kind returns the base date unchanged.
    default:  // a kind no version writes adds nothing
      return base;
  }
}

TDateTime TCalendarDateFunctionMonthBegin::Apply(const TCalendarValue& value,
                                                 const Ref<IInterfaceList>& context) const {
  // Rebuilds the day from its year and month alone, so the time of day is dropped.
  return ApplyToDay(value, context, [](TDateTime d) {
    const TCalendarDay day = DecodeCalendarDay(d);
    return EncodeCalendarDay(day.Year, day.Month, 1);
  });
}

TDateTime TCalendarDateFunctionMonthEnd::Apply(const TCalendarValue& value, const Ref<IInterfaceList>& context) const {
  return ApplyToDay(value, context, [](TDateTime d) {
    const TCalendarDay day = DecodeCalendarDay(d);
    // DaysInMonth gives the last day, for example 28 for February 2023 and 29 for February 2024.
    return EncodeCalendarDay(day.Year, day.Month, DaysInMonth(day.Year, day.Month));
  });
}

TDateTime TCalendarDateFunctionYearBegin::Apply(const TCalendarValue& value,
                                                const Ref<IInterfaceList>& context) const {
  // 1 January of the date's year, without the time of day.
  return ApplyToDay(value, context, [](TDateTime d) { return EncodeCalendarDay(DecodeCalendarDay(d).Year, 1, 1); });
}

TDateTime TCalendarDateFunctionYearEnd::Apply(const TCalendarValue& value, const Ref<IInterfaceList>& context) const {
  return ApplyToDay(value, context, [](TDateTime d) { return EncodeCalendarDay(DecodeCalendarDay(d).Year, 12, 31); });
}

TDateTime TCalendarDateFunctionWeekBegin::Apply(const TCalendarValue& value,
                                                const Ref<IInterfaceList>& context) const {
  // MondayOfWeek also drops the time of day.
  return ApplyToDay(value, context, [](TDateTime d) { return static_cast<TDateTime>(MondayOfWeek(d)); });
}

TDateTime TCalendarDateFunctionWeekEnd::Apply(const TCalendarValue& value, const Ref<IInterfaceList>& context) const {
  // Six days after the Monday of the date's week is its Sunday.
  return ApplyToDay(value, context, [](TDateTime d) { return static_cast<TDateTime>(MondayOfWeek(d) + 6); });
}

// ---- TCalendarDate

TCalendarDate::TCalendarDate() : Value(New<TCalendarValue>()) {
  // Only the kinds that Evaluate can turn into a date are offered, because the amounts give no
  // date here.
  Value->AllowedKinds = CalendarValueKindBit(kCalendarValueDate) | CalendarValueKindBit(kCalendarValueYears) |
                        CalendarValueKindBit(kCalendarValueDateVariable) |
                        CalendarValueKindBit(kCalendarValueYearVariable);
}

std::string TCalendarDate::GetEditorFrameClassNames() const {
  return AppendEditorFrameNames(TProperties::GetEditorFrameClassNames(), {"TCalendarDatePropertyEditorFrame"});
}

bool TCalendarDate::SaveToZirpStream(TZirpStream& stream) {
  try {
    if (!TProperties::SaveToZirpStream(stream)) return false;
    TWriteSubChunkScope chunk(stream);
    // The value's data comes first, and its own base data and sub-chunk are nested inside this
    // chunk.
    bool saved = Value->SaveToZirpStream(stream);
    if (Function) {
      stream.WriteString(Function->ClassName());
      // The function is saved even when the value's save failed. The class name goes first so that
      // LoadRecord can create the right class before reading its data.
      saved = Function->SaveToZirpStream(stream) && saved;
    }
    chunk.Close();
    return saved;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

// Current records keep the date in its own sub-chunk.
bool TCalendarDate::LoadFromZirpStream(TZirpStream& stream) { return LoadRecord(stream, true); }

// Records of content version 512 have a 4-byte word in place of the sub-chunk header.
bool TCalendarDate::LoadFromZirpStreamVersion512(TZirpStream& stream) { return LoadRecord(stream, false); }

bool TCalendarDate::LoadRecord(TZirpStream& stream, bool inSubChunk) {
  try {
    if (!TProperties::LoadFromZirpStream(stream)) return false;
    TOwned<TCalendarValue> value(New<TCalendarValue>());
    // AllowedKinds is not stored, so the new value copies the owner's setting before it replaces
    // the old one.
    value->AllowedKinds = Value->AllowedKinds;
    TOwned<TCalendarDateFunction> function;
    {
      // With no scope of its own, the version 512 layout reads the value and class name from the
      // enclosing record after skipping the word.
      std::optional<TReadSubChunkScope> chunk;
      if (inSubChunk)
        chunk.emplace(stream);
      else
        stream.Skip(4);
      if (!value->LoadFromZirpStream(stream)) return false;
      // A record that ends after the value has no function.
      if (!stream.EndOfSubChunk()) {
        const std::string className = stream.ReadString();
        const TClass cls = GetClass(className);
        // A name that resolves to a class other than a date function is treated like an unknown
        // name.
        if (cls && cls->InheritsFrom(TCalendarDateFunction::StaticClass()))
          function = CreateOwnedAs<TCalendarDateFunction>(cls);
        // The class name has already been consumed here. When no function can be created, its data
        // is left unread.
        if (function) {
          if (!function->LoadFromZirpStream(stream)) return false;
        } else if (!className.empty()) {
          // The date loads without it, as the layout allows; the date it gives is another one, so a
          // document's loader that collects skipped parts says it.
          ReportSkippedPart(Format(SDateFunctionSkipped, {className}));
        }
      }
    }
    // The object's value and function are replaced only here, so any failure above leaves the
    // previous date intact.
    Value = std::move(value);
    Function = std::move(function);
    return true;
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

TDateTime TCalendarDate::GetDate(const Ref<IInterfaceList>& context) const {
  // Apply evaluates the value itself, so the function decides what an invalid value gives.
  if (Function) return Function->Apply(*Value, context);
  TDateTime date = kInvalidCalendarDate;
  // Evaluate sets the invalid date on failure, so its result flag is not needed here.
  Value->Evaluate(context, date);
  return date;
}

// Without a function, GetDate answers the value's own date.
void TCalendarDate::ClearFunction() { Function = nullptr; }

}  // namespace ost
