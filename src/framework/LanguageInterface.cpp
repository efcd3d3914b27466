/*
 * Holds the program-wide language access in one lazily built global reference; SetLanguageAccess
 * reports whether a non-null access is set before storing it.
 */
#include "framework/LanguageInterface.h"

#include <utility>

#include "platform/GlobalReference.h"

namespace ost {
namespace {

TGlobalReference<ILanguageAccess>& GlobalAccess() {
  static TGlobalReference<ILanguageAccess> access;
  return access;
}

}  // namespace

Ref<ILanguageAccess> GetLanguageAccess() { return GlobalAccess().Get(); }

void SetLanguageAccess(Ref<ILanguageAccess> access) {
  ReportHookSet(kLanguageAccessHook, static_cast<bool>(access));
  GlobalAccess().Set(std::move(access));
}

}  // namespace ost
