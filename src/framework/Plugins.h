// Plug-in classes and their registries.
//
// A plug-in is a class derived from TPlugin that describes itself through class functions (caption,
// description, copyright, version: static members, dispatched through its metaclass TPluginClass) and
// has a virtual constructor. TPlugins is a registry of such classes that lists them, sorts them by
// caption and creates instances on first use. The process-wide list of plug-in objects
// (IObjectPlugins) holds plug-in instances by module.
//
//   class TMyEffect : public TPlugin {
//     OST_CLASS(TMyEffect, TPlugin)
//    public:
//     static std::string GetCaption() { return "Mein Effekt"; }
//   };
//   plugins.RegisterPlugin(TMyEffect::StaticClass());
//
// Threads: no lock: plug-in classes are registered at start-up and the registries and plug-in
// object lists are used on the main thread; only counting is safe from any thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Interface.h"
#include "platform/InterfaceList.h"
#include "platform/ObjectList.h"
#include "platform/Persistent.h"

namespace ost {

struct TPluginVersion {
  std::string Version;
  // A second text that no class fills.
  std::string Info;
};

// The metaclass of plug-in classes: the class functions, answered by the class's statics.
class TPluginClassInfo : public TClassInfo {
 public:
  using TClassInfo::TClassInfo;
  virtual std::string GetCaption() const = 0;
  virtual std::string GetCopyright() const = 0;
  virtual std::string GetDescription() const = 0;
  virtual TPluginVersion GetVersion() const = 0;
};
using TPluginClass = const TPluginClassInfo*;

// Base is TPluginClassInfo or a metaclass of plug-in kinds derived from it that adds class functions.
template <class T, class Base = TPluginClassInfo>
class TPluginMeta : public Base {
 public:
  using Base::Base;
  std::string GetCaption() const override { return T::GetCaption(); }
  std::string GetCopyright() const override { return T::GetCopyright(); }
  std::string GetDescription() const override { return T::GetDescription(); }
  TPluginVersion GetVersion() const override { return T::GetVersion(); }
};

// The plug-in class of a class reference; nullptr when Cls is nil or no plug-in class.
inline TPluginClass AsPluginClass(TClass cls) { return dynamic_cast<TPluginClass>(cls); }

class TPlugin : public TPersistent {
  OST_CLASS(TPlugin, TPersistent)

 public:
  template <class T>
  using ClassFunctions = TPluginMeta<T>;

  // Plug-ins copy nothing.
  void Assign(TPersistent*) override {}

  // Class functions; a plug-in class redefines the ones it fills.
  static std::string GetCaption() { return {}; }
  static std::string GetCopyright() { return {}; }
  static std::string GetDescription() { return {}; }
  static TPluginVersion GetVersion() { return {}; }

  // The object's own class, through which the class functions dispatch.
  TPluginClass PluginClass() const { return static_cast<TPluginClass>(ClassType()); }
};

class IInterfaceListProvider : public IInterface {
  OST_INTERFACE(IInterface, "{BF455BD7-F49E-427A-82A7-573D2A206B3C}")
  // List when it is assigned, else a new empty list; descendants add the interfaces they offer
  // for Param.
  virtual Ref<IInterfaceList> GetInterfaceList(int param, const Ref<IInterfaceList>& list) = 0;
};

// A plug-in that implements interfaces. It starts owned by its creator (count 1, RefCounted False)
// until SetRefCounted(True) hands it to reference counting; freeing it while references remain
// raises the still-referenced error.
class TInterfacedPlugin : public TPlugin, public IInterfaceListProvider, public TRefCounted {
  OST_CLASS(TInterfacedPlugin, TPlugin)

 public:
  TInterfacedPlugin() : TRefCounted(true) {}

  HRESULT QueryInterface(const TGUID& iid, void** obj) noexcept override;
  OST_REF_COUNTED
  Ref<IInterfaceList> GetInterfaceList(int param, const Ref<IInterfaceList>& list) override;

  bool RefCounted() const { return !OwnerManaged(); }
  // True gives the owner's unit up (the last reference then frees the object); False takes it back.
  // Neither frees the object.
  void SetRefCounted(bool value);

  void AfterConstruction() override;
  void BeforeDestruction() override;
};

// One entry of a class registry: the class and, once asked for, its instance.
class TPluginListItem : public TPersistent {
  OST_CLASS(TPluginListItem, TPersistent)

 public:
  // Register enters the class in the name-to-class registry (when no class of that name is there);
  // the item takes it out again when it is freed.
  TPluginListItem(TPluginClass cls, bool registerClass);
  // The item owns Instance.
  static TPluginListItem* CreateForInstance(TPlugin* instance, bool registerClass);

  // Created with the class's virtual constructor on the first call.
  TPlugin* GetInstance();
  void ReleaseInstance();
  // Forgets class and instance without freeing or unregistering anything.
  void Detach();

  bool Registered() const { return registered_; }
  TPlugin* Instance() const { return instance_; }
  TPluginClass PluginClass() const { return pluginClass_; }

  void BeforeDestruction() override;

 private:
  bool registered_ = false;
  TPlugin* instance_ = nullptr;
  TPluginClass pluginClass_ = nullptr;
};

using TPluginListCompare = std::function<int(TPluginListItem* a, TPluginListItem* b)>;

// A registry of plug-in classes, in registration order.
class TPlugins : public TPersistent {
  OST_CLASS(TPlugins, TPersistent)

