// The two factories behind IInterfaceFactory and IPluginInterfaceFactory.
#pragma once

#include <memory>
#include <vector>

#include "framework/InterfaceImp.h"

namespace ost {

// One registration of the interface factory.
class TIntFacBaseItem : public TObject {
  OST_CLASS(TIntFacBaseItem, TObject)

 public:
  // IID and Module are the key a registration is found by; the subclasses differ only in how
  // GetInstance produces the object.
  TIntFacBaseItem(const TGUID& iid, HMODULE module) : IID(iid), Module(module) {}
  // The singleton kind answers the same stored reference on every call. The on-demand kind asks
  // its creator each time and answers nullptr when it has no creator.
  virtual Ref<IInterface> GetInstance() = 0;

  TGUID IID;
  HMODULE Module;
};

class TIntFacSingletonItem : public TIntFacBaseItem {
  OST_CLASS(TIntFacSingletonItem, TIntFacBaseItem)

 public:
  TIntFacSingletonItem(const TGUID& iid, HMODULE module, Ref<IInterface> instance)
      : TIntFacBaseItem(iid, module), instance_(std::move(instance)) {}
  // Answers the reference stored at registration, so the item keeps the instance alive for as long
  // as it stays in the list.
  Ref<IInterface> GetInstance() override { return instance_; }

 private:
  Ref<IInterface> instance_;
};

class TIntFacOnDemandItem : public TIntFacBaseItem {
  OST_CLASS(TIntFacOnDemandItem, TIntFacBaseItem)

 public:
  TIntFacOnDemandItem(const TGUID& iid, HMODULE module, Ref<ICreator> creator)
      : TIntFacBaseItem(iid, module), creator_(std::move(creator)) {}
  // Each call asks the creator for a fresh object; a registration made with a null creator yields
  // nullptr rather than raising.
  Ref<IInterface> GetInstance() override { return creator_ ? creator_->CreateInstance() : nullptr; }

 private:
  Ref<ICreator> creator_;
};

// The registrations in registration order; owns its items.
class TIntFacList {
 public:
  // First item of that GUID and module; Module 0 matches any module. -1 when none.
  int IndexOf(const TGUID& iid, HMODULE module) const;
  // Same matching as IndexOf, so with Module 0 any registration of the GUID counts.
  bool Contains(const TGUID& iid, HMODULE module) const { return IndexOf(iid, module) >= 0; }
  // Erasing an element destroys the item and with it the item's reference to its instance or
  // creator.
  std::vector<std::unique_ptr<TIntFacBaseItem>> Items;
};

class TInterfaceFactory : public Implements<TInterfaceImp, IInterfaceFactory> {
  OST_CLASS(TInterfaceFactory, TInterfaceImp)

 public:
  bool RegisterOnDemand(const TGUID& iid, const Ref<ICreator>& creator, HMODULE module) override;
  bool RegisterSingleton(const TGUID& iid, const Ref<IInterface>& instance, HMODULE module) override;
  void Unregister(const TGUID& iid) override;
  void UnregisterModule(HMODULE module) override;
  Ref<IInterface> GetInstance(const TGUID& iid, HMODULE module) override;
  void GetInterface(const TGUID& iid, void** intf, HMODULE module) override;
  Ref<IInterface> FindInstance(const TGUID& iid, HMODULE module) override;
  bool TryGetInterface(const TGUID& iid, void** intf, HMODULE module) override;

  // Takes away every registration of Iid made for Module (not for any module: 0 is a module here).
  void Withdraw(const TGUID& iid, HMODULE module);

  bool AllowDuplicates = false;
  // Read-only view of the registrations; changes go through the register and unregister methods.
  const TIntFacList& Items() const { return items_; }

 private:
  bool Add(std::unique_ptr<TIntFacBaseItem> item, IInterface* offered);
  Ref<IInterface> FindItem(const TGUID& iid, HMODULE module);
  TIntFacList items_;
};

// One registration of the plug-in factory.
class TIntFacPlugin : public TIntFacBaseItem {
  OST_CLASS(TIntFacPlugin, TIntFacBaseItem)

