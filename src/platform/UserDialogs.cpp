#include "platform/UserDialogs.h"

#include <utility>

#include "platform/GlobalReference.h"

namespace ost {
namespace {

TGlobalReference<IUserDialogs>& InstalledDialogs() {
  static TGlobalReference<IUserDialogs> dialogs;
  return dialogs;
}

}  // namespace

Ref<IUserDialogs> GetUserDialogs() {
  if (Ref<IUserDialogs> installed = InstalledDialogs().Get()) return installed;
  return Make<TSilentUserDialogs>();
}

void SetUserDialogs(Ref<IUserDialogs> dialogs) { InstalledDialogs().Set(std::move(dialogs)); }

}  // namespace ost
