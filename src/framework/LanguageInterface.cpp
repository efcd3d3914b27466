#include "framework/LanguageInterface.h"

#include <mutex>

namespace ost {
namespace {

std::mutex& AccessLock() {
  static std::mutex lock;
  return lock;
}

Ref<ILanguageAccess>& GlobalAccess() {
  static Ref<ILanguageAccess> access;
  return access;
}

}  // namespace

Ref<ILanguageAccess> GetLanguageAccess() {
  std::lock_guard<std::mutex> guard(AccessLock());
  return GlobalAccess();
}

void SetLanguageAccess(Ref<ILanguageAccess> access) {
  Ref<ILanguageAccess> old;
  {
    std::lock_guard<std::mutex> guard(AccessLock());
    old = GlobalAccess();
    GlobalAccess() = std::move(access);
  }
  // The old service is let go outside the lock: its destructor may call back in.
}

}  // namespace ost
