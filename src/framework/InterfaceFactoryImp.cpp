/*
 * Holds the process-wide interface factory and plug-in factory, the optional registry reader that
 * names interfaces in error texts, and both factory implementations. TInterfaceFactory keeps one
 * list of registrations by interface and module, refuses duplicates unless they are allowed, and
 * answers lookups with the asking module's registration, else the first one; when nothing matches,
 * CheckServiceLookup is consulted. TPluginInterfaceFactory keeps every registration and builds
 * lists of matching instances, either plain or merged so that repeated identities are dropped.
 * Reports of missing services go to stderr once per key.
 */
#include "framework/InterfaceFactoryImp.h"

#include <cstdio>
#include <mutex>
#include <set>

#include "framework/ServiceLookup.h"
#include "framework/StartupModules.h"
#include "platform/Registry.h"
#include "platform/SysUtils.h"

namespace ost {
namespace {

// Function-local statics, so these globals exist on first use whatever the order of static
// initialization.
Ref<IInterfaceFactory>& GlobalFactory() {
  static Ref<IInterfaceFactory> f;
  return f;
}
Ref<IPluginInterfaceFactory>& GlobalPluginFactory() {
  static Ref<IPluginInterfaceFactory> f;
  return f;
}
TRegistryStringReader g_registryReader = nullptr;

}  // namespace

bool InterfaceFactoryAssigned() { return static_cast<bool>(GlobalFactory()); }
Ref<IInterfaceFactory> GetInterfaceFactory() { return GlobalFactory(); }
void SetInterfaceFactory(const Ref<IInterfaceFactory>& factory) {
  // The hook state is reported as set for a factory and cleared for null.
  ReportHookSet(kInterfaceFactoryHook, static_cast<bool>(factory));
  GlobalFactory() = factory;
}
Ref<IPluginInterfaceFactory> GetPluginFactory() { return GlobalPluginFactory(); }
void SetPluginFactory(const Ref<IPluginInterfaceFactory>& factory) {
  ReportHookSet(kPluginFactoryHook, static_cast<bool>(factory));
  GlobalPluginFactory() = factory;
}

void CreateInterfaceFactories() {
  SetInterfaceFactory(Make<TInterfaceFactory>());
  SetPluginFactory(Make<TPluginInterfaceFactory>());
}

void FreeInterfaceFactories() {
  // Afterwards InterfaceFactoryAssigned answers false and GetInterfaceFactory answers null.
  SetInterfaceFactory(nullptr);
  SetPluginFactory(nullptr);
}

void FreeIfUnreferenced(IInterface* intf) {
  Ref<IInterface> hold(intf);
}

void SetInterfaceRegistryReader(TRegistryStringReader reader) {
  ReportHookSet(kInterfaceRegistryReaderHook, static_cast<bool>(reader));
  g_registryReader = reader;
}

bool ReadInterfaceInfo(const TGUID& iid, TInterfaceInfo& info) {
  // The key is the interface root followed by the GUID's text form.
  const std::string key = "\\Software\\Norvik\\InterfaceRegistry\\Interfaces\\" + iid.ToString();
  std::string name, unit;
  // An installed reader replaces direct registry access; a missing default value ends the lookup
  // with false.
  if (g_registryReader) {
    bool exists = false;
    g_registryReader(key, "", exists, name);
    if (!exists) return false;
    // Exists is not checked for the unit, so a missing unit does not fail the lookup.
    g_registryReader(key, "DeclaringUnit", exists, unit);
  } else {
    // The names only decorate error texts: a hive that cannot be read counts as a missing key rather
    // than replacing the error being reported.
    try {
      TRegistry registry(KEY_READ);
      registry.SetRootKey(HKEY_CURRENT_USER);
      // Passing false does not create the key; an absent key answers false.
      if (!registry.OpenKey(key, false)) return false;
      name = registry.ReadString("");
      unit = registry.ReadString("DeclaringUnit");
    } catch (const Exception&) {
      return false;
    }
  }
  // Info is written only on success; on a false answer the caller's Info is untouched.
  info.Name = name;
  info.DeclaringUnit = unit;
  return true;
}

std::string GetInterfaceName(const TGUID& iid) {
  TInterfaceInfo info;
  // Falls back to the GUID's text when the registry has no entry.
  return ReadInterfaceInfo(iid, info) ? info.Name : iid.ToString();
}

void RaiseServiceNotRegistered(const TGUID& iid, const std::string& typeName) {
  TInterfaceInfo info;
  // A name that is registered but empty falls through to the type name or the GUID text.
  if (ReadInterfaceInfo(iid, info) && !info.Name.empty())
    throw Exception(Format(SInterfaceNotCreated, {info.Name}));
  // A type name "IFoo" gives "IFoo" followed by the GUID text; an empty type name gives the GUID
  // text alone.
  throw Exception(Format(SInterfaceNotCreated, {typeName.empty() ? iid.ToString() : typeName + " " + iid.ToString()}));
}

namespace {

// Key once in the process: True the first time.
bool FirstReport(const std::string& key) {
  // The mutex serialises every access to the shared set of keys already reported.
  static std::mutex mutex;
  static std::set<std::string> reported;
  const std::lock_guard<std::mutex> lock(mutex);
  // The second member of insert's answer is true only when the key was new.
  return reported.insert(key).second;
}

}  // namespace

void ReportMissingService(const TGUID& iid, const std::string& typeName) {
  const std::string key = iid.ToString();
  // Each GUID is printed at most once per process, however often it is missed.
  if (!FirstReport(key)) return;
  const std::string name = typeName.empty() ? key : typeName + " " + key;
  std::fprintf(stderr, "%s\n", Format(SInterfaceNotCreated, {name}).c_str());
}

void ReportMissingAnswer(const std::string& name) {
  // Shares the key set with ReportMissingService, so a name equal to a GUID's text is reported
  // only once across both.
  if (!FirstReport(name)) return;
  std::fprintf(stderr, "%s\n", Format(SInterfaceNotCreated, {name}).c_str());
}

// ---- TIntFacList ----

int TIntFacList::IndexOf(const TGUID& iid, HMODULE module) const {
  for (std::size_t i = 0; i < Items.size(); ++i)
    if (Items[i]->IID == iid && (module == 0 || Items[i]->Module == module)) return static_cast<int>(i);
  return -1;
}

// ---- TInterfaceFactory ----

bool TInterfaceFactory::Add(std::unique_ptr<TIntFacBaseItem> item, IInterface* offered) {
  // Contains is asked with the item's IID and module; a refused item is destroyed, and the object
  // it offered is passed to FreeIfUnreferenced.
  if (!AllowDuplicates && items_.Contains(item->IID, item->Module)) {
    item.reset();
    FreeIfUnreferenced(offered);
    return false;
  }
  try {
    items_.Items.push_back(std::move(item));
    return true;
  } catch (...) {
    // Only memory can run out here: false is the registration's answer.
    return false;
  }
}

bool TInterfaceFactory::RegisterOnDemand(const TGUID& iid, const Ref<ICreator>& creator, HMODULE module) {
  try {
    // The creator is passed as the offered object, so a refused registration can release it.
    return Add(std::make_unique<TIntFacOnDemandItem>(iid, module, creator), creator.get());
  } catch (...) {
    // Only memory can run out here: false is the registration's answer.
    return false;
  }
}

bool TInterfaceFactory::RegisterSingleton(const TGUID& iid, const Ref<IInterface>& instance, HMODULE module) {
  try {
    return Add(std::make_unique<TIntFacSingletonItem>(iid, module, instance), instance.get());
  } catch (...) {
    // Only memory can run out here: false is the registration's answer.
    return false;
  }
}

void TInterfaceFactory::Unregister(const TGUID& iid) {
  // Module 0 matches any module, so only the first registration of the IID is removed, whatever
  // its module.
  const int i = items_.IndexOf(iid, 0);
  if (i >= 0) items_.Items.erase(items_.Items.begin() + i);
}

void TInterfaceFactory::Withdraw(const TGUID& iid, HMODULE module) {
  auto& v = items_.Items;
  // Walks backwards, so erasing an entry does not shift the entries still to be visited.
  for (std::size_t i = v.size(); i-- > 0;)
    if (v[i]->IID == iid && v[i]->Module == module) v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
}

void TInterfaceFactory::UnregisterModule(HMODULE module) {
  auto& v = items_.Items;
  for (std::size_t i = v.size(); i-- > 0;)
    if (module == 0 || v[i]->Module == module) v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
}

// With items (A, m1) and (A, m2), asking for A with m2 answers m2's instance, and asking with m3
// answers m1's, the first registered.
Ref<IInterface> TInterfaceFactory::FindItem(const TGUID& iid, HMODULE module) {
  TIntFacBaseItem* first = nullptr;
  for (auto& item : items_.Items) {
    if (!(item->IID == iid)) continue;
    if (!first) first = item.get();
    if (item->Module == module) return item->GetInstance();
  }
  // CheckServiceLookup is consulted only when no module has registered the IID.
  if (!first) CheckServiceLookup(iid);
  return first ? first->GetInstance() : nullptr;
}

Ref<IInterface> TInterfaceFactory::GetInstance(const TGUID& iid, HMODULE module) {
  Ref<IInterface> r = FindItem(iid, module);
  // Unlike FindInstance, a missing instance raises here, naming the GUID's text.
  if (!r) throw Exception(Format(SInterfaceNotCreated, {iid.ToString()}));
  return r;
}

void TInterfaceFactory::GetInterface(const TGUID& iid, void** intf, HMODULE module) {
  *intf = nullptr;
  Ref<IInterface> inst = GetInstance(iid, module);
  // An instance that does not answer the IID raises with the registry name when there is one, and
  // leaves Intf null.
  if (inst->QueryInterface(iid, intf) != S_OK || !*intf) {
    *intf = nullptr;
    throw Exception(Format(SInterfaceNotCreated, {GetInterfaceName(iid)}));
  }
}

Ref<IInterface> TInterfaceFactory::FindInstance(const TGUID& iid, HMODULE module) { return FindItem(iid, module); }

// The same lookup as GetInterface, but answers false where GetInterface raises for a missing
// instance or interface.
bool TInterfaceFactory::TryGetInterface(const TGUID& iid, void** intf, HMODULE module) {
  *intf = nullptr;
  Ref<IInterface> inst = FindItem(iid, module);
  if (!inst) return false;
  if (inst->QueryInterface(iid, intf) != S_OK || !*intf) {
    *intf = nullptr;
    return false;
  }
  return true;
}

// ---- TPluginInterfaceFactory ----

bool TPluginInterfaceFactory::RegisterOnDemand(const TGUID& iid, const Ref<ICreator>& creator, HMODULE module,
                                               const Ref<IPluginExtInfo>& extInfo) {
  try {
    auto item = std::make_unique<TIntFacPluginOnDemand>(iid, module, creator);
    item->ExtInfo = extInfo;
    // No duplicate check: every registration is kept, so one module may register the same IID more
    // than once.
    items_.push_back(std::move(item));
    return true;
  } catch (...) {
    // Only memory can run out here: false is the registration's answer.
    return false;
  }
}

bool TPluginInterfaceFactory::RegisterSingleton(const TGUID& iid, const Ref<IInterface>& instance,
                                                HMODULE module) {
  try {
    items_.push_back(std::make_unique<TIntFacPluginSingleton>(iid, module, instance));
    return true;
  } catch (...) {
    // Only memory can run out here: false is the registration's answer.
    return false;
  }
}

void TPluginInterfaceFactory::UnregisterModule(HMODULE module) {
  for (std::size_t i = items_.size(); i-- > 0;)
    if (module == 0 || items_[i]->Module == module) items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
}

std::vector<TIntFacPlugin*> TPluginInterfaceFactory::Collect(const TGUID& iid, HMODULE module,
                                                             bool onDemand) const {
  std::vector<TIntFacPlugin*> out;
  for (const auto& item : items_) {
    // Only items of the asked kind, on-demand or singleton, are collected.
    if (item->IsOnDemand() != onDemand || !(item->IID == iid)) continue;
    if (module != 0 && item->Module != module) continue;
    // Each OwnModule item is inserted at the front, so they all precede other modules' items, but
    // in reverse of their registration order.
    if (item->Module == OwnModule)
      out.insert(out.begin(), item.get());
    else
      out.push_back(item.get());
  }
  return out;
}

Ref<IInterfaceList> TPluginInterfaceFactory::PlainList(const TGUID& iid, HMODULE module, bool onDemand) const {
  Ref<IInterfaceList> list = Make<TInterfaceList>();
  for (TIntFacPlugin* item : Collect(iid, module, onDemand)) list->Add(item->GetInstance());
  return list;
}

Ref<IInterfaceList> TPluginInterfaceFactory::MergedList(const TGUID& iid, HMODULE module, bool onDemand) const {
  // Collects across all modules; Module only decides which items are kept unconditionally.
  std::vector<TIntFacPlugin*> rest = Collect(iid, 0, onDemand);
  Ref<IInterfaceList> list = Make<TInterfaceList>();
  std::vector<Ref<IInterface>> result;
  // The asking module's own implementations come first and always stay.
  for (std::size_t i = rest.size(); i-- > 0;) {
    if (rest[i]->Module != module) continue;
    // Walking backwards puts the module's own items into the result in reverse of Collect's order.
    result.push_back(rest[i]->GetInstance());
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // Among the rest, one instance per identity: the first met walking backwards.
  for (std::size_t i = rest.size(); i-- > 0;) {
    Ref<IInterface> inst = rest[i]->GetInstance();
    Ref<IInterfaceIdent> ident = inst.As<IInterfaceIdent>();
    bool duplicate = false;
    // An instance without IInterfaceIdent is never treated as a duplicate.
    if (ident) {
      const TGUID id = ident->GetGUID();
      // Compared against everything kept so far, the asking module's own instances included, so
      // another module's instance with the same identity as one of them is dropped.
      for (const auto& kept : result) {
        Ref<IInterfaceIdent> other = kept.As<IInterfaceIdent>();
        if (other && other->GetGUID() == id) {
          duplicate = true;
          break;
        }
      }
    }
    if (!duplicate) result.push_back(std::move(inst));
  }
  for (auto& r : result) list->Add(r);
  return list;
}

// Module 0 takes the registrations of every module.
Ref<IInterfaceList> TPluginInterfaceFactory::GetOnDemandList(const TGUID& iid) { return PlainList(iid, 0, true); }
Ref<IInterfaceList> TPluginInterfaceFactory::GetSingletonList(const TGUID& iid) { return PlainList(iid, 0, false); }
Ref<IInterfaceList> TPluginInterfaceFactory::GetModuleOnDemandList(const TGUID& iid, HMODULE module) {
  return PlainList(iid, module, true);
}
Ref<IInterfaceList> TPluginInterfaceFactory::GetModuleSingletonList(const TGUID& iid, HMODULE module) {
  return PlainList(iid, module, false);
}
Ref<IInterfaceList> TPluginInterfaceFactory::GetMergedOnDemandList(const TGUID& iid, HMODULE module) {
  return MergedList(iid, module, true);
}
Ref<IInterfaceList> TPluginInterfaceFactory::GetMergedSingletonList(const TGUID& iid, HMODULE module) {
  return MergedList(iid, module, false);
}

}  // namespace ost
