/*
 * Implements the date-passed structure condition. Its settings own a calendar date, streamed after
 * the inherited settings data, and IsTriggered compares that date with the date the calendar
 * renderer has reached. Start-up registers the class at once but adds the plug-in only after
 * initialization, and finalizing removes the plug-in before the class.
 */
#include "pages/CalendarStructureEvents.h"

#include "framework/AfterInitialization.h"
#include "framework/Plugins.h"
#include "pages/RenderObjectInt.h"
#include "platform/InterfaceList.h"

namespace ost {

TStructureEventDatePassedProperties::TStructureEventDatePassedProperties() : EventDate(MakeOwned<TCalendarDate>()) {}

bool TStructureEventDatePassedProperties::SaveToZirpStream(TZirpStream& stream) {
  const bool inherited = TStructureEventProperties::SaveToZirpStream(stream);
  // The date is written before the && looks at the inherited result, so it is still written when
  // the inherited part failed; loading keeps the same order.
  return EventDate->SaveToZirpStream(stream) && inherited;
}

bool TStructureEventDatePassedProperties::LoadFromZirpStream(TZirpStream& stream) {
  const bool inherited = TStructureEventProperties::LoadFromZirpStream(stream);
  return EventDate->LoadFromZirpStream(stream) && inherited;
}

bool TStructureEventDatePassed::IsTriggered(const Ref<IInterface>&, const Ref<IInterface>&, std::uint8_t& objectValid,
                                            bool, const Ref<IInterfaceList>&, const Ref<IInterface>& renderer) {
  // This is set before any check, so it stays 1 even when no calendar renderer is present.
  objectValid = 1;
  const Ref<ICalendarProjectRenderer> calendar = renderer ? QueryAs<ICalendarProjectRenderer>(renderer.get()) : nullptr;
  if (!calendar) return false;
  const Ref<IInterfaceList> context = Make<TInterfaceList>();
  context->Add(renderer);
  // The comparison is strict: when both dates are the same day the condition does not fire, and it
  // fires from the next day on.
  return Settings().EventDate->GetDate(context) < calendar->GetCurrentDate();
}

void InitCalendarStructureEventsModule() {
  RegisterClass(TStructureEventDatePassed::StaticClass());
  GetAfterInitialization()->AddProc([] { RegisterObjectPluginClass(TStructureEventDatePassed::StaticClass()); });
}

void FinalizeCalendarStructureEventsModule() {
  UnregisterObjectPlugin(TStructureEventDatePassed::StaticClass(), true);
  UnRegisterClass(TStructureEventDatePassed::StaticClass());
}

}  // namespace ost