 public:
  using TIntFacBaseItem::TIntFacBaseItem;
  // The singleton kind answers its instance queried as IPluginExtInfo and ignores ExtInfo; the
  // on-demand kind answers ExtInfo.
  virtual Ref<IPluginExtInfo> GetExtInfo() = 0;
  // Lets one list hold both kinds and tells them apart without a cast.
  virtual bool IsOnDemand() const = 0;

  // Read only by the on-demand kind's GetExtInfo.
  Ref<IPluginExtInfo> ExtInfo;
};

class TIntFacPluginSingleton : public TIntFacPlugin {
  OST_CLASS(TIntFacPluginSingleton, TIntFacPlugin)

 public:
  TIntFacPluginSingleton(const TGUID& iid, HMODULE module, Ref<IInterface> instance)
      : TIntFacPlugin(iid, module), instance_(std::move(instance)) {}
  Ref<IInterface> GetInstance() override { return instance_; }
  // A singleton carries its extension info itself, which is why RegisterSingleton takes no extInfo
  // argument.
  Ref<IPluginExtInfo> GetExtInfo() override { return instance_.As<IPluginExtInfo>(); }
  bool IsOnDemand() const override { return false; }

 private:
  Ref<IInterface> instance_;
};

class TIntFacPluginOnDemand : public TIntFacPlugin {
  OST_CLASS(TIntFacPluginOnDemand, TIntFacPlugin)

 public:
  TIntFacPluginOnDemand(const TGUID& iid, HMODULE module, Ref<ICreator> creator)
      : TIntFacPlugin(iid, module), creator_(std::move(creator)) {}
  // A new object per call, or nullptr when registered without a creator.
  Ref<IInterface> GetInstance() override { return creator_ ? creator_->CreateInstance() : nullptr; }
  Ref<IPluginExtInfo> GetExtInfo() override { return ExtInfo; }
  bool IsOnDemand() const override { return true; }

 private:
  Ref<ICreator> creator_;
};

class TPluginInterfaceFactory : public Implements<TInterfaceImp, IPluginInterfaceFactory> {
  OST_CLASS(TPluginInterfaceFactory, TInterfaceImp)

 public:
  void Reserved() override {}
  // ExtInfo is kept with the registration and handed out again by GetExtInfo.
  bool RegisterOnDemand(const TGUID& iid, const Ref<ICreator>& creator, HMODULE module,
                        const Ref<IPluginExtInfo>& extInfo) override;
  bool RegisterSingleton(const TGUID& iid, const Ref<IInterface>& instance, HMODULE module) override;
  Ref<IInterfaceList> GetOnDemandList(const TGUID& iid) override;
  Ref<IInterfaceList> GetSingletonList(const TGUID& iid) override;
  void UnregisterModule(HMODULE module) override;
  Ref<IInterfaceList> GetModuleOnDemandList(const TGUID& iid, HMODULE module) override;
  Ref<IInterfaceList> GetModuleSingletonList(const TGUID& iid, HMODULE module) override;
  Ref<IInterfaceList> GetMergedOnDemandList(const TGUID& iid, HMODULE module) override;
  Ref<IInterfaceList> GetMergedSingletonList(const TGUID& iid, HMODULE module) override;

  // The module that holds the factory code: its registrations come first in the collected lists.
  HMODULE OwnModule = HInstance();

 private:
  // The pointers are borrowed from items_ and stay valid only until an item is added to or removed
  // from items_.
  std::vector<TIntFacPlugin*> Collect(const TGUID& iid, HMODULE module, bool onDemand) const;
  Ref<IInterfaceList> PlainList(const TGUID& iid, HMODULE module, bool onDemand) const;
  Ref<IInterfaceList> MergedList(const TGUID& iid, HMODULE module, bool onDemand) const;
  // Owns the plug-in registrations, apart from TInterfaceFactory's own list, so each factory sees
  // only the items registered with it.
  std::vector<std::unique_ptr<TIntFacPlugin>> items_;
};

}  // namespace ost
