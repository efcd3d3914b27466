// External plug-ins: plug-in files found in the plug-in folders, loaded and unloaded by the plug-in
// manager, which hands every library plug-in the program's interface factories (the export protocol
// is in framework/PluginExports.h) and keeps a skip list of files that must not be loaded again
// unless they changed.
//
// Library plug-ins are files whose extension is ".plg" in any letter case; they are shared
// libraries. Loading one:
//   1. The file is opened and checked (platform/DynamicLibrary.h): a regular file owned by the user
//      or root that group and others cannot write, in a folder of the same kind.
//   2. Its dynamic symbol table is read from the file by our own bounds-checked reader: a library
//      that does not export PluginSystemVersion is refused before any of its code runs.
//   3. The library is loaded (every symbol bound now, nothing made visible to other libraries). This
//      system cannot map a library without running its start-up code, so a library whose
//      PluginSystemVersion answers below 2 has run its start-up code when it is refused and unloaded.
//   4. The exports are called in the protocol's order; an exception unloads the library again.
// Whenever a library is unloaded, its registrations in both factories go first, so that no object of
// its code outlives it.
// Every failure is recorded in the item (LoadFailed, ErrorText) and never leaves LoadPlugin.
//
// Every other file is a run-time package: a shared library built against the program (the export
// protocol is in framework/PluginExports.h). It binds to the framework of the program that loads it,
// so only a program linked with its symbols exported can load one; elsewhere the loader names the
// first symbol it misses. Loading one:
//   1. The file is opened and checked as a library plug-in is (step 1 above).
//   2. The library is loaded; its start-up code runs and enters its registrar classes in the class
//      registry. A failure here is "Package %s kann nicht geladen werden." + CR LF + the loader's
//      reason.
//   3. RegisterPluginsClassname, when exported, names the registrar classes, one per line. Each is
//      found in the class registry by name, must derive from TPluginRegistrar, is made with its
//      virtual constructor, registers its plug-ins in the manager's plug-in class registry and is
//      freed. An unknown class or an exception unloads the package again: not loaded.
// Whenever a package is unloaded, every class whose code lies in it leaves the manager's plug-in
// class registry (with the instances made of it) and the class registry, and its registrations in
// both factories go, before its end code runs; no class reference outlives its code.
//
// Skip-list lines: file name, TAB, the file's age as a 32-bit DOS date-time in local time (decimal),
// TAB, its size in bytes (64-bit, decimal). The manager reads, checks and removes lines, never adds
// one: lines come only from the stored settings.
//
// Threads: everything here runs on the main thread, at start-up and shut-down.
#pragma once

#include <cstdint>
#include <string>

#include "framework/AfterInitialization.h"
#include "framework/HasOwnerInt.h"
#include "framework/InterfaceImp.h"
#include "framework/ObjectListEvent.h"
#include "framework/Plugins.h"
#include "platform/DynamicLibrary.h"
#include "platform/StringList.h"

namespace ost {

inline constexpr const char* SPluginVersionTooLow =
    "Das Plugin kann von dieser Version der Anwendung nicht geladen werden.";
inline constexpr const char* SPackageNotLoaded = "Package %s kann nicht geladen werden.";
inline constexpr const char* SRegistrarUnknown = "Die Registrierungsklasse %s ist nicht bekannt.";
inline constexpr const char* SNoPluginRegistry = "Es gibt kein Verzeichnis für die Plugins des Packages.";
inline constexpr const char* SAppDataFolderName = "Anwendungsdaten";
// The product's data sub-folder below the user's data folder.
inline constexpr const char* kUserDataSubFolder = "Norvik/Ostrevan3/";
// The extension of library plug-ins, compared upper-cased.
inline constexpr const char* kLibraryPluginExt = ".PLG";

class TExternalPluginManager;
class TPluginPackageList;

// The base of the registrar classes a run-time package enters in the class registry and names
// through RegisterPluginsClassname. The manager makes one with the class's virtual constructor,
// calls RegisterPlugins with its plug-in class registry and frees it again.
class TPluginRegistrar : public TObject {
  OST_CLASS(TPluginRegistrar, TObject)

 public:
  ~TPluginRegistrar() override;
  virtual void RegisterPlugins(TPlugins& plugins) = 0;
};

class IGetTPluginPackageList : public IInterface {
  OST_INTERFACE(IInterface, "{88BCB249-0799-4F94-961E-6145C815F005}")
  virtual TPluginPackageList* GetTPluginPackageList() = 0;
};

// One plug-in file of the manager's list.
class TPluginPackageListItem : public Implements<TSwitchableReference, IHasOwner> {
  OST_CLASS(TPluginPackageListItem, TSwitchableReference)

 public:
  // Not loaded yet; IsLibrary from the extension.
  TPluginPackageListItem(std::string fileName, bool unloadOnDestroy);

