/*
 * Tests the application start-up. They cover the services and named folders it makes available,
 * the after-initialization queue that runs once before settings are loaded, and how values from
 * the machine and user hives combine. They also cover the language choice among stored setting, -l
 * switch and dialog, the default language found from language files, and plugin loading with its
 * skip list and -p switch. The fixture installs a fake localizer and a fake language dialog before
 * every start. Start passes only switches and keeps plugins and the logo off, so each start
 * touches only settings, services and language.
 */
#include "desktop/InitLanguageAndPlugins.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "desktop/DesktopTestTools.h"
#include "desktop/LanguagePropertiesUnit.h"
#include "desktop/RegisterTessalyInterfaces.h"
#include "editing/TemporaryClipboardInt.h"
#include "slideshow/SoundSystem.h"
#include "editing/ImageListInt.h"
#include "framework/AfterInitialization.h"
#include "framework/ChangeNotifier.h"
#include "framework/ErrorCounterInt.h"
#include "framework/GUIDListInt.h"
#include "framework/NotifyHintInt.h"
#include "framework/ProgressInt.h"
#include "framework/SystemTools.h"
#include "framework/TempDirInt.h"
#include "framework/TimerManagerInt.h"
#include "framework/VariableInt.h"
#include "imaging/Bitmap32CacheInt.h"
#include "imaging/Bitmap32Int.h"
#include "persistence/FileAccessInt.h"
#include "persistence/StreamInt.h"
#include "persistence/TempPropertiesUnit.h"
#include "persistence/ZirpStreamInt.h"
#include "platform/DynamicLibrary.h"
#include "platform/Registry.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using test::kEnglishUS;
using test::TFakeLanguageDialog;
using test::TFakeLocalizer;

// A third language the fake localizer offers besides German and English US; tests use it as a
// stored user value and as a dialog pick.
constexpr std::int32_t kFrench = 0x040C;
// All settings in these tests are written and read under this user key, so start-up must load from
// the same path for stored values to reach it.
constexpr const char* kProgProperties = "\\Software\\Norvik\\Ostrevan\\3.x\\ProgProperties";

// A settings class that a queued start-up callback lists, to see the second load give it its value.
class TQueuedProperties : public TProperties {
  OST_CLASS(TQueuedProperties, TProperties)

 public:
  // Writes the inherited data first, then Value; LoadFromZirpStream reads in the same order, so
  // both must change together or Value would be read from the wrong place.
  bool SaveToZirpStream(TZirpStream& stream) override {
    if (!TProperties::SaveToZirpStream(stream)) return false;
    stream.WriteInteger(Value);
    return true;
  }
  // When the inherited part fails to load, Value keeps what it had and false is returned.
  bool LoadFromZirpStream(TZirpStream& stream) override {
    if (!TProperties::LoadFromZirpStream(stream)) return false;
    Value = stream.ReadInteger();
    return true;
  }
  // Stays zero unless a load replaces it, so a zero after start shows that the stored 4711 never
  // reached this class.
  std::int32_t Value = 0;
};

class AppStartTest : public test::TProgramModulesTest {
 protected:
  // Fresh fakes are made on every SetUp, so the loop tests that call TearDown and SetUp again
  // start each case with zero dialog calls and no recorded switches.
  void SetUp() override {
    TProgramModulesTest::SetUp();
    localizer_ = Make<TFakeLocalizer>(std::vector<std::int32_t>{kLanguageGerman, kEnglishUS, kFrench});
    SetLocalizer(localizer_);
    dialog_ = Make<TFakeLanguageDialog>();
    SetLanguageDialog(dialog_);
  }
  // The program started with Arguments after its name.
  static void Start(std::vector<std::string> arguments) {
    // The program path becomes the first argument, so Arguments hold only switches.
    arguments.insert(arguments.begin(), "/opt/ostrevan/ostrevan");
    SetProcessArguments(std::move(arguments));
    StartApplication({.LoadPlugins = false, .ShowLogo = false});
  }
  // Stores the language setting as the user's value.
  static void StoreUserLanguage(std::int32_t id, bool askAtStart) {
    // Saved to the user hive; a failed save ends only this helper through ASSERT_TRUE, and the
    // calling test goes on.
    TOwned<TLanguageProperties> stored(New<TLanguageProperties>());
    stored->LanguageID = id;
    stored->AskAtStart = askAtStart;
    ASSERT_TRUE(stored->SaveToRegistryKey(HKEY_CURRENT_USER, kProgProperties, 0, 0));
  }
  // The user's stored language setting, read back.
  static TOwned<TLanguageProperties> ReadUserLanguage() {
    // When the key cannot be opened, the fresh object's defaults are returned, so a missing value
    // reads back as the default.
    TOwned<TLanguageProperties> read(New<TLanguageProperties>());
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (registry.OpenKeyReadOnly(kProgProperties)) read->LoadFromRegistry(registry, "TLanguageProperties", 0, 0);
    return read;
  }

