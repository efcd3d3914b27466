#include "framework/ExternalPluginManager.h"

#include <sys/stat.h>

#include <charconv>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "framework/FileTools.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/PluginExports.h"
#include "framework/SystemTools.h"
#include "framework/VariableInt.h"
#include "platform/FailureReport.h"
#include "platform/StringUtils.h"

namespace ost {

namespace {

// The bitmap cache service of the imaging layer (declared there, above this one); plug-ins may put
// pictures into it whose code must still be loaded when the cache lets go of them.
constexpr TGUID kBitmap32CacheIID{"{26485AC6-30C3-4A09-A408-8BC9834FBDE6}"};

// The Index-th TAB-separated field of Line (0-based); empty when the line has fewer.
std::string_view SkipField(std::string_view line, int index) {
  for (; index > 0; --index) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return {};
    line.remove_prefix(tab + 1);
  }
  return line.substr(0, line.find('\t'));
}

// A decimal number that fills the whole field.
bool ParseNumber(std::string_view text, std::int64_t& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// "Differs" for one skip-list field: a field that is no number counts as unchanged.
bool FieldDiffers(std::string_view field, std::int64_t current) {
  std::int64_t stored = 0;
  return ParseNumber(field, stored) && stored != current;
}

// Takes every registration of Module out of both factories, so that no object whose code lives in
// the module outlives it.
void UnregisterModuleServices(HMODULE module) {
  if (module == 0 || !InterfaceFactoryAssigned()) return;
  GetInterfaceFactory()->UnregisterModule(module);
  GetPluginFactory()->UnregisterModule(module);
}

// Takes every class whose code lies in Module out of Plugins (with the instances made of it) and
// out of the class registry: after the module is gone, its class references would point into
// nothing.
void UnregisterModuleClasses(HMODULE module, TPlugins* plugins) {
  if (module == 0) return;
  const auto inModule = [module](const TObject* object, TClass cls) {
    return (cls && ModuleOfAddress(cls) == module) || (object && ModuleOfAddress(object->ClassType()) == module);
  };
  for (int i = plugins ? plugins->GetCount() - 1 : -1; i >= 0; --i) {
    if (i >= plugins->GetCount()) continue;
    TPluginListItem* item = plugins->GetItem(i);
    if (inModule(item->Instance(), item->PluginClass())) plugins->UnregisterPlugin(item->PluginClass());
  }
  for (TClass cls : RegisteredClasses())
    if (inModule(nullptr, cls)) UnRegisterClass(cls);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------

TPluginRegistrar::~TPluginRegistrar() = default;

// ---------------------------------------------------------------------------------------------------

TPluginPackageListItem::TPluginPackageListItem(std::string fileName, bool unloadOnDestroy)
    : UnloadOnDestroy(unloadOnDestroy), fileName_(std::move(fileName)) {
  const std::size_t slash = fileName_.find_last_of('/');
  const std::size_t dot = fileName_.find_last_of('.');
  isLibrary_ = dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
               UpperCase(std::string_view(fileName_).substr(dot)) == kLibraryPluginExt;
}

void TPluginPackageListItem::BeforeDestruction() {
  TSwitchableReference::BeforeDestruction();
  if (UnloadOnDestroy) Unload();
}

bool TPluginPackageListItem::Load(bool reload) {
  if (reload && IsLoaded()) Unload();
  if (!IsLoaded()) {
    try {
      if (isLibrary_)
        LoadLibraryPlugin();
      else
        LoadPackagePlugin();
    } catch (...) {
      // Every failure is recorded here; the loaders have closed what they opened.
      errorText_ = CurrentExceptionText();
      library_.Close();
      processCommandLine_ = nullptr;
    }
  }
  loadFailed_ = !IsLoaded();
  return IsLoaded();
}

void TPluginPackageListItem::LoadLibraryPlugin() {
  errorText_.clear();
  {
    TCodeFile file(fileName_);
    // Missing version export: refused before the loader has run anything of the library.
    if (!file.ExportsFunction(kPluginSystemVersionExport)) throw Exception(SPluginVersionTooLow);
    library_.OpenDescriptor(file.ReleaseDescriptor(), fileName_);
  }
  const auto version = library_.Function<TPluginSystemVersionProc>(kPluginSystemVersionExport);
  if (!version || version() < kPluginSystemVersion) {
    library_.Close();
    throw Exception(SPluginVersionTooLow);
  }
  try {
    if (auto set = library_.Function<TSetInterfaceFactoryProc>(kSetInterfaceFactoryExport)) {
      const Ref<IInterfaceFactory> factory = InterfaceFactoryAssigned() ? GetInterfaceFactory() : nullptr;
      set(factory.get());
    }
    if (auto set = library_.Function<TSetPluginFactoryProc>(kSetPluginFactoryExport)) {
      const Ref<IPluginInterfaceFactory> factory = InterfaceFactoryAssigned() ? GetPluginFactory() : nullptr;
      set(factory.get());
    }
    if (auto set = library_.Function<TSetLanguageProc>(kSetLanguageExport)) set(Manager ? Manager->LanguageID : 0);
    if (auto get = library_.Function<TGetAfterInitializationProc>(kGetAfterInitializationExport)) {
      IAfterInitialization* raw = nullptr;
      get(&raw);
      if (const Ref<IAfterInitialization> queue = Ref<IAfterInitialization>::Adopt(raw)) queue->RunList(true);
    }
    processCommandLine_ = library_.Symbol(kProcessCommandLineExport);
  } catch (...) {
    const std::string message = CurrentExceptionText();
    Unload();
    throw Exception(message);
  }
}

void TPluginPackageListItem::LoadPackagePlugin() {
  errorText_.clear();
  try {
    TCodeFile file(fileName_);
    library_.OpenDescriptor(file.ReleaseDescriptor(), fileName_);
  } catch (...) {
    throw Exception(Format(SPackageNotLoaded, {fileName_}) + "\r\n" + CurrentExceptionText());
  }
  try {
    std::string names;
    if (auto list = library_.Function<TRegisterPluginsClassnameProc>(kRegisterPluginsClassnameExport)) list(&names);
    TStringList lines;
    lines.SetText(names);
    for (int i = 0; i < lines.GetCount(); ++i) {
      const std::string& name = lines.Get(i);
      const TClass cls = GetClass(name);
      if (!cls || !cls->InheritsFrom(TPluginRegistrar::StaticClass())) throw Exception(Format(SRegistrarUnknown, {name}));
      TPlugins* plugins = Manager ? Manager->Plugins() : nullptr;
      if (!plugins) throw Exception(SNoPluginRegistry);
      TOwned<TObject> registrar(cls->Create());
      auto* made = dynamic_cast<TPluginRegistrar*>(registrar.get());
      if (!made) throw Exception(Format(SRegistrarUnknown, {name}));
      made->RegisterPlugins(*plugins);
    }
  } catch (...) {
    const std::string message = CurrentExceptionText();
    Unload();
    throw Exception(message);
  }
}

void TPluginPackageListItem::Unload() {
  if (!IsLoaded()) return;
  if (isLibrary_) {
    // What the library registered goes before its code does: left in the factories, it would
    // outlive the code it runs (after a failed load, a reload or the item's end as much as at the
    // program's end). Then the library lets go of the factories; what it raises cannot stop the
    // unloading.
    UnregisterModuleServices(Module());
    try {
      if (auto set = library_.Function<TSetInterfaceFactoryProc>(kSetInterfaceFactoryExport)) set(nullptr);
    } catch (...) {
      ReportCaughtFailure("Ein Plug-in-Paket konnte die Fabriken nicht loslassen");
    }
    try {
      if (auto set = library_.Function<TSetPluginFactoryProc>(kSetPluginFactoryExport)) set(nullptr);
    } catch (...) {
      ReportCaughtFailure("Ein Plug-in-Paket konnte die Fabriken nicht loslassen");
    }
  } else {
    // A package's classes and registrations go before its code does (its end code then finds its
    // classes already out of the class registry).
    UnregisterModuleClasses(Module(), Manager ? Manager->Plugins() : nullptr);
    UnregisterModuleServices(Module());
  }
  library_.Close();
  processCommandLine_ = nullptr;
}

void TPluginPackageListItem::Deinit() {
  if (!IsLoaded() || !isLibrary_) return;
  if (auto deinit = library_.Function<TDeinitPluginProc>(kDeinitPluginExport)) deinit();
}

// ---------------------------------------------------------------------------------------------------

TExternalPluginManager::TExternalPluginManager(TPlugins* plugins)
    : plugins_(plugins), packageList_(New<TPluginPackageList>(this)) {}

void TExternalPluginManager::BeforeDestruction() {
  TObject::BeforeDestruction();
  UnloadAll();
}

bool TExternalPluginManager::LoadPlugin(const std::string& fileName, bool loadNow) {
  if (fileName.empty() || !IsLoadAllowed(fileName) || !IsExistingFile(fileName)) return false;
  auto* item = New<TPluginPackageListItem>(fileName, true);
  item->Manager = this;
  packageList_->Add(item);
  return loadNow ? item->Load(false) : true;
}

void TExternalPluginManager::CleanSkipList() {
  for (int i = SkipList.GetCount() - 1; i >= 0; --i) {
    const std::string name(SkipField(SkipList.Get(i), 0));
    if (!IsExistingFile(name) || IsLoadAllowed(name)) SkipList.Delete(i);
  }
}

bool TExternalPluginManager::AnyPluginFailed() const {
  for (int i = 0; i < packageList_->GetCount(); ++i)
    if (packageList_->GetItem(i)->LoadFailed()) return true;
  return false;
}

int TExternalPluginManager::IndexOfSkipEntry(const std::string& fileName) const {
  const std::string wanted = UpperCase(fileName);
  for (int i = 0; i < SkipList.GetCount(); ++i)
    if (UpperCase(SkipField(SkipList.Get(i), 0)) == wanted) return i;
  return -1;
}

bool TExternalPluginManager::IsLoadAllowed(const std::string& fileName) const {
  const int index = IndexOfSkipEntry(fileName);
  if (index < 0) return true;
  if (!RecheckChanged) return false;
  const std::string& line = SkipList.Get(index);
  return FieldDiffers(SkipField(line, 1), FileAge(fileName)) ||
         FieldDiffers(SkipField(line, 2), GetFileSize64(fileName));
}

void TExternalPluginManager::UnloadAll() {
  if (InterfaceFactoryAssigned()) {
    const Ref<IInterfaceFactory> factory = GetInterfaceFactory();
    factory->Unregister(IVariableList::IID);
    factory->Unregister(kBitmap32CacheIID);
  }
  for (int i = 0; i < packageList_->GetCount(); ++i) {
    TPluginPackageListItem* item = packageList_->GetItem(i);
    if (!item->IsLoaded()) continue;
    try {
      item->Deinit();
    } catch (...) {
      // A plug-in that fails to end still has its registrations taken out and its code unloaded.
      ReportCaughtFailure("Ein Plug-in-Paket konnte nicht beendet werden");
    }
    item->Unload();
  }
  packageList_->Clear();
}

// ---------------------------------------------------------------------------------------------------

std::int64_t FileAge(const std::string& fileName) {
  struct stat st {};
  if (::stat(fileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  std::tm local{};
  if (!localtime_r(&st.st_mtime, &local)) return -1;
  const int year = local.tm_year + 1900;
  if (year < 1980 || year > 2107) return -1;
  const std::uint32_t date =
      static_cast<std::uint32_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  const std::uint32_t time =
      static_cast<std::uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  // The platform answers the DOS date-time as a signed 32-bit number.
  return static_cast<std::int32_t>((date << 16) | time);
}

std::int32_t GetNextSerial() {
  static std::int32_t serial = 0;
  return ++serial;
}

void GetUserDataDir(bool forceCreate, std::string& dir) {
  const std::string appData = GetAppDataDir();
  if (!appData.empty())
    dir = AppendPathDelimiter(appData) + kUserDataSubFolder;
  else
    dir = GetProgramFolder() + SAppDataFolderName + "/";
  if (forceCreate) {
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
  }
}

void ResolveProgramFile(const std::string& fileName, const std::string& relativeTo, std::string& found) {
  found.clear();
  if (fileName.empty()) return;
  if (fileName.front() == '?') {
    found = fileName;
    return;
  }
  const std::string programFolder = GetProgramFolder();
  std::vector<std::string> folders;
  const std::size_t slash = relativeTo.find_last_of('/');
  if (slash != std::string::npos) folders.push_back(relativeTo.substr(0, slash + 1));
  folders.push_back(programFolder);
  try {
    FindFileInFolders(fileName, programFolder, folders, found);
  } catch (const Exception&) {
    found.clear();
  }
}

}  // namespace ost
