#include "slideshow/PluginTask.h"

#include "framework/InterfaceFactoryInt.h"

namespace ost {

bool TPluginTaskDescriptor::GetInfo(const TGUID& context, std::uint8_t infoKind, void* info) {
  if (infoKind != 2) return TTaskDescriptor::GetInfo(context, infoKind, info);
  auto* record = static_cast<TTaskInfoRecord*>(info);
  if (!record || record->Size < kMinTaskInfoSize) return false;
  record->ImageIndex = -1;
  record->Reserved = -1;
  record->Caption = task_ ? task_->GetCaption() : std::string();
  record->Hint = task_ ? task_->GetHint() : std::string();
  record->Values[0] = 6;
  record->Values[1] = 1000;
  record->Values[2] = 0;
  record->Values[3] = 1;
  return true;
}

void TPluginTaskDescriptorPlugin::SetTask(Ref<IPluginTask> task, const TGUID& taskGUID) {
  task_ = std::move(task);
  taskGUID_ = taskGUID;
}

Ref<ITaskDescriptor> TPluginTaskDescriptorPlugin::CreateTaskDescriptor() {
  return Make<TPluginTaskDescriptor>(task_, taskGUID_);
}

bool TPluginTaskDescriptorPlugin::Execute() {
  if (task_) task_->Execute(0);
  return true;
}

void AddPluginTaskGUIDs(const Ref<IGUIDList>& list, std::uint32_t flags) {
  if (!list || (flags & 1) == 0) return;
  // Without the object plug-in registry there are no task plug-ins.
  if (!InterfaceFactoryAssigned() || !GetInterfaceFactory()->TryGet<IObjectPlugins>(HInstance())) return;
  TOwned<TPlugins> plugins(CollectObjectPlugins(TPluginTaskDescriptorPlugin::StaticClass()));
  for (int i = 0; plugins && i < plugins->GetCount(); ++i) {
    auto* plugin = dynamic_cast<TPluginTaskDescriptorPlugin*>(plugins->GetItem(i)->GetInstance());
    if (plugin && plugin->GetTask() && plugin->GetTask()->GetAnchorName() == kObjectAfterDefaultEditAnchor)
      list->Add(plugin->GetTaskGUID());
  }
}

}  // namespace ost
