/*
 * Tests the temporary-folder settings object: its stream layout and round trip, its refusal of
 * damaged data, its names and default folder, and how reference counting decides when the service
 * is freed. It also follows the object's entry in the program's settings list from module start to
 * module end. The fixture runs inside the persistence module's layer set with a test home, whose
 * temporary folder is what the settings report as the system one.
 */
#include "persistence/TempPropertiesUnit.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "framework/AfterInitialization.h"
#include "persistence/PersistenceModule.h"
#include "support/LayerSet.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/Plugins.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamImp.h"
#include "persistence/PropertiesList.h"
#include "persistence/TempDirImp.h"
#include "persistence/ZirpTestTools.h"
#include "platform/Streams.h"
#include "support/TempHome.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using test::H;
using test::Hex;

class TempPropertiesTest : public test::TLayerSetTest<kPersistenceModule> {
 protected:
  std::string Managed() const {
    return home_.Temp() + "/" + kManagedDirName + "-" + std::to_string(::getuid()) + "/";
  }
  test::TTempHome home_;
};

TEST_F(TempPropertiesTest, SettingsLayoutAndRoundTrip) {
  TOwned<TTempProperties> settings(New<TTempProperties>());
  EXPECT_TRUE(settings->UseSystemTemp);
  EXPECT_EQ(settings->TempRoot, "");
  settings->UseSystemTemp = false;
  settings->TempRoot = "/tä";
  TMemoryStream memory;
  ASSERT_TRUE(settings->SaveToStream(memory, 0, 0));
  // The length counts its own 4-byte header: 4 + 1 + 4 + 3 + 4 = 16; the string length 7 is the
  // 3-byte mark plus the 4 UTF-8 bytes of "/tä".
  EXPECT_EQ(Hex(memory), H("10000000"         // sub-chunk without identifier, 16 bytes with its header
                           "00"               // UseSystemTemp False
                           "07000000 EFBBBF"  // TempRoot: 7 bytes with the UTF-8 mark
                           "2F 74 C3A4"));    // "/tä"

  TOwned<TTempProperties> copy(New<TTempProperties>());
  memory.SetPosition(0);
  ASSERT_TRUE(copy->LoadFromStream(memory, 0, 0));
  EXPECT_FALSE(copy->UseSystemTemp);
  EXPECT_EQ(copy->TempRoot, "/tä");

  // Clone gives an independent copy; ResetToDefaults on it restores UseSystemTemp true and an
  // empty root.
  TOwnedProperties clone = settings->Clone();
  auto* cloned = dynamic_cast<TTempProperties*>(clone.get());
  ASSERT_NE(cloned, nullptr);
  EXPECT_EQ(cloned->TempRoot, "/tä");
  cloned->ResetToDefaults();
  EXPECT_TRUE(cloned->UseSystemTemp);
  EXPECT_EQ(cloned->TempRoot, "");
}

TEST_F(TempPropertiesTest, DamagedSettingsLeaveTheObjectAsItWas) {
  struct Case {
    const char* hex;
    const char* why;
  } cases[] = {
      {"", "no sub-chunk"},
      {"05000000", "the sub-chunk is cut off"},
      {"05000000 01", "the string is missing"},
      {"0E000000 00 40000000 EFBBBF 2F74", "the string claims more than the sub-chunk holds"},
  };
  // In the last case the sub-chunk's 14 bytes hold header, flag, length and 5 string bytes, but
  // the length asks for 64; its flag 00 is read yet must not be applied, so a failed load changes
  // nothing.
  for (const Case& c : cases) {
    TOwned<TTempProperties> settings(New<TTempProperties>());
    settings->TempRoot = "/bleibt";
    TMemoryStream memory;
    test::Fill(memory, c.hex);
    EXPECT_FALSE(settings->LoadFromStream(memory, 0, 0)) << c.why;
    EXPECT_EQ(settings->TempRoot, "/bleibt") << c.why;
    EXPECT_TRUE(settings->UseSystemTemp) << c.why;
  }
}