  Ref<TFakeLocalizer> localizer_;
  Ref<TFakeLanguageDialog> dialog_;
};

// After one start, each interface id must be found by two FindInstance calls and by
// TryGetInterface.
TEST_F(AppStartTest, EveryServiceAnswersAfterStartUp) {
  struct Case {
    const char* Name;
    TGUID IID;
    bool Singleton;  // the same object on every request, else a new one each time
  };
  const Case cases[] = {
      {"IDirManager", IDirManager::IID, true},
      {"ITempDir", ITempDir::IID, true},
      {"IBaseImageList", IBaseImageList::IID, true},
      {"ITimerManager", ITimerManager::IID, true},
      {"IVariableList", IVariableList::IID, true},
      {"IFileAccess", IFileAccess::IID, true},
      {"IMemoryStream", IMemoryStream::IID, false},
      {"IResourceStream", IResourceStream::IID, false},
      {"IZirpStream", IZirpStream::IID, false},
      {"IChangeNotifier", IChangeNotifier::IID, false},
      {"IGUIDList", IGUIDList::IID, false},
      {"IErrorCounter", IErrorCounter::IID, false},
      {"IProgress", IProgress::IID, false},
      {"IBitmap32", IBitmap32::IID, false},
      {"IBitmap32Transformer", IBitmap32Transformer::IID, true},
      {"IBitmap32Cache", IBitmap32Cache::IID, true},
      {"INotifyHint", INotifyHint::IID, false},
      {"IApplicationInfo", IApplicationInfo::IID, true},
      {"ITemporaryClipboard", ITemporaryClipboard::IID, true},
      {"ISoundSystem", ISoundSystem::IID, true},  // made on the first request, then kept
  };
  Start({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Ref<IInterface> first = GetInterfaceFactory()->FindInstance(c.IID, HInstance());
    Ref<IInterface> second = GetInterfaceFactory()->FindInstance(c.IID, HInstance());
    ASSERT_TRUE(first);
    Ref<IInterface> answered;
    EXPECT_TRUE(GetInterfaceFactory()->TryGetInterface(c.IID, answered.put(), HInstance()));
    // Equal objects for a singleton, two different ones for a service made anew on each request.
    EXPECT_EQ(SameObject(first, second), c.Singleton);
  }
}

// The application is not started here; the folders must already be set by the fixture's start-up.
TEST_F(AppStartTest, NamedFoldersAreSetForTheProgramModuleAndTheUserFolderForEveryModule) {
  const std::string home = GetProgramFolder();
  const std::string user = GetAppDataDir() + "Norvik/Ostrevan3/BitmapFX/";
  struct Case {
    const char* Key;
    std::string Program;  // asked by the program module
    std::string Plugin;   // asked by another module
  };
  const Case cases[] = {
      {"HomeDir", home, ""},
      {"datadir", home + "Data/", ""},  // keys compare without regard to case
      {"APP_BITMAPFX", home + "Presets/Ostrevan/BitmapFX/", ""},
      {"USER_BITMAPFX", user, user},
      {"GLOBAL_BITMAPFX", GetCommonFilesDir() + "Norvik/BitmapFX/1.x/", ""},
  };
  Ref<IDirManager> dirs = GetService<IDirManager>();
  // Named folders are asked through the service, which must be the very dir manager
  // GetTessalyDirManager returns.
  ASSERT_TRUE(SameObject(dirs, GetTessalyDirManager()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Key);
    // Asked with the program module's HInstance(), each key gives a folder under the program
    // folder or the user's data folder.
    EXPECT_EQ(dirs->GetDir(c.Key, HInstance()), c.Program);
    // Asked with a different module handle, only USER_BITMAPFX answers, with the same per-user
    // folder; the others give an empty string.
    EXPECT_EQ(dirs->GetDir(c.Key, 0x7000), c.Plugin);
  }
}

TEST_F(AppStartTest, TheQueueRunsOnceAndItsSettingsGetTheirStoredValues) {
  TOwned<TQueuedProperties> stored(New<TQueuedProperties>());
  stored->Value = 4711;
  ASSERT_TRUE(stored->SaveToRegistryKey(HKEY_CURRENT_USER, kProgProperties, 0, 0));
  // Static because the lambda captures nothing; reset here since static storage outlives the test.
  static int runs;
  runs = 0;
  // The queued proc adds TQueuedProperties to the program settings, so only a settings load that
  // follows the queue can hand it the stored 4711.
  GetAfterInitialization()->AddProc([] {
    ++runs;
    GetProgramProperties()->AddClass(TQueuedProperties::StaticClass(), TQueuedProperties::StaticClass(), true,
                                     SBasicSettingsCategory);
  });

  Start({});
  EXPECT_EQ(runs, 1);
  auto* queued = dynamic_cast<TQueuedProperties*>(GetProgramProperties()->FindProperties(TQueuedProperties::StaticClass()));
  ASSERT_NE(queued, nullptr);
  EXPECT_EQ(queued->Value, 4711);

  Start({});  // a second start finds nothing queued
  EXPECT_EQ(runs, 1);
}

TEST_F(AppStartTest, TheUsersValueWinsAndAMachineOnlyValueIsUsed) {
  // The machine hive: a language and a temporary-folder setting, made as the user's and moved over.
  StoreUserLanguage(kEnglishUS, false);
  // The temp setting and the English language are saved as the user's, then the user hive file is
  // moved to the machine hive's place, leaving both values machine-only.
  TOwned<TTempProperties> temp(New<TTempProperties>());
  temp->UseSystemTemp = false;
  temp->TempRoot = "/machine";
  ASSERT_TRUE(temp->SaveToRegistryKey(HKEY_CURRENT_USER, kProgProperties, 0, 0));
  const fs::path machine = fs::path(home_.SystemConfig()) / "ostrevan" / "registry-machine.txt";
  fs::create_directories(machine.parent_path());
  fs::rename(GetHiveFileName(HKEY_CURRENT_USER), machine);
  // Only the language is stored again as the user's, so the language exists in both hives and the
  // temp setting in the machine hive alone.
  StoreUserLanguage(kFrench, false);

  Start({});
  // The user's kFrench beats the machine's kEnglishUS, while TempRoot, set only on the machine,
  // still reaches the listed settings.
  EXPECT_EQ(GetLanguageProperties()->LanguageID, kFrench);
  auto* listedTemp = dynamic_cast<TTempProperties*>(GetProgramProperties()->FindProperties(TTempProperties::StaticClass()));
  ASSERT_NE(listedTemp, nullptr);
  EXPECT_EQ(listedTemp->TempRoot, "/machine");
  // The localizer switches exactly once, and with AskAtStart false in both hives no dialog comes.
  EXPECT_EQ(localizer_->Switches, std::vector<std::int32_t>{kFrench});
  EXPECT_EQ(GetApplicationTitle(), "Norvik Marbury");  // the product name of the language now shown
  EXPECT_EQ(dialog_->Calls, 0);
}

TEST_F(AppStartTest, TheLanguageChoice) {
  struct Case {
    const char* What;
    bool StoredAskAtStart;
    std::vector<std::string> Arguments;
    bool UserSuppresses;             // the dialog's box "do not show at the next start"
    std::int32_t Choice;             // the language picked in the dialog
    // How often the dialog was shown, 0 or 1.
    int DialogCalls;
    // The dialog's box came checked, which the fake reports as AskAgainShown being false.
    bool BoxCheckedWhenShown;
    std::int32_t Language;           // LanguageID afterwards, and what is stored
    bool AskAtStart;
    const char* Title;
    std::int32_t Shown = kLanguageGerman;  // the language the dialog came with selected
  };
  // Example: with stored AskAtStart false and "/ldialog", the switch is taken in lower case and
  // with a slash; the dialog shows once with its box checked, the user picks kFrench, and kFrench
  // with AskAtStart false ends in memory and in the hive. A Choice of 0 confirms the language the
  // dialog came with, as the case with -len ending in kEnglishUS shows.
  const Case cases[] = {
      {"first start shows the dialog; its box stores the answer", true, {}, true, kEnglishUS, 1, false, kEnglishUS,
       false, "Norvik Marbury"},
      {"first start, the box left alone, the language kept", true, {}, false, kLanguageGerman, 1, false,
       kLanguageGerman, true, "Norvik Plenwick"},
      {"-lDIALOG in any case forces the dialog with its box checked", false, {"/ldialog"}, true, kFrench, 1, true,
       kFrench, false, "Norvik Marbury"},
      {"-l with a known language switches without a dialog", false, {"-lENU"}, false, 0, 0, false, kEnglishUS, false,
       "Norvik Marbury"},
      {"-l with an unknown language changes nothing", false, {"-lXYZ"}, false, 0, 0, false, kLanguageGerman, false,
       "Norvik Plenwick"},
      {"a first start asks also with -l; the dialog's answer counts, not the switch", true, {"-len"}, false,
       kLanguageGerman, 1, false, kLanguageGerman, true, "Norvik Plenwick", kEnglishUS},
      {"a first start with -l: the dialog comes with that language, and OK keeps it", true, {"-len"}, false, 0, 1,
       false, kEnglishUS, true, "Norvik Marbury", kEnglishUS},
      {"-l with a language without catalogue: chosen all the same, for the catalogue to come", false, {"-lITA"},
       false, 0, 0, false, 0x0410, false, "Norvik Marbury"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // TearDown, removing the user hive file and SetUp again give every case an empty hive, in
    // which the stored German with the case's AskAtStart is the only language setting.
    TearDown();
    fs::remove(GetHiveFileName(HKEY_CURRENT_USER));
    SetUp();
    StoreUserLanguage(kLanguageGerman, c.StoredAskAtStart);
    dialog_->SuppressNextTime = c.UserSuppresses;
    dialog_->Choice = c.Choice;

    Start(c.Arguments);
    EXPECT_EQ(dialog_->Calls, c.DialogCalls);
    if (c.DialogCalls) {
      // AskAgainShown true means the box came unchecked, hence the negation.
      EXPECT_EQ(!dialog_->AskAgainShown, c.BoxCheckedWhenShown);
      EXPECT_EQ(dialog_->LanguageShown, c.Shown);
    }
    // The result must agree in four places: the language properties, the user hive, the localizer
    // and the application title.
    EXPECT_EQ(GetLanguageProperties()->LanguageID, c.Language);
    EXPECT_EQ(GetLanguageProperties()->AskAtStart, c.AskAtStart);
    TOwned<TLanguageProperties> stored = ReadUserLanguage();
    EXPECT_EQ(stored->LanguageID, c.Language);
    EXPECT_EQ(stored->AskAtStart, c.AskAtStart);
    EXPECT_EQ(localizer_->GetLanguageID(), c.Language);
    EXPECT_EQ(GetApplicationTitle(), c.Title);
  }
}

TEST_F(AppStartTest, WithOneLanguageTheDialogNeverComes) {
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, std::vector<std::string>{"-lDIALOG"}}) {
    SCOPED_TRACE(arguments.empty() ? "first start" : "-lDIALOG");
    TearDown();
    fs::remove(GetHiveFileName(HKEY_CURRENT_USER));
    SetUp();
    // Replaces the fixture's three-language localizer after SetUp, so neither AskAtStart true nor
    // -lDIALOG has languages to choose between.
    SetLocalizer(Make<TFakeLocalizer>(std::vector<std::int32_t>{kLanguageGerman}));
    StoreUserLanguage(kLanguageGerman, true);
    Start(arguments);
    EXPECT_EQ(dialog_->Calls, 0);
    EXPECT_EQ(GetLanguageProperties()->LanguageID, kLanguageGerman);
  }
}

