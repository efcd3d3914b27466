// The service locator: services registered by GUID and module, looked up from anywhere.
//
// Threads: the factories hold no lock. Registration and unregistration happen on the main thread,
// at start-up (module start-up routines) and shut-down; once start-up is over, lookups
// (GetInstance, GetInterface, FindInstance, TryGetInterface, the plug-in lists) may come from any
// thread. An on-demand creator runs on the thread that looks it up.
#pragma once

#include <string>
#include <string_view>

#include "platform/HookId.h"
#include "platform/Interface.h"
#include "platform/InterfaceList.h"

namespace ost {

// Makes a new instance of an interface for an on-demand registration.
class ICreator : public IInterface {
  OST_INTERFACE(IInterface, "{6F7A8098-4216-4931-B010-2DCE8FE24921}")
  virtual Ref<IInterface> CreateInstance() = 0;
};

// The identity of a plug-in implementation (not the GUID of the interface it implements).
class IInterfaceIdent : public IInterface {
  OST_INTERFACE(IInterface, "{E29ED39E-B3FA-480C-AB79-FBC230464A19}")
  virtual TGUID GetGUID() = 0;
};

// Extra information stored with a plug-in registration; kept and handed out, not used otherwise.
class IPluginExtInfo : public IInterface {
  OST_INTERFACE(IInterface, "{504CAA17-EEB0-4239-AAC0-988FDF6A4044}")
};

class IInterfaceFactory : public IInterface {
  OST_INTERFACE(IInterface, "{4228F958-D4F2-4CFF-8768-4BA35D2CB8E4}")
  virtual bool RegisterOnDemand(const TGUID& iid, const Ref<ICreator>& creator, HMODULE module) = 0;
  virtual bool RegisterSingleton(const TGUID& iid, const Ref<IInterface>& instance, HMODULE module) = 0;
  virtual void Unregister(const TGUID& iid) = 0;
  virtual void UnregisterModule(HMODULE module) = 0;
  // The registered instance; raises "Interface konnte nicht erstellt werden. (%s)" when none.
  virtual Ref<IInterface> GetInstance(const TGUID& iid, HMODULE module) = 0;
  // The registered instance queried for Iid (stored in *Intf as that interface); raises on failure.
  virtual void GetInterface(const TGUID& iid, void** intf, HMODULE module) = 0;
  // As GetInstance, but nullptr instead of an exception.
  virtual Ref<IInterface> FindInstance(const TGUID& iid, HMODULE module) = 0;
  // As GetInterface, but False instead of an exception.
  virtual bool TryGetInterface(const TGUID& iid, void** intf, HMODULE module) = 0;

