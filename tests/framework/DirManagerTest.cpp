/*
 * Checks a directory registry keyed by a name whose letter case is ignored and by a module id, and
 * how the module's service is found through the interface factories. The first two tests use only
 * SetDir and GetDir. An entry for the asking module wins, and module 0 is the fallback for every
 * other module. An empty value deletes just the entry named, and results come back with a trailing
 * slash. The third test needs CreateInterfaceFactories before any lookup and
 * FreeInterfaceFactories at its end.
 */
#include <gtest/gtest.h>

#include "framework/DirManagerImp.h"
#include "framework/InterfaceFactoryInt.h"
#include "platform/SysUtils.h"

namespace ost {
namespace {

constexpr HMODULE kPlugin = 77;

TEST(DirManagerTest, TheModulesOwnEntryWinsOverModuleZero) {
  Ref<IDirManager> dirs = Make<TDirManager>();
  dirs->SetDir("HomeDir", "/opt/every", 0);
  dirs->SetDir("HomeDir", "/opt/program/", kProgramModule);
  EXPECT_EQ(dirs->GetDir("homedir", kProgramModule), "/opt/program/");
  // kPlugin has no entry of its own, so it gets the module-0 value, which gains the trailing slash
  // it was stored without.
  EXPECT_EQ(dirs->GetDir("HOMEDIR", kPlugin), "/opt/every/");
  EXPECT_EQ(dirs->GetDir("HomeDir", 0), "/opt/every/");
  EXPECT_EQ(dirs->GetDir("DataDir", kProgramModule), "");

  // Without an entry for every module, other modules see nothing.
  dirs->SetDir("APP_BITMAPFX", "/opt/fx", kProgramModule);
  // The fallback goes to module 0 only, never to the program module's entry.
  EXPECT_EQ(dirs->GetDir("app_bitmapfx", kPlugin), "");
}

TEST(DirManagerTest, SetDirReplacesAndDeletesOnlyTheExactEntry) {
  Ref<IDirManager> dirs = Make<TDirManager>();
  dirs->SetDir("HomeDir", "/every", 0);
  dirs->SetDir("homedir", "/mine", kPlugin);
  dirs->SetDir("HOMEDIR", "/mine/again", kPlugin);  // the same entry, key in another case
  EXPECT_EQ(dirs->GetDir("HomeDir", kPlugin), "/mine/again/");
  dirs->SetDir("HomeDir", "", kPlugin);
  EXPECT_EQ(dirs->GetDir("HomeDir", kPlugin), "/every/");
  // Deleting a plug-in entry that no longer exists leaves the module-0 entry untouched.
  dirs->SetDir("HomeDir", "", kPlugin);  // nothing left for the plug-in: no change
  EXPECT_EQ(dirs->GetDir("HomeDir", 0), "/every/");
  dirs->SetDir("HomeDir", "", 0);
  EXPECT_EQ(dirs->GetDir("HomeDir", kPlugin), "");
}

TEST(DirManagerTest, GetDirManagerAsksTheFactoryForTheModulesService) {
  CreateInterfaceFactories();
  try {
    GetDirManager();
    ADD_FAILURE() << "no service is registered yet";
  } catch (const Exception& e) {
    // The message names the interface a reader knows it by.
    EXPECT_EQ(e.Message(), Format(SInterfaceNotCreated, {"IDirManager " + IDirManager::IID.ToString()}));
  }

  Ref<IDirManager> program = Make<TDirManager>();
  Ref<IDirManager> plugin = Make<TDirManager>();
  RegisterSingletonInterface<IDirManager>(Ref<IInterface>(plugin), kPlugin);
  RegisterSingletonInterface<IDirManager>(Ref<IInterface>(program), kProgramModule);
  EXPECT_EQ(GetDirManager().get(), program.get());
  EXPECT_EQ(GetDirManager(kPlugin).get(), plugin.get());
  // Module 5 has no registration, so the factory answers the first one registered, which is the
  // plug-in's.
  EXPECT_EQ(GetDirManager(5).get(), plugin.get()) << "another module gets the first registration";
  FreeInterfaceFactories();
}

}  // namespace
}  // namespace ost
