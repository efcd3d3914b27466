/*
 * Checks how the external plug-in manager loads, refuses and unloads plug-in files, and checks its
 * helper routines. Each test gets a temporary home with a private plug-in folder. The prebuilt
 * test plug-ins log every call they receive to the file named by an environment variable, so a
 * test compares that log with the expected sequence of calls. Files ending in .plg in any letter
 * case are driven as libraries through their exports; other files are packages, whose registrars
 * add plug-in classes to plugins_. SetUp creates the factories before the manager, and TearDown
 * releases the manager before freeing them.
 */
#include "framework/ExternalPluginManager.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/FileTools.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/VariableInt.h"
#include "platform/StringUtils.h"
#include "plugins/PluginProbe.h"
#include "support/TempHome.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The calls every test plug-in logs when it is loaded and accepted.
const Lines kAccepted = {"start", "PluginSystemVersion"};

// Takes a by value so the joined list is built in the copy and returned. Used to extend kAccepted
// with the calls a variant adds.
Lines Concat(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class TExternalPluginManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    CreateInterfaceFactories();
    folder_ = home_.Root() + "/plugins";
    fs::create_directory(folder_);
    ::chmod(folder_.c_str(), 0700);
    log_ = home_.Root() + "/calls.log";
    ::setenv(test::kPluginLogVariable, log_.c_str(), 1);
    // The manager registers package plug-ins into plugins_, which is declared before manager_ and
    // so outlives it.
    manager_.reset(New<TExternalPluginManager>(&plugins_));
    // Passed on to each library; the expected logs show it as "SetLanguage 7".
    manager_->LanguageID = 7;
  }
  void TearDown() override {
    // The manager goes first, while the factories it takes registrations out of still exist.
    manager_.reset();
    FreeInterfaceFactories();
    ::unsetenv(test::kPluginLogVariable);
  }

  // Copies the built plug-in Variant (Extension ".plg" or, for a package, ".so") into the plug-in
  // folder as Name with Mode.
  std::string Install(const std::string& variant, const std::string& name, mode_t mode = 0644,
                      const std::string& extension = ".plg") {
    const std::string path = folder_ + "/" + name;
    // Overwriting lets the loops install a variant again under a name used before.
    fs::copy_file(std::string(OST_TEST_PLUGIN_DIR) + "/" + variant + extension, path,
                  fs::copy_options::overwrite_existing);
    ::chmod(path.c_str(), mode);
    return path;
  }

  Lines Calls() const {
    Lines lines;
    std::ifstream in(log_);
    // A missing log, as after ClearCalls with nothing loaded, yields an empty list.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  void ClearCalls() const { fs::remove(log_); }

  // The skip-list line of the file as it is now.
  static std::string SkipLine(const std::string& path) {
    // A skip line is path, age and size joined by tabs; for example, a 5-byte file gives
    // "path<TAB>age<TAB>5".
    return path + "\t" + std::to_string(FileAge(path)) + "\t" + std::to_string(GetFileSize64(path));
  }

  test::TTempHome home_;
  std::string folder_;
  std::string log_;
  TPlugins plugins_;
  TOwned<TExternalPluginManager> manager_;
};

TEST_F(TExternalPluginManagerTest, LibraryGetsTheExportCallsInOrderAndUnloadAllTakesItsRegistrationsOut) {
  // Registered before loading; after UnloadAll no instance of this service is found either.
  RegisterSingletonInterface<IVariableList>(Make<TInterfacedObject>());
  const std::string path = Install("full", "full.plg");
  ASSERT_TRUE(manager_->LoadPlugin(path, true));
  // The first file loaded becomes item 0 of the package list.
  TPluginPackageListItem* item = manager_->PackageList().GetItem(0);
  EXPECT_TRUE(item->IsLoaded());
  EXPECT_FALSE(item->LoadFailed());
  EXPECT_EQ(item->ErrorText(), "");
  EXPECT_NE(item->ProcessCommandLine(), nullptr);
  EXPECT_FALSE(manager_->AnyPluginFailed());
  // The version question comes first. Only after it are the factory, language and initialization
  // exports called, each once.
  EXPECT_EQ(Calls(), Concat(kAccepted, {"SetInterfaceFactory 1", "SetPluginFactory 1", "SetLanguage 7",
                                        "GetAfterInitialization", "RunList 1", "queue freed"}));

  // The plug-in registered under its own module id and runs with the language it was given.
  Ref<test::IPluginProbe> probe =
      GetInterfaceFactory()->FindInstance(test::IPluginProbe::IID, item->Module()).As<test::IPluginProbe>();
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->GetLanguage(), 7);
  EXPECT_EQ(GetPluginFactory()->GetModuleSingletonList(test::IPluginProbe::IID, item->Module())->GetCount(), 1);
  // The probe reference is dropped so that unloading can free both registered instances, which log
  // "probe freed".
  probe = nullptr;

  ClearCalls();
  manager_->UnloadAll();
  // DeinitPlugin first, then both registrations go while the code is still there, then the library
  // lets go of the factories and is unloaded.
  EXPECT_EQ(Calls(), (Lines{"DeinitPlugin", "probe freed", "probe freed", "SetInterfaceFactory 0",
                            "SetPluginFactory 0", "end"}));
  EXPECT_FALSE(GetInterfaceFactory()->FindInstance(test::IPluginProbe::IID, 0));
  EXPECT_FALSE(GetInterfaceFactory()->FindInstance(IVariableList::IID, 0));
  // UnloadAll also empties the package list.
  EXPECT_EQ(manager_->PackageList().GetCount(), 0);
}

