/*
 * Connects external plug-in tasks and object glyphs to the editor's image lists. The main bar's
 * image list is reached from the interface factory's selection service through IMainBarWindow and
 * IBarManager. TaskImageIndex looks a task's image up there by its GUID string and adds it when
 * absent; TPluginTaskDescriptor::GetInfo uses it to fill kind-2 records.
 * TPluginTaskDescriptorPlugin holds a task and its GUID, hands both to each descriptor it creates,
 * and runs the task. RegisterObjectGlyphs loads each object kind's PNG glyph into the image-list
 * service; it is queued to run after initialization.
 */
#include "slideshow/PluginTask.h"

#include "editing/ImageListInt.h"
#include "framework/AfterInitialization.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/ServiceLookup.h"
#include "imaging/Bitmap32Tools.h"
#include "slideshow/SlideShowObjectImp.h"
#include "framework/TaskDescriptorPlugin.h"

namespace ost {

Ref<IBarManager> GetMainBarManager(const Ref<IInterface>& context) {
  // A non-null context returns nil at once, so only the default call reaches the selection
  // service.
  if (context || !InterfaceFactoryAssigned()) return nullptr;
  const Ref<IInterface> selection = GetInterfaceFactory()->FindInstance(kSelectionServiceGUID, HInstance());
  const Ref<IMainBarWindow> window = selection.As<IMainBarWindow>();
  return window ? window->GetBarManager() : nullptr;
}

Ref<ISubImageList> GetBarImageList() {
  const Ref<IBarManager> bars = GetMainBarManager();
  return bars ? bars->GetImages() : nullptr;
}

std::int32_t FindBarImageIndex(const std::string& name) {
  const Ref<ISubImageList> images = GetBarImageList();
  return images ? images->IndexOfName(name) : -1;
}

namespace {

// The index of the task's image in the main bar image list, adding the image under Name when the
// list has none of that name; -1 without a list, or without an image to add.
std::int32_t TaskImageIndex(const Ref<IPluginTask>& task, const std::string& name) {
  const Ref<ISubImageList> images = GetBarImageList();
  if (!images) return -1;
  const std::int32_t index = images->IndexOfName(name);
  // An existing entry wins, so the image is added under a given name at most once; without a task
  // there is nothing to add.
  if (index >= 0 || !task) return index;
  const Ref<IBitmap32> image = task->GetImage();
  const Ref<IImageList> provider = images->GetImageProvider();
  // A name without an image in the service would only give a black cell.
  if (!image || !provider || provider->Add(image, name) < 0) return -1;
  // The new index comes from the name list, after the provider has taken the bitmap under the same
  // name.
  return images->AddName(name);
}

}  // namespace

bool TPluginTaskDescriptor::GetInfo(const TGUID& context, std::uint8_t infoKind, void* info) {
  // Only kind 2 is filled here; every other kind goes to the base descriptor unchanged.
  if (infoKind != 2) return TTaskDescriptor::GetInfo(context, infoKind, info);
  auto* record = static_cast<TTaskInfoRecord*>(info);
  // A null record or one whose Size is below kMinTaskInfoSize is refused without writing to it.
  if (!record || record->Size < kMinTaskInfoSize) return false;
  record->ImageIndex = TaskImageIndex(task_, taskGUID_.ToString());
  record->Reserved = -1;
  // Without a task, caption and hint are empty strings and the image index comes only from a
  // lookup by GUID.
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
  // The task gets window handle 0, and the result is True whether or not a task is set.
  if (task_) task_->Execute(0);
  return true;
}

void AddPluginTaskGUIDs(const Ref<IGUIDList>& list, std::uint32_t flags) {
  if (!list || (flags & 1) == 0) return;
  // Without the object plug-in registry there are no task plug-ins.
  if (!InterfaceFactoryAssigned() || !FindService<IObjectPlugins>()) return;
  // The collection may be null, which the loop condition covers.
  TOwned<TPlugins> plugins(CollectObjectPlugins(TPluginTaskDescriptorPlugin::StaticClass()));
  for (int i = 0; plugins && i < plugins->GetCount(); ++i) {
    // Entries of other classes are skipped by the dynamic_cast.
    auto* plugin = dynamic_cast<TPluginTaskDescriptorPlugin*>(plugins->GetItem(i)->GetInstance());
    if (plugin && plugin->GetTask() && plugin->GetTask()->GetAnchorName() == kObjectAfterDefaultEditAnchor)
      list->Add(plugin->GetTaskGUID());
  }
}

void RegisterObjectGlyphs() {
  if (!InterfaceFactoryAssigned()) return;
  const Ref<IBaseImageList> images = FindService<IBaseImageList>();
  if (!images) return;
  const TPlugins& kinds = SlideShowObjectClasses();
  for (int i = 0; i < kinds.GetCount(); ++i) {
    const TPluginClass cls = kinds.GetItem(i)->PluginClass();
    // A kind without a class, or whose resource is not found, is skipped and the loop goes on with
    // the next kind.
    if (!cls) continue;
    // The glyph name of the kind's objects (TSlideShowObject::GetGlyphName).
    const std::string name = cls->ClassName() + "Glyph";
    const Ref<IBitmap32> glyph = LoadBitmap32FromResource(HInstance(), name, ".png", dmBlend);
    if (!glyph) continue;
    glyph->SetResamplerIndex(kResamplerLanczos);
    images->Add(glyph, name);
  }
}

// Registration is deferred because the glyphs need the object kinds and the image-list service to
// exist first.
void InitObjectGlyphsModule() { GetAfterInitialization()->AddProc(&RegisterObjectGlyphs); }

}  // namespace ost