TEST_F(AppStartTest, ADeferredLanguageDialogComesWhenAskedForAndOnce) {
  StoreUserLanguage(kLanguageGerman, true);
  dialog_->Choice = kEnglishUS;
  dialog_->SuppressNextTime = true;
  SetProcessArguments({"/opt/ostrevan/ostrevan"});
  // With DeferLanguageDialog the start returns without the dialog, and the localizer stays on the
  // stored German.
  StartApplication({.LoadPlugins = false, .ShowLogo = false, .DeferLanguageDialog = true});
  EXPECT_EQ(dialog_->Calls, 0) << "the start does not wait for it";
  EXPECT_EQ(localizer_->GetLanguageID(), kLanguageGerman);
  // The deferred dialog runs on this call; the fake's pick and its checked box are applied and
  // stored as for a dialog during start-up.
  EXPECT_TRUE(RunDeferredLanguageDialog());
  EXPECT_EQ(dialog_->Calls, 1);
  EXPECT_TRUE(dialog_->AskAgainShown) << "the box comes unchecked";
  EXPECT_EQ(localizer_->GetLanguageID(), kEnglishUS);
  TOwned<TLanguageProperties> stored = ReadUserLanguage();
  EXPECT_EQ(stored->LanguageID, kEnglishUS);
  EXPECT_FALSE(stored->AskAtStart);
  EXPECT_FALSE(RunDeferredLanguageDialog()) << "once";
  EXPECT_EQ(dialog_->Calls, 1);
}

