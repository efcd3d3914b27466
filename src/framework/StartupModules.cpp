#include "framework/StartupModules.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "framework/AfterInitialization.h"
#include "framework/InterfaceFactoryImp.h"
#include "platform/FailureReport.h"
#include "platform/SysUtils.h"

namespace ost {

namespace {

// A registration of the interface factory: the service's GUID and the module it was registered for.
using TRegistration = std::pair<TGUID, HMODULE>;

struct TModuleState {
  int Count = 0;
  // What the module's start (and the queue its set ran) registered in the interface factory.
  std::vector<TRegistration> Services;
};

std::map<const TStartupModule*, TModuleState>& States() {
  static std::map<const TStartupModule*, TModuleState> states;
  return states;
}

TInterfaceFactory* Factory() {
  return InterfaceFactoryAssigned() ? dynamic_cast<TInterfaceFactory*>(GetInterfaceFactory().get()) : nullptr;
}

std::vector<TRegistration> Registrations() {
  std::vector<TRegistration> all;
  if (const TInterfaceFactory* factory = Factory())
    for (const auto& item : factory->Items().Items) all.emplace_back(item->IID, item->Module);
  return all;
}

bool Contains(const std::vector<TRegistration>& list, const TRegistration& registration) {
  for (const TRegistration& r : list)
    if (r.first == registration.first && r.second == registration.second) return true;
  return false;
}

// Records in State what the factory holds now and did not hold Before.
void RecordNew(TModuleState& state, const std::vector<TRegistration>& before) {
  for (const TRegistration& r : Registrations())
    if (!Contains(before, r) && !Contains(state.Services, r)) state.Services.push_back(r);
}

void Withdraw(TModuleState& state) {
  if (TInterfaceFactory* factory = Factory())
    for (const TRegistration& r : state.Services) factory->Withdraw(r.first, r.second);
  state.Services.clear();
}

// The started modules, whose declarations count: a module counts from the moment its start begins
// (what it registers answers its own lookups) until it has ended. Lookups read it from any thread.
struct TDeclarations {
  std::mutex Lock;
  std::vector<const TStartupModule*> Modules;
};

TDeclarations& Declarations() {
  static TDeclarations declarations;
  return declarations;
}

void Declare(const TStartupModule& module) {
  TDeclarations& declarations = Declarations();
  std::lock_guard lock(declarations.Lock);
  declarations.Modules.push_back(&module);
}

void Undeclare(const TStartupModule& module) {
  TDeclarations& declarations = Declarations();
  std::lock_guard lock(declarations.Lock);
  auto& modules = declarations.Modules;
  if (auto found = std::find(modules.begin(), modules.end(), &module); found != modules.end()) modules.erase(found);
}

bool Lists(std::span<const TServiceId> services, const TGUID& iid) {
  return std::any_of(services.begin(), services.end(), [&](const TServiceId& s) { return s.IID == iid; });
}

bool Lists(std::span<const THookId* const> hooks, std::string_view name) {
  return std::any_of(hooks.begin(), hooks.end(), [&](const THookId* h) { return h->Name == name; });
}

// The service for a message: its registry name, or its interface's name with the GUID.
std::string ServiceText(const TGUID& iid, std::string_view name) {
  std::string text = GetInterfaceName(iid);
  if (!name.empty() && text == iid.ToString()) text = std::string(name) + " " + text;
  return text;
}

[[noreturn]] void RaiseWiring(const char* message, const TStartupModule& module, const std::string& what) {
  throw Exception(Format(message, {std::string(module.Name), what}));
}

// Raises unless every service and hook Module uses is provided by a started module other than it.
void CheckUses(const TStartupModule& module) {
  const auto providedByOther = [&](auto&& declares) {
    for (const auto& [other, state] : States())
      if (other != &module && state.Count > 0 && declares(*other)) return true;
    return false;
  };
  for (const TServiceId& used : module.Uses)
    if (!providedByOther([&](const TStartupModule& m) { return Lists(m.Provides, used.IID); }))
      RaiseWiring(SModuleNeedsService, module, ServiceText(used.IID, used.Name));
  for (const THookId* hook : module.UsesHooks)
    if (!providedByOther([&](const TStartupModule& m) { return Lists(m.Sets, hook->Name); }))
      RaiseWiring(SModuleNeedsHook, module, std::string(hook->Name));
}

// Raises unless Module's start registered exactly the services it declares and set exactly the
// hooks it declares (those set since HookMark).
void CheckProvided(const TStartupModule& module, const TModuleState& state, std::size_t hookMark) {
  for (const TServiceId& provided : module.Provides)
    if (std::none_of(state.Services.begin(), state.Services.end(),
                     [&](const TRegistration& r) { return r.first == provided.IID; }))
      RaiseWiring(SModuleMissingService, module, ServiceText(provided.IID, provided.Name));
  for (const TRegistration& r : state.Services)
    if (!Lists(module.Provides, r.first)) RaiseWiring(SModuleUndeclaredService, module, ServiceText(r.first, {}));
  const std::vector<std::string_view> set = HooksSetSince(hookMark);
  for (const THookId* hook : module.Sets)
    if (std::find(set.begin(), set.end(), hook->Name) == set.end())
      RaiseWiring(SModuleMissingHook, module, std::string(hook->Name));
  for (std::string_view name : set)
    if (!Lists(module.Sets, name)) RaiseWiring(SModuleUndeclaredHook, module, std::string(name));
}

// Whether a started module declares it provides Iid, or sets the hook Name.
bool ServiceProvided(const TGUID& iid) {
  for (const auto& [module, state] : States())
    if (state.Count > 0 && (Lists(module->Provides, iid) || Lists(module->Queued, iid))) return true;
  return false;
}

bool HookProvided(std::string_view name) {
  for (const auto& [module, state] : States())
    if (state.Count > 0 && Lists(module->Sets, name)) return true;
  return false;
}

// Ends what the first Count modules Module needs, in reverse order.
void FinishNeeds(const TStartupModule& module, std::size_t count) {
  while (count-- > 0) FinishModule(*module.Needs[count]);
}

// The started module that registered Iid; nil when none did.
TModuleState* OwnerOf(const TGUID& iid) {
  for (auto& [module, state] : States()) {
    if (state.Count <= 0) continue;
    for (const TRegistration& r : state.Services)
      if (r.first == iid) return &state;
  }
  return nullptr;
}

// The factory with every registration of the service Iid that a started module registered taken
// away, and that module; raises NotStarted when no started module registered it.
std::pair<TInterfaceFactory*, TModuleState*> WithdrawService(const TGUID& iid, const char* notStarted) {
  TInterfaceFactory* factory = Factory();
  TModuleState* owner = OwnerOf(iid);
  if (!factory || !owner || !factory->Items().Contains(iid, 0))
    throw Exception(Format(notStarted, {GetInterfaceName(iid)}));
  while (factory->Items().Contains(iid, 0)) factory->Unregister(iid);
  return {factory, owner};
}

}  // namespace

void StartModule(const TStartupModule& module) {
  std::size_t started = 0;
  try {
    for (; started < module.Needs.size(); ++started) StartModule(*module.Needs[started]);
  } catch (...) {
    FinishNeeds(module, started);
    throw;
  }
  TModuleState& state = States()[&module];
  if (state.Count++ > 0) return;
  const std::vector<TRegistration> before = Registrations();
  const std::size_t hookMark = HookSetMark();
  bool startDone = false;
  try {
    CheckUses(module);
    Declare(module);
    if (module.Start) module.Start();
    startDone = true;
    RecordNew(state, before);
    CheckProvided(module, state, hookMark);
  } catch (...) {
    // What the failed start registered goes; the modules below end as if it had never started. A
    // start that ran but broke its declarations is undone by its Finish first.
    state.Count = 0;
    if (startDone && module.Finish) {
      try {
        module.Finish();
      } catch (...) {
        // The declarations' fault is the one to report; the failed end leaves its registrations to
        // the withdrawal below.
      }
    }
    RecordNew(state, before);
    Withdraw(state);
    Undeclare(module);
    FinishNeeds(module, started);
    throw;
  }
}

void FinishModule(const TStartupModule& module) {
  auto found = States().find(&module);
  if (found == States().end() || found->second.Count <= 0) return;
  TModuleState& state = found->second;
  std::exception_ptr failure;
  if (--state.Count == 0) {
    try {
      if (module.Finish) module.Finish();
    } catch (...) {
      failure = std::current_exception();
    }
    Withdraw(state);
    Undeclare(module);
  }
  try {
    FinishNeeds(module, module.Needs.size());
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
}

bool ModuleStarted(const TStartupModule& module) {
  const auto found = States().find(&module);
  return found != States().end() && found->second.Count > 0;
}

void StartModules(const TStartupModule& set) {
  StartModule(set);
  if (set.DeferQueue) return;
  // No start-up sequence follows: what the modules queued runs now, and what it registers belongs
  // to the set; a started module declares it (the one that queued the routine, or the set).
  const std::vector<TRegistration> before = Registrations();
  const std::size_t hookMark = HookSetMark();
  TModuleState& state = States()[&set];
  try {
    GetAfterInitialization()->RunList(true);
    RecordNew(state, before);
    for (const TRegistration& r : state.Services)
      if (!Contains(before, r) && !ServiceProvided(r.first))
        RaiseWiring(SModuleUndeclaredService, set, ServiceText(r.first, {}));
    for (std::string_view name : HooksSetSince(hookMark))
      if (!HookProvided(name)) RaiseWiring(SModuleUndeclaredHook, set, std::string(name));
  } catch (...) {
    RecordNew(state, before);
    FinishModule(set);
    throw;
  }
}

void FinishModules(const TStartupModule& set) { FinishModule(set); }

TStartupScope::~TStartupScope() {
  try {
    FinishModules(set_);
  } catch (...) {
    // An end routine that fails leaves its registrations behind; nothing leaves a destructor.
    ReportCaughtFailure("Ein Programmmodul konnte nicht beendet werden");
  }
}

void ReplaceService(const TGUID& iid, const Ref<IInterface>& instance) {
  auto [factory, owner] = WithdrawService(iid, SServiceNotStarted);
  factory->RegisterSingleton(iid, instance, HInstance());
  const TRegistration double_(iid, HInstance());
  if (!Contains(owner->Services, double_)) owner->Services.push_back(double_);
}

void RemoveService(const TGUID& iid) { WithdrawService(iid, SServiceNotRemovable); }

bool ServiceDeclared(const TGUID& iid) {
  TDeclarations& declarations = Declarations();
  std::lock_guard lock(declarations.Lock);
  for (const TStartupModule* module : declarations.Modules)
    if (Lists(module->Provides, iid) || Lists(module->Queued, iid) || Lists(module->Optional, iid)) return true;
  return false;
}

bool ServiceLookupsChecked() {
#ifdef OST_WIRING_CHECK
  return true;
#else
  return false;
#endif
}

namespace {
thread_local int g_dataKeyedLookups = 0;
}  // namespace

TDataKeyedLookup::TDataKeyedLookup() { ++g_dataKeyedLookups; }
TDataKeyedLookup::~TDataKeyedLookup() { --g_dataKeyedLookups; }

void CheckServiceLookup([[maybe_unused]] const TGUID& iid) {
#ifdef OST_WIRING_CHECK
  if (g_dataKeyedLookups > 0) return;
  std::string started;
  {
    TDeclarations& declarations = Declarations();
    std::lock_guard lock(declarations.Lock);
    if (declarations.Modules.empty()) return;  // no start-up module: a factory of a test's own
    for (const TStartupModule* module : declarations.Modules) {
      if (Lists(module->Provides, iid) || Lists(module->Queued, iid) || Lists(module->Optional, iid)) return;
      started += (started.empty() ? "" : ", ") + std::string(module->Name);
    }
  }
  std::fprintf(stderr,
               "ost: the service %s was looked up, but no started start-up "
               "module declares it (started: %s); "
               "declare it where it is registered, or as optional in the "
               "module that asks for it "
               "(framework/StartupModules.h)\n",
               GetInterfaceName(iid).c_str(), started.c_str());
  std::fflush(stderr);
  std::abort();
#endif
}

}  // namespace ost
