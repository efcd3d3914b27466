// Process-wide hooks by name: a setter that installs a function or an object for the whole process
// (SetGraphicDecoder, SetLocalizer, SetInterfaceFactory ...) reports each call with the hook's
// identity, so that the start-up modules (framework/StartupModules.h) can tell which hooks a
// module's start set and whether a hook a module needs is set. The identity lives beside its
// setter:
//
//   inline constexpr THookId kGraphicDecoderHook{"SetGraphicDecoder"};
//   void SetGraphicDecoder(TGraphicDecoder decoder) { ...; ReportHookSet(kGraphicDecoderHook, bool(decoder)); }
//
// Threads: any thread; the record is guarded by a lock of its own.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace ost {

struct THookId {
  // The setter's name, as messages and tools/wiring.txt name the hook.
  std::string_view Name;
};

constexpr bool operator==(const THookId& a, const THookId& b) { return a.Name == b.Name; }

// Records that the hook Id was set (Installed) or cleared (nothing installed).
void ReportHookSet(const THookId& id, bool installed);
// True while the hook named Id holds something, as last reported.
bool HookInstalled(const THookId& id);
// How many times a hook was set (installed) in this process so far: a mark for HooksSetSince.
std::size_t HookSetMark();
// The names of the hooks installed since Mark, each once, by name.
std::vector<std::string_view> HooksSetSince(std::size_t mark);

}  // namespace ost
