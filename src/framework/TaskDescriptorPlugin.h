// The base classes of task descriptors and task plug-ins, with neutral answers. A task plug-in
// publishes a task under a task GUID and, optionally, a category GUID, makes its descriptors and
// executes it; its descendants fill in what they offer.
#pragma once

#include "framework/InterfaceImp.h"
#include "framework/Plugins.h"
#include "framework/TaskDescriptorInt.h"

namespace ost {

class TTaskDescriptor : public Implements<TInterfacedObject, ITaskDescriptorInfo, ITaskDescriptor> {
  OST_CLASS(TTaskDescriptor, TInterfacedObject)

 public:
  // Empty.
  std::string GetCaption() override;
  // Empty.
  std::string GetHint() override;
  // 0.
  std::int32_t GetImageIndex() override;
  // A new empty list.
  Ref<IGUIDList> GetSupportedInterfaces() override;
  // False.
  bool GetInfo(const TGUID& context, std::uint8_t infoKind, void* info) override;
};

class TTaskDescriptorPlugin : public TInterfacedPlugin {
  OST_CLASS(TTaskDescriptorPlugin, TInterfacedPlugin)

 public:
  // The null GUID: no category.
  virtual TGUID GetCategoryGUID();
  // The null GUID: no task.
  virtual TGUID GetTaskGUID();
  // nullptr.
  virtual Ref<ITaskDescriptor> CreateCategoryDescriptor();
  // nullptr.
  virtual Ref<ITaskDescriptor> CreateTaskDescriptor();
  // False.
  virtual bool QueryTaskState();
  // False: nothing done.
  virtual bool Execute();
};

// True when Plugin serves a task of its own: a task GUID and no category GUID.
bool IsStandaloneTask(TTaskDescriptorPlugin& plugin);

// The editor's selection service from the interface factory; raises the factory's error when it is
// not registered.
Ref<IInterface> GetSelectionService();

}  // namespace ost
