// The temporary-folder service the desktop shell registers as the singleton of ITempDir, and the
// managed folders it hands out.
//
// TTempDir is the settings class TTempProperties (persistence/TempPropertiesUnit.h) with plain
// reference counting: it lives exactly as long as references to it exist. The shell's service keeps
// the default settings (the system temporary folder), separate from the settings object of the
// program property list.
#pragma once

#include <string>

#include "persistence/TempPropertiesUnit.h"

namespace ost {

class TTempDir : public TTempProperties {
  OST_CLASS(TTempDir, TTempProperties)

 public:
  TTempDir() = default;
  TTempDir(bool useSystemTemp, std::string tempRoot) : TTempProperties(useSystemTemp, std::move(tempRoot)) {}

  // Gives up the owner's unit the settings class starts with: the last reference frees the object.
  void AfterConstruction() override;
};

// A managed folder: deleted with its contents when its last reference goes, unless KeepFolder. It
// holds the service, so the service outlives every managed folder.
class TManagedDir : public Implements<TInterfacedObject, IManagedDir> {
  OST_CLASS(TManagedDir, TInterfacedObject)

 public:
  TManagedDir(std::string path, Ref<IManagedTempDir> owner, bool keepFolder);
  ~TManagedDir() override;

  void GetPath(std::string& path) override { path = path_; }

 private:
  std::string path_;
  Ref<IManagedTempDir> owner_;
  bool keepFolder_;
};

// A real folder (not a link) owned by this user: only such a folder is ever emptied.
bool IsOwnDir(const std::string& dir);

}  // namespace ost
