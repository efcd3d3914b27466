// Looking up a service that the start-up is to register where the caller can go on without it (no
// icon, no cache, a directly made bitmap). GetService (framework/InterfaceFactoryInt.h) raises instead;
// a service that may be missing by design is looked up silently with IInterfaceFactory::TryGet.
//
// Threads: any, as the factory's lookups.
#pragma once

#include <string>

#include "framework/InterfaceFactoryInt.h"

namespace ost {

// Writes "Interface konnte nicht erstellt werden. (%s)" with the interface's name to stderr, once per
// interface in a process, so that a registration the start-up missed shows once instead of staying
// silent.
void ReportMissingService(const TGUID& iid, const std::string& typeName);
// The same for a process-wide hook that no start-up module answered (Name: the hook's type, as the
// code spells it): the text once per hook and process on stderr.
void ReportMissingAnswer(const std::string& name);

// The global factory's implementation of I, or nil; a missing registration (or no factory at all) is
// reported once (ReportMissingService).
template <class I>
Ref<I> FindService(HMODULE module = HInstance()) {
  Ref<I> r;
  const Ref<IInterfaceFactory> factory = GetInterfaceFactory();
  if (!factory || !factory->TryGetInterface(I::IID, r.put(), module)) {
    ReportMissingService(I::IID, InterfaceTypeName<I>());
    return nullptr;
  }
  return r;
}

}  // namespace ost