TEST_F(TExternalPluginManagerTest, ReloadAndTheItemsEndAlsoTakeTheRegistrationsOut) {
  const Lines unloaded = {"probe freed", "probe freed", "SetInterfaceFactory 0", "SetPluginFactory 0", "end"};
  const Lines loaded = Concat(kAccepted, {"SetInterfaceFactory 1", "SetPluginFactory 1", "SetLanguage 7",
                                          "GetAfterInitialization", "RunList 1", "queue freed"});
  ASSERT_TRUE(manager_->LoadPlugin(Install("full", "full.plg"), true));
  TPluginPackageListItem* item = manager_->PackageList().GetItem(0);
  // The item's owner hands out the package list through IGetTPluginPackageList, which is how an
  // item reaches its list.
  const Ref<IGetTPluginPackageList> owner = item->GetOwner().As<IGetTPluginPackageList>();
  ASSERT_TRUE(owner);
  EXPECT_EQ(owner->GetTPluginPackageList(), &manager_->PackageList());

  ClearCalls();
  // Load on a loaded item first unloads it, so the log shows the unload calls followed by the load
  // calls.
  EXPECT_TRUE(item->Load(true));
  EXPECT_EQ(Calls(), Concat(unloaded, loaded));
  // The first load's registrations are gone, so exactly one probe instance remains.
  EXPECT_EQ(GetPluginFactory()->GetSingletonList(test::IPluginProbe::IID)->GetCount(), 1) << "only the new load's";

  ClearCalls();
  // Deleting the item from the list unloads it the same way.
  manager_->PackageList().Delete(0);
  EXPECT_EQ(Calls(), unloaded);
  EXPECT_FALSE(GetInterfaceFactory()->FindInstance(test::IPluginProbe::IID, 0));
}

struct TLoadCase {
  const char* what;
  const char* variant;
  const char* name;
  mode_t mode;
  bool asLink;
  bool loads;
  const char* errorText;  // "%s" stands for the installed file's path
  // The expected log, up to the end of Load.
  Lines calls;
};

