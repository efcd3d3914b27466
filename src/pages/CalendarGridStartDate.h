// The text variable "kalenderelementstartdatum" / "calendarelementstartdate": the first day of the
// calendar grid in the context, written YYYY-MM-DD (the form the calendar's date placeholders read
// back); '' when the context holds no calendar grid. A calendar grid's default end date is the
// month end of this date.
//
// Threads: the variable holds no state; it reads its context on the calling thread.
#pragma once

#include <string>
#include <vector>

#include "pages/ProjectVariables.h"

namespace ost {

class TCalendarGridStartDate : public TNamedVariable {
  OST_CLASS(TCalendarGridStartDate, TNamedVariable)

 public:
  Ref<IGUIDList> GetRequiredInterfaces() override;
  std::vector<std::string> GetNameList() const override {
    return {"kalenderelementstartdatum", "calendarelementstartdate"};
  }
  std::string GetValue(const std::string& name, const Ref<IInterfaceList>& context) override;
};

// Adds the variable to the program's variable list (nothing without one).
void RegisterCalendarGridVariables();
// Queues RegisterCalendarGridVariables after initialization.
void InitCalendarGridVariablesModule();

}  // namespace ost
