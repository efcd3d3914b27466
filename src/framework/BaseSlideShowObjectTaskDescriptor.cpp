/*
 * Picks the objects a slide-show task acts on: the context alone in a new list when it is a
 * slide-show object, the context itself when it is an interface list, otherwise the selection
 * service's selected objects.
 */
#include "framework/BaseSlideShowObjectTaskDescriptor.h"

#include "framework/InterfaceFactoryInt.h"

namespace ost {
namespace {

bool SupportsIID(const Ref<IInterface>& obj, const TGUID& iid) {
  void* out = nullptr;
  if (!obj || obj->QueryInterface(iid, &out) != S_OK || !out) return false;
  // The successful query took a reference on the answer; only the yes/no result is kept, so that
  // reference is given back at once.
  static_cast<IInterface*>(out)->_Release();
  return true;
}

}  // namespace

Ref<IInterfaceList> TSlideShowObjectTaskDescriptorPlugin::GetTaskObjects(const Ref<IInterface>& context) {
  if (SupportsIID(context, kSlideShowObjectIID)) {
    Ref<IInterfaceList> single = Make<TInterfaceList>();
    single->Add(context);
    return single;
  }
  if (auto list = context.As<IInterfaceList>()) return list;
  const Ref<IInterface> service = GetInterfaceFactory()->FindInstance(kSelectionServiceGUID, HInstance());
  if (auto selection = service.As<IObjectSelection>()) return selection->GetSelectedObjects();
  return nullptr;
}

}  // namespace ost
