/*
 * Implements the default text variable and the program-wide variable list. Add and Remove change
 * the list under its mutex and mark the index of fixed names out of date. GetNames and
 * FindVariable take the same mutex and call UpdateNameIndex, which collects the context-dependent
 * names on every call and rebuilds the fixed names only when they are out of date. Each name index
 * has a parallel vector that maps a name's position to its variable's position in the list it came
 * from. FindProgramVariables fetches the registered list from the interface factory and reports
 * only the first time it finds none.
 */
#include "framework/VariableImp.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "framework/GUIDListImp.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/ProgramVariables.h"
#include "platform/Localizer.h"
#include "platform/StringUtils.h"

namespace ost {

// ---- TVariable

std::string TVariable::GetValue(const std::string&, const Ref<IInterfaceList>&) { return {}; }

// A new empty list on every call, so SupportsContext answers True for the base class and for any
// descendant that adds nothing.
Ref<IGUIDList> TVariable::GetRequiredInterfaces() { return Ref<IGUIDList>(Make<TGUIDList>()); }

bool TVariable::SupportsContext(const std::string&, const Ref<IInterfaceList>& context) {
  const Ref<IGUIDList> required = GetRequiredInterfaces();
  // With nothing required even a nil context is accepted.
  if (!required || required->GetCount() == 0) return true;
  if (!context) return false;
  // One required interface on one context item is enough; when A and B are required and some item
  // answers only B, the answer is True.
  for (int i = 0; i < context->GetCount(); ++i) {
    const Ref<IInterface> item = context->Get(i);
    if (!item) continue;
    for (int r = 0; r < required->GetCount(); ++r) {
      Ref<IInterface> answer;
      if (item->QueryInterface(required->GetItem(r), answer.put()) == S_OK && answer) return true;
    }
  }
  return false;
}

bool TVariable::HasName(const std::string& name, const Ref<IInterfaceList>& context) {
  // Goes through the virtual GetNames, so a descendant that overrides only GetNames gets a
  // matching HasName.
  const Ref<IStringList> names = GetNames(context);
  if (!names) return false;
  for (int i = 0; i < names->GetCount(); ++i)
    if (SameText(names->Get(i), name)) return true;
  return false;
}

Ref<IStringList> TVariable::GetNames(const Ref<IInterfaceList>&) {
  return Ref<IStringList>(Make<TInterfacedStringList>());
}

bool TVariable::CanGetValue(const std::string& name, const Ref<IInterfaceList>& context) {
  return SupportsContext(name, context);
}

bool TVariable::TryGetValue(const std::string& name, const Ref<IInterfaceList>& context, std::string& value) {
  // Cleared first, so a False answer always leaves the value empty.
  value.clear();
  if (!CanGetValue(name, context)) return false;
  value = GetValue(name, context);
  return true;
}

bool TVariable::FindContextInterface(const Ref<IInterfaceList>& context, const TGUID& iid, Ref<IInterface>& obj) {
  obj = nullptr;
  if (!context) return false;
  for (int i = 0; i < context->GetCount(); ++i) {
    const Ref<IInterface> item = context->Get(i);
    // Context items are tried in list order, and the first one that answers wins.
    if (item && item->QueryInterface(iid, obj.put()) == S_OK && obj) return true;
  }
  // Reset again, so a failed search never leaves anything in Obj.
  obj = nullptr;
  return false;
}

// ---- TVariableList

TVariableList::TVariableList()
    : allVariables_(Make<TInterfaceList>()),
      dynamicVariables_(Make<TInterfaceList>()),
      staticNames_(Make<TInterfacedHashedStringList>()),
      dynamicNames_(Make<TInterfacedHashedStringList>()) {}

void TVariableList::Add(const Ref<IVariable>& variable) {
  if (!variable) return;
  const std::lock_guard lock(mutex_);
  // Marked out of date under the lock, so the next lookup rebuilds the fixed names before it reads
  // them.
  staticNamesValid_ = false;
  allVariables_->Add(variable);
  // A dynamic variable sits in both lists; CollectNames keeps only the non-dynamic ones from the
  // full list, so its names are never counted as fixed names.
  if (variable->HasDynamicNames()) dynamicVariables_->Add(variable);
}

bool TVariableList::Remove(const Ref<IVariable>& variable) {
  const std::lock_guard lock(mutex_);
  const int index = variable ? allVariables_->IndexOf(variable) : -1;
  if (index < 0) return false;
  // Deletes only the entry at the index found; a variable added twice keeps its other entry in the
  // list.
  allVariables_->Delete(index);
  dynamicVariables_->Remove(variable);
  staticNamesValid_ = false;
  return true;
}

void TVariableList::CollectNames(IInterfaceList& list, bool dynamic, const Ref<IInterfaceList>& context,
                                 TInterfacedHashedStringList& names, std::vector<int>& indexes) {
  names.Clear();
  indexes.clear();
  for (int i = 0; i < list.GetCount(); ++i) {
    const Ref<IVariable> variable = list.Get(i).As<IVariable>();
    if (!variable || variable->HasDynamicNames() != dynamic) continue;
    const Ref<IStringList> own = variable->GetNames(context);
    if (!own) continue;
    for (int n = 0; n < own->GetCount(); ++n) {
      // Names and Indexes grow together: if variable 0 gives two names and variable 2 gives one,
      // Indexes becomes {0, 0, 2}.
      names.Add(own->Get(n));
      indexes.push_back(i);
    }
  }
}

void TVariableList::UpdateNameIndex(const Ref<IInterfaceList>& context) {
  // Refilled in place on every call with this call's context, which is why GetNames copies this
  // list and never hands it out.
  CollectNames(*dynamicVariables_, true, context, *dynamicNames_, dynamicIndexes_);
  if (staticNamesValid_) return;
  // A new list: an index handed out before stays as it was. Its hash is built here, so that callers
  // holding it (outside the lock) only ever read it.
  staticNames_ = Make<TInterfacedHashedStringList>();
  // Fixed names are collected with the context of the call that triggers the rebuild and are then
  // reused for every other context.
  CollectNames(*allVariables_, false, context, *staticNames_, staticIndexes_);
  staticNames_->IndexOf({});
  staticNamesValid_ = true;
}

Ref<IStringList> TVariableList::GetNames(const Ref<IInterfaceList>& context) {
  const std::lock_guard lock(mutex_);
  UpdateNameIndex(context);
  // Hands out the shared index itself; it is replaced, not changed, on the next rebuild.
  if (dynamicNames_->GetCount() == 0) return Ref<IStringList>(staticNames_);
  Ref<TInterfacedHashedStringList> all = Make<TInterfacedHashedStringList>();
  for (int i = 0; i < staticNames_->GetCount(); ++i) all->Add(staticNames_->Get(i));
  for (int i = 0; i < dynamicNames_->GetCount(); ++i) all->Add(dynamicNames_->Get(i));
  return Ref<IStringList>(all);
}

bool TVariableList::FindVariable(const std::string& name, const Ref<IInterfaceList>& context,
                                 Ref<IVariable>& variable) {
  variable = nullptr;
  const std::lock_guard lock(mutex_);
  UpdateNameIndex(context);
  Ref<IInterface> found;
  // Dynamic names are checked first; their positions map into dynamicVariables_, while fixed ones
  // map into allVariables_.
  if (const int i = dynamicNames_->IndexOf(name); i >= 0) {
    found = dynamicVariables_->Get(dynamicIndexes_[static_cast<std::size_t>(i)]);
  } else if (const int s = staticNames_->IndexOf(name); s >= 0) {
    found = allVariables_->Get(staticIndexes_[static_cast<std::size_t>(s)]);
  }
  variable = found.As<IVariable>();
  return static_cast<bool>(variable);
}

namespace {
constexpr const char* SNoVariableList = "Keine Variablenliste vorhanden: Variablen in Texten bleiben unersetzt";
std::atomic<bool> gNoVariableListSaid{false};
}  // namespace

Ref<IVariableList> FindProgramVariables() {
  // The factory is asked only once it is assigned; otherwise the result is nil.
  Ref<IVariableList> list = InterfaceFactoryAssigned() ? GetInterfaceFactory()->TryGet<IVariableList>() : nullptr;
  // The atomic exchange lets only one caller, across all threads, print the message, however often
  // the list is missing.
  if (!list && !gNoVariableListSaid.exchange(true)) std::fprintf(stderr, "%s\n", Tr(SNoVariableList).c_str());
  return list;
}

}  // namespace ost
