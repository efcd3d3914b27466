/*
 * Supplies the calendar grid start-date variable: it requires a calendar grid element in its
 * context, finds the grid object behind that element and formats its start date, and its
 * registration is queued to run after initialization.
 */
#include "pages/CalendarGridStartDate.h"

#include "framework/AfterInitialization.h"
#include "framework/GUIDListImp.h"
#include "framework/OwnerTools.h"
#include "pages/CalendarEventTools.h"
#include "pages/PrintPageElementCalendarGrid.h"

namespace ost {

Ref<IGUIDList> TCalendarGridStartDate::GetRequiredInterfaces() {
  Ref<IGUIDList> list = Make<TGUIDList>();
  list->Add(ICalendarGridElement::IID);
  return list;
}

std::string TCalendarGridStartDate::GetValue(const std::string&, const Ref<IInterfaceList>& context) {
  Ref<ICalendarGridElement> found;
  if (!FindContextInterface(context, found)) return {};
  auto* grid = dynamic_cast<TPrintPageElementCalendarGrid*>(GetObjectOfInterface(Ref<IInterface>(found.get())));
  if (!grid) return {};
  const TDateTime start = grid->GetStartDate();
  // An invalid start date gives an empty string, not a formatted date.
  return start == kInvalidCalendarDate ? std::string() : FormatIsoDate(start);
}

void RegisterCalendarGridVariables() {
  if (const Ref<IVariableList> list = FindProgramVariableList()) list->Add(Make<TCalendarGridStartDate>());
}

void InitCalendarGridVariablesModule() { GetAfterInitialization()->AddProc(&RegisterCalendarGridVariables); }

}  // namespace ost
