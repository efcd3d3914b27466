/*
 * Starts and ends the framework module. Start makes the interface and plug-in factories, sets up
 * the object plug-in module, registers change notifiers and GUID lists on demand, then keeps the
 * folder manager and registers the variable list as a singleton. Finish runs the queued
 * un-registration hooks while the factories still exist, drops the kept folder manager, frees both
 * queues and then the factories.
 */
#include "framework/FrameworkModule.h"

#include "framework/AfterInitialization.h"
#include "framework/ChangeNotifier.h"
#include "framework/DirManagerImp.h"
#include "framework/GUIDListImp.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/Plugins.h"
#include "framework/VariableImp.h"
#include "platform/GlobalReference.h"

namespace ost {

namespace {

// Function-local, so the reference is built on first use and does not depend on the order of
// static initialization.
TGlobalReference<IDirManager>& KeptDirManager() {
  static TGlobalReference<IDirManager> manager;
  return manager;
}

}  // namespace

void StartFrameworkModule() {
  CreateInterfaceFactories();
  InitObjectPluginsModule();
  const Ref<IInterfaceFactory> factory = GetInterfaceFactory();
  factory->RegisterOnDemand(IChangeNotifier::IID, Make<TIChangeNotifierCreator>(), HInstance());
  factory->RegisterOnDemand(IGUIDList::IID, Make<TIGUIDListCreator>(), HInstance());
  // Kept here so GetRegisteredDirManager answers this manager until FinishFrameworkModule clears
  // it.
  KeptDirManager().Set(RegisterDirManagerService());
  factory->RegisterSingleton(IVariableList::IID, Make<TVariableList>(), HInstance());
}

void FinishFrameworkModule() {
  // What start-up callbacks queued for the end and nobody ran yet (a plug-in's clean-up) runs while
  // the factories are still there.
  GetUnregisterHooks()->RunList(true);
  // Cleared before the factories are freed, so this reference is dropped while they still exist.
  KeptDirManager().Set(nullptr);
  FreeAfterInitialization();
  ReleaseUnregisterHooks();
  FreeInterfaceFactories();
}

Ref<IDirManager> GetRegisteredDirManager() { return KeptDirManager().Get(); }

}  // namespace ost
