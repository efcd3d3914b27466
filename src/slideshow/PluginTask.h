// Plug-in tasks: a command an external plug-in offers on slide-show objects, shown with its own
// caption, hint and image. A task plug-in is registered as an object plug-in (Plugins.h) holding the
// plug-in's task and the task's GUID; tasks anchored after the default edit page become property
// pages of every object (AddPluginTaskGUIDs).
//
// Threads: main thread (menus, property pages).
#pragma once

#include <cstdint>
#include <string>

#include "framework/BaseSlideShowObjectTaskDescriptor.h"
#include "framework/GUIDListInt.h"
#include "framework/TaskDescriptorPlugin.h"
#include "imaging/Bitmap32Int.h"

namespace ost {

// The anchor of tasks that follow an object's default edit page.
inline constexpr const char* kObjectAfterDefaultEditAnchor = "ObjectAfterDefaultEditAnchor";

// What an external plug-in offers as a task.
class IPluginTask : public IInterface {
  OST_INTERFACE(IInterface, "{43009565-0731-48E5-966E-AD5EF57BD426}")
  virtual Ref<IBitmap32> GetImage() = 0;
  virtual std::string GetAnchorName() = 0;
  virtual std::string GetHint() = 0;
  virtual std::string GetCaption() = 0;
  // WindowHandle: the main window's, 0 without one.
  virtual void Execute(std::uintptr_t windowHandle) = 0;
};

// The record of information kind 2 of a task descriptor: Size first (at least 36), then what the
// descriptor fills.
struct TTaskInfoRecord {
  std::uint32_t Size = 0;
  std::int32_t ImageIndex = 0;
  std::int32_t Reserved = 0;
  std::string Caption;
  std::string Hint;
  std::int32_t Values[4] = {0, 0, 0, 0};
};
inline constexpr std::uint32_t kMinTaskInfoSize = 36;

class TPluginTaskDescriptor : public TTaskDescriptor {
  OST_CLASS(TPluginTaskDescriptor, TTaskDescriptor)

 public:
  TPluginTaskDescriptor() = default;
  TPluginTaskDescriptor(Ref<IPluginTask> task, const TGUID& taskGUID) : task_(std::move(task)), taskGUID_(taskGUID) {}

  // 18.
  std::int32_t GetImageIndex() override { return 18; }
  // Kind 2 (Info a TTaskInfoRecord): the task's caption and hint with the image index -1 (this
  // program has no tool bar whose images could hold the task's image); False for a record shorter
  // than 36 bytes. Other kinds as the base.
  bool GetInfo(const TGUID& context, std::uint8_t infoKind, void* info) override;

 private:
  Ref<IPluginTask> task_;
  TGUID taskGUID_{};
};

class TPluginTaskDescriptorPlugin : public TSlideShowObjectTaskDescriptorPlugin {
  OST_CLASS(TPluginTaskDescriptorPlugin, TSlideShowObjectTaskDescriptorPlugin)

 public:
  void SetTask(Ref<IPluginTask> task, const TGUID& taskGUID);
  const Ref<IPluginTask>& GetTask() const { return task_; }

  TGUID GetTaskGUID() override { return taskGUID_; }
  Ref<ITaskDescriptor> CreateCategoryDescriptor() override { return nullptr; }
  Ref<ITaskDescriptor> CreateTaskDescriptor() override;
  // Runs the task (with no main window: handle 0); True.
  bool Execute() override;

 private:
  Ref<IPluginTask> task_;
  TGUID taskGUID_{};
};

// With bit 0 of Flags: appends the task GUID of every registered plug-in task whose anchor is
// kObjectAfterDefaultEditAnchor, in registration order. Nothing without bit 0 or without a list.
void AddPluginTaskGUIDs(const Ref<IGUIDList>& list, std::uint32_t flags);

}  // namespace ost