TEST_F(TempPropertiesTest, EditorFrameAndManagedFolderNames) {
  TOwned<TTempProperties> settings(New<TTempProperties>());
  // The frame class list begins with a CRLF before its one name.
  EXPECT_EQ(settings->GetEditorFrameClassNames(), "\r\nTTempPropertyEditorFrame");
  EXPECT_EQ(settings->GetDefaultEditorFrameClass(), nullptr) << "no such frame is registered";
  std::string name;
  settings->GetManagedDirName(name);
  EXPECT_EQ(name, "Norvik_Managed");
  std::string dir;
  // An empty sub-folder under default settings gives the home's temporary folder with a trailing
  // delimiter.
  settings->GetTempDir({}, false, dir);
  EXPECT_EQ(dir, home_.Temp() + "/") << "the system temporary folder by default";
}

TEST_F(TempPropertiesTest, ServiceLivesExactlyAsLongAsItsReferences) {
  TTempDir* service = New<TTempDir>();
  // A new service has no references yet and is freed by reference counting; a settings object is
  // not.
  EXPECT_EQ(service->RefCount(), 0) << "plain reference counting after construction";
  EXPECT_TRUE(service->RefCounted());
  TOwned<TTempProperties> settings(New<TTempProperties>());
  EXPECT_FALSE(settings->RefCounted()) << "a settings object belongs to its owner";

  Ref<ITempDir> held(service);
  Ref<IManagedDir> folder;
  service->CreateManagedTempDir(false, "m", true, folder);
  std::string path;
  folder->GetPath(path);
  try {
    // Free is refused while held and the managed folder still reference the service.
    service->Free();
    ADD_FAILURE() << "freeing a referenced service must be refused";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Interface wird noch referenziert! 2 TTempDir");
  }
  EXPECT_TRUE(fs::is_directory(path)) << "the refused free left the service and its folder alone";

  // An owner letting go of a referenced service hands it to its references: the managed folder keeps
  // it alive, and the last reference frees it.
  held = nullptr;
  // TOwned takes the raw service; reset while the folder still references it leaves the service to
  // that reference.
  TOwned<TTempDir> owner(service);
  owner.reset();
  EXPECT_TRUE(fs::is_directory(path));
  std::string again;
  folder->GetPath(again);
  EXPECT_EQ(again, path);
  // Releasing the folder, made with false, deletes it along with the last reference to the
  // service.
  folder = nullptr;
  EXPECT_FALSE(fs::exists(path)) << "the folder went with its last reference";
}

TEST_F(TempPropertiesTest, StartUpListsTheSettingsAndTheEndTakesThemOut) {
  // Program properties come first, since the temp module lists its settings there.
  InitProgramPropertiesModule();
  TPropertiesList* program = GetProgramProperties();
  ASSERT_NE(program, nullptr);
  InitTempPropertiesModule();
  TPropertiesListItem* item = program->FindItem(TTempProperties::StaticClass());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Category, "Grundeinstellungen");
  // The list does not own the settings; the object is reference counted instead.
  EXPECT_FALSE(item->OwnsProperties);
  auto* listed = dynamic_cast<TTempProperties*>(item->Properties);
  ASSERT_NE(listed, nullptr);
  EXPECT_TRUE(listed->RefCounted());
  Ref<ITempDir> kept = GetTempProperties();
  EXPECT_EQ(dynamic_cast<TTempProperties*>(kept.get()), listed);
  kept = nullptr;

  program->SetCategory(TTempProperties::StaticClass(), "vorläufig");
  // Running the after-initialization list restores the category changed just before.
  GetAfterInitialization()->RunList(true);
  EXPECT_EQ(program->FindItem(TTempProperties::StaticClass())->Category, "Grundeinstellungen")
      << "the category is set again after initialization";

  // A managed folder outlives the end of the module; the listed object goes with the folder's
  // reference, after the list has forgotten it.
  Ref<IManagedDir> folder;
  listed->CreateManagedTempDir(false, "s", true, folder);
  // Finalizing removes the list entry and the global service while folder still holds the object.
  FinalizeTempPropertiesModule();
  EXPECT_EQ(program->FindItem(TTempProperties::StaticClass()), nullptr);
  EXPECT_EQ(GetTempProperties(), nullptr);
  std::string path;
  folder->GetPath(path);
  EXPECT_TRUE(fs::is_directory(path));
  folder = nullptr;
  EXPECT_FALSE(fs::exists(path));
  // Teardown runs in reverse order of the start.
  FreeAfterInitialization();
  ReleaseUnregisterHooks();
  FinalizeProgramPropertiesModule();
}

}  // namespace
}  // namespace ost
