#include "platform/Object.h"

#include <algorithm>

namespace ost {
namespace {

bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::vector<TClass>& Registry() {
  static std::vector<TClass> classes;
  return classes;
}

}  // namespace

bool TClassInfo::InheritsFrom(TClass base) const {
  for (TClass c = this; c; c = c->parent_)
    if (c == base) return true;
  return false;
}

bool TClassInfo::ClassNameIs(std::string_view name) const { return SameTextAscii(name_, name); }

void RegisterClass(TClass cls) {
  if (cls && !GetClass(cls->ClassName())) Registry().push_back(cls);
}

void UnRegisterClass(TClass cls) {
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), cls), r.end());
}

TClass GetClass(std::string_view name) {
  for (TClass c : Registry())
    if (c->ClassNameIs(name)) return c;
  return nullptr;
}

std::vector<TClass> RegisteredClasses() { return Registry(); }

}  // namespace ost
