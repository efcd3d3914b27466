/*
 * Keeps the embedded blocks in one process-wide list. RegisterResource appends an entry for each
 * block, UnregisterModuleResources drops a module's entries, and FindResourceData scans the list
 * in registration order for the first match. Entries hold views and pointers to the registered
 * bytes, not copies of them.
 */
#include "persistence/EmbeddedResources.h"

#include <algorithm>
#include <vector>

namespace ost {
namespace {

struct TResourceEntry {
  HMODULE Module;
  std::string_view Name;
  std::string_view Type;
  TResourceData Data;
};

// A function-local static exists from its first use, so registration works even when it runs from
// another file's static initialiser.
std::vector<TResourceEntry>& Entries() {
  static std::vector<TResourceEntry> entries;
  return entries;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // Only A–Z are folded; every other byte, non-ASCII ones included, must match exactly.
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

}  // namespace

void RegisterResource(HMODULE module, std::string_view name, std::string_view type, const void* data,
                      std::size_t size) {
  Entries().push_back({module, name, type, {data, size}});
}

void UnregisterModuleResources(HMODULE module) {
  auto& e = Entries();
  e.erase(std::remove_if(e.begin(), e.end(), [&](const TResourceEntry& r) { return r.Module == module; }), e.end());
}

bool FindResourceData(HMODULE module, std::string_view name, std::string_view type, TResourceData& out) {
  for (const TResourceEntry& r : Entries()) {
    if ((module == 0 || r.Module == module) && SameTextAscii(r.Name, name) && SameTextAscii(r.Type, type)) {
      out = r.Data;
      return true;
    }
  }
  return false;
}

}  // namespace ost
