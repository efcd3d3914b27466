/*
 * Keeps named folders as a vector of entries keyed by upper-cased name and module, where module 0
 * stands for every module. GetDir falls back to the module-0 entry, while SetDir adds, replaces or
 * (with an empty folder) erases only the exact module's entry.
 */
#include "framework/DirManagerImp.h"

#include "framework/FileTools.h"
#include "framework/InterfaceFactoryInt.h"

namespace ost {

namespace {

// Folder keys are ASCII names; they are compared without regard to case.
std::string UpperKey(std::string_view key) {
  std::string s(key);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

// An exact module match returns at once; a module-0 match is only remembered, the last one
// winning, until the scan ends.
int TDirManager::IndexOfEntry(std::string_view key, HMODULE module, bool exactOnly) const {
  const std::string upper = UpperKey(key);
  int everyModule = -1;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const TEntry& e = entries_[i];
    if (e.Key != upper) continue;
    if (e.Module == module) return static_cast<int>(i);
    if (e.Module == 0) everyModule = static_cast<int>(i);
  }
  return exactOnly ? -1 : everyModule;
}

std::string TDirManager::GetDir(std::string_view key, HMODULE module) {
  const int i = IndexOfEntry(key, module, false);
  return i < 0 ? std::string() : entries_[static_cast<std::size_t>(i)].Dir;
}

void TDirManager::SetDir(std::string_view key, std::string_view dir, HMODULE module) {
  // Exact match only, so setting or clearing for one module leaves the every-module entry alone.
  const int i = IndexOfEntry(key, module, true);
  if (dir.empty()) {
    if (i >= 0) entries_.erase(entries_.begin() + i);
    return;
  }
  std::string folder = AppendPathDelimiter(dir);
  if (i >= 0)
    entries_[static_cast<std::size_t>(i)].Dir = std::move(folder);
  else
    entries_.push_back({UpperKey(key), module, std::move(folder)});
}

Ref<IDirManager> GetDirManager(HMODULE module) { return GetService<IDirManager>(module); }

Ref<IDirManager> RegisterDirManagerService() {
  Ref<IDirManager> dirs = Make<TDirManager>();
  GetInterfaceFactory()->RegisterSingleton(IDirManager::IID, dirs.As<IInterface>(), HInstance());
  return dirs;
}

}  // namespace ost
