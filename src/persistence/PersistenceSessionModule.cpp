// The persistence layer's session module, in a unit of its own: the tools, which start no session,
// do not link the temporary folders, the program property list's settings objects or the external
// plug-ins' loader.
#include "framework/InterfaceFactoryInt.h"
#include "persistence/ExternalPlugins.h"
#include "persistence/PersistenceModule.h"
#include "persistence/PropertiesList.h"
#include "persistence/TempDirImp.h"
#include "persistence/TempPropertiesUnit.h"

namespace ost {

void StartPersistenceSessionModule() {
  InitProgramPropertiesModule();
  GetInterfaceFactory()->RegisterSingleton(ITempDir::IID, Make<TTempDir>(), HInstance());
  InitTempPropertiesModule();
  InitExternalPluginsModule();
}

void FinishPersistenceSessionModule() {
  FinalizeExternalPluginsModule();
  FinalizeTempPropertiesModule();
  FinalizeProgramPropertiesModule();
}

}  // namespace ost