// A start-up whose program folder is a folder of the test's.
class TFolderAppStart : public TAppStart {
  OST_CLASS(TFolderAppStart, TAppStart)

 public:
  explicit TFolderAppStart(std::string folder) : folder_(std::move(folder)) {}
  TFolderAppStart(std::string folder, TParameterParser parameters)
      : TAppStart(std::move(parameters)), folder_(std::move(folder)) {}
  // Language files and plugins are looked up under the test's folder instead of the real program
  // folder.
  std::string GetProgramFolder() override { return folder_; }

 private:
  std::string folder_;
};

TEST_F(AppStartTest, TheDefaultLanguageIsThatOfTheFirstKnownLanguageFile) {
  const std::string folder = home_.Root() + "/program/";
  Ref<TAppStart> start = Make<TFolderAppStart>(folder);
  // With no Lang folder the result is 0.
  EXPECT_EQ(start->GetDefaultLanguageID(), 0);  // no language folder
  fs::create_directories(folder + "Lang");
  for (const char* name : {"c.FRA.lng", "a.XYZ.lng", "b.ENU.lng", "ENU.lng"}) {
    std::ofstream(folder + "Lang/" + name) << "x";
  }
  // a.XYZ is passed over because the localizer knows no such code, and the result comes from an
  // ENU file, not from c.FRA.
  EXPECT_EQ(start->GetDefaultLanguageID(), kEnglishUS);  // "a" names no language the localizer has
}

