// Calendar dates: the value kinds, the seven date functions, placeholders that give no date, and the
// stored form (hand-written golden bytes, unknown function classes, damaged records).
#include "pages/CalendarDate.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "framework/InterfaceFactoryInt.h"
#include "framework/VariableImp.h"
#include "pages/CalendarEventTools.h"
#include "pages/IsoDayTestTools.h"
#include "pages/PageSetFixture.h"
#include "slideshow/StoredFormTools.h"

namespace ost {
namespace {

using test::H;
using test::LoadHex;
using test::SavedHex;

using test::Day;

// Variables with fixed values, answering to their names.
class TTableVariable : public TVariable {
  // Answers only the names given to the constructor; GetNames lists them in the map's sorted
  // order, and TryGetValue answers false without touching value when a name is unknown.
  OST_CLASS(TTableVariable, TVariable)

 public:
  explicit TTableVariable(std::map<std::string, std::string> values) : values_(std::move(values)) {}
  Ref<IStringList> GetNames(const Ref<IInterfaceList>&) override {
    Ref<IStringList> list(Make<TInterfacedStringList>());
    for (const auto& [name, value] : values_) list->Add(name);
    return list;
  }
  bool TryGetValue(const std::string& name, const Ref<IInterfaceList>&, std::string& value) override {
    const auto found = values_.find(name);
    if (found == values_.end()) return false;
    value = found->second;
    return true;
  }

