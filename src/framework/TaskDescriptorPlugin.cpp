/*
 * Gives the descriptor and plug-in base classes answers that offer nothing: empty texts, null
 * GUIDs, no descriptors and no action. A descendant overrides only what it provides.
 */
#include "framework/TaskDescriptorPlugin.h"

#include "framework/GUIDListImp.h"
#include "framework/InterfaceFactoryInt.h"

namespace ost {

std::string TTaskDescriptor::GetCaption() { return {}; }

std::string TTaskDescriptor::GetHint() { return {}; }

std::int32_t TTaskDescriptor::GetImageIndex() { return 0; }

Ref<IGUIDList> TTaskDescriptor::GetSupportedInterfaces() { return Make<TGUIDList>(); }

bool TTaskDescriptor::GetInfo(const TGUID&, std::uint8_t, void*) { return false; }

TGUID TTaskDescriptorPlugin::GetCategoryGUID() { return GUID_NULL; }

TGUID TTaskDescriptorPlugin::GetTaskGUID() { return GUID_NULL; }

Ref<ITaskDescriptor> TTaskDescriptorPlugin::CreateCategoryDescriptor() { return nullptr; }

Ref<ITaskDescriptor> TTaskDescriptorPlugin::CreateTaskDescriptor() { return nullptr; }

bool TTaskDescriptorPlugin::QueryTaskState() { return false; }

bool TTaskDescriptorPlugin::Execute() { return false; }

bool IsStandaloneTask(TTaskDescriptorPlugin& plugin) {
  // With a task GUID and a null category GUID this gives True; when both are set, or the task GUID
  // is null, it gives False.
  return plugin.GetCategoryGUID() == GUID_NULL && plugin.GetTaskGUID() != GUID_NULL;
}

Ref<IInterface> GetSelectionService() {
  // The factory is asked on every call and nothing is cached.
  return GetInterfaceFactory()->GetInstance(kSelectionServiceGUID, HInstance());
}

}  // namespace ost