TEST_F(TExternalPluginManagerTest, LoadingAnswersPerFile) {
  // A refused library is still unloaded, which its "end" call shows.
  const Lines runsAfterRefusal = {"start", "PluginSystemVersion", "end"};
  const TLoadCase cases[] = {
      {"version 1 is refused after asking, no other export is called", "version1", "v1.plg", 0644, false,
       false, SPluginVersionTooLow, runsAfterRefusal},
      {"without a version export nothing of the library runs", "noversion", "nv.plg", 0644, false, false,
       SPluginVersionTooLow, {}},
      {"version 2 without other exports loads", "bare", "bare.plg", 0644, false, true, "", kAccepted},
      {"only the exports present are called, in order", "some", "some.plg", 0644, false, true, "",
       Concat(kAccepted, {"SetPluginFactory 1", "GetAfterInitialization", "RunList 1", "queue freed"})},
      {"an exception takes the registrations out and unloads", "throws", "throws.plg", 0644, false, false,
       "Sprache fehlt",
       Concat(kAccepted, {"SetInterfaceFactory 1", "SetPluginFactory 1", "SetLanguage 7", "probe freed",
                          "probe freed", "SetInterfaceFactory 0", "SetPluginFactory 0", "end"})},
      {"extension .Plg marks a library", "bare", "mixed.Plg", 0644, false, true, "", kAccepted},
      {"extension .PLG marks a library", "bare", "upper.PLG", 0644, false, true, "", kAccepted},
      {"any other file is a package: its start-up code runs, none of the library's exports", "full",
       "full.bpl", 0644, false, true, "", {"start"}},
      {"a group-writable file is skipped unrun", "full", "gw.plg", 0664, false, false,
       "%s kann von Gruppe oder anderen Benutzern geändert werden.", {}},
      {"a file others may write is skipped unrun", "full", "ow.plg", 0646, false, false,
       "%s kann von Gruppe oder anderen Benutzern geändert werden.", {}},
      {"a link is skipped unrun", "full", "link.plg", 0644, true, false, "%s ist keine reguläre Datei.", {}},
  };
  for (const TLoadCase& c : cases) {
    SCOPED_TRACE(c.what);
    ClearCalls();
    std::string path = Install(c.variant, c.name, c.mode);
    if (c.asLink) {
      const std::string link = path + ".link.plg";
      fs::remove(link);
      fs::create_symlink(path, link);
      path = link;
    }
    ASSERT_TRUE(manager_->LoadPlugin(path, false));
    // Each case adds one item, so the newest is the last in the package list.
    TPluginPackageListItem* item = manager_->PackageList().GetItem(manager_->PackageList().GetCount() - 1);
    EXPECT_EQ(item->Load(false), c.loads);
    EXPECT_EQ(item->IsLoaded(), c.loads);
    EXPECT_EQ(item->LoadFailed(), !c.loads);
    // Format puts the path in place of %s; the expected texts show that texts without %s,
    // including the empty one, come back unchanged.
    EXPECT_EQ(item->ErrorText(), Format(c.errorText, {path}));
    EXPECT_EQ(Calls(), c.calls);
    // No case leaves a probe registered after Load, whether it failed or succeeded.
    EXPECT_FALSE(GetInterfaceFactory()->FindInstance(test::IPluginProbe::IID, 0));
    // Unloading each item here keeps one case's library from affecting the next.
    item->Unload();
  }
  // The refused cases leave failed items behind, so the manager reports a failure.
  EXPECT_TRUE(manager_->AnyPluginFailed());
}

// A package's registrar registers its plug-in class in the manager's registry; whatever the package
// entered leaves both registries before its code goes, also when its registration fails halfway.
TEST_F(TExternalPluginManagerTest, PackagesRegisterTheirPluginsAndTakeThemAlongWhenUnloaded) {
  struct TPackageCase {
    const char* what;
    const char* variant;
    mode_t mode;
    bool loads;
    const char* errorText;  // "%s" stands for the installed file's path
    Lines calls;            // up to the end of loading
  };
  const Lines registered = {"start", "RegisterPluginsClassname", "RegisterPlugins"};
  const TPackageCase cases[] = {
      {"the named registrar registers the package's plug-in", "package", 0644, true, "", registered},
      {"without the export the package loads and registers nothing", "package_plain", 0644, true, "", {"start"}},
      {"an unknown second registrar unloads the package with the first one's plug-in", "package_unknown", 0644,
       false, "Die Registrierungsklasse TKeinRegistrar ist nicht bekannt.", Concat(registered, {"end"})},
      {"a registrar that raises unloads the package with its plug-in", "package_throws", 0644, false,
       "Registrierung misslungen", Concat(registered, {"end"})},
      {"a package others may write is refused unrun", "package", 0646, false,
       "Package %s kann nicht geladen werden.\r\n%s kann von Gruppe oder anderen Benutzern geändert werden.", {}},
  };
  for (const TPackageCase& c : cases) {
    SCOPED_TRACE(c.what);
    ClearCalls();
    // Packages are copied as .so under their variant name, so each case installs its own file.
    const std::string path = Install(c.variant, std::string(c.variant) + ".so", c.mode, ".so");
    ASSERT_TRUE(manager_->LoadPlugin(path, false));
    TPluginPackageListItem* item = manager_->PackageList().GetItem(manager_->PackageList().GetCount() - 1);
    EXPECT_FALSE(item->IsLibrary());
    EXPECT_EQ(item->Load(false), c.loads);
    EXPECT_EQ(item->LoadFailed(), !c.loads);
    // The path is given twice because the refusal text for a package names it in two places.
    EXPECT_EQ(item->ErrorText(), Format(c.errorText, {path, path}));
    EXPECT_EQ(Calls(), c.calls);
    // A plug-in stays registered only when the load succeeded and both registrar exports ran.
    const bool registers = c.loads && c.calls == registered;
    EXPECT_EQ(plugins_.GetCount(), registers ? 1 : 0);
    if (registers) {
      EXPECT_EQ(plugins_.GetItem(0)->PluginClass()->GetCaption(), "Aus dem Package");
    }
    // GetClass looks a class up by name; the registrar class is known whenever the package loaded.
    EXPECT_EQ(GetClass("TPackagedPlugin") != nullptr, registers);
    EXPECT_EQ(GetClass("TTestPackageRegistrar") != nullptr, c.loads);

    ClearCalls();
    item->Unload();
    // A package that failed to load logs nothing on Unload; a loaded one logs only its end.
    EXPECT_EQ(Calls(), c.loads ? Lines{"end"} : Lines{});
    EXPECT_EQ(plugins_.GetCount(), 0);
    EXPECT_FALSE(GetClass("TPackagedPlugin"));
    EXPECT_FALSE(GetClass("TTestPackageRegistrar"));
  }
}

