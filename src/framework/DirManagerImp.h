// The directory manager behind IDirManager: entries of an upper-cased key, a module and a folder.
#pragma once

#include <vector>

#include "framework/DirManagerInt.h"
#include "platform/Interface.h"

namespace ost {

class TDirManager : public Implements<TInterfacedObject, IDirManager> {
  OST_CLASS(TDirManager, TInterfacedObject)

 public:
  std::string GetDir(std::string_view key, HMODULE module) override;
  void SetDir(std::string_view key, std::string_view dir, HMODULE module) override;

 private:
  struct TEntry {
    std::string Key;  // upper-cased
    HMODULE Module;
    std::string Dir;
  };
  // The entry of Key stored for Module; else, unless ExactOnly, the last one stored for module 0;
  // -1 when none.
  int IndexOfEntry(std::string_view key, HMODULE module, bool exactOnly) const;

  std::vector<TEntry> entries_;
};

// Registers a new, empty folder manager as the factory's singleton for the calling module, as the
// document set does before it names the folders; answers it.
Ref<IDirManager> RegisterDirManagerService();

}  // namespace ost
