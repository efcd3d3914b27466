/*
 * Both lookups ask the service registry for IApplicationInfo; they differ only in the helper they
 * call.
 */
#include "framework/ApplicationInfoInt.h"

#include "framework/ServiceLookup.h"

namespace ost {

Ref<IApplicationInfo> GetApplicationInfo() { return GetService<IApplicationInfo>(); }

Ref<IApplicationInfo> FindApplicationInfo() {
  return FindService<IApplicationInfo>();
}

}  // namespace ost
