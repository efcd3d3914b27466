/*
 * Starts the metadata module by queuing its registration of kinds and creators.
 */
#include "persistence/metadata/MetaDataModule.h"

#include "persistence/metadata/MetaDataRegister.h"

namespace ost {

void StartMetaDataModule() { InitMetaDataRegisterModule(); }

}  // namespace ost
