// The services, classes and plug-ins that loading a calendar project with its picture list and
// drawing its pages need, for tests of the layers below the desktop program, which cannot reach its
// start-up module (desktop/ProgramModules.h); the program, the tools, the benchmarks and the fuzz
// targets start up through that module.
#pragma once

#include "framework/AfterInitialization.h"
#include "framework/VariableImp.h"
#include "imaging/Bitmap32CacheImp.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/effects/BitmapFXRegister.h"
#include "pages/CalendarEventTree.h"
#include "pages/CalendarGridStartDate.h"
#include "pages/CalendarStructureEvents.h"
#include "pages/CalendarVariables.h"
#include "pages/PageElementRegistration.h"
#include "pages/PageTemplateStructureElements.h"
#include "pages/ProjectVariables.h"
#include "persistence/FileAccessImp.h"
#include "persistence/FileAccessTools.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/DataContainerSlideShowObject.h"
#include "slideshow/DummySlideShowObject.h"
#include "slideshow/ObjectTextVariables.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShowObjectEvents.h"
#include "slideshow/VisibleSlideShowObject.h"
#include "StreamingServices.h"

namespace ost::test {

// The services, classes and plug-ins a project and a picture list need, registered as the program's
// start-up does.
inline void RegisterLayoutClasses() {
  RegisterStreamingServices();
  for (TClass cls : {TPlayableSlideShowObject::StaticClass(), TVisibleSlideShowObject::StaticClass(),
                     TDataContainerSlideShowObject::StaticClass()})
    RegisterSlideShowObjectClass(cls);
  RegisterCollectionClasses();
  RegisterDummySlideShowObject();
  RegisterSlideShowObjectEvents();
  RegisterCalendarEventItemClasses();
  InitStructureElementsModule();
  InitCalendarStructureEventsModule();
  GetAfterInitialization()->RunList(true);
}

// Undoes RegisterLayoutClasses before the program's static objects go.
inline void UnregisterLayoutClasses() {
  GetUnregisterHooks()->RunList(true);
  FreeAfterInitialization();
  ReleaseUnregisterHooks();
  FinalizeCalendarStructureEventsModule();
  FinalizeStructureElementsModule();
  FreeInterfaceFactories();
}

// The services, classes and plug-ins a page needs to be drawn as the program draws it: the layout's,
// the element, holiday and effect classes, the picture objects, bitmaps with their scaler and cache,
// file access and the text variables.
inline void RegisterRenderClasses() {
  RegisterLayoutClasses();
  GetInterfaceFactory()->RegisterSingleton(IVariableList::IID, Make<TVariableList>(), HInstance());
  RegisterFileAccess(Make<TFileAccess>());
  RegisterOnDemandInterface<IBitmap32>(Make<TIBitmap32Creator>());
  GetInterfaceFactory()->RegisterSingleton(IBitmap32Transformer::IID, Make<TBitmap32Transformer>(), HInstance());
  GetInterfaceFactory()->RegisterSingleton(IBitmap32Cache::IID, Make<TBitmap32Cache>(), HInstance());
  RegisterBitmapFX();
  RegisterPicSlideShowObjectClasses();
  RegisterPageElementPlugins();
  RegisterProjectVariables();
  RegisterCalendarVariables();
  RegisterCalendarGridVariables();
  RegisterObjectTextVariables();
}

inline void UnregisterRenderClasses() {
  UnregisterPageElementPlugins();
  RegisterFileAccess(nullptr);
}

struct TRenderClassesScope {
  TRenderClassesScope() { RegisterRenderClasses(); }
  ~TRenderClassesScope() {
    UnregisterRenderClasses();
    UnregisterLayoutClasses();
  }
};

}  // namespace ost::test