  Ref<IInterface> GetOwner() override { return owner_; }
  void SetOwner(const Ref<IInterface>& owner) override { owner_ = owner; }

  // With Reload a loaded plug-in is unloaded first; an unloaded one is loaded. LoadFailed is set when
  // it is not loaded afterwards. Answers IsLoaded; raises nothing.
  virtual bool Load(bool reload);
  // A library's registrations are taken out of both factories first, then it gets
  // SetInterfaceFactory(nullptr) and SetPluginFactory(nullptr).
  virtual void Unload();
  // DeinitPlugin of a loaded library.
  virtual void Deinit();
  bool IsLoaded() const { return Module() != 0; }

  // Unloads when UnloadOnDestroy.
  void BeforeDestruction() override;

  HMODULE Module() const { return library_.Module(); }
  const std::string& FileName() const { return fileName_; }
  const std::string& ErrorText() const { return errorText_; }
  bool LoadFailed() const { return loadFailed_; }
  bool IsLibrary() const { return isLibrary_; }
  // The library's ProcessCommandLine export; nullptr when none or not loaded.
  void* ProcessCommandLine() const { return processCommandLine_; }

  bool UnloadOnDestroy;
  // The command-line text the desktop shell hands to the plug-in that handles it.
  std::string CommandLine;
  TExternalPluginManager* Manager = nullptr;

 protected:
  // Raise on failure; the library is closed again then.
  virtual void LoadLibraryPlugin();
  virtual void LoadPackagePlugin();

 private:
  std::string fileName_;
  std::string errorText_;
  bool loadFailed_ = false;
  bool isLibrary_;
  void* processCommandLine_ = nullptr;
  TDynamicLibrary library_;
  Ref<IInterface> owner_;
};

// The manager's owning list of plug-in files; it is the owner of each item.
class TPluginPackageList : public Implements<TOwnerList, IGetTPluginPackageList> {
  OST_CLASS(TPluginPackageList, TOwnerList)

 public:
  explicit TPluginPackageList(TExternalPluginManager* manager) : manager_(manager) {}

  TPluginPackageList* GetTPluginPackageList() override { return this; }
  TExternalPluginManager* Manager() const { return manager_; }
  TPluginPackageListItem* GetItem(int index) const {
    return static_cast<TPluginPackageListItem*>(TOwnerList::GetItem(index));
  }

 private:
  TExternalPluginManager* manager_;
};

class TExternalPluginManager : public TObject {
  OST_CLASS(TExternalPluginManager, TObject)

 public:
  // Packages would register their plug-in classes into Plugins (not owned).
  explicit TExternalPluginManager(TPlugins* plugins);
  // UnloadAll.
  void BeforeDestruction() override;

  // False when FileName is empty, not allowed by the skip list or missing; else appends an item and,
  // with LoadNow, answers its Load(False), without LoadNow True.
  virtual bool LoadPlugin(const std::string& fileName, bool loadNow);
  // Deletes, from the last line to the first, each skip-list line whose file is gone or may now be
  // loaded.
  virtual void CleanSkipList();
  virtual bool AnyPluginFailed() const;
  // The first skip-list line whose name field equals FileName upper-cased; -1 when none.
  virtual int IndexOfSkipEntry(const std::string& fileName) const;
  // True without a skip entry; with one, False unless RecheckChanged and the file's age or size
  // differs from the line's (a field that is no number counts as unchanged).
  virtual bool IsLoadAllowed(const std::string& fileName) const;
  // Releases the variable list and bitmap cache services, then for each loaded item: DeinitPlugin,
  // its module's registrations out of both factories, unload; then empties the list.
  virtual void UnloadAll();

  TPluginPackageList& PackageList() const { return *packageList_; }
  TPlugins* Plugins() const { return plugins_; }

  TStringList SkipList;
  bool RecheckChanged = true;
  std::int32_t LanguageID = 0;
  // The item that handles the command line, set by the desktop shell; -1 for none.
  std::int32_t CommandLinePlugin = -1;

 private:
  TPlugins* plugins_;
  TOwned<TPluginPackageList> packageList_;
};

// The file's modification time as a 32-bit DOS date-time in local time; -1 when the file is missing
// or its time cannot be written so (before 1980 or after 2107).
std::int64_t FileAge(const std::string& fileName);
// 1, 2, 3, ... (main thread).
std::int32_t GetNextSerial();
// The user's data folder ($XDG_DATA_HOME) + the product's data sub-folder, with a trailing "/"; when
// there is no data folder, the program folder + "Anwendungsdaten/". With ForceCreate the folder is
// made (failures ignored).
void GetUserDataDir(bool forceCreate, std::string& dir);
// An empty name stays empty and a name beginning with "?" unchanged; otherwise the file is searched
// in the folder of RelativeTo (when it has one) and in the program folder, relative names taken
// against the program folder. Empty when not found.
void ResolveProgramFile(const std::string& fileName, const std::string& relativeTo, std::string& found);

}  // namespace ost
