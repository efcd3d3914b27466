// Start-up modules: what each layer registers at a process's start, and the sets of them a process
// starts. Every layer that implements services, kinds or hooks has one start-up module (framework/
// FrameworkModule.h, persistence/PersistenceModule.h, ... desktop/ProgramModules.h), which registers
// what that layer implements and needs the modules of the layers below it; a set is a module too
// (the tools' document and page sets, the desktop program's set), made of the modules it needs.
// Starting a module starts what it needs first, each once: a module already started is counted, not
// started again, and it ends when its last start ends, after the modules above it. The services a
// module registers are withdrawn when it ends.
//
// A process, a test or a tool starts a set through a TStartupScope (or StartModules/FinishModules),
// which runs the after-initialization queue once the modules are started, unless the set leaves that
// to the program's start-up sequence (DeferQueue). A test puts a double in place of a service its set
// registered with ReplaceService, or takes one away with RemoveService; it never registers a
// production service by hand.
//
// Each module declares its wiring next to its definition: the services (interface GUIDs) and hooks
// (platform/HookId.h) its start provides, and those it needs from the modules started before it.
// StartModule holds a module to them: a needed service or hook that no module started before it
// provides, a declared one its start did not register or set, or one it registered or set without
// declaring, ends the start with an exception naming the module and the service or hook. In the
// builds that run the tests (OST_WIRING_CHECK), a lookup of a service that no started module
// declares ends the process (CheckServiceLookup). tools/wiring.txt is generated from these
// declarations (tools/wiringgen).
//
// Threads: main thread; at the start and the end of a process, or of a test. CheckServiceLookup and
// ServiceDeclared: any thread.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "platform/HookId.h"
#include "platform/Interface.h"

namespace ost {

// A service by its interface: the GUID the factory knows it by and the interface's name as the code
// spells it ("IBitmap32"), for messages and tools/wiring.txt.
struct TServiceId {
  TGUID IID;
  std::string_view Name;
};

namespace detail {

// The interface's name from the compiler's signature of this function: "... [with I = ost::IFoo]"
// (GCC) or "... [I = ost::IFoo]" (Clang), without its namespaces.
template <class I>
constexpr std::string_view SignatureInterfaceName() {
  std::string_view name = __PRETTY_FUNCTION__;
  name.remove_prefix(name.find("I = ") + 4);
  name = name.substr(0, name.find_first_of(";]"));
  if (const std::size_t scope = name.rfind("::"); scope != std::string_view::npos) name.remove_prefix(scope + 2);
  return name;
}

// The name copied into storage of its own, so that a constant can point at it.
template <class I>
struct TInterfaceNameText {
  static constexpr auto Text = [] {
    constexpr std::string_view name = SignatureInterfaceName<I>();
    std::array<char, name.size()> text{};
    for (std::size_t i = 0; i < name.size(); ++i) text[i] = name[i];
    return text;
  }();
};

}  // namespace detail

template <class I>
constexpr TServiceId ServiceOf() {
  return {I::IID,
          std::string_view(detail::TInterfaceNameText<I>::Text.data(), detail::TInterfaceNameText<I>::Text.size())};
}

struct TStartupModule {
  // The module's name, for messages ("Framework", "Persistence", ...).
  std::string_view Name;
  // The modules started before this one, in this order, and ended after it.
  std::span<const TStartupModule* const> Needs = {};
  // Registers what the module's layer implements; nil for a set that only gathers modules.
  void (*Start)() = nullptr;
  // Undoes Start, before the module's services are withdrawn; nil when there is nothing to undo.
  void (*Finish)() = nullptr;
  // A set whose after-initialization queue the program's start-up sequence runs (the program's own);
  // every other set runs it as soon as it is started.
  bool DeferQueue = false;
  // The start routine's name as tools/wiring.txt names it ("StartImagingModule"); empty without
  // one.
  std::string_view StartName = {};
  // The services Start registers in the interface factory: each of them, and nothing else (for a
  // set that runs the after-initialization queue, also what the queue registers).
  std::span<const TServiceId> Provides = {};
  // The services the routines Start queued (after-initialization queue) register when the queue
  // runs.
  std::span<const TServiceId> Queued = {};
  // The services the module's code looks up that a module started before it provides.
  std::span<const TServiceId> Uses = {};
  // Services the module's code asks for where they may be absent (a lookup that answers nil then):
  // declared, so a lookup of them is no fault, but provided by no module of the process's sets.
  std::span<const TServiceId> Optional = {};
  // The hooks Start sets: each of them, and nothing else.
  std::span<const THookId* const> Sets = {};
  // The hooks a module started before it sets, which the module's code relies on.
  std::span<const THookId* const> UsesHooks = {};
};

// Starts Module: the modules it needs, then itself, each unless already started (then it is only
// counted). A module whose start fails is ended again, and so are the ones this call started.
void StartModule(const TStartupModule& module);
// Undoes one StartModule(Module): a module whose last start this was is ended (its Finish, then its
// services withdrawn), then the modules it needs, in reverse order.
void FinishModule(const TStartupModule& module);
// True while Module is started.
bool ModuleStarted(const TStartupModule& module);

// StartModule(Set), then the after-initialization queue unless the set defers it.
void StartModules(const TStartupModule& set);
void FinishModules(const TStartupModule& set);

// StartModules(Set) for the life of the scope.
class TStartupScope {
 public:
  explicit TStartupScope(const TStartupModule& set) : set_(set) { StartModules(set); }
  ~TStartupScope();
  TStartupScope(const TStartupScope&) = delete;
  TStartupScope& operator=(const TStartupScope&) = delete;

