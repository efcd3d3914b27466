#include "pages/PageElementRegistration.h"

#include "framework/AfterInitialization.h"
#include "framework/Plugins.h"
#include "pages/CalculatedCalendarEventItems.h"
#include "pages/CalendarEventItem.h"
#include "pages/CalendarStructureEvents.h"
#include "pages/PrintPageElementCalendarGrid.h"
#include "pages/PrintPageElementGeometric.h"
#include "pages/PrintPageElementPageNumberText.h"
#include "pages/PrintPageElementPicture.h"
#include "pages/PrintPageElementUserText.h"
#include "pages/WexoPageElementPictureText.h"

namespace ost {

std::vector<TClass> PageElementPluginClasses() {
  std::vector<TClass> classes = {
      TPrintPageElementRect::StaticClass(),
      TPrintPageElementCalendarGrid::StaticClass(),
      TPrintPageElementUserText::StaticClass(),
      TPrintPageElementPicture::StaticClass(),
      TWexoPageElementPictureText::StaticClass(),
      TPrintPageElementPageNumberText::StaticClass(),
      TPrintPageElementRect::StaticClass(),  // listed twice; the second is refused
      TPrintPageElementEllipse::StaticClass(),
      TStructureEventDatePassed::StaticClass(),
      TCalendarEventItem::StaticClass(),
      TCalendarFixedEventItem::StaticClass(),
      TCalendarFixedDayInMonthEventItem::StaticClass(),
      TCalendarCalculatedEventItem::StaticClass(),
      TCalendarBirthdayEventItem::StaticClass(),
      TCalendarRangeEventItem::StaticClass(),
  };
  for (TClass cls : GetCalculatedHolidayClasses()) classes.push_back(cls);
  // The calendar date functions are no plug-ins: a plug-in is what the calendar date frame offers to
  // choose, and no function has a frame for its settings (the addition would add an amount the user
  // could neither see nor change). Stored dates find their function through the class registry
  // (pages/CalendarDate.h).
  return classes;
}

int RegisterPageElementPlugins() {
  int taken = 0;
  for (TClass cls : PageElementPluginClasses())
    if (RegisterObjectPluginClass(cls)) ++taken;
  return taken;
}

void UnregisterPageElementPlugins() {
  for (TClass cls : PageElementPluginClasses()) UnregisterObjectPlugin(cls, true);
}

void InitPageElementRegistrationModule() {
  GetAfterInitialization()->AddProc([] { RegisterPageElementPlugins(); });
  GetUnregisterHooks()->AddProc(&UnregisterPageElementPlugins);
}

}  // namespace ost
