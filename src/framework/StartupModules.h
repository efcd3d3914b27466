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
// Threads: main thread; at the start and the end of a process, or of a test.
#pragma once

#include <span>
#include <string_view>

#include "platform/Interface.h"

namespace ost {

struct TStartupModule {
  // The module's name, for messages ("Framework", "Persistence", ...).
  std::string_view Name;
  // The modules started before this one, in this order, and ended after it.
  std::span<const TStartupModule* const> Needs;
  // Registers what the module's layer implements; nil for a set that only gathers modules.
  void (*Start)() = nullptr;
  // Undoes Start, before the module's services are withdrawn; nil when there is nothing to undo.
  void (*Finish)() = nullptr;
  // A set whose after-initialization queue the program's start-up sequence runs (the program's own);
  // every other set runs it as soon as it is started.
  bool DeferQueue = false;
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

inline constexpr const char* SServiceNotStarted =
    "Der Dienst %s gehört zu keiner gestarteten Gruppe und kann nicht ersetzt werden.";
inline constexpr const char* SServiceNotRemovable =
    "Der Dienst %s gehört zu keiner gestarteten Gruppe und kann nicht entfernt werden.";

}  // namespace ost
