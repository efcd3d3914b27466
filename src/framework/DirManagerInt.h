// Named folders ("HomeDir", "DataDir", the effect-preset folders), per module or for every module.
//
// Threads: no lock: the folders are set on the main thread at start-up; afterwards GetDir only
// reads and may come from any thread, SetDir belongs to the main thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/Interface.h"

namespace ost {

class IDirManager : public IInterface {
  OST_INTERFACE(IInterface, "{2868376B-C9B3-4323-8AB5-F8143BC5F898}")
  // The folder stored for Key (without regard to case) and Module, else the one stored for every
  // module (module 0); empty when there is none.
  virtual std::string GetDir(std::string_view key, HMODULE module) = 0;
  // Stores Dir, with a trailing path delimiter, for Key and exactly that Module (0: every module).
  // An empty Dir deletes the entry of exactly that Module.
  virtual void SetDir(std::string_view key, std::string_view dir, HMODULE module) = 0;
};

// The named-folder service of the interface factory, as registered for the calling module (else for
// any module); raises "Interface konnte nicht erstellt werden. (%s)" when none is registered.
Ref<IDirManager> GetDirManager(HMODULE module = HInstance());

}  // namespace ost
