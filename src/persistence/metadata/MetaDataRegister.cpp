/*
 * RegisterMetaData registers every container kind first, then the creators in the order JPEG, MP3,
 * file information; InitMetaDataRegisterModule defers that work to the after-initialization queue
 * because the registrations need the factories.
 */
#include "persistence/metadata/MetaDataRegister.h"

#include "framework/AfterInitialization.h"
#include "persistence/metadata/FileInfoMetaData.h"
#include "persistence/metadata/MP3MetaData.h"

namespace ost {

void RegisterMetaData(HMODULE module) {
  RegisterJPEGMetaDataKinds(module);
  RegisterMetaDataContainerKind(kMP3MetaDataGUID, TMP3MetaDataContainer::StaticClass(), module);
  RegisterMetaDataContainerKind(kFileInfoMetaDataGUID, TFileInfoMetaDataContainer::StaticClass(), module);
  // The JPEG creator is registered only when the JPEG module hands back a non-null one.
  if (const Ref<ICreator> jpeg = NewJPEGMetaDataCreator()) RegisterMetaDataCreator(jpeg, module);
  RegisterMetaDataCreator(Ref<ICreator>(Make<TMP3MetaDataCreator>()), module);
  RegisterMetaDataCreator(Ref<ICreator>(Make<TFileInfoMetaDataCreator>()), module);
}

void InitMetaDataRegisterModule() {
  // The queued lambda calls RegisterMetaData with its default module, HInstance().
  GetAfterInitialization()->AddProc([] { RegisterMetaData(); });
}

}  // namespace ost
