// A test fixture with the factory services the property, streaming and variable modules ask for,
// registered as the shell registers them at start-up.
#pragma once

#include <gtest/gtest.h>

#include "framework/ChangeNotifier.h"
#include "framework/GUIDListImp.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/Plugins.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamImp.h"

namespace ost::test {

class TServicesTest : public testing::Test {
 protected:
  void SetUp() override {
    CreateInterfaceFactories();
    RegisterOnDemandInterface<IChangeNotifier>(Make<TIChangeNotifierCreator>());
    RegisterOnDemandInterface<IZirpStream>(Make<TIZirpStreamCreator>());
    RegisterOnDemandInterface<IMemoryStream>(Make<TIMemoryStreamCreator>());
    RegisterOnDemandInterface<IGUIDList>(Make<TIGUIDListCreator>());
    RegisterObjectPlugins();
  }
  void TearDown() override { FreeInterfaceFactories(); }
};

}  // namespace ost::test
