#include "platform/UserDialogs.h"

#include <mutex>
#include <utility>

namespace ost {
namespace {

std::mutex& DialogsLock() {
  static std::mutex lock;
  return lock;
}

Ref<IUserDialogs>& InstalledDialogs() {
  static Ref<IUserDialogs> dialogs;
  return dialogs;
}

}  // namespace

Ref<IUserDialogs> GetUserDialogs() {
  {
    std::lock_guard<std::mutex> guard(DialogsLock());
    if (InstalledDialogs()) return InstalledDialogs();
  }
  return Make<TSilentUserDialogs>();
}

void SetUserDialogs(Ref<IUserDialogs> dialogs) {
  Ref<IUserDialogs> old;
  {
    std::lock_guard<std::mutex> guard(DialogsLock());
    old = std::exchange(InstalledDialogs(), std::move(dialogs));
  }
  // The old dialogs go outside the lock: a destructor may call back in.
}

}  // namespace ost
