// Calendar text variables: the date a page or element stands for, written as a date (YYYY-MM-DD, the
// one form the calendar's date placeholders read back) or taken apart into month, ISO week, year,
// day of the year and the like; the month and weekday names of the project's language; the project's
// calendar start and end.
//
// Every date variable answers to a German and an English name and to the same names with "_seite"
// or "_page" appended, which take the page's date instead of the element's. The date comes from the
// first context item, in this order, that is a printable element (its own date, or its page's for
// the page forms), a print-wizard page (its date), or the calendar renderer (the date it has
// reached); without any of them it is today.
//
// Threads: the variables hold no state; they read their context on the calling thread.
#pragma once

#include <string>
#include <vector>

#include "pages/ProjectVariables.h"

namespace ost {

class TCalendarCurrentDateBaseVariable : public TNamedVariable {
  OST_CLASS(TCalendarCurrentDateBaseVariable, TNamedVariable)

 public:
  Ref<IGUIDList> GetRequiredInterfaces() override;
  // English and German name, then both with the page suffix.
  std::vector<std::string> GetNameList() const override;
  std::string GetValue(const std::string& name, const Ref<IInterfaceList>& context) override;
  // The English and the German name.
  virtual std::pair<std::string, std::string> GetBaseNames() const = 0;
  virtual std::string FormatDate(TDateTime date, const Ref<IInterfaceList>& context) = 0;
  // The date the variable of that name works on in Context.
  static TDateTime GetDate(const std::string& name, const Ref<IInterfaceList>& context);
};

#define OST_CALENDAR_DATE_VARIABLE(ClassName, English, German)                                    \
  class ClassName : public TCalendarCurrentDateBaseVariable {                                     \
    OST_CLASS(ClassName, TCalendarCurrentDateBaseVariable)                                        \
                                                                                                  \
   public:                                                                                        \
    std::pair<std::string, std::string> GetBaseNames() const override { return {English, German}; } \
    std::string FormatDate(TDateTime date, const Ref<IInterfaceList>& context) override;          \
  };

// YYYY-MM-DD.
OST_CALENDAR_DATE_VARIABLE(TCalendarCurrentDateVariable, "calendardate", "kalenderdatum")
// 1 to 12.
OST_CALENDAR_DATE_VARIABLE(TCalendarCurrentMonthVariable, "month", "monat")
// The project's name under "january" .. "december"; '' without a project.
OST_CALENDAR_DATE_VARIABLE(TCalendarCurrentMonthNameVariable, "monthname", "monatsname")
OST_CALENDAR_DATE_VARIABLE(TCalendarCurrentMonthNameShortVariable, "monthnameshort", "monatsnamekurz")
// ISO 8601 week.
OST_CALENDAR_DATE_VARIABLE(TCalendarCurrentWeekVariable, "calendarweek", "kalenderwoche")
OST_CALENDAR_DATE_VARIABLE(TCalendarCurrentYearVariable, "calendaryear", "kalenderjahr")
// The last two digits.
OST_CALENDAR_DATE_VARIABLE(TCalendarCurrentYearShortVariable, "calendaryearshort", "kalenderjahrkurz")
// 53 when 1 January is a Thursday, or a Wednesday in a leap year; else 52.
OST_CALENDAR_DATE_VARIABLE(TCalendarWeeksInCurrentYearVariable, "weeksinyear", "wochenimjahr")
// Day of the year, 1 to 366.
OST_CALENDAR_DATE_VARIABLE(TCalendarCurrentDayVariable, "calendarday", "kalendertag")
OST_CALENDAR_DATE_VARIABLE(TCalendarDaysInCurrentYearVariable, "daysinyear", "tageimjahr")

#undef OST_CALENDAR_DATE_VARIABLE

// The project's calendar start date, evaluated in the context.
class TCalendarStartDateVariable : public TPrintWizardPageTemplateProjectVariable {
  OST_CLASS(TCalendarStartDateVariable, TPrintWizardPageTemplateProjectVariable)

 public:
  std::vector<std::string> GetNameList() const override { return {"calendarstartdate", "kalenderstartdatum"}; }
  std::string GetValueFor(const std::string& name, TPrintWizardPageTemplateProject& project,
                          const Ref<IInterfaceList>& context) override;
};

class TCalendarEndDateVariable : public TPrintWizardPageTemplateProjectVariable {
  OST_CLASS(TCalendarEndDateVariable, TPrintWizardPageTemplateProjectVariable)

 public:
  std::vector<std::string> GetNameList() const override { return {"calendarenddate", "kalenderenddatum"}; }
  std::string GetValueFor(const std::string& name, TPrintWizardPageTemplateProject& project,
                          const Ref<IInterfaceList>& context) override;
};

// The project's weekday names: "montag" and "monday" name the key "monday", "montagkurz" and
// "mondayshort" the key "mondayshort", and so on.
class TCalendarWeekDayVariable : public TPrintWizardPageTemplateProjectVariable {
  OST_CLASS(TCalendarWeekDayVariable, TPrintWizardPageTemplateProjectVariable)

 public:
  std::vector<std::string> GetNameList() const override;
  std::string GetValueFor(const std::string& name, TPrintWizardPageTemplateProject& project,
                          const Ref<IInterfaceList>& context) override;
};

// Adds one of each to the program's variable list, when one is registered: end date, start date,
// date, month, month name, short month name, week, year, weeks in year, day of year, days in year,
// weekday, short year.
void RegisterCalendarVariables();
// Queues RegisterCalendarVariables among the after-initialization procedures.
void InitCalendarVariablesModule();

}  // namespace ost