 private:
  const TStartupModule& set_;
};

// Puts Instance in place of the service Iid that a started module registered: the module's
// registration goes and Instance answers every request (the same object each time) until the module
// ends. This is how a test replaces a service by a double, never beside it. Raises when no started
// module registered Iid.
void ReplaceService(const TGUID& iid, const Ref<IInterface>& instance);
template <class I>
void ReplaceService(const Ref<I>& instance) {
  ReplaceService(I::IID, instance.template As<IInterface>());
}

// Takes the service Iid that a started module registered away until the module ends, so that a test
// meets what a process without it meets (a lookup raises, an optional one answers nil). Raises when
// no started module registered Iid.
void RemoveService(const TGUID& iid);
template <class I>
void RemoveService() {
  RemoveService(I::IID);
}

// True when a started module declares Iid (provides it or asks for it optionally).
bool ServiceDeclared(const TGUID& iid);
// Called by the interface factory for a lookup that found no registration. In the builds that run
// the tests (OST_WIRING_CHECK) a lookup of a service that no started module declares, while modules
// are started, prints what was asked for on stderr and aborts: such a lookup answers nil or raises
// "not created" in a process too, and both are easily taken for "this service is absent today",
// which an exception could also be caught as; an abort cannot. A declared service that a test took
// away (RemoveService) still answers nil. Elsewhere it does nothing.
void CheckServiceLookup(const TGUID& iid);
// True in the builds whose lookups CheckServiceLookup holds to the declarations.
bool ServiceLookupsChecked();

// For its life, a lookup on the creating thread that finds nothing is no wiring fault: for lookups
// keyed by data rather than by the code's wiring (the sheet of a property kind that a plug-in may or
// may not register) and for a test that asks whether a service has gone.
class TDataKeyedLookup {
 public:
  TDataKeyedLookup();
  ~TDataKeyedLookup();
  TDataKeyedLookup(const TDataKeyedLookup&) = delete;
  TDataKeyedLookup& operator=(const TDataKeyedLookup&) = delete;
};

inline constexpr const char* SModuleNeedsService =
    "Das Modul %s braucht den Dienst %s, den kein vorher gestartetes Modul "
    "bereitstellt.";
inline constexpr const char* SModuleNeedsHook =
    "Das Modul %s braucht den Haken %s, den kein vorher gestartetes Modul "
    "setzt.";
inline constexpr const char* SModuleMissingService = "Das Modul %s hat den angegebenen Dienst %s nicht registriert.";
inline constexpr const char* SModuleUndeclaredService = "Das Modul %s hat den nicht angegebenen Dienst %s registriert.";
inline constexpr const char* SModuleMissingHook = "Das Modul %s hat den angegebenen Haken %s nicht gesetzt.";
inline constexpr const char* SModuleUndeclaredHook = "Das Modul %s hat den nicht angegebenen Haken %s gesetzt.";

inline constexpr const char* SServiceNotStarted =
    "Der Dienst %s gehört zu keiner gestarteten Gruppe und kann nicht ersetzt "
    "werden.";
inline constexpr const char* SServiceNotRemovable =
    "Der Dienst %s gehört zu keiner gestarteten Gruppe und kann nicht entfernt "
    "werden.";

}  // namespace ost
