// The structure condition "Zeitpunkt": fires once the calendar date the renderer has reached lies
// after a configured date, so that a calendar project can leave a loop of monthly pages at the end
// of its year. The configured date is evaluated with a context holding only the renderer, so date
// placeholders in it read the renderer's date.
//
// Stored settings, after the inherited (empty) data: the calendar date's own record.
//
// Threads: none of its own: used by the thread that walks the structure.
#pragma once

#include "pages/CalendarDate.h"
#include "pages/PageTemplateStructureElements.h"

namespace ost {

class TStructureEventDatePassedProperties : public TStructureEventProperties {
  OST_CLASS(TStructureEventDatePassedProperties, TStructureEventProperties)

 public:
  TStructureEventDatePassedProperties();
  std::string GetEditorFrameClassNames() const override {
    return "TCalendarStructureEventDatePassedPropertyEditorFrame";
  }
  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;

  TOwned<TCalendarDate> EventDate;
};

class TStructureEventDatePassed : public TStructureEvent {
  OST_CLASS(TStructureEventDatePassed, TStructureEvent)

 public:
  static std::string GetCaption() { return "Zeitpunkt"; }
  static std::string GetDescription() { return "Wird ausgelöst, wenn ein bestimmter Zeitpunkt erreicht ist."; }
  TClass GetPropertiesClass() const override { return TStructureEventDatePassedProperties::StaticClass(); }
  // Sets ObjectValid; True when the event date lies strictly before the renderer's current date
  // (False without a calendar renderer).
  bool IsTriggered(const Ref<IInterface>& currentObject, const Ref<IInterface>& loopStartObject,
                   std::uint8_t& objectValid, bool first, const Ref<IInterfaceList>& jumpMarks,
                   const Ref<IInterface>& renderer) override;

  TStructureEventDatePassedProperties& Settings() const {
    return static_cast<TStructureEventDatePassedProperties&>(*Properties());
  }
};

// Start-up: the class in the class registry (stored structures name it) and, after initialization,
// among the object plug-ins. The end takes it out of both.
void InitCalendarStructureEventsModule();
void FinalizeCalendarStructureEventsModule();

}  // namespace ost