 private:
  std::map<std::string, std::string> values_;
};

// The page set, its program-wide variable list replaced by one with the page's date and a few amounts.
class CalendarDateTest : public test::TPagesServicesTest {
 protected:
  // The program-wide variable list is replaced by one holding only the table, so placeholders
  // expand from these entries alone, and a name such as Niemand has no value.
  void SetUp() override {
    TPagesServicesTest::SetUp();
    Ref<IVariableList> list = Make<TVariableList>();
    list->Add(Make<TTableVariable>(std::map<std::string, std::string>{
        {"CalendarDate", "2013-03-15"},
        {"Leer", ""},
        {"Jahr", "2013"},
        {"Drei", "3"},
        {"Hex", "$10"},
        {"Wort", "drei"},
        {"Deutsch", "15.03.2013"},
        {"Zweistellig", "13-03-15"},
    }));
    ReplaceService<IVariableList>(list);
  }
};

// Makes a value whose other fields keep their defaults, and sets only its kind.
TOwned<TCalendarValue> NewValue(std::uint8_t kind) {
  TOwned<TCalendarValue> value(New<TCalendarValue>());
  value->Kind = kind;
  return value;
}

// The invalid sentinel becomes the word "invalid", so the expectation tables can name failures as
// text.
std::string Text(TDateTime date) { return date == kInvalidCalendarDate ? "invalid" : FormatIsoDate(date); }

TEST_F(CalendarDateTest, ValuesEvaluateToDates) {
  struct {
    const char* what;
    std::uint8_t kind;
    TDateTime date;
    std::int32_t years;
    const char* variable;
    const char* expected;  // "invalid": False and the invalid date
  } const cases[] = {
      {"a fixed date", kCalendarValueDate, Day("2013-03-15"), 0, "", "2013-03-15"},
      {"a fixed date beyond year 9999", kCalendarValueDate, 3e6, 0, "", "invalid"},
      {"a year", kCalendarValueYears, 0, 2013, "", "2013-01-01"},
      {"year 0", kCalendarValueYears, 0, 0, "", "invalid"},
      {"the year's low 16 bits", kCalendarValueYears, 0, 65536 + 2013, "", "2013-01-01"},
      {"a negative year", kCalendarValueYears, 0, -1, "", "invalid"},
      {"a date placeholder", kCalendarValueDateVariable, 0, 0, "%CalendarDate%", "2013-03-15"},
      {"a date text around a placeholder", kCalendarValueDateVariable, 0, 0, "%Jahr%-12-24", "2013-12-24"},
      {"an empty expansion", kCalendarValueDateVariable, 0, 0, "%Leer%", "invalid"},
      {"a placeholder nobody answers", kCalendarValueDateVariable, 0, 0, "%Niemand%", "invalid"},
      {"a locale's date text is no date", kCalendarValueDateVariable, 0, 0, "%Deutsch%", "invalid"},
      {"a two-digit year is no date", kCalendarValueDateVariable, 0, 0, "%Zweistellig%", "invalid"},
      {"a year placeholder", kCalendarValueYearVariable, 0, 0, "%Jahr%", "2013-01-01"},
      {"a year placeholder that is no number", kCalendarValueYearVariable, 0, 0, "%Wort%", "invalid"},
      {"a year placeholder out of range", kCalendarValueYearVariable, 0, 0, "10000", "invalid"},
      {"an amount of days", kCalendarValueDays, 0, 0, "", "invalid"},
      {"an amount of weeks", kCalendarValueWeeks, 0, 0, "", "invalid"},
      {"an amount of months", kCalendarValueMonths, 0, 0, "", "invalid"},
      {"a day placeholder", kCalendarValueDayVariable, 0, 0, "%Drei%", "invalid"},
      {"a kind no version writes", 10, 0, 0, "", "invalid"},
  };
  // The same text goes into all three variable fields, so the field the kind actually reads gets
  // it; the date starts at 0 before Evaluate runs.
  for (const auto& c : cases) {
    auto value = NewValue(c.kind);
    value->Date = c.date;
    value->Years = c.years;
    value->DateVariable = value->YearVariable = value->DayVariable = c.variable;
    TDateTime date = 0;
    // A false answer must come with the invalid date, and a true answer with the expected date, so
    // both results are compared.
    const bool ok = value->Evaluate(nullptr, date);
    EXPECT_EQ(Text(date), c.expected) << c.what;
    EXPECT_EQ(ok, std::string(c.expected) != "invalid") << c.what;
  }
}

TEST_F(CalendarDateTest, DateFunctions) {
  struct {
    TClass function;
    const char* date;
    const char* expected;
  } const cases[] = {
      {TCalendarDateFunctionMonthBegin::StaticClass(), "2013-03-15", "2013-03-01"},
      {TCalendarDateFunctionMonthEnd::StaticClass(), "2013-03-15", "2013-03-31"},
      {TCalendarDateFunctionMonthEnd::StaticClass(), "2012-02-10", "2012-02-29"},
      {TCalendarDateFunctionMonthEnd::StaticClass(), "2013-02-10", "2013-02-28"},
      {TCalendarDateFunctionYearBegin::StaticClass(), "2013-06-01", "2013-01-01"},
      {TCalendarDateFunctionYearEnd::StaticClass(), "2013-06-01", "2013-12-31"},
      {TCalendarDateFunctionWeekBegin::StaticClass(), "2013-06-01", "2013-05-27"},  // Saturday
      {TCalendarDateFunctionWeekEnd::StaticClass(), "2013-06-01", "2013-06-02"},
      {TCalendarDateFunctionWeekBegin::StaticClass(), "2013-05-27", "2013-05-27"},  // Monday
      {TCalendarDateFunctionWeekEnd::StaticClass(), "2013-06-02", "2013-06-02"},    // Sunday
      {TCalendarDateFunctionWeekBegin::StaticClass(), "2013-06-02", "2013-05-27"},
      {TCalendarDateFunctionWeekBegin::StaticClass(), "0001-01-07", "0001-01-01"},  // the first Monday
      {TCalendarDateFunctionWeekEnd::StaticClass(), "9999-12-30", "invalid"},  // Sunday in year 10000
      {TCalendarDateFunctionYearEnd::StaticClass(), "9999-06-30", "9999-12-31"},
  };
  for (const auto& c : cases) {
    // ASSERT stops the test if the registered class cannot be made into a TCalendarDateFunction.
    auto function = CreateOwnedAs<TCalendarDateFunction>(c.function);
    ASSERT_TRUE(function);
    auto value = NewValue(kCalendarValueDate);
    // The functions drop the time of day (a positive fraction below the day before 1899-12-30).
    const TDateTime day = Day(c.date);
    // Adds 18 hours of time of day; for 0001-01-07, whose day number is negative, the fraction is
    // subtracted instead.
    value->Date = day >= 0 ? day + 0.75 : day - 0.75;
    EXPECT_EQ(Text(function->Apply(*value, nullptr)), c.expected) << c.function->ClassName() << " " << c.date;
    // The same value switched to an amount kind has no date to work on, so every function must
    // answer with the invalid date.
    value->Kind = kCalendarValueDays;
    EXPECT_EQ(function->Apply(*value, nullptr), kInvalidCalendarDate) << "an amount is no date";
  }
}

TEST_F(CalendarDateTest, AddingToADate) {
  struct {
    const char* what;
    std::uint8_t kind;
    std::int32_t amount;
    const char* variable;
    const char* base;
    const char* expected;
  } const cases[] = {
      {"days", kCalendarValueDays, 15, "", "2013-03-15", "2013-03-30"},
      {"negative days", kCalendarValueDays, -15, "", "2013-03-15", "2013-02-28"},
      {"weeks", kCalendarValueWeeks, 2, "", "2013-03-15", "2013-03-29"},
      {"a month clips the day", kCalendarValueMonths, 1, "", "2013-01-31", "2013-02-28"},
      {"months over the year end", kCalendarValueMonths, 11, "", "2013-03-31", "2014-02-28"},
      {"months back", kCalendarValueMonths, -3, "", "2013-03-15", "2012-12-15"},
      {"a year from 29 February", kCalendarValueYears, 1, "", "2012-02-29", "2013-02-28"},
      {"years beyond 9999", kCalendarValueYears, 8000, "", "2013-03-15", "invalid"},
      {"as many years as the field holds", kCalendarValueYears, 2147483647, "", "2013-03-15", "invalid"},
      {"days before year 1", kCalendarValueDays, -2147483647 - 1, "", "2013-03-15", "invalid"},
      {"a day placeholder", kCalendarValueDayVariable, 0, "%Drei%", "2013-03-15", "2013-03-18"},
      {"a hexadecimal day placeholder", kCalendarValueDayVariable, 0, "%Hex%", "2013-03-15", "2013-03-31"},
      {"a week placeholder", kCalendarValueWeekVariable, 0, "%Drei%", "2013-03-15", "2013-04-05"},
      {"a month placeholder", kCalendarValueMonthVariable, 0, "%Drei%", "2013-03-31", "2013-06-30"},
      {"a year placeholder", kCalendarValueYearVariable, 0, "%Drei%", "2012-02-29", "2015-02-28"},
      {"a placeholder without a number adds nothing", kCalendarValueDayVariable, 0, "%Wort%", "2013-03-15",
       "2013-03-15"},
      {"an empty placeholder adds nothing", kCalendarValueMonthVariable, 0, "%Leer%", "2013-03-15", "2013-03-15"},
      {"a date placeholder that is no date adds nothing", kCalendarValueDateVariable, 0, "%Wort%", "2013-03-15",
       "2013-03-15"},
  };
  // Each case gets a fresh adder; every amount field and every variable field is set, so Kind
  // alone picks what is added.
  for (const auto& c : cases) {
    TOwned<TCalendarDateFunctionAddDate> addOwned(New<TCalendarDateFunctionAddDate>());
    TCalendarDateFunctionAddDate& add = *addOwned;
    TCalendarValue& op = *add.Operand;
    op.Kind = c.kind;
    // For a Months operand of 1 on 2013-01-31, the day is clipped to the last day of February,
    // giving 2013-02-28.
    op.Days = op.Weeks = op.Months = op.Years = c.amount;
    // Written as -2147483647 - 1 because 2147483648 does not fit in an int, so the negation alone
    // would not give the lowest int32.
    op.DayVariable = op.WeekVariable = op.MonthVariable = op.YearVariable = op.DateVariable = c.variable;
    auto value = NewValue(kCalendarValueDate);
    value->Date = Day(c.base);
    // Out-of-range results such as 2013 + 8000 years or INT32_MAX years answer with the invalid
    // date rather than wrapping around.
    EXPECT_EQ(Text(add.Apply(*value, nullptr)), c.expected) << c.what;
  }
}

TEST(AddMonthsTest, MovesByCalendarMonthsWithinTheYearsOneTo9999) {
  struct {
    const char* what;
    TDateTime date;
    std::int64_t months;
    TDateTime expected;
  } const cases[] = {
      {"the day clamped to a short month", Day("2026-01-31") + 0.5, 1, Day("2026-02-28") + 0.5},
      {"a leap day a year on", Day("2024-02-29"), 12, Day("2025-02-28")},
      {"back over the year's start", Day("2026-02-15"), -3, Day("2025-11-15")},
      {"the time of day before 1899-12-30 stays the time of day", -1.25, 1, Day("1900-01-29") + 0.25},
      {"into the year 1", Day("0002-01-15"), -12, Day("0001-01-15")},
      {"before the year 1", Day("0001-01-15"), -1, kInvalidCalendarDate},
      {"after the year 9999", Day("9999-12-01"), 1, kInvalidCalendarDate},
  };
  // AddMonths takes a 64-bit count; -1.25 is 06:00 of 1899-12-29, and one month later is 06:00 of
  // 1900-01-29, which is Day + 0.25.
  for (const auto& c : cases) EXPECT_EQ(AddMonths(c.date, c.months), c.expected) << c.what;
}

TEST_F(CalendarDateTest, AddingKeepsTheTimeOfDayAndTakesDatesAsDays) {
  TOwned<TCalendarDateFunctionAddDate> addOwned(New<TCalendarDateFunctionAddDate>());
  TCalendarDateFunctionAddDate& add = *addOwned;
  auto value = NewValue(kCalendarValueDate);
  // Starts at 06:00 on 2013-01-31, so each result shows whether the 0.25 time of day survives.
  value->Date = Day("2013-01-31") + 0.25;
  add.Operand->Kind = kCalendarValueMonths;
  add.Operand->Months = 1;
  EXPECT_EQ(add.Apply(*value, nullptr), Day("2013-02-28") + 0.25);
  add.Operand->Kind = kCalendarValueDate;
  add.Operand->Date = 1.5;
  // A Date operand of 1.5 is added as 1.5 days: 06:00 on 31 January plus 36 hours is 18:00 on 1
  // February.
  EXPECT_EQ(add.Apply(*value, nullptr), Day("2013-02-01") + 0.75) << "a date-time number as days";

  // Before 1899-12-30 the time of day is a positive fraction below the day: 06:00 of 1899-12-29 is
  // -1.25, and twelve hours later it is 18:00 of that day, -1.75.
  value->Date = -1.25;
  add.Operand->Date = 0.5;
  EXPECT_EQ(add.Apply(*value, nullptr), -1.75);
  add.Operand->Kind = kCalendarValueDays;
  add.Operand->Days = 2;
  // From 06:00 on 1899-12-29, two days later is 06:00 on 1899-12-31, day 1 plus the 0.25 fraction.
  EXPECT_EQ(add.Apply(*value, nullptr), 1.25) << "over 1899-12-30";

  // With the base value turned into an amount there is no date to add to.
  value->Kind = kCalendarValueDays;
  EXPECT_EQ(add.Apply(*value, nullptr), kInvalidCalendarDate) << "no base date";
}

TEST_F(CalendarDateTest, CalendarDates) {
  TOwned<TCalendarDate> freshOwned(New<TCalendarDate>());
  TCalendarDate& fresh = *freshOwned;
  // A new date evaluates to today; AllowedKinds and the editor frame name are fixed defaults of a
  // new object.
  EXPECT_EQ(fresh.GetDate(nullptr), TodayDate()) << "a new date is today";
  EXPECT_EQ(fresh.Value->AllowedKinds, 561);
  EXPECT_EQ(fresh.GetEditorFrameClassNames(), "TCalendarDatePropertyEditorFrame");

  TOwned<TCalendarDate> dateOwned(New<TCalendarDate>());

  TCalendarDate& date = *dateOwned;
  date.Value->Kind = kCalendarValueDateVariable;
  date.Value->DateVariable = "%CalendarDate%";
  // The table maps CalendarDate to 2013-03-15, and the month-end function moves that to
  // 2013-03-31.
  date.Function.reset(New<TCalendarDateFunctionMonthEnd>());
  EXPECT_EQ(Text(date.GetDate(nullptr)), "2013-03-31");

  // A placeholder that expands to nothing gives no date, with a function and without one.
  date.Value->DateVariable = "%Leer%";
  EXPECT_EQ(date.GetDate(nullptr), kInvalidCalendarDate);
  // ClearFunction empties the Function member, so GetDate then returns the evaluated value itself.
  date.ClearFunction();
  EXPECT_FALSE(date.Function);
  EXPECT_EQ(date.GetDate(nullptr), kInvalidCalendarDate);
  date.Value->DateVariable = "%CalendarDate%";
  EXPECT_EQ(Text(date.GetDate(nullptr)), "2013-03-15");
}

TEST_F(CalendarDateTest, PlaceholderRoutines) {
  TDateTime date = 5;
  EXPECT_FALSE(EvaluateDateVariable("%Leer%", nullptr, date));
  // An empty expansion zeroes the date and answers false, while a text that is not a date answers
  // false and leaves the date as it was.
  EXPECT_EQ(date, 0) << "an empty expansion";
  date = 5;
  EXPECT_FALSE(EvaluateDateVariable("%Wort%", nullptr, date));
  EXPECT_EQ(date, 5) << "a text that is no date leaves the date";
  std::int32_t value = 5;
  EXPECT_FALSE(EvaluateIntegerVariable("%Leer%", nullptr, value));
  EXPECT_EQ(value, 0);
  // Text around a placeholder is kept: "-%Drei%" expands to "-3", which is read as -3.
  EXPECT_TRUE(EvaluateIntegerVariable("-%Drei%", nullptr, value));
  EXPECT_EQ(value, -3);
  // 4294967296 is 2^32, one past the range of an unsigned 32-bit value, so it is rejected.
  EXPECT_FALSE(EvaluateIntegerVariable("4294967296", nullptr, value)) << "beyond 32 bits";

  // Once the variable list service is removed, even a plain date text with no placeholder fails to
  // evaluate.
  RemoveService<IVariableList>();
  EXPECT_FALSE(EvaluateDateVariable("2013-03-15", nullptr, date)) << "without a variable list nothing expands";
}

TEST(CalendarValueKindCaptionTest, CaptionsByLowSevenBits) {
  const std::pair<int, const char*> cases[] = {
      {0, "Datum"},         {1, "Tage"},          {4, "Jahre"},           {5, "Variable (Datum)"},
      {9, "Variable (Jahr)"}, {10, ""},           {128 + 3, "Monate"},    {255, ""},
  };
  // The caption starts as "stale", so an empty expected caption proves the function overwrites it
  // even for unknown kinds.
  for (const auto& [kind, expected] : cases) {
    std::string caption = "stale";
    // Only the low seven bits count: 128 + 3 reads as kind 3, and 255 reads as 127, which has no
    // caption.
    GetCalendarValueKindCaption(static_cast<std::uint8_t>(kind), caption);
    EXPECT_EQ(caption, expected) << kind;
  }
  EXPECT_EQ(AsPluginClass(TCalendarDateFunctionWeekEnd::StaticClass())->GetCaption(), "Wochenende");
}

// ---- Stored form

// A value of kind 5 holding "%CalendarDate%": Kind, Date 2013-03-15, Days 1, Weeks 2, Months 3,
// Years 2013, the five texts.
const char* const kStoredValue =
    "4E000000"
    "05"
    "000000008030E440"
    "01000000 02000000 03000000 DD070000"
    "11000000 EFBBBF 2543616C656E64617244617465 25"
    "03000000 EFBBBF  03000000 EFBBBF  03000000 EFBBBF  03000000 EFBBBF";

// A date of kind 0 on 2013-01-31 (amounts 0) with the adder, whose operand adds one month.
const char* const kStoredDate =
    "AB000000"
    "40000000 00 00000000202BE440 00000000 00000000 00000000 00000000"
    "03000000 EFBBBF 03000000 EFBBBF 03000000 EFBBBF 03000000 EFBBBF 03000000 EFBBBF"
    "1F000000 EFBBBF 5443616C656E6461724461746546756E6374696F6E41646444617465"
    "44000000"
    "40000000 03 0000000000000000 00000000 00000000 01000000 00000000"
    "03000000 EFBBBF 03000000 EFBBBF 03000000 EFBBBF 03000000 EFBBBF 03000000 EFBBBF";

// The value is saved against the golden bytes, then loaded into a value of another kind and saved
// again; matching bytes show that every stored field is read back.
TEST_F(CalendarDateTest, StoredValue) {
  auto value = NewValue(kCalendarValueDateVariable);
  value->Date = Day("2013-03-15");
  value->Days = 1;
  value->Weeks = 2;
  value->Months = 3;
  value->Years = 2013;
  value->DateVariable = "%CalendarDate%";
  EXPECT_EQ(SavedHex(*value), H(kStoredValue));

  auto loaded = NewValue(kCalendarValueDate);
  ASSERT_TRUE(LoadHex(*loaded, kStoredValue));
  EXPECT_EQ(loaded->Kind, kCalendarValueDateVariable);
  EXPECT_EQ(loaded->Date, Day("2013-03-15"));
  EXPECT_EQ(loaded->Years, 2013);
  EXPECT_EQ(loaded->DateVariable, "%CalendarDate%");
  EXPECT_EQ(SavedHex(*loaded), H(kStoredValue));
}

TEST_F(CalendarDateTest, StoredDateWithFunction) {
  TOwned<TCalendarDate> dateOwned(New<TCalendarDate>());
  TCalendarDate& date = *dateOwned;
  TCalendarValue& v = *date.Value;
  // All amounts are zeroed so the stored record matches kStoredDate, whose amounts are 0.
  v.Date = Day("2013-01-31");
  v.Days = v.Weeks = v.Months = v.Years = 0;
  TOwned<TCalendarDateFunctionAddDate> add(New<TCalendarDateFunctionAddDate>());
  TCalendarValue& op = *add->Operand;
  op.Kind = kCalendarValueMonths;
  op.Date = 0;
  op.Days = op.Weeks = op.Years = 0;
  op.Months = 1;
  date.Function = std::move(add);
  EXPECT_EQ(SavedHex(date), H(kStoredDate));

  TOwned<TCalendarDate> loadedOwned(New<TCalendarDate>());

  TCalendarDate& loaded = *loadedOwned;
  ASSERT_TRUE(LoadHex(loaded, kStoredDate));
  ASSERT_TRUE(dynamic_cast<TCalendarDateFunctionAddDate*>(loaded.Function.get()));
  // 2013-01-31 plus one month is clipped to 2013-02-28, so the adder and its operand both came
  // back.
  EXPECT_EQ(Text(loaded.GetDate(nullptr)), "2013-02-28");
  // The allowed kinds keep the constructor's value, because the stored record holds none.
  EXPECT_EQ(loaded.Value->AllowedKinds, 561) << "the allowed kinds are not stored";
  EXPECT_EQ(SavedHex(loaded), H(kStoredDate));

  // Every function class comes back by its name; the copy goes through the stored form.
  for (TClass cls : {TCalendarDateFunctionMonthBegin::StaticClass(), TCalendarDateFunctionMonthEnd::StaticClass(),
                     TCalendarDateFunctionYearBegin::StaticClass(), TCalendarDateFunctionYearEnd::StaticClass(),
                     TCalendarDateFunctionWeekBegin::StaticClass(), TCalendarDateFunctionWeekEnd::StaticClass()}) {
    date.Function = CreateOwnedAs<TCalendarDateFunction>(cls);
    TOwnedProperties copy = date.Clone();
    auto* copied = dynamic_cast<TCalendarDate*>(copy.get());
    ASSERT_TRUE(copied && copied->Function) << cls->ClassName();
    EXPECT_EQ(copied->Function->ClassType(), cls);
    // Each copy must evaluate to the same date as the original, so the function's class and effect
    // both survive the copy.
    EXPECT_EQ(copied->GetDate(nullptr), date.GetDate(nullptr)) << cls->ClassName();
  }
}

TEST_F(CalendarDateTest, StoredDateWithUnknownOrForeignFunction) {
  // The class name replaced by an unknown one of the same record: the value loads, no function, and
  // the function's data is skipped with the rest of the sub-chunk.
  std::string unknown = kStoredDate;
  const std::string known = "1F000000 EFBBBF 5443616C656E6461724461746546756E6374696F6E41646444617465";
  unknown.replace(unknown.find(known), known.size(),
                  "20000000 EFBBBF 5443616C656E6461724461746546756E6374696F6E4E697267656E6473");
  // The replacement name is one byte longer than the known one, so the outer length at the start
  // grows by one to keep the record consistent.
  unknown.replace(0, 8, "AC000000");
  TOwned<TCalendarDate> dateOwned(New<TCalendarDate>());
  TCalendarDate& date = *dateOwned;
  // A year-end function is set beforehand, so the empty Function after loading proves that loading
  // clears it.
  date.Function.reset(New<TCalendarDateFunctionYearEnd>());
  ASSERT_TRUE(LoadHex(date, unknown));
  EXPECT_FALSE(date.Function);
  // With no function loaded, the date is the stored value, 2013-01-31, unchanged.
  EXPECT_EQ(Text(date.GetDate(nullptr)), "2013-01-31");

  // A registered class that is no date function is no function either.
  std::string foreign = kStoredDate;
  foreign.replace(foreign.find(known), known.size(),
                  "11000000 EFBBBF 5443616C656E64617256616C7565");  // TCalendarValue
  // The foreign class name is shorter than the known one, so the outer length shrinks by the same
  // amount.
  foreign.replace(0, 8, "9D000000");
  ASSERT_TRUE(LoadHex(date, foreign));
  EXPECT_FALSE(date.Function);
}

TEST_F(CalendarDateTest, DamagedRecordsLeaveTheDate) {
  const std::string stored = H(kStoredDate);
  struct {
    const char* what;
    std::string hex;
  } const cases[] = {
      {"empty", ""},
      {"cut inside the value", stored.substr(0, 60)},
      {"cut inside the function's operand", stored.substr(0, stored.size() - 20)},
      {"a length beyond the stream", "FFFFFF7F" + stored.substr(8)},
      {"a negative length", "FFFFFFFF" + stored.substr(8)},
      {"a string longer than its sub-chunk", "0D000000 40000000 00 FFFFFF7F"},
      {"an outer length too short for the value", "10000000" + stored.substr(8)},
  };
  // Each case starts from a year-2020 date with a year-end function; a failed load must leave both
  // in place, so GetDate still gives 2020-12-31.
  for (const auto& c : cases) {
    TOwned<TCalendarDate> dateOwned(New<TCalendarDate>());
    TCalendarDate& date = *dateOwned;
    date.Value->Kind = kCalendarValueYears;
    date.Value->Years = 2020;
    date.Function.reset(New<TCalendarDateFunctionYearEnd>());
    // Every damaged form, whether empty, cut short, or carrying lengths that are too long,
    // negative or too short, must answer false.
    EXPECT_FALSE(LoadHex(date, c.hex)) << c.what;
    EXPECT_EQ(Text(date.GetDate(nullptr)), "2020-12-31") << c.what;
  }
}

}  // namespace
}  // namespace ost