  template <class I>
  Ref<I> Get(HMODULE module = HInstance()) {
    Ref<I> r;
    GetInterface(I::IID, r.put(), module);
    return r;
  }
  template <class I>
  Ref<I> TryGet(HMODULE module = HInstance()) {
    Ref<I> r;
    TryGetInterface(I::IID, r.put(), module);
    return r;
  }
};

class IPluginInterfaceFactory : public IInterface {
  OST_INTERFACE(IInterface, "{8067296C-2934-4248-A578-17969B2F2610}")
  virtual void Reserved() = 0;
  virtual bool RegisterOnDemand(const TGUID& iid, const Ref<ICreator>& creator, HMODULE module,
                                const Ref<IPluginExtInfo>& extInfo) = 0;
  virtual bool RegisterSingleton(const TGUID& iid, const Ref<IInterface>& instance, HMODULE module) = 0;
  virtual Ref<IInterfaceList> GetOnDemandList(const TGUID& iid) = 0;
  virtual Ref<IInterfaceList> GetSingletonList(const TGUID& iid) = 0;
  virtual void UnregisterModule(HMODULE module) = 0;
  virtual Ref<IInterfaceList> GetModuleOnDemandList(const TGUID& iid, HMODULE module) = 0;
  virtual Ref<IInterfaceList> GetModuleSingletonList(const TGUID& iid, HMODULE module) = 0;
  virtual Ref<IInterfaceList> GetMergedOnDemandList(const TGUID& iid, HMODULE module) = 0;
  virtual Ref<IInterfaceList> GetMergedSingletonList(const TGUID& iid, HMODULE module) = 0;
};

struct TInterfaceInfo {
  std::string Name;
  std::string DeclaringUnit;
};

// True once the global interface factory exists.
bool InterfaceFactoryAssigned();
// The global factories; created by the factory module's start-up (CreateInterfaceFactories).
Ref<IInterfaceFactory> GetInterfaceFactory();
inline constexpr THookId kInterfaceFactoryHook{"SetInterfaceFactory"};
void SetInterfaceFactory(const Ref<IInterfaceFactory>& factory);
Ref<IPluginInterfaceFactory> GetPluginFactory();
inline constexpr THookId kPluginFactoryHook{"SetPluginFactory"};
void SetPluginFactory(const Ref<IPluginInterfaceFactory>& factory);
// Start-up and shut-down of the factory module: both factories made empty, or both released.
void CreateInterfaceFactories();
void FreeInterfaceFactories();

template <class I>
constexpr TGUID GetInterfaceGUID() {
  return I::IID;
}
template <class I>
void RegisterSingletonInterface(const Ref<IInterface>& instance, HMODULE module = HInstance()) {
  GetInterfaceFactory()->RegisterSingleton(I::IID, instance, module);
}
template <class I>
void RegisterOnDemandInterface(const Ref<ICreator>& creator, HMODULE module = HInstance()) {
  GetInterfaceFactory()->RegisterOnDemand(I::IID, creator, module);
}

// The name of the interface I as the code spells it ("IDirManager"), for messages.
template <class I>
std::string InterfaceTypeName() {
  // "... [with I = ost::IDirManager; ...]" (GCC) or "... [I = ost::IDirManager]" (Clang).
  const std::string_view signature = __PRETTY_FUNCTION__;
  const std::size_t start = signature.find("I = ");
  if (start == std::string_view::npos) return {};
  std::string_view name = signature.substr(start + 4);
  name = name.substr(0, name.find_first_of(";]"));
  if (const std::size_t scope = name.rfind("::"); scope != std::string_view::npos) name.remove_prefix(scope + 2);
  return std::string(name);
}

// Raises "Interface konnte nicht erstellt werden. (%s)" for a service nobody registered, with the
// interface's registry name, else TypeName and the GUID.
[[noreturn]] void RaiseServiceNotRegistered(const TGUID& iid, const std::string& typeName);

// The global factory's implementation of I for the calling module; raises, naming I, when the
// start-up registered none (or made no factory at all).
template <class I>
Ref<I> GetService(HMODULE module = HInstance()) {
  Ref<I> r;
  const Ref<IInterfaceFactory> factory = GetInterfaceFactory();
  if (!factory || !factory->TryGetInterface(I::IID, r.put(), module))
    RaiseServiceNotRegistered(I::IID, InterfaceTypeName<I>());
  return r;
}

// Takes one reference and gives it back: frees an object that nobody holds.
void FreeIfUnreferenced(IInterface* intf);

// The registry's name of an interface (key "\Software\Norvik\InterfaceRegistry\Interfaces\{GUID}"
// under HKEY_CURRENT_USER: default value and "DeclaringUnit"); False when the key is absent.
bool ReadInterfaceInfo(const TGUID& iid, TInterfaceInfo& info);
// The registry name, else the GUID text.
std::string GetInterfaceName(const TGUID& iid);

// Replaces where ReadInterfaceInfo reads from (for tests): a function that answers a string value of an
// HKEY_CURRENT_USER key (value name "" = the default value), or False when the key cannot be opened.
// nullptr restores the default, the settings store (platform/Registry.h), whose key is opened for
// reading without being created; a hive that cannot be read counts as a missing key.
using TRegistryStringReader = bool (*)(const std::string& key, const std::string& valueName,
                                      bool& keyExists, std::string& value);
inline constexpr THookId kInterfaceRegistryReaderHook{"SetInterfaceRegistryReader"};
void SetInterfaceRegistryReader(TRegistryStringReader reader);

inline constexpr const char* SInterfaceNotCreated = "Interface konnte nicht erstellt werden. (%s)";

}  // namespace ost
