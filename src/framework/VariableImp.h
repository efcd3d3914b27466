// The text-variable base class and the variable list.
//
// The list keeps two name indexes: the names of the variables with fixed names, rebuilt only after
// the list changed, and the names of the variables whose names depend on the context, collected anew
// for every lookup. Both are hashed lists without regard to case in which a name given twice yields
// its later entry, so a name that two variables answer to selects the one registered later, and a
// name from the context wins over a fixed one. A lock guards the list and both indexes, so lookups
// may come from several threads at once.
#pragma once

#include <mutex>
#include <vector>

#include "framework/GUIDListInt.h"
#include "framework/InterfaceImp.h"
#include "framework/StringListImp.h"
#include "framework/VariableInt.h"

namespace ost {

// A variable that needs nothing and produces nothing; descendants give names, the interfaces their
// value needs from the context, and the value.
class TVariable : public Implements<TCreateableObject, IVariable> {
  OST_CLASS(TVariable, TCreateableObject)

 public:
  // '' here.
  virtual std::string GetValue(const std::string& name, const Ref<IInterfaceList>& context);
  // True when nothing is required; else True as soon as some context item answers some required
  // interface; False for a nil context.
  virtual bool SupportsContext(const std::string& name, const Ref<IInterfaceList>& context);
  // A new empty list here; descendants add the interfaces their value needs from the context.
  virtual Ref<IGUIDList> GetRequiredInterfaces();

  bool HasName(const std::string& name, const Ref<IInterfaceList>& context) override;
  // A new empty list (without regard to case) here.
  Ref<IStringList> GetNames(const Ref<IInterfaceList>& context) override;
  bool CanGetValue(const std::string& name, const Ref<IInterfaceList>& context) override;
  bool TryGetValue(const std::string& name, const Ref<IInterfaceList>& context, std::string& value) override;
  int GetSortIndex() override { return 0; }
  std::string GetDescription(const std::string&) override { return {}; }
  bool HasDynamicNames() override { return false; }

  // The first assigned context item that answers Iid; False when none does or Context is nil.
  static bool FindContextInterface(const Ref<IInterfaceList>& context, const TGUID& iid, Ref<IInterface>& obj);
  template <class I>
  static bool FindContextInterface(const Ref<IInterfaceList>& context, Ref<I>& obj) {
    Ref<IInterface> found;
    obj = FindContextInterface(context, I::IID, found) ? found.As<I>() : nullptr;
    return static_cast<bool>(obj);
  }
};

class TVariableList : public Implements<TCreateableObject, IVariableList> {
  OST_CLASS(TVariableList, TCreateableObject)

 public:
  TVariableList();

  // Appends without looking for duplicates.
  void Add(const Ref<IVariable>& variable) override;
  bool Remove(const Ref<IVariable>& variable) override;
  Ref<IInterfaceList> GetVariables() override { return allVariables_; }
  // Without names from the context, the index of fixed names itself; else a new list of the fixed
  // names followed by the context's names.
  Ref<IStringList> GetNames(const Ref<IInterfaceList>& context) override;
  bool FindVariable(const std::string& name, const Ref<IInterfaceList>& context, Ref<IVariable>& variable) override;

 protected:
  // Collects the context's names; rebuilds the fixed names when the list changed. The caller holds
  // the lock.
  void UpdateNameIndex(const Ref<IInterfaceList>& context);

 private:
  // Fills Names and Indexes with every name of the variables of List whose HasDynamicNames equals
  // Dynamic, each with the variable's index in List.
  static void CollectNames(IInterfaceList& list, bool dynamic, const Ref<IInterfaceList>& context,
                           TInterfacedHashedStringList& names, std::vector<int>& indexes);

  std::mutex mutex_;
  Ref<IInterfaceList> allVariables_;
  Ref<IInterfaceList> dynamicVariables_;
  Ref<TInterfacedHashedStringList> staticNames_;
  std::vector<int> staticIndexes_;
  Ref<TInterfacedHashedStringList> dynamicNames_;
  std::vector<int> dynamicIndexes_;
  bool staticNamesValid_ = false;
};

}  // namespace ost