TEST_F(TExternalPluginManagerTest, PluginsInAFolderOthersMayWriteAreSkipped) {
  const std::string path = Install("full", "full.plg");
  ::chmod(folder_.c_str(), 0770);
  EXPECT_FALSE(manager_->LoadPlugin(path, true));
  EXPECT_EQ(manager_->PackageList().GetItem(0)->ErrorText(),
            Format(SCodeFileWritableByOthers, {folder_}));
  EXPECT_EQ(Calls(), Lines{});
}

TEST_F(TExternalPluginManagerTest, LoadPluginRefusesEmptyAndMissingNamesWithoutAnItem) {
  EXPECT_FALSE(manager_->LoadPlugin("", true));
  EXPECT_FALSE(manager_->LoadPlugin(folder_ + "/missing.plg", true));
  EXPECT_EQ(manager_->PackageList().GetCount(), 0);
}

TEST_F(TExternalPluginManagerTest, SkipListKeepsUnchangedFilesOut) {
  const std::string path = Install("full", "full.plg");
  const std::string line = SkipLine(path);
  const std::string age = std::to_string(FileAge(path));
  const std::string size = std::to_string(GetFileSize64(path));
  struct TCase {
    const char* what;
    std::string line;
    bool recheck;
    bool allowed;
  } cases[] = {
      {"same age and size", line, true, false},
      {"name in another letter case", UpperCase(path) + "\t" + age + "\t" + size, true, false},
      {"other age", path + "\t1\t" + size, true, true},
      {"other size", path + "\t" + age + "\t1", true, true},
      {"an age that is no number counts as unchanged", path + "\tgestern\t" + size, true, false},
      {"missing fields count as unchanged", path, true, false},
      {"changed, but not rechecked", path + "\t1\t1", false, false},
      {"no line for the file", folder_ + "/other.plg\t1\t1", true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a skip list that holds only its own line.
    manager_->SkipList.Clear();
    manager_->SkipList.Add(c.line);
    manager_->RecheckChanged = c.recheck;
    // A file is kept out when a line names it, with case ignored, and its age and size match. It
    // is also kept out when rechecking is off. A field that cannot be read counts as matching.
    EXPECT_EQ(manager_->IsLoadAllowed(path), c.allowed);
  }
  manager_->RecheckChanged = true;
  manager_->SkipList.Clear();
  manager_->SkipList.Add(line);
  // A file kept out by the skip list gets no package item, and none of its code runs.
  EXPECT_FALSE(manager_->LoadPlugin(path, true));
  EXPECT_EQ(manager_->PackageList().GetCount(), 0);
  EXPECT_EQ(Calls(), Lines{});
}

TEST_F(TExternalPluginManagerTest, RewrittenPluginLoadsAndCleanSkipListDropsStaleLines) {
  const std::string kept = Install("bare", "kept.plg");
  const std::string rewritten = Install("full", "rewritten.plg");
  const std::string gone = Install("bare", "gone.plg");
  manager_->SkipList.Add(SkipLine(kept));
  manager_->SkipList.Add(SkipLine(rewritten));
  manager_->SkipList.Add(SkipLine(gone));
  // The index lookup ignores letter case and answers -1 for a name without a line.
  EXPECT_EQ(manager_->IndexOfSkipEntry(UpperCase(rewritten)), 1);
  EXPECT_EQ(manager_->IndexOfSkipEntry(folder_ + "/none.plg"), -1);

  // Rewritten: a day older and one byte longer (trailing bytes do not disturb the loader).
  std::ofstream(rewritten, std::ios::app) << '\0';
  const std::time_t dayBefore = std::time(nullptr) - 86400;
  const struct timespec times[2] = {{dayBefore, 0}, {dayBefore, 0}};
  // Flags 0 make utimensat follow links and set both the access and the modification time.
  ASSERT_EQ(::utimensat(AT_FDCWD, rewritten.c_str(), times, 0), 0);
  fs::remove(gone);

  EXPECT_TRUE(manager_->LoadPlugin(rewritten, true));
  // kept is unchanged, so its skip line still holds it back.
  EXPECT_FALSE(manager_->LoadPlugin(kept, true));
  // Lines whose file is gone, or whose file's age or size changed, are dropped.
  manager_->CleanSkipList();
  ASSERT_EQ(manager_->SkipList.GetCount(), 1);
  EXPECT_EQ(manager_->SkipList.Get(0), SkipLine(kept));
}

TEST(ExternalPluginRoutinesTest, FileAgeIsTheLocalDosDateTime) {
  test::TTempHome home;
  const std::string path = home.Root() + "/dated";
  std::ofstream(path) << "x";
  std::tm local{};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 2;  // March
  local.tm_mday = 15;
  local.tm_hour = 13;
  local.tm_min = 45;
  local.tm_sec = 59;  // stored in 2-second steps: 29
  // -1 lets mktime decide whether daylight saving applies, so the stored local time is the one set
  // here.
  local.tm_isdst = -1;
  // Both mktime calls see the same fields and so return the same time for access and modification.
  const struct timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  // date: year 44 << 9 | month 3 << 5 | day 15 = 0x586F; time: 13 << 11 | 45 << 5 | 29 = 0x6DBD
  EXPECT_EQ(FileAge(path), 0x586F6DBD);
  EXPECT_EQ(FileAge(home.Root() + "/missing"), -1);
  // A folder has no file age and gives -1, as a missing file does.
  EXPECT_EQ(FileAge(home.Root()), -1);
}

TEST(ExternalPluginRoutinesTest, SerialsCountUp) {
  const std::int32_t first = GetNextSerial();
  EXPECT_GE(first, 1);
  // Each call answers the previous serial plus one.
  EXPECT_EQ(GetNextSerial(), first + 1);
}

TEST(ExternalPluginRoutinesTest, UserDataDirIsTheProductFolderBelowTheDataHome) {
  test::TTempHome home;
  std::string dir;
  GetUserDataDir(false, dir);
  // The flag only decides whether the folder is created; the path is the same either way and ends
  // in a slash.
  EXPECT_EQ(dir, home.DataHome() + "/Norvik/Ostrevan3/");
  EXPECT_FALSE(fs::exists(dir));
  GetUserDataDir(true, dir);
  EXPECT_TRUE(fs::is_directory(dir));
}

TEST(ExternalPluginRoutinesTest, ResolveProgramFileSearchesBesideTheReferenceThenTheProgram) {
  test::TTempHome home;
  const std::string doc = home.Root() + "/docs/calendar.qvs";
  fs::create_directories(home.Root() + "/docs");
  std::ofstream(home.Root() + "/docs/picture.jpg") << "x";
  // The running program's own file name, which surely exists in the program folder, serves as a
  // file to be found there.
  const std::string ownName = fs::read_symlink("/proc/self/exe").filename().string();
  struct TCase {
    const char* what;
    std::string fileName;
    std::string relativeTo;
    std::string found;
  } cases[] = {
      {"empty stays empty", "", doc, ""},
      {"a name beginning with ? stays as it is", "?Vorlage", doc, "?Vorlage"},
      {"beside the reference file", "picture.jpg", doc, home.Root() + "/docs/picture.jpg"},
      {"in the program folder", ownName, doc, GetProgramFolder() + ownName},
      {"nowhere", "missing.jpg", doc, ""},
      {"no reference folder", "picture.jpg", "calendar.qvs", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // found starts non-empty so that each case shows it is overwritten, also with an empty result.
    std::string found = "alt";
    ResolveProgramFile(c.fileName, c.relativeTo, found);
    EXPECT_EQ(found, c.found);
  }
}

}  // namespace
}  // namespace ost