TEST_F(AppStartTest, PluginsLoadPastTheSkipListWhichGoesBackToTheSettings) {
  const std::string folder = home_.Root() + "/program/";
  fs::create_directories(folder + "Plugins/sub");
  const std::string skipped = folder + "Plugins/skipped.plg";
  const std::string broken = folder + "Plugins/sub/broken.PLG";  // any letter case, sub-folders too
  std::ofstream(skipped) << "not a library";
  std::ofstream(broken) << "not a library either";
  TExternalPluginProperties* settings = GetExternalPluginProperties();
  ASSERT_NE(settings, nullptr);
  // A skip-list line is path, tab, file age, tab, size; this one matches the file on disk, so the
  // entry stays in force.
  const std::string unchanged =
      skipped + "\t" + std::to_string(FileAge(skipped)) + "\t" + std::to_string(fs::file_size(skipped));
  // The second line names a file that does not exist, with an age and size of 1.
  settings->SkipList.SetText(unchanged + "\n" + folder + "Plugins/gone.plg\t1\t1");

  Ref<TAppStart> start = Make<TFolderAppStart>(folder);
  start->Options = {.LoadPlugins = true, .ShowLogo = false};
  start->Execute();

  TExternalPluginManager* manager = GetExternalPluginManager();
  ASSERT_EQ(start->PluginManager, manager);
  // Only the broken plugin made it into the package list.
  ASSERT_EQ(manager->PackageList().GetCount(), 1);  // the skipped file was not tried
  EXPECT_TRUE(manager->AnyPluginFailed());          // the broken one was, and failed
  // Rewritten with CRLF line ends, keeping just the line whose file still exists unchanged.
  EXPECT_EQ(settings->SkipList.GetText(), unchanged + "\r\n");  // the line of the gone file is dropped

  // Read back from the registry to show the trimmed list was saved, not only changed in memory.
  TOwned<TExternalPluginProperties> stored(New<TExternalPluginProperties>());
  TRegistry registry;
  registry.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(registry.OpenKeyReadOnly(kProgProperties));
  ASSERT_TRUE(stored->LoadFromRegistry(registry, "TExternalPluginProperties", 0, 0));
  EXPECT_EQ(stored->SkipList.GetText(), unchanged + "\r\n");
}

