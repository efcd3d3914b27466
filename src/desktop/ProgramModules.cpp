#include "desktop/ProgramModules.h"

#include "desktop/ApplicationInfoImp.h"
#include "desktop/LanguagePropertiesUnit.h"
#include "desktop/RegisterTessalyInterfaces.h"
#include "editing/ImageListInt.h"
#include "framework/AfterInitialization.h"
#include "framework/LanguageInterface.h"
#include "framework/Plugins.h"
#include "imaging/effects/BitmapFXRegister.h"
#include "pages/CalendarEventTree.h"
#include "pages/PageTemplateStructureElements.h"
#include "persistence/ExternalPlugins.h"
#include "persistence/MediaTypeTools.h"
#include "persistence/PropertiesList.h"
#include "persistence/TempPropertiesUnit.h"
#include "persistence/VideoImage.h"
#include "persistence/metadata/MetaDataRegister.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/DummySlideShowObject.h"
#include "slideshow/SlideShowObjectEvents.h"

namespace ost {

void InitProgramModules() {
  CreateInterfaceFactories();
  InitObjectPluginsModule();
  InitApplicationInfoModule();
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
  InitLanguagePropertiesModule();
}

void FinalizeProgramModules() {
  // The queued un-registrations free the object plug-ins the start-up callbacks made, while the code
  // of every module (plug-ins too) is still there.
  GetUnregisterHooks()->RunList(true);
  FinalizeLanguagePropertiesModule();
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
  FinalizeApplicationInfoModule();
  FreeAfterInitialization();
  ReleaseUnregisterHooks();
  FreeInterfaceFactories();
}

}  // namespace ost
