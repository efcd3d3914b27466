#include "desktop/ProgramModules.h"

#include "desktop/ApplicationInfoImp.h"
#include "desktop/LanguagePropertiesUnit.h"
#include "desktop/RegisterTessalyInterfaces.h"
#include "desktop/SingleInstance.h"
#include "desktop/WallpaperSetter.h"
#include "editing/ImageListInt.h"
#include "framework/AfterInitialization.h"
#include "framework/InterfaceFactoryImp.h"
#include "framework/LanguageInterface.h"
#include "framework/Plugins.h"
#include "imaging/effects/BitmapFXRegister.h"
#include "pages/CalendarEventTree.h"
#include "pages/CalendarGridStartDate.h"
#include "pages/CalendarStructureEvents.h"
#include "pages/CalendarVariables.h"
#include "pages/PageElementCustomImage.h"
#include "pages/PageElementRegistration.h"
#include "pages/PageTemplateStructureElements.h"
#include "pages/PageTemplateTools.h"
#include "pages/ProjectVariables.h"
#include "persistence/ExternalPlugins.h"
#include "persistence/MediaTypeTools.h"
#include "persistence/PropertiesList.h"
#include "persistence/TempPropertiesUnit.h"
#include "persistence/VideoImage.h"
#include "persistence/metadata/MetaDataRegister.h"
#include "platform/FailureReport.h"
#include "platform/LargeBlocks.h"
#include "platform/Localizer.h"
#include "platform/SysUtils.h"
#include "platform/desktop/ProductNames.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/DataContainerSlideShowObject.h"
#include "slideshow/DummySlideShowObject.h"
#include "slideshow/MergeSlideShowObject.h"
#include "slideshow/ObjectTextVariables.h"
#include "slideshow/ParticleSlideShowObject.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/PicTextSoundCompositeSlideShowObject.h"
#include "slideshow/PictureSlideShowObject.h"
#include "slideshow/PlayableSlideShowObject.h"
#include "slideshow/PluginTask.h"
#include "slideshow/SlideShowObjectEvents.h"
#include "slideshow/SlideShowObjectImp.h"
#include "slideshow/SoundSlideShowObject.h"
#include "slideshow/SoundSystemTagReader.h"
#include "slideshow/VectorTextEffect.h"
#include "slideshow/VisibleSlideShowObject.h"

