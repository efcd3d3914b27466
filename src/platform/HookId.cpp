/*
 * Keeps one record for the whole process, built on first use by Record(), of each hook's installed
 * flag and the installation number at which it was last set. Each function takes the record's
 * lock. Only installs advance the shared counter, so HooksSetSince(HookSetMark()), called later,
 * lists the hooks installed between the two calls.
 */
#include "platform/HookId.h"

#include <map>
#include <mutex>

namespace ost {

namespace {

struct THookState {
  bool Installed = false;
  // The number of the hook's last installation (HookSetMark counts them).
  std::size_t LastSet = 0;
};

struct THookRecord {
  std::mutex Lock;
  // By name; the names point at the hooks' constant texts.
  std::map<std::string_view, THookState> Hooks;
  std::size_t Installations = 0;
};

THookRecord& Record() {
  static THookRecord record;
  return record;
}

}  // namespace

void ReportHookSet(const THookId& id, bool installed) {
  THookRecord& record = Record();
  std::lock_guard lock(record.Lock);
  // operator[] creates a state for a name not seen before, so clearing a hook that was never set
  // still adds an entry, with LastSet 0.
  THookState& state = record.Hooks[id.Name];
  state.Installed = installed;
  if (installed) state.LastSet = ++record.Installations;
}

bool HookInstalled(const THookId& id) {
  THookRecord& record = Record();
  std::lock_guard lock(record.Lock);
  const auto found = record.Hooks.find(id.Name);
  return found != record.Hooks.end() && found->second.Installed;
}

std::size_t HookSetMark() {
  THookRecord& record = Record();
  std::lock_guard lock(record.Lock);
  return record.Installations;
}

std::vector<std::string_view> HooksSetSince(std::size_t mark) {
  THookRecord& record = Record();
  std::lock_guard lock(record.Lock);
  std::vector<std::string_view> names;
  for (const auto& [name, state] : record.Hooks)
    if (state.LastSet > mark) names.push_back(name);
  return names;
}

}  // namespace ost
