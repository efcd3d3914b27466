#include "framework/StartupModules.h"

#include <cstdio>
#include <exception>
#include <map>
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
  try {
    if (module.Start) module.Start();
  } catch (...) {
    // What the failed start registered goes; the modules below end as if it had never started.
    RecordNew(state, before);
    Withdraw(state);
    state.Count = 0;
    FinishNeeds(module, started);
    throw;
  }
  RecordNew(state, before);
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
  // No start-up sequence follows: what the modules queued runs now, and what it registers belongs to
  // the set.
  const std::vector<TRegistration> before = Registrations();
  try {
    GetAfterInitialization()->RunList(true);
  } catch (...) {
    RecordNew(States()[&set], before);
    FinishModule(set);
    throw;
  }
  RecordNew(States()[&set], before);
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

}  // namespace ost
