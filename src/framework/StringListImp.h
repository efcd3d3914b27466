// The platform string list as a counted IStringList, and its hashed variant.
#pragma once

#include <unordered_map>

#include "framework/StringListInt.h"
#include "platform/StringList.h"

namespace ost {

// Counted like TInterfaceImp: the last reference frees the list; freeing it while references remain
// raises the still-referenced error.
class TInterfacedStringList : public TStringList, public IStringList, public TRefCounted {
  OST_CLASS(TInterfacedStringList, TStringList)

 public:
  // Hands out this object through its interfaces, and the references it returns are counted by the
  // TRefCounted part.
  HRESULT QueryInterface(const TGUID& iid, void** obj) noexcept override;
  OST_REF_COUNTED
  void AfterConstruction() override {
    TStringList::AfterConstruction();
    // Ends the counted object's construction only after the list's own construction step has run.
    EndConstruction();
  }
  void BeforeDestruction() override;

  void Clear() override { TStringList::Clear(); }
  // Goes through the virtual AddObjectIntf, so a descendant changes what IStringList reaches by
  // overriding that one protected method.
  int AddObject(const std::string& s, TObject* object) override { return AddObjectIntf(s, object); }
  int Add(const std::string& s) override { return TStringList::Add(s); }
  // Takes an interface list; the using declaration below keeps TStringList's own AddStrings
  // overloads visible next to this one.
  void AddStrings(const Ref<IStringList>& strings) override { AddStringsIntf(strings); }
  using TStringList::AddStrings;
  // Appends every string of Strings (without its objects), in order; Strings may be this list.
  void AddStringsIntf(const Ref<IStringList>& strings);
  void Delete(int index) override { TStringList::Delete(index); }
  int IndexOf(const std::string& s) override { return TStringList::IndexOf(s); }
  void Insert(int index, const std::string& s) override { TStringList::Insert(index, s); }
  void InsertObject(int index, const std::string& s, TObject* object) override {
    InsertObjectIntf(index, s, object);
  }
  std::string Get(int index) override { return TStringList::Get(index); }
  void Put(int index, const std::string& s) override { TStringList::Put(index, s); }
  int GetCount() override { return TStringList::GetCount(); }
  TObject* GetObject(int index) override { return TStringList::GetObject(index); }
  void PutObject(int index, TObject* object) override { TStringList::PutObject(index, object); }
  void Exchange(int index1, int index2) override { TStringList::Exchange(index1, index2); }
  // The interface's comparer receives an IStringList, so it goes to CustomSortIntf; the using
  // declaration keeps the platform's CustomSort overloads callable.
  void CustomSort(const TIStringListSortCompare& compare) override { CustomSortIntf(compare); }
  using TStringList::CustomSort;
  void Sort() override { TStringList::Sort(); }
  bool Find(const std::string& s, int& index) override { return TStringList::Find(s, index); }
  bool GetSorted() override { return TStringList::GetSorted(); }
  void SetSorted(bool value) override { TStringList::SetSorted(value); }
  bool GetCaseSensitive() override { return TStringList::GetCaseSensitive(); }
  void SetCaseSensitive(bool value) override { TStringList::SetCaseSensitive(value); }
  // Casts the platform's duplicates enumeration to the integer the interface carries.
  int GetDuplicates() override { return static_cast<int>(TStringList::GetDuplicates()); }
  void SetDuplicates(int value) override;
  void SetText(const std::string& text) override { TStringList::SetText(text); }
  std::string GetText() override { return TStringList::GetText(); }

 protected:
  // The forms IStringList reaches.
  virtual int AddObjectIntf(const std::string& s, TObject* object) { return TStringList::AddObject(s, object); }
  virtual void InsertObjectIntf(int index, const std::string& s, TObject* object) {
    TStringList::InsertObject(index, s, object);
  }
  virtual void CustomSortIntf(const TIStringListSortCompare& compare);

};

// IndexOf and IndexOfName answer from hash indexes built on demand and dropped at every change, so
// lookups on an unchanged list take constant time. Where a string occurs more than once, its last
// index wins.
class TInterfacedHashedStringList : public TInterfacedStringList, public IHashedStringList {
  OST_CLASS(TInterfacedHashedStringList, TInterfacedStringList)

 public:
  HRESULT QueryInterface(const TGUID& iid, void** obj) noexcept override;
  // Both counting entries forward to TInterfacedStringList, so references held through
  // IHashedStringList and through IStringList share one count.
  std::int32_t _AddRef() noexcept override { return TInterfacedStringList::_AddRef(); }
  std::int32_t _Release() noexcept override { return TInterfacedStringList::_Release(); }

  // Overrides the IndexOf of both bases, so callers through IStringList get the hashed lookup too.
  int IndexOf(const std::string& s) override;
  int IndexOfName(const std::string& name) override;
  char GetNameValueSeparator() override { return TStringList::GetNameValueSeparator(); }
  void SetNameValueSeparator(char separator) override;
  std::string GetValue(const std::string& name) override { return TStringList::GetValue(name); }
  void SetValue(const std::string& name, const std::string& value) override { TStringList::SetValue(name, value); }
  std::string GetValueFromIndex(int index) override { return TStringList::GetValueFromIndex(index); }
  void SetValueFromIndex(int index, const std::string& value) override {
    TStringList::SetValueFromIndex(index, value);
  }
  // Clear and GetCount are declared by both IHashedStringList and the list base, and this one
  // override answers for both.
  void Clear() override { TStringList::Clear(); }
  int GetCount() override { return TStringList::GetCount(); }
  void SetCaseSensitive(bool value) override;

  // Report whether the next IndexOf or IndexOfName reuses an index or must build it first.
  bool ValueHashValid() const { return valueHashValid_; }
  bool NameHashValid() const { return nameHashValid_; }

 protected:
  // Every change to the list passes through here, which is where the indexes are dropped.
  void Changed() override;

 private:
  std::string Key(std::string_view s) const;
  void BuildValueHash();
  void BuildNameHash();

  // Maps each string (valueHash_) or each name (nameHash_) to its index; a map is only meaningful
  // while its flag below is true.
  std::unordered_map<std::string, int> valueHash_;
  std::unordered_map<std::string, int> nameHash_;
  // Both flags stay false until a lookup builds the matching index.
  bool valueHashValid_ = false;
  bool nameHashValid_ = false;
};

}  // namespace ost
