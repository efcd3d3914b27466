#include "pages/PagesModule.h"

#include "framework/AfterInitialization.h"
#include "pages/CalendarEventTree.h"
#include "pages/CalendarGridStartDate.h"
#include "pages/CalendarStructureEvents.h"
#include "pages/CalendarVariables.h"
#include "pages/PageElementCustomImage.h"
#include "pages/PageElementRegistration.h"
#include "pages/PageTemplateStructureElements.h"
#include "pages/PageTemplateTools.h"
#include "pages/ProjectVariables.h"
#include "slideshow/ObjectTextVariables.h"

namespace ost {

namespace {

// The variables of an object's text, recursively, each name expanded once.
std::string ExpandTextVariables(const std::string& text, const Ref<IInterfaceList>& context) {
  const Ref<IVariableList> variables =
      InterfaceFactoryAssigned() ? GetInterfaceFactory()->TryGet<IVariableList>() : nullptr;
  if (!variables) return text;
  std::string result;
  ReplaceVariables(variables, text, context, true, result);
  return result;
}

}  // namespace

void StartPageTextModule() { SetTextVariableExpander(&ExpandTextVariables); }

void FinishPageTextModule() { SetTextVariableExpander(nullptr); }

void StartPagesModule() {
  InitStructureElementsModule();
  RegisterCalendarEventItemClasses();
  InitCalendarStructureEventsModule();
  InitProjectVariablesModule();
  InitCalendarVariablesModule();
  InitCalendarGridVariablesModule();
  // The texts of picture elements name their picture's data (capture date, file, EXIF and IPTC tags).
  GetAfterInitialization()->AddProc(&RegisterObjectTextVariables);
  // The page elements, event kinds, holidays and date functions stored projects name.
  InitPageElementRegistrationModule();
}

void FinishPagesModule() {
  // The page elements and structure nodes are object plug-ins the module's queued steps made.
  UnregisterPageElementPlugins();
  ReleaseBitmapFXTranslation();
  FinalizeCalendarStructureEventsModule();
  FinalizeStructureElementsModule();
}

}  // namespace ost