#ifdef OST_TEST_PLUGIN_DIR
TEST_F(AppStartTest, APluginNamedBySwitchPTakesTheRestOfItsValue) {
  const std::string folder = home_.Root() + "/program/";
  fs::create_directories(folder + "Plugins");
  // The plugin built for tests is copied into the program's Plugins folder.
  const std::string built = std::string(OST_TEST_PLUGIN_DIR) + "/full.plg";
  const std::string plugin = folder + "Plugins/full.plg";
  fs::copy_file(built, plugin);
  // A copy elsewhere with the same time stamp and contents counts as the same file.
  const std::string copy = home_.Root() + "/copy.plg";
  fs::copy_file(built, copy);
  fs::last_write_time(plugin, fs::last_write_time(built));
  fs::last_write_time(copy, fs::last_write_time(built));
  struct TCase {
    std::vector<std::string> Args;
    bool LoadPlugins;
    bool Taken;
    std::string CommandLine;
  };
  // After -p, the rest of the value past the plugin path becomes its CommandLine. The quoted path
  // of the copy matches the installed plugin and leaves an empty line. A path that is no plugin,
  // or no -p, is not taken, and with plugins off even a valid -p is ignored.
  const TCase cases[] = {
      {{"plenwick", "-p" + plugin + " eins \"zwei drei\""}, true, true, "eins \"zwei drei\""},
      {{"plenwick", "-p\"" + copy + "\""}, true, true, ""},
      {{"plenwick", "-p" + folder + "bilder.qvs"}, true, false, ""},
      {{"plenwick"}, true, false, ""},
      {{"plenwick", "-p" + plugin + " eins"}, false, false, ""},
  };
  for (const TCase& c : cases) {
    Ref<TAppStart> start = Make<TFolderAppStart>(folder, TParameterParser(c.Args));
    start->Options = {.LoadPlugins = c.LoadPlugins, .ShowLogo = false};
    const bool executed = start->Execute();
    TExternalPluginManager* manager = GetExternalPluginManager();
    SCOPED_TRACE(c.Args.back());
    // Execute reports false exactly when a plugin took the command line.
    EXPECT_EQ(executed, !c.Taken);
    if (c.LoadPlugins) {
      ASSERT_EQ(manager->PackageList().GetCount(), 1);
      ASSERT_TRUE(manager->PackageList().GetItem(0)->IsLoaded());
    }
    // The index of the taking package, 0 as it is the only one, or -1.
    EXPECT_EQ(manager->CommandLinePlugin, c.Taken ? 0 : -1);
    if (c.Taken) {
      EXPECT_EQ(manager->PackageList().GetItem(0)->CommandLine, c.CommandLine);
    }
    // The plugin manager is global, so unloading and resetting CommandLinePlugin give the next
    // case the state it expects.
    manager->UnloadAll();
    manager->CommandLinePlugin = -1;
  }
}
#endif

}  // namespace
}  // namespace ost
