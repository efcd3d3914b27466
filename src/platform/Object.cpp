#include "platform/Object.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "platform/StringUtils.h"

namespace ost {
namespace {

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

bool TClassInfo::ClassNameIs(std::string_view name) const { return SameText(*name_, name); }

const std::string& TClassInfo::InternClassName(std::string_view name) {
  // Metaclasses are made on first use, on any thread. The table is never destroyed: objects freed
  // while the statics are destroyed still ask for their class's name.
  static std::mutex lock;
  static auto* names = new std::set<std::string, std::less<>>();
  const std::lock_guard<std::mutex> hold(lock);
  auto found = names->find(name);
  if (found == names->end()) found = names->emplace(name).first;
  return *found;
}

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
