// The factory services the property, streaming and variable modules ask for, registered as the
// shell registers them at start-up. Header-only and without the test framework, so that the fuzz
// targets share it.
#pragma once

#include "framework/ChangeNotifier.h"
#include "framework/GUIDListImp.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/Plugins.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamImp.h"

namespace ost::test {

// Creates the factories and registers the services in them.
inline void RegisterStreamingServices() {
  CreateInterfaceFactories();
  RegisterOnDemandInterface<IChangeNotifier>(Make<TIChangeNotifierCreator>());
  RegisterOnDemandInterface<IZirpStream>(Make<TIZirpStreamCreator>());
  RegisterOnDemandInterface<IMemoryStream>(Make<TIMemoryStreamCreator>());
  RegisterOnDemandInterface<IGUIDList>(Make<TIGUIDListCreator>());
  RegisterObjectPlugins();
}

}  // namespace ost::test
