// The JPEG metadata module's part of the start-up registration (MetaDataRegister.h). Until the JPEG
// containers exist there is nothing to register.
#include "persistence/metadata/MetaDataRegister.h"

namespace ost {

void RegisterJPEGMetaDataKinds(HMODULE) {}

Ref<ICreator> NewJPEGMetaDataCreator() { return nullptr; }

}  // namespace ost
