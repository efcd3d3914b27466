// Plug-in tasks and object glyphs.
//
// Plug-in tasks: a command an external plug-in offers on slide-show objects, shown with its own
// caption, hint and image. A task plug-in is registered as an object plug-in (Plugins.h) holding the
// plug-in's task and the task's GUID; tasks anchored after the default edit page become property
// pages of every object (AddPluginTaskGUIDs).
//
// A task's image goes into the image list of the main window's tool bars, once, under the task GUID
// in string form with braces; the window is reached through the editor's selection service, which
// answers it as IMainBarWindow, so that everything here runs without a display behind interfaces.
//
// Object glyphs: every registered object kind shows the picture the program carries as the PNG
// resource "<class name>Glyph" (drawn at build time by tools/make_object_glyphs.cpp); the image-list
// service holds them under that name (TSlideShowObject::GetGlyph).
//
// Threads: main thread (menus, property pages).
#pragma once

#include <cstdint>
#include <string>

#include "framework/BaseSlideShowObjectTaskDescriptor.h"
#include "framework/GUIDListInt.h"
#include "framework/TaskDescriptorPlugin.h"
#include "editing/SubImageList.h"
#include "imaging/Bitmap32Int.h"

namespace ost {

// The anchor of tasks that follow an object's default edit page.
inline constexpr const char* kObjectAfterDefaultEditAnchor = "ObjectAfterDefaultEditAnchor";

// The tool-bar manager of a window: its image list, from which bars and menus take their images by
// name.
class IBarManager : public IInterface {
  OST_INTERFACE(IInterface, "{1ED8B8C0-6B0F-4D5F-AE6A-D2190A1B6764}")
  // nil when the bars have no image list.
  virtual Ref<ISubImageList> GetImages() = 0;
};

// The main window as the selection service offers it: its tool-bar manager.
class IMainBarWindow : public IInterface {
  OST_INTERFACE(IInterface, "{2ED192D6-F1CA-43CE-A836-E500B439C89E}")
  // nil when the window has no bars.
  virtual Ref<IBarManager> GetBarManager() = 0;
};

// The main window's bar manager: through the selection service registered with the interface factory
// and its IMainBarWindow. nil with a Context (bars of other windows are not reached this way) or when
// any step is missing.
Ref<IBarManager> GetMainBarManager(const Ref<IInterface>& context = nullptr);
// The image list of that bar manager; nil when there is none.
Ref<ISubImageList> GetBarImageList();
// The index of the image named Name in that list (without regard to case); -1 without a list or
// such an image.
std::int32_t FindBarImageIndex(const std::string& name);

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
  // Kind 2 (Info a TTaskInfoRecord): the index of the task's image in the main bar image list (the
  // image named by the task GUID; when missing, the task's image is added under that name once and
  // its new index taken; -1 without a list or an image), then -1, the task's caption and hint and
  // the values 6, 1000, 0, 1. False for a record shorter than 36 bytes. Other kinds as the base.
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

// Adds the glyph of every object kind registered with SlideShowObjectClasses to the image-list
// service, under "<class name>Glyph", drawn with the Lanczos resampler when scaled. A kind whose
// glyph the program does not carry gets no entry; the others are still added. Nothing without the
// service.
void RegisterObjectGlyphs();
// Queues RegisterObjectGlyphs in the after-initialization queue (once the object kinds and the
// image-list service are there).
void InitObjectGlyphsModule();

}  // namespace ost
