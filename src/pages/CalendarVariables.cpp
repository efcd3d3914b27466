/*
 * Implements the calendar text variables. Each date variable's GetValue takes a date from the
 * shared static GetDate and hands it to its own FormatDate. Month and weekday names are looked up
 * in the project's LanguageNames under English keys. Start and end dates come from the project's
 * date settings, evaluated in the caller's context. All variables are added to the program's
 * variable list by a procedure that runs after initialization.
 */
#include "pages/CalendarVariables.h"

#include <array>
#include <cstdio>

#include "framework/AfterInitialization.h"
#include "framework/GUIDListImp.h"
#include "framework/OwnerTools.h"
#include "pages/CalendarEventTools.h"
#include "pages/PrintWizardElement.h"
#include "platform/StringUtils.h"

namespace ost {

namespace {

// Indexed by month minus one, so March gives "march"; the short month name appends "short" to the
// key, giving "marchshort".
constexpr std::array<const char*, 12> kMonthKeys = {"january", "february", "march",     "april",   "may",      "june",
                                                    "july",    "august",   "september", "october", "november", "december"};

// German and English weekday names with the key both stand for.
struct TWeekdayName {
  const char* German;
  const char* English;
};
// Each pair is looked up by its English member, whichever of the two names was asked for;
// GetNameList offers German then English per pair, 28 names in all.
constexpr std::array<TWeekdayName, 14> kWeekdayNames = {{{"montag", "monday"},
                                                         {"montagkurz", "mondayshort"},
                                                         {"dienstag", "tuesday"},
                                                         {"dienstagkurz", "tuesdayshort"},
                                                         {"mittwoch", "wednesday"},
                                                         {"mittwochkurz", "wednesdayshort"},
                                                         {"donnerstag", "thursday"},
                                                         {"donnerstagkurz", "thursdayshort"},
                                                         {"freitag", "friday"},
                                                         {"freitagkurz", "fridayshort"},
                                                         {"samstag", "saturday"},
                                                         {"samstagkurz", "saturdayshort"},
                                                         {"sonntag", "sunday"},
                                                         {"sonntagkurz", "sundayshort"}}};

// Gives 1 January of the date's year, the base for the day-of-year count.
TDateTime YearStart(TDateTime date) { return EncodeCalendarDay(DecodeCalendarDay(date).Year, 1, 1); }

std::string MonthName(TDateTime date, const Ref<IInterfaceList>& context, const char* suffix) {
  Ref<IInterface> found;
  // Without a print-wizard project in the context, or when it is not a page-template project, the
  // name is empty.
  if (!TVariable::FindContextInterface(context, IPrintWizardProject::IID, found)) return {};
  auto* project = dynamic_cast<TPrintWizardPageTemplateProject*>(GetObjectOfInterface(found));
  if (!project) return {};
  std::string name;
  // Month runs from 1 to 12, so the index stays inside the 12 keys.
  project->Settings().LanguageNames->GetName(
      std::string(kMonthKeys[static_cast<std::size_t>(DecodeCalendarDay(date).Month - 1)]) + suffix, name);
  return name;
}

}  // namespace

// ---- TCalendarCurrentDateBaseVariable

Ref<IGUIDList> TCalendarCurrentDateBaseVariable::GetRequiredInterfaces() {
  // These are the three interfaces GetDate searches the context for.
  Ref<IGUIDList> list = Make<TGUIDList>();
  list->Add(IPrintWizardElement::IID);
  list->Add(IPrintWizardPageTemplate::IID);
  list->Add(ICalendarProjectRenderer::IID);
  return list;
}

std::vector<std::string> TCalendarCurrentDateBaseVariable::GetNameList() const {
  const auto [english, german] = GetBaseNames();
  // For example, the month variable answers to "month", "monat", "month_page" and "monat_seite".
  return {english, german, english + "_page", german + "_seite"};
}

TDateTime TCalendarCurrentDateBaseVariable::GetDate(const std::string& name, const Ref<IInterfaceList>& context) {
  // Today is kept when no context item gives a date, and also when a found item is not of the
  // expected class.
  TDateTime date = TodayDate();
  Ref<IPrintWizardElement> element;
  Ref<IPrintWizardPageTemplate> page;
  Ref<ICalendarProjectRenderer> renderer;
  // When the element interface is found but is no TPrintWizardElement, printElement is null and
  // the search goes on to the page.
  auto* printElement = FindContextInterface(context, element)
                           ? dynamic_cast<TPrintWizardElement*>(GetObjectOfInterface(Ref<IInterface>(element.get())))
                           : nullptr;
  if (printElement) {
    const std::string lower = LowerCase(name);
    // The match ignores case and looks anywhere in the name, so "Monat_Seite" also takes the page
    // date.
    if (lower.find("_page") != std::string::npos || lower.find("_seite") != std::string::npos) {
      // If the element's page is no TPrintWizardPageTemplate, the date stays today rather than
      // falling back to the element's date.
      if (auto* owningPage = dynamic_cast<TPrintWizardPageTemplate*>(printElement->GetPageTemplate()))
        date = owningPage->CalendarDate;
    } else {
      date = printElement->GetCalendarDate();
    }
  } else if (FindContextInterface(context, page)) {
    if (auto* pageObject = dynamic_cast<TPrintWizardPageTemplate*>(GetObjectOfInterface(Ref<IInterface>(page.get()))))
      date = pageObject->CalendarDate;
  } else if (FindContextInterface(context, renderer)) {
    date = renderer->GetCurrentDate();
  }
  return date;
}

std::string TCalendarCurrentDateBaseVariable::GetValue(const std::string& name, const Ref<IInterfaceList>& context) {
  // The date is chosen the same way for every variable; only the formatting differs by subclass.
  return FormatDate(GetDate(name, context), context);
}

std::string TCalendarCurrentDateVariable::FormatDate(TDateTime date, const Ref<IInterfaceList>&) {
  return FormatIsoDate(date);
}

std::string TCalendarCurrentMonthVariable::FormatDate(TDateTime date, const Ref<IInterfaceList>&) {
  return std::to_string(DecodeCalendarDay(date).Month);
}

std::string TCalendarCurrentMonthNameVariable::FormatDate(TDateTime date, const Ref<IInterfaceList>& context) {
  return MonthName(date, context, "");
}

std::string TCalendarCurrentMonthNameShortVariable::FormatDate(TDateTime date, const Ref<IInterfaceList>& context) {
  return MonthName(date, context, "short");
}

std::string TCalendarCurrentWeekVariable::FormatDate(TDateTime date, const Ref<IInterfaceList>&) {
  return std::to_string(IsoWeekOfYear(date));
}

std::string TCalendarCurrentYearVariable::FormatDate(TDateTime date, const Ref<IInterfaceList>&) {
  return std::to_string(DecodeCalendarDay(date).Year);
}

std::string TCalendarCurrentYearShortVariable::FormatDate(TDateTime date, const Ref<IInterfaceList>&) {
  char text[8];
  // Keeps the last two digits zero-padded, so a year ending in 07 gives "07".
  std::snprintf(text, sizeof text, "%02d", DecodeCalendarDay(date).Year % 100);
  return text;
}

std::string TCalendarWeeksInCurrentYearVariable::FormatDate(TDateTime date, const Ref<IInterfaceList>&) {
  const int year = DecodeCalendarDay(date).Year;
  // Uses ISO numbering, with Thursday as 4. A year starting on Thursday ends on Thursday, and so
  // does a leap year starting on Wednesday; that extra Thursday gives the year 53 ISO weeks.
  const int weekday = IsoDayOfWeek(EncodeCalendarDay(year, 1, 1));
  return weekday == 4 || (weekday == 3 && IsLeapYear(year)) ? "53" : "52";
}

std::string TCalendarCurrentDayVariable::FormatDate(TDateTime date, const Ref<IInterfaceList>&) {
  // The day count since 1 January plus one: 1 February gives 31 + 1 = 32.
  return std::to_string(DayNumber(date) - DayNumber(YearStart(date)) + 1);
}

std::string TCalendarDaysInCurrentYearVariable::FormatDate(TDateTime date, const Ref<IInterfaceList>&) {
  return IsLeapYear(DecodeCalendarDay(date).Year) ? "366" : "365";
}

// ---- project dates and weekday names

std::string TCalendarStartDateVariable::GetValueFor(const std::string&, TPrintWizardPageTemplateProject& project,
                                                    const Ref<IInterfaceList>& context) {
  // The start date is evaluated with the caller's context, so placeholders in it resolve there,
  // and is then written as an ISO date.
  return FormatIsoDate(project.Settings().StartDate->GetDate(context));
}

std::string TCalendarEndDateVariable::GetValueFor(const std::string&, TPrintWizardPageTemplateProject& project,
                                                  const Ref<IInterfaceList>& context) {
  return FormatIsoDate(project.Settings().EndDate->GetDate(context));
}

std::vector<std::string> TCalendarWeekDayVariable::GetNameList() const {
  std::vector<std::string> names;
  for (const TWeekdayName& pair : kWeekdayNames) {
    names.emplace_back(pair.German);
    names.emplace_back(pair.English);
  }
  return names;
}

std::string TCalendarWeekDayVariable::GetValueFor(const std::string& name, TPrintWizardPageTemplateProject& project,
                                                  const Ref<IInterfaceList>&) {
  // The match ignores case and accepts either language; a name not in the table gives an empty
  // text.
  const std::string lower = LowerCase(name);
  for (const TWeekdayName& pair : kWeekdayNames) {
    if (lower != pair.German && lower != pair.English) continue;
    std::string text;
    // The English member is the key, so "dienstagkurz" reads "tuesdayshort".
    project.Settings().LanguageNames->GetName(pair.English, text);
    return text;
  }
  return {};
}

// ---- registration

void RegisterCalendarVariables() {
  const Ref<IVariableList> list = FindProgramVariableList();
  // Without a program variable list, nothing is registered.
  if (!list) return;
  list->Add(Make<TCalendarEndDateVariable>());
  list->Add(Make<TCalendarStartDateVariable>());
  list->Add(Make<TCalendarCurrentDateVariable>());
  list->Add(Make<TCalendarCurrentMonthVariable>());
  list->Add(Make<TCalendarCurrentMonthNameVariable>());
  list->Add(Make<TCalendarCurrentMonthNameShortVariable>());
  list->Add(Make<TCalendarCurrentWeekVariable>());
  list->Add(Make<TCalendarCurrentYearVariable>());
  list->Add(Make<TCalendarWeeksInCurrentYearVariable>());
  list->Add(Make<TCalendarCurrentDayVariable>());
  list->Add(Make<TCalendarDaysInCurrentYearVariable>());
  list->Add(Make<TCalendarWeekDayVariable>());
  list->Add(Make<TCalendarCurrentYearShortVariable>());
}

// Registration waits until after initialization, when the program variable list can be found.
void InitCalendarVariablesModule() { GetAfterInitialization()->AddProc(&RegisterCalendarVariables); }

}  // namespace ost
