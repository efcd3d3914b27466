/*
 * Tests for the external plug-in settings, their sync with the plug-in manager, and the module
 * that creates and tears down the folders, manager and settings. The settings keep their skip list
 * as one text of lines in an unnamed sub-chunk. Each line holds a file name, age and size
 * separated by tabs. The module test calls the init routines in order (program properties, a
 * temp-dir service, then plug-ins) and the finalize routines in reverse. It checks that every
 * global the module sets up is reset afterwards.
 */
#include "persistence/ExternalPlugins.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/AfterInitialization.h"
#include "framework/FileTools.h"
#include "framework/StartupModules.h"
#include "persistence/PersistenceModule.h"
#include "support/LayerSet.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/Plugins.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamImp.h"
#include "framework/TempDirInt.h"
#include "persistence/PropertiesList.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpTestTools.h"
#include "support/TempHome.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using test::H;
using test::Hex;

// Each test runs on a layer set that includes the persistence module, with a temporary home whose
// Root and DataHome give the paths the tests check.
class ExternalPluginsTest : public test::TLayerSetTest<kPersistenceModule> {
 protected:
  test::TTempHome home_;
};

TEST_F(ExternalPluginsTest, SkipListIsStoredAsOneStringOfLinesInSubChunkZero) {
  TOwned<TExternalPluginProperties> settings(New<TExternalPluginProperties>());
  settings->SkipList.Add("a\t1\t2");
  settings->SkipList.Add("b");
  TMemoryStream m;
  ASSERT_TRUE(settings->SaveToStream(m, 0, 0));
  // sub-chunk without identifier, 19 bytes long; string of 11 bytes: mark, "a" TAB "1" TAB "2" CR LF "b"
  EXPECT_EQ(Hex(m), H("13000000 0B000000 EFBBBF 6109310932 0D0A 62"));

  // A fresh object proves the list comes back from the bytes alone, not from shared state.
  TOwned<TExternalPluginProperties> loaded(New<TExternalPluginProperties>());
  m.SetPosition(0);
  ASSERT_TRUE(loaded->LoadFromStream(m, 0, 0));
  ASSERT_EQ(loaded->SkipList.GetCount(), 2);
  EXPECT_EQ(loaded->SkipList.Get(0), "a\t1\t2");
  EXPECT_EQ(loaded->SkipList.Get(1), "b");

  // Cut inside the string: the read fails and the settings keep what they held.
  TMemoryStream cut;
  // Twelve bytes stop short of the lengths the header announces, so the string cannot be read in
  // full.
  cut.Write(m.GetMemory(), 12);
  cut.SetPosition(0);
  EXPECT_FALSE(loaded->LoadFromStream(cut, 0, 0));
  EXPECT_EQ(loaded->SkipList.GetCount(), 2);

  // Even with no lines, the chunk and its string header are written, so an empty list is never an
  // absent chunk.
  TOwned<TExternalPluginProperties> empty(New<TExternalPluginProperties>());
  TMemoryStream none;
  ASSERT_TRUE(empty->SaveToStream(none, 0, 0));
  EXPECT_EQ(Hex(none), H("0B000000 03000000 EFBBBF"));
  // The editor frame is found by class name, so a rename of that class must change this string.
  EXPECT_EQ(settings->GetEditorFrameClassNames(), "TExternalPluginPropertiesEditorFrame");
}

// UpdateFromManager replaces the settings' lines with the manager's lines. It drops lines whose
// file no longer matches, and it prunes the manager's own list as well.
TEST_F(ExternalPluginsTest, SettingsTakeTheManagersCleanedSkipList) {
  const std::string present = home_.Root() + "/present.plg";
  std::ofstream(present) << "code";
  TPlugins plugins;
  TOwned<TExternalPluginManager> manager(New<TExternalPluginManager>(&plugins));
  // The line matches only if its age and size are the file's current ones; gone.plg does not
  // exist, so its line is dropped.
  const std::string current =
      present + "\t" + std::to_string(FileAge(present)) + "\t" + std::to_string(GetFileSize64(present));
  manager->SkipList.Add(current);
  manager->SkipList.Add(home_.Root() + "/gone.plg\t1\t1");
  TOwned<TExternalPluginProperties> settings(New<TExternalPluginProperties>());
  // A line that only the settings hold is not kept, so the result mirrors the manager and is not
  // merged with it.
  settings->SkipList.Add("old line");
  settings->UpdateFromManager(*manager);
  ASSERT_EQ(settings->SkipList.GetCount(), 1);
  EXPECT_EQ(settings->SkipList.Get(0), current);
  EXPECT_EQ(manager->SkipList.GetCount(), 1);
}

TEST_F(ExternalPluginsTest, ModuleSetsUpFoldersManagerAndSettingsAndTakesThemDownAgain) {
  // The program-properties module must come first, since the plug-in settings are added to its
  // list.
  InitProgramPropertiesModule();
  RegisterSingletonInterface<ITempDir>(Make<TInterfacedObject>());
  InitExternalPluginsModule();

  const TExternalPluginFolders& folders = GetExternalPluginFolders();
  EXPECT_EQ(folders.ProgramDir, GetProgramFolder());
  // The user data folder is derived from the temporary home's data folder, so tests never touch a
  // real profile.
  EXPECT_EQ(folders.UserDataDir, home_.DataHome() + "/Norvik/Ostrevan3/");
  EXPECT_EQ(folders.ProgramPresets, folders.ProgramDir + "Presets/");
  EXPECT_EQ(folders.UserPresets, folders.UserDataDir + "Presets/");
  EXPECT_EQ(folders.ProgramStyles, folders.ProgramDir + "Presets/Styles/");
  EXPECT_EQ(folders.UserStyles, folders.UserDataDir + "Presets/Styles/");

  ASSERT_NE(GetExternalPluginManager(), nullptr);
  EXPECT_EQ(GetExternalPluginManager()->Plugins(), GetExternalPluginClasses());
  TPropertiesList* program = GetProgramProperties();
  const TClass cls = TExternalPluginProperties::StaticClass();
  TPropertiesListItem* item = program->FindItem(cls);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Properties, GetExternalPluginProperties());
  EXPECT_EQ(item->Category, "Grundeinstellungen");
  EXPECT_TRUE(item->OwnsProperties);
  // The category is changed by hand so that running the queued steps shows they overwrite it.
  program->SetCategory(cls, "vorher");
  GetAfterInitialization()->RunList(true);
  EXPECT_EQ(item->Category, "Grundeinstellungen") << "the queued step sets the category again";

  FinalizeExternalPluginsModule();
  EXPECT_EQ(GetExternalPluginManager(), nullptr);
  EXPECT_EQ(GetExternalPluginClasses(), nullptr);
  EXPECT_EQ(GetExternalPluginProperties(), nullptr);
  EXPECT_EQ(GetExternalPluginFolders().ProgramDir, "");
  {
    const TDataKeyedLookup gone;
    EXPECT_FALSE(GetInterfaceFactory()->FindInstance(ITempDir::IID, 0)) << "the temporary-folder service ends here";
  }
  FinalizeProgramPropertiesModule();
}

}  // namespace
}  // namespace ost
