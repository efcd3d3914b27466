/*
 * Implements the plug-in registries. TPlugins keeps TPluginListItem entries that hold a plug-in
 * class, enter it in the name-to-class registry and create its instance on demand. A second,
 * process-wide list holds plug-in objects tagged with their module, behind the IObjectPlugins
 * service. The free helpers reach that service and look only at records of the calling module's
 * HInstance. They match by class name to avoid duplicates, and by inheritance to find or collect
 * plug-ins. Lists that only borrow items or plug-ins turn off their owning flags, so freeing them
 * frees nothing shared.
 */
#include "framework/Plugins.h"

#include "framework/AfterInitialization.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/InterfaceImp.h"
#include "platform/StringUtils.h"

namespace ost {

// ---- TInterfacedPlugin

HRESULT TInterfacedPlugin::QueryInterface(const TGUID& iid, void** obj) noexcept {
  return AnswerOwnInterface<IInterfaceListProvider>(this, iid, obj);
}

Ref<IInterfaceList> TInterfacedPlugin::GetInterfaceList(int, const Ref<IInterfaceList>& list) {
  // Param is ignored here; the given list is returned as is, or else a new empty one.
  return list ? list : Ref<IInterfaceList>(Make<TInterfaceList>());
}

void TInterfacedPlugin::SetRefCounted(bool value) {
  // A count that drops to 0 here frees nothing (as after construction): the next reference taken
  // and given back does.
  if (value)
    DropOwnerUnit();
  else
    TakeOwnerUnit();
}

void TInterfacedPlugin::AfterConstruction() {
  TPlugin::AfterConstruction();
  EndConstruction();
}

void TInterfacedPlugin::BeforeDestruction() {
  // The reference check runs before the base tears anything down.
  CheckNotReferenced(ClassName());
  TPlugin::BeforeDestruction();
}

// ---- TPluginListItem

TPluginListItem::TPluginListItem(TPluginClass cls, bool registerClass) : pluginClass_(cls) {
  // Only the item that actually entered the class sets registered_. A second item for a name
  // already known therefore never takes that class out when it is freed.
  if (registerClass && cls && !GetClass(cls->ClassName())) {
    RegisterClass(cls);
    registered_ = true;
  }
}

TPluginListItem* TPluginListItem::CreateForInstance(TPlugin* instance, bool registerClass) {
  auto* item = New<TPluginListItem>(instance ? instance->PluginClass() : nullptr, registerClass);
  item->instance_ = instance;
  return item;
}

TPlugin* TPluginListItem::GetInstance() {
  if (!instance_ && pluginClass_) {
    TObject* obj = pluginClass_->Create();
    instance_ = dynamic_cast<TPlugin*>(obj);
    // An object that is not a TPlugin is freed and nullptr returned; the next call tries again.
    if (!instance_ && obj) obj->Free();
  }
  return instance_;
}

void TPluginListItem::ReleaseInstance() {
  if (!instance_) return;
  instance_->Free();  // raises and keeps both when the instance is still referenced
  instance_ = nullptr;
}

void TPluginListItem::Detach() {
  registered_ = false;
  instance_ = nullptr;
  pluginClass_ = nullptr;
}

void TPluginListItem::BeforeDestruction() {
  ReleaseInstance();
  // Unregistering only when this item registered keeps one item from removing another's entry.
  if (registered_) {
    UnRegisterClass(pluginClass_);
    registered_ = false;
  }
}

// ---- TPlugins

void TPlugins::RegisterPlugin(TClass cls) {
  const TPluginClass pluginClass = AsPluginClass(cls);
  // Duplicates are found by name, so a different class that shares a registered name is refused
  // too.
  if (!pluginClass || IsRegistered(cls)) return;
  items_.Add(New<TPluginListItem>(pluginClass, true));
}

bool TPlugins::IsRegistered(TClass cls) const {
  return cls && FindPluginClass(cls->ClassName()) != nullptr;
}

void TPlugins::AddInstance(TPlugin* plugin) {
  if (plugin) items_.Add(TPluginListItem::CreateForInstance(plugin, false));
}

void TPlugins::UnregisterPlugin(TClass cls) {
  // Walking backwards keeps the indices still to visit valid after each delete; the match is by
  // class identity, not by name.
  for (int i = GetCount() - 1; i >= 0; --i)
    if (GetItem(i)->PluginClass() == cls) items_.Delete(i);
}

TPluginListItem* TPlugins::FindPlugin(std::string_view className) const {
  for (int i = 0; i < GetCount(); ++i) {
    TPluginListItem* item = GetItem(i);
    if (item->PluginClass() && item->PluginClass()->ClassNameIs(className)) return item;
  }
  return nullptr;
}

TPluginClass TPlugins::FindPluginClass(std::string_view className) const {
  const TPluginListItem* item = FindPlugin(className);
  return item ? item->PluginClass() : nullptr;
}

TPlugins* TPlugins::FindPluginsOfClassAs(TClass base, TClass listClass) const {
  TPlugins* found = nullptr;
  for (int i = 0; i < GetCount(); ++i) {
    TPluginListItem* item = GetItem(i);
    // Items without a class, and classes outside base, are skipped. The result list is made only
    // at the first match, so no match gives nullptr.
    if (!item->PluginClass() || !item->PluginClass()->InheritsFrom(base)) continue;
    if (!found) {
      TObject* obj = listClass ? listClass->Create() : nullptr;
      found = dynamic_cast<TPlugins*>(obj);
      // A listClass that is not a TPlugins class falls back to a plain TPlugins.
      if (!found) {
        if (obj) obj->Free();
        found = New<TPlugins>();
      }
      // The items stay the registry's.
      found->items_.SetOwnsObjects(false);
    }
    found->items_.Add(item);
  }
  return found;
}

void TPlugins::Sort() {
  items_.Sort([](TObject* a, TObject* b) {
    const auto* x = static_cast<TPluginListItem*>(a);
    const auto* y = static_cast<TPluginListItem*>(b);
    // Items without a class sort as if their caption were empty.
    return CompareText(x->PluginClass() ? x->PluginClass()->GetCaption() : std::string(),
                       y->PluginClass() ? y->PluginClass()->GetCaption() : std::string());
  });
}

void TPlugins::CustomSort(const TPluginListCompare& compare) {
  items_.Sort([&compare](TObject* a, TObject* b) {
    return compare(static_cast<TPluginListItem*>(a), static_cast<TPluginListItem*>(b));
  });
}

void TPlugins::BeforeDestruction() {
  // Only a list that owns its items may change them: a list from FindPluginsOfClass shares them.
  if (!items_.GetOwnsObjects()) return;
  if (!ownsPlugins_)
    for (int i = 0; i < GetCount(); ++i) GetItem(i)->Detach();
  items_.Clear();
}

// ---- THandleObjectList, TObjectPlugins

THandleObjectRecord& THandleObjectList::Record(int index) {
  // Example: with three records, index 3 or -1 raises EListError.
  if (index < 0 || index >= GetCount())
    throw EListError(Format("Listenindex überschreitet das Maximum (%d)", {std::to_string(index)}));
  return *records_[static_cast<std::size_t>(index)];
}

THandleObjectRecord* THandleObjectList::Add(TObject* obj, HMODULE module) {
  // Each record sits in its own allocation, so the pointer Add answers stays valid when the vector
  // grows, until that record is deleted.
  records_.push_back(std::make_unique<THandleObjectRecord>(THandleObjectRecord{obj, module}));
  return records_.back().get();
}

void THandleObjectList::Delete(int index) {
  // Called only for its range check, so a bad index raises before erase.
  Record(index);
  records_.erase(records_.begin() + index);
}

void THandleObjectList::Remove(TObject* obj) {
  const int index = IndexOf(obj);
  // Only the first record of obj goes; an absent obj is ignored.
  if (index >= 0) Delete(index);
}

int THandleObjectList::IndexOf(TObject* obj) {
  for (int i = 0; i < GetCount(); ++i)
    if (records_[static_cast<std::size_t>(i)]->Obj == obj) return i;
  return -1;
}

TObject* THandleObjectList::GetObject(int index, HMODULE module) {
  const THandleObjectRecord& r = Record(index);
  // Module 0 matches any record. A record of module A asked for with A or 0 gives its object;
  // asked for with B it gives nullptr.
  return module != 0 && module != r.Module ? nullptr : r.Obj;
}

void THandleObjectList::SetItem(int index, TObject* obj, HMODULE module) {
  THandleObjectRecord& r = Record(index);
  r.Obj = obj;
  r.Module = module;
}

TObjectPlugins::TObjectPlugins() : list_(Make<THandleObjectList>()) {}

// ---- Helpers

namespace {

Ref<IHandleObjectList> ModuleList() { return GetService<IObjectPlugins>()->GetObjectList(); }

}  // namespace

void RegisterObjectPlugins() {
  // When an instance for this IID and HInstance is already found, nothing more is registered.
  if (GetInterfaceFactory()->FindInstance(IObjectPlugins::IID, HInstance())) return;
  RegisterSingletonInterface<IObjectPlugins>(QueryAs<IInterface>(New<TObjectPlugins>()));
}

void InitObjectPluginsModule() {
  if (InterfaceFactoryAssigned())
    RegisterObjectPlugins();
  else
    GetAfterInitialization()->AddProc(&RegisterObjectPlugins);
}

bool HasObjectPluginOfClass(const Ref<IObjectPlugins>& objectPlugins, TClass pluginClass) {
  if (!objectPlugins || !pluginClass) return false;
  const Ref<IHandleObjectList> list = objectPlugins->GetObjectList();
  for (int i = 0; i < list->GetCount(); ++i) {
    TObject* obj = list->GetObject(i, HInstance());
    // The match is by exact class name, not inheritance, and only this module's records are seen.
    if (obj && obj->ClassType()->ClassNameIs(pluginClass->ClassName())) return true;
  }
  return false;
}

bool AddObjectPluginOnce(TPlugin* plugin) {
  if (!plugin) return false;
  const Ref<IObjectPlugins> objectPlugins = GetService<IObjectPlugins>();
  if (HasObjectPluginOfClass(objectPlugins, plugin->ClassType())) return false;
  objectPlugins->GetObjectList()->Add(plugin, HInstance());
  return true;
}

bool RegisterObjectPlugin(TPlugin* plugin) {
  if (!AddObjectPluginOnce(plugin)) return false;
  if (!GetClass(plugin->ClassName())) RegisterClass(plugin->ClassType());
  return true;
}

bool RegisterObjectPluginClass(TClass pluginClass) {
  TObject* obj = pluginClass ? pluginClass->Create() : nullptr;
  auto* plugin = dynamic_cast<TPlugin*>(obj);
  if (!plugin) {
    if (obj) obj->Free();
    return false;
  }
  // A plug-in refused as a duplicate is freed here, since nothing else holds it.
  if (RegisterObjectPlugin(plugin)) return true;
  plugin->Free();
  return false;
}

void UnregisterObjectPlugin(TClass pluginClass, bool freeIt) {
  if (!pluginClass) return;
  const Ref<IHandleObjectList> list = ModuleList();
  // Backwards, so deleting a record does not shift the ones still to check.
  for (int i = list->GetCount() - 1; i >= 0; --i) {
    TObject* obj = list->GetObject(i, HInstance());
    if (!obj || !obj->ClassType()->ClassNameIs(pluginClass->ClassName())) continue;
    list->Delete(i);
    if (freeIt) obj->Free();
  }
}

TPlugins* CollectObjectPlugins(TClass pluginClass, TClass listClass) {
  TObject* made = listClass ? listClass->Create() : nullptr;
  auto* result = dynamic_cast<TPlugins*>(made);
  if (!result) {
    if (made) made->Free();
    result = New<TPlugins>();
  }
  // With OwnsPlugins false, destroying the result detaches its items instead of freeing the
  // plug-ins it borrows from the process-wide list.
  result->SetOwnsPlugins(false);
  if (!AsPluginClass(pluginClass)) return result;
  const Ref<IHandleObjectList> list = ModuleList();
  for (int i = 0; i < list->GetCount(); ++i)
    if (auto* plugin = dynamic_cast<TPlugin*>(list->GetObject(i, HInstance())); plugin && plugin->InheritsFrom(pluginClass))
      result->AddInstance(plugin);
  return result;
}

bool TryFindObjectPlugin(TClass pluginClass, TPlugin*& plugin) {
  plugin = nullptr;
  if (!AsPluginClass(pluginClass) || !InterfaceFactoryAssigned()) return false;
  // TryGet lets a missing service end the search with false.
  const Ref<IObjectPlugins> objectPlugins = GetInterfaceFactory()->TryGet<IObjectPlugins>(HInstance());
  if (!objectPlugins) return false;
  const Ref<IHandleObjectList> list = objectPlugins->GetObjectList();
  for (int i = 0; i < list->GetCount(); ++i)
    if (auto* p = dynamic_cast<TPlugin*>(list->GetObject(i, HInstance())); p && p->InheritsFrom(pluginClass)) {
      plugin = p;
      return true;
    }
  return false;
}

TPlugin* FindObjectPlugin(TClass pluginClass) {
  TPlugin* plugin;
  // TryFindObjectPlugin sets plugin to nullptr before any early return, so it is always
  // initialized here.
  TryFindObjectPlugin(pluginClass, plugin);
  return plugin;
}

}  // namespace ost
