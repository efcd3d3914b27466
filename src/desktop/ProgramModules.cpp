#include "desktop/ProgramModules.h"

#include "desktop/ApplicationInfoImp.h"
#include "desktop/LanguagePropertiesUnit.h"
#include "desktop/RegisterTessalyInterfaces.h"
#include "desktop/SingleInstance.h"
#include "desktop/WallpaperSetter.h"
#include "editing/ImageListInt.h"
#include "framework/AfterInitialization.h"
#include "framework/LanguageInterface.h"
#include "framework/Plugins.h"
#include "imaging/effects/BitmapFXRegister.h"
#include "pages/CalendarEventTree.h"
#include "pages/CalendarGridStartDate.h"
#include "pages/CalendarStructureEvents.h"
#include "pages/CalendarVariables.h"
#include "pages/PageElementRegistration.h"
#include "pages/PageTemplateStructureElements.h"
#include "pages/ProjectVariables.h"
#include "persistence/ExternalPlugins.h"
#include "persistence/MediaTypeTools.h"
#include "persistence/PropertiesList.h"
#include "persistence/TempPropertiesUnit.h"
#include "persistence/VideoImage.h"
#include "persistence/metadata/MetaDataRegister.h"
#include "platform/desktop/ProductNames.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/DummySlideShowObject.h"
#include "slideshow/ObjectTextVariables.h"
#include "slideshow/SlideShowObjectEvents.h"

namespace ost {

namespace {

// The desktop session's services ask the product information for the names on every use.
TProductNames CurrentProductNames() {
  TProductNames names;
  if (Ref<IApplicationInfo> info = FindApplicationInfo()) {
    names.CompanyName = info->GetCompanyName();
    names.ProductName = info->GetProductName();
    names.InternalName = info->GetInternalName();
    names.DataSubFolder = info->GetDataSubFolder();
  }
  return names;
}

}  // namespace

void InitProgramModules() {
  CreateInterfaceFactories();
  InitObjectPluginsModule();
  InitApplicationInfoModule();
  SetProductNamesSource(&CurrentProductNames);
  RegisterTessalyInterfaces();
  InitProgramPropertiesModule();
  InitTempPropertiesModule();
  InitExternalPluginsModule();
  InitVideoImageModule();
  InitMediaTypesModule();
  InitMetaDataRegisterModule();
  InitBitmapFXRegisterModule();
  // After the external plug-ins' class registry exists, which the event kinds join.
  RegisterSlideShowObjectEvents();
  RegisterDummySlideShowObject();
  RegisterCollectionClasses();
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
  InitLanguagePropertiesModule();
  InitWallpaperModule();
  InitSingleInstanceModule();
}

void FinalizeProgramModules() {
  // The queued un-registrations free the object plug-ins the start-up callbacks made, while the code
  // of every module (plug-ins too) is still there.
  GetUnregisterHooks()->RunList(true);
  FinalizeSingleInstanceModule();
  FinalizeWallpaperModule();
  FinalizeLanguagePropertiesModule();
  FinalizeCalendarStructureEventsModule();
  FinalizeStructureElementsModule();
  UnregisterCollectionClasses();
  UnregisterDummySlideShowObject();
  UnregisterSlideShowObjectEvents();
  FinalizeVideoImageModule();
  if (InterfaceFactoryAssigned())
    if (Ref<IBaseImageList> images = GetInterfaceFactory()->TryGet<IBaseImageList>()) images->Clear();
  FinalizeExternalPluginsModule();
  FinalizeTempPropertiesModule();
  FinalizeProgramPropertiesModule();
  SetLanguageAccess(nullptr);
  UnregisterTessalyInterfaces();
  SetProductNamesSource(nullptr);
  FinalizeApplicationInfoModule();
  FreeAfterInitialization();
  ReleaseUnregisterHooks();
  FreeInterfaceFactories();
}

}  // namespace ost
