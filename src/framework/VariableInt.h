// Text variables: objects that answer to one or more names (usually a German and an English keyword)
// and produce a text value from a context, a list of interfaces (the page, the object, the project)
// from which a variable takes what it needs. The variable list is the program-wide registry of them.
//
// Threads: the variable list is filled at start-up; its lookups (GetNames, FindVariable) may then
// come from any thread at once (the slide show prepares its captions on several workers): they
// rebuild the list's name index under the list's lock, and a list of names handed out is never
// changed afterwards. The list GetVariables answers is the list itself, for the thread that fills it.
#pragma once

#include <string>

#include "framework/StringListInt.h"
#include "platform/InterfaceList.h"

namespace ost {

class IVariable : public IInterface {
  OST_INTERFACE(IInterface, "{AFB5A2E1-480E-49BA-B614-7CBA036ADB7B}")
  // Name is one of the variable's names (without regard to case).
  virtual bool HasName(const std::string& name, const Ref<IInterfaceList>& context) = 0;
  virtual Ref<IStringList> GetNames(const Ref<IInterfaceList>& context) = 0;
  // The names depend on the context and are collected anew for every lookup.
  virtual bool HasDynamicNames() = 0;
  virtual bool CanGetValue(const std::string& name, const Ref<IInterfaceList>& context) = 0;
  // The value and True; '' and False when the context cannot give one.
  virtual bool TryGetValue(const std::string& name, const Ref<IInterfaceList>& context, std::string& value) = 0;
  virtual int GetSortIndex() = 0;
  virtual std::string GetDescription(const std::string& name) = 0;
};

class IVariableList : public IInterface {
  OST_INTERFACE(IInterface, "{891FCAD2-E524-4ACF-9CF9-70AC1FFE3FF2}")
  virtual void Add(const Ref<IVariable>& variable) = 0;
  // False when the variable is not listed.
  virtual bool Remove(const Ref<IVariable>& variable) = 0;
  // The list itself, in registration order.
  virtual Ref<IInterfaceList> GetVariables() = 0;
  // Every name for Context; may be the list's own index, which the caller must not change.
  virtual Ref<IStringList> GetNames(const Ref<IInterfaceList>& context) = 0;
  // The variable that answers to Name in Context: names that depend on the context first, then the
  // fixed ones; of two variables with the same name the one registered later.
  virtual bool FindVariable(const std::string& name, const Ref<IInterfaceList>& context, Ref<IVariable>& variable) = 0;
};

}  // namespace ost