namespace ost {

namespace {

constexpr const char* SServiceNotStarted = "Der Dienst %s gehört zu keiner gestarteten Gruppe und kann nicht ersetzt werden.";
constexpr const char* SServiceNotRemovable = "Der Dienst %s gehört zu keiner gestarteten Gruppe und kann nicht entfernt werden.";

// The desktop session's services ask the product information for the names on every use.
TProductNames CurrentProductNames() {
  TProductNames names;
  if (Ref<IApplicationInfo> info = FindApplicationInfo()) {
    names.CompanyName = info->GetCompanyName();
    names.ProductName = info->GetProductName();
    names.InternalName = info->GetInternalName();
    names.DataSubFolder = info->GetDataSubFolder();
    names.ProductNamesOfLanguages = {names.ProductName};
    // This product's names in its other languages.
    if (names.InternalName == kInternalProductName)
      for (const char* product : {kProductNameGerman, kProductNameIntl})
        if (product != names.ProductName) names.ProductNamesOfLanguages.push_back(product);
  }
  return names;
}

// The variables of an object's text, recursively, each name expanded once.
std::string ExpandTextVariables(const std::string& text, const Ref<IInterfaceList>& context) {
  const Ref<IVariableList> variables =
      InterfaceFactoryAssigned() ? GetInterfaceFactory()->TryGet<IVariableList>() : nullptr;
  if (!variables) return text;
  std::string result;
  ReplaceVariables(variables, text, context, true, result);
  return result;
}

// The parts of the start-up shared by the program and the smaller sets, each in the program's order.

void InitDocumentModules() {
  InitVideoImageModule();
  InitMediaTypesModule();
  InitMetaDataRegisterModule();
  // Sound tags of every kind the sound system reads, in place of the metadata layer's ID3v1 reader.
  RegisterSoundTagReader();
  InitBitmapFXRegisterModule();
  // After the external plug-ins' class registry exists (in the program), which the event kinds join.
  RegisterSlideShowObjectEvents();
  RegisterDummySlideShowObject();
  RegisterCollectionClasses();
  // The object kinds documents store by class; the picture objects of picture lists too.
  for (TClass cls : {TPlayableSlideShowObject::StaticClass(), TVisibleSlideShowObject::StaticClass(),
                     TDataContainerSlideShowObject::StaticClass()})
    RegisterSlideShowObjectClass(cls);
  RegisterPicSlideShowObjectClasses();
  InitVectorTextEffectsModule();
  // Text objects expand the variables of their texts with the page layer's replacement.
  SetTextVariableExpander(&ExpandTextVariables);
  // The sound object kind, its composite part and the fade action (after the event kinds).
  RegisterSoundSlideShowObjectClasses();
  RegisterMergeSlideShowObject();
  RegisterParticleSlideShowObject();
  RegisterPictureSlideShowObject();
  RegisterPicTextSoundComposite();
  // Once every kind is registered: their glyphs into the image list.
  InitObjectGlyphsModule();
}

void FinalizeDocumentModules() {
  UnregisterPicTextSoundComposite();
  UnregisterPictureSlideShowObject();
  UnregisterParticleSlideShowObject();
  UnregisterMergeSlideShowObject();
  UnregisterSoundSlideShowObjectClasses();
  SetTextVariableExpander(nullptr);
  FinalizeVectorTextEffectsModule();
  UnregisterPicSlideShowObjectClasses();
  for (TClass cls : {TDataContainerSlideShowObject::StaticClass(), TVisibleSlideShowObject::StaticClass(),
                     TPlayableSlideShowObject::StaticClass()})
    UnregisterSlideShowObjectClass(cls);
  UnregisterCollectionClasses();
  UnregisterDummySlideShowObject();
  UnregisterSlideShowObjectEvents();
  FinalizeVideoImageModule();
}

void InitPageModules() {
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

void FinalizePageModules() {
  ReleaseBitmapFXTranslation();
  FinalizeCalendarStructureEventsModule();
  FinalizeStructureElementsModule();
}

// How often the document and page sets are started (the program set is started once, alone).
struct TStartCounts {
  int Documents = 0;
  int Pages = 0;
};

TStartCounts& StartCounts() {
  static TStartCounts counts;
  return counts;
}

void InitWholeProgram() {
  CreateInterfaceFactories();
  InitObjectPluginsModule();
  InitApplicationInfoModule();
  // The program's translator; the start-up names its language folders.
  SetLocalizer(Make<TCatalogLocalizer>());
  SetProductNamesSource(&CurrentProductNames);
  RegisterTessalyInterfaces();
  InitProgramPropertiesModule();
  InitTempPropertiesModule();
  InitExternalPluginsModule();
  InitDocumentModules();
  InitPageModules();
  InitLanguagePropertiesModule();
  InitWallpaperModule();
  InitSingleInstanceModule();
}

void FinalizeWholeProgram() {
  // The queued un-registrations free the object plug-ins the start-up callbacks made, while the code
  // of every module (plug-ins too) is still there.
  GetUnregisterHooks()->RunList(true);
  FinalizeSingleInstanceModule();
  FinalizeWallpaperModule();
  FinalizeLanguagePropertiesModule();
  FinalizePageModules();
  FinalizeDocumentModules();
  if (InterfaceFactoryAssigned())
    if (Ref<IBaseImageList> images = GetInterfaceFactory()->TryGet<IBaseImageList>()) images->Clear();
  FinalizeExternalPluginsModule();
  FinalizeTempPropertiesModule();
  FinalizeProgramPropertiesModule();
  SetLanguageAccess(nullptr);
  SetLocalizer(nullptr);
  UnregisterTessalyInterfaces();
  SetProductNamesSource(nullptr);
  FinalizeApplicationInfoModule();
  FreeAfterInitialization();
  ReleaseUnregisterHooks();
  FreeInterfaceFactories();
}

// The smaller sets: documents, then pages over them.
void StartDocumentSet() {
  CreateInterfaceFactories();
  InitObjectPluginsModule();
  InitApplicationInfoModule();
  RegisterDocumentServices();
  InitDocumentModules();
}

void FinishDocumentSet() {
  GetUnregisterHooks()->RunList(true);
  FinalizeDocumentModules();
  UnregisterTessalyInterfaces(TServiceSet::Documents, TServiceSet::Documents);
  FinalizeApplicationInfoModule();
  FreeAfterInitialization();
  ReleaseUnregisterHooks();
  FreeInterfaceFactories();
}

void StartPageSet() { InitPageModules(); }

void FinishPageSet() {
  // The page elements and structure nodes are object plug-ins that their queued hooks free.
  GetUnregisterHooks()->RunList(true);
  FinalizePageModules();
}

}  // namespace

void InitProgramModules(TProgramModules set) {
  MapLargeBlocksAlways();
  if (set == TProgramModules::Program) return InitWholeProgram();
  TStartCounts& counts = StartCounts();
  if (counts.Documents++ == 0) StartDocumentSet();
  if (set == TProgramModules::Pages && counts.Pages++ == 0) StartPageSet();
  // No start-up sequence follows in these processes: what the routines queued runs now.
  GetAfterInitialization()->RunList(true);
}

void FinalizeProgramModules(TProgramModules set) {
  if (set == TProgramModules::Program) return FinalizeWholeProgram();
  TStartCounts& counts = StartCounts();
  if (set == TProgramModules::Pages && counts.Pages > 0 && --counts.Pages == 0) FinishPageSet();
  if (counts.Documents > 0 && --counts.Documents == 0) FinishDocumentSet();
}

namespace {

// The factory holding the service Iid a started set registered, its registrations taken away.
TInterfaceFactory& WithdrawService(const TGUID& iid, const char* notStarted) {
  auto* factory = InterfaceFactoryAssigned() ? dynamic_cast<TInterfaceFactory*>(GetInterfaceFactory().get()) : nullptr;
  if (!factory || !factory->Items().Contains(iid, 0))
    throw Exception(Format(notStarted, {GetInterfaceName(iid)}));
  while (factory->Items().Contains(iid, 0)) factory->Unregister(iid);
  return *factory;
}

}  // namespace

void ReplaceService(const TGUID& iid, const Ref<IInterface>& instance) {
  WithdrawService(iid, SServiceNotStarted).RegisterSingleton(iid, instance, HInstance());
}

void RemoveService(const TGUID& iid) { WithdrawService(iid, SServiceNotRemovable); }

TProgramModulesScope::~TProgramModulesScope() {
  try {
    FinalizeProgramModules(set_);
  } catch (...) {
    // An end routine that fails leaves its registrations behind; nothing leaves a destructor.
    ReportCaughtFailure("Ein Programmmodul konnte nicht beendet werden");
  }
}

}  // namespace ost
