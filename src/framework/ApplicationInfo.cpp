#include "framework/ApplicationInfoInt.h"

namespace ost {

Ref<IApplicationInfo> GetApplicationInfo() { return GetService<IApplicationInfo>(); }

Ref<IApplicationInfo> FindApplicationInfo() {
  if (!InterfaceFactoryAssigned()) return nullptr;
  return GetInterfaceFactory()->TryGet<IApplicationInfo>();
}

}  // namespace ost
