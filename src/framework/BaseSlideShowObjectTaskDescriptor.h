// Task plug-ins for slide-show objects: which objects a task applies to, given where it was invoked.
#pragma once

#include "framework/TaskDescriptorPlugin.h"

namespace ost {

class TSlideShowObjectTaskDescriptorPlugin : public TTaskDescriptorPlugin {
  OST_CLASS(TSlideShowObjectTaskDescriptorPlugin, TTaskDescriptorPlugin)

 public:
  // A slide-show object alone in a new list; an interface list as it is; for anything else the
  // objects the editor's selection service has selected, or nullptr when no selection service is
  // registered or it offers no selection.
  virtual Ref<IInterfaceList> GetTaskObjects(const Ref<IInterface>& context);
};

}  // namespace ost
