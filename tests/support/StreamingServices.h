// The factory services the property, streaming and variable modules ask for, registered by the same
// routine the program's start-up uses. For the tests of the layers below the program's start-up
// module (which they cannot reach); header-only and without the test framework.
#pragma once

#include "framework/ChangeNotifier.h"
#include "framework/GUIDListImp.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/Plugins.h"
#include "persistence/StreamImp.h"
#include "persistence/StreamServices.h"
#include "persistence/ZirpStreamImp.h"

namespace ost::test {

// Creates the factories and registers the services in them.
inline void RegisterStreamingServices() {
  CreateInterfaceFactories();
  RegisterStreamServices();
  RegisterObjectPlugins();
}

}  // namespace ost::test