 public:
  TPlugins() = default;

  virtual bool IsPluginList() const { return true; }
  // Adds Cls unless a class of the same name (without regard to case) is registered; classes that
  // are no plug-in classes are ignored.
  void RegisterPlugin(TClass cls);
  bool IsRegistered(TClass cls) const;
  // Appends an item for an existing instance (owned by the item), not entered in the class registry.
  void AddInstance(TPlugin* plugin);
  // Deletes every item whose class is exactly Cls.
  void UnregisterPlugin(TClass cls);
  TPluginClass FindPluginClass(std::string_view className) const;
  TPluginListItem* FindPlugin(std::string_view className) const;
  int GetCount() const { return items_.GetCount(); }
  TPluginListItem* GetItem(int index) const { return static_cast<TPluginListItem*>(items_.GetItem(index)); }

  // A new list (freed by the caller) sharing the items of every class that inherits from Base, in
  // registration order; nullptr when none matches. ListClass, a TPlugins class, gives its class.
  TPlugins* FindPluginsOfClass(TClass base) const { return FindPluginsOfClassAs(base, TPlugins::StaticClass()); }
  TPlugins* FindPluginsOfClassAs(TClass base, TClass listClass) const;

  // By caption, without regard to case.
  virtual void Sort();
  virtual void CustomSort(const TPluginListCompare& compare);

  bool GetOwnsPlugins() const { return ownsPlugins_; }
  void SetOwnsPlugins(bool value) { ownsPlugins_ = value; }

  // Without OwnsPlugins the items are detached first, so that no instance is freed and no class
  // unregistered.
  void BeforeDestruction() override;

 private:
  TObjectList items_{true};
  bool ownsPlugins_ = true;
};

// The process-wide list of plug-in objects.
struct THandleObjectRecord {
  TObject* Obj = nullptr;
  HMODULE Module = 0;
};

class IHandleObjectList : public IInterface {
  OST_INTERFACE(IInterface, "{68B2152C-4D6B-4C25-B7C7-201835E4708B}")
  virtual THandleObjectRecord* Add(TObject* obj, HMODULE module) = 0;
  virtual void Delete(int index) = 0;
  virtual void Remove(TObject* obj) = 0;
  virtual int IndexOf(TObject* obj) = 0;
  virtual int GetCount() = 0;
  // The record's object; nullptr when Module is not 0 and differs from the record's module.
  virtual TObject* GetObject(int index, HMODULE module) = 0;
  virtual void SetItem(int index, TObject* obj, HMODULE module) = 0;
};

class IObjectPlugins : public IInterface {
  OST_INTERFACE(IInterface, "{44C8685D-0A02-479C-BD1B-21AF17D62E5D}")
  virtual Ref<IHandleObjectList> GetObjectList() = 0;
};

// Records of objects and their modules; the objects are not owned.
class THandleObjectList : public Implements<TInterfacedObject, IHandleObjectList> {
  OST_CLASS(THandleObjectList, TInterfacedObject)

 public:
  THandleObjectRecord* Add(TObject* obj, HMODULE module) override;
  void Delete(int index) override;
  void Remove(TObject* obj) override;
  int IndexOf(TObject* obj) override;
  int GetCount() override { return static_cast<int>(records_.size()); }
  TObject* GetObject(int index, HMODULE module) override;
  void SetItem(int index, TObject* obj, HMODULE module) override;

 private:
  THandleObjectRecord& Record(int index);
  std::vector<std::unique_ptr<THandleObjectRecord>> records_;
};

class TObjectPlugins : public Implements<TInterfacedObject, IObjectPlugins> {
  OST_CLASS(TObjectPlugins, TInterfacedObject)

 public:
  TObjectPlugins();
  Ref<IHandleObjectList> GetObjectList() override { return list_; }

 private:
  Ref<IHandleObjectList> list_;
};

// Helpers over the IObjectPlugins singleton of the program's module; they look only at records of
// that module.
// Registers a TObjectPlugins singleton unless one is there.
void RegisterObjectPlugins();
// The module's start-up: RegisterObjectPlugins now when the factory exists, else queued in the
// after-initialization queue.
void InitObjectPluginsModule();
bool HasObjectPluginOfClass(const Ref<IObjectPlugins>& objectPlugins, TClass pluginClass);
// Adds Plugin unless a plug-in of its class name is present; True when added.
bool AddObjectPluginOnce(TPlugin* plugin);
// As AddObjectPluginOnce; an added plug-in's class is also entered in the class registry when no
// class of that name is known there.
bool RegisterObjectPlugin(TPlugin* plugin);
// Creates an instance and registers it; a refused instance is freed.
bool RegisterObjectPluginClass(TClass pluginClass);
// Deletes every record whose object's class name is PluginClass's, freeing the objects when FreeIt.
void UnregisterObjectPlugin(TClass pluginClass, bool freeIt);
// A new TPlugins of ListClass (freed by the caller; OwnsPlugins False) holding every object whose
// class inherits from PluginClass, in list order; empty when PluginClass is no plug-in class.
TPlugins* CollectObjectPlugins(TClass pluginClass, TClass listClass = nullptr);
// The first object whose class inherits from PluginClass; nullptr when none, when PluginClass is no
// plug-in class, or when no IObjectPlugins is registered.
TPlugin* FindObjectPlugin(TClass pluginClass);
bool TryFindObjectPlugin(TClass pluginClass, TPlugin*& plugin);

}  // namespace ost
