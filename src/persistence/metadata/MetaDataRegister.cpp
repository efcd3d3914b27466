#include "persistence/metadata/MetaDataRegister.h"

#include "framework/AfterInitialization.h"
#include "persistence/metadata/MetaDataImp.h"

namespace ost {

void RegisterMetaData(HMODULE module) {
  RegisterJPEGMetaDataKinds(module);
  if (const Ref<ICreator> jpeg = NewJPEGMetaDataCreator()) RegisterMetaDataCreator(jpeg, module);
}

void InitMetaDataRegisterModule() {
  GetAfterInitialization()->AddProc([] { RegisterMetaData(); });
}

}  // namespace ost
