// String lists passed between modules as counted interfaces.
//
// Threads: no lock: a list is used by one thread at a time (the one that made it or was handed it);
// only its counting is safe from any thread.
#pragma once

#include <functional>
#include <string>

#include "platform/Interface.h"

namespace ost {

class IStringList;
using TIStringListSortCompare = std::function<int(IStringList& list, int index1, int index2)>;

// Each operation has the semantics of the platform string list's operation of the same name.
class IStringList : public IInterface {
  OST_INTERFACE(IInterface, "{131E55A3-F3D0-44A6-86BE-24CD59A505C7}")
  virtual void Clear() = 0;
  virtual int AddObject(const std::string& s, TObject* object) = 0;
  virtual int Add(const std::string& s) = 0;
  // Appends every string of Strings (without its object), in order.
  virtual void AddStrings(const Ref<IStringList>& strings) = 0;
  virtual void Delete(int index) = 0;
  virtual int IndexOf(const std::string& s) = 0;
  virtual void Insert(int index, const std::string& s) = 0;
  virtual void InsertObject(int index, const std::string& s, TObject* object) = 0;
  virtual std::string Get(int index) = 0;
  virtual void Put(int index, const std::string& s) = 0;
  virtual int GetCount() = 0;
  virtual TObject* GetObject(int index) = 0;
  virtual void PutObject(int index, TObject* object) = 0;
  virtual void Exchange(int index1, int index2) = 0;
  virtual void CustomSort(const TIStringListSortCompare& compare) = 0;
  virtual void Sort() = 0;
  virtual bool Find(const std::string& s, int& index) = 0;
  virtual bool GetSorted() = 0;
  virtual void SetSorted(bool value) = 0;
  virtual bool GetCaseSensitive() = 0;
  virtual void SetCaseSensitive(bool value) = 0;
  // 0 ignore, 1 accept, 2 error (the rule applies when the list is sorted).
  virtual int GetDuplicates() = 0;
  virtual void SetDuplicates(int value) = 0;
  virtual void SetText(const std::string& text) = 0;
  virtual std::string GetText() = 0;
};

// A string list with hash indexes for IndexOf and IndexOfName.
class IHashedStringList : public IInterface {
  OST_INTERFACE(IInterface, "{BE808057-A611-42E2-9FA5-7C694A975FEE}")
  virtual int IndexOf(const std::string& s) = 0;
  virtual int IndexOfName(const std::string& name) = 0;
  virtual char GetNameValueSeparator() = 0;
  virtual void SetNameValueSeparator(char separator) = 0;
  virtual std::string GetValue(const std::string& name) = 0;
  virtual void SetValue(const std::string& name, const std::string& value) = 0;
  virtual std::string GetValueFromIndex(int index) = 0;
  virtual void SetValueFromIndex(int index, const std::string& value) = 0;
  virtual void Clear() = 0;
  virtual int GetCount() = 0;
};

}  // namespace ost
