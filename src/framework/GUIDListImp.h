// GUID comparison and the GUID list, with the counted list bases they share.
#pragma once

#include <span>
#include <vector>

#include "framework/GUIDListInt.h"
#include "framework/InterfaceImp.h"

namespace ost {

// The order GUID lists sort in: Data1 as signed 32-bit numbers, then Data2, then Data3 (unsigned
// 16-bit), then bytes 8..11 and bytes 12..15, each read as a signed little-endian 32-bit number.
// Answers the difference of the first unequal field when it fits in 32 bits, else its sign (the
// field-by-field subtraction this order came from overflowed there); 0 only for equal GUIDs.
int CompareGUIDs(const TGUID& a, const TGUID& b);
// A new GUID from the system; S_OK.
HRESULT NewGUID(TGUID& guid);
// The first element equal to Guid; -1 when none.
int IndexOfGUID(const TGUID& guid, std::span<const TGUID> guids);

// A counted list object (count 1 while constructing, 0 after); freeing it while referenced raises
// the still-referenced error.
class TInterfacedList : public TInterfaceImp {
  OST_CLASS(TInterfacedList, TInterfaceImp)

 public:
  virtual int GetCount() = 0;
};

// A counted list that sorts by CompareItems.
class TInterfacedListEx : public TInterfacedList {
  OST_CLASS(TInterfacedListEx, TInterfacedList)

 public:
  virtual int CompareItems(int index1, int index2) = 0;
  void Sort();

 protected:
  virtual void ExchangeItems(int index1, int index2) = 0;
};

class TGUIDList : public Implements<TInterfacedListEx, IGUIDList> {
  OST_CLASS(TGUIDList, TInterfacedListEx)

 public:
  void Clear() override { items_.clear(); }
  int Add(const TGUID& guid) override;
  void Delete(int index) override;
  int IndexOf(const TGUID& guid) override;
  void Insert(int index, const TGUID& guid) override;
  int GetCount() override { return static_cast<int>(items_.size()); }
  int GetDuplicates() override { return duplicates_; }
  void SetDuplicates(int value) override { duplicates_ = value >= 0 && value <= 2 ? value : 1; }
  TGUID GetItem(int index) override;
  void SetItem(int index, const TGUID& guid) override;
  int CompareItems(int index1, int index2) override;

 protected:
  void ExchangeItems(int index1, int index2) override;

 private:
  void CheckIndex(int index) const;
  // False when Guid is present and must not be added again (raises in mode error).
  bool AcceptNew(const TGUID& guid, int& existing);

  std::vector<TGUID> items_;
  int duplicates_ = 1;
};

// Registered for IGUIDList on demand: every request makes a new list.
class TIGUIDListCreator : public Implements<TInterfacedObject, ICreator> {
  OST_CLASS(TIGUIDListCreator, TInterfacedObject)

 public:
  Ref<IInterface> CreateInstance() override;
};

}  // namespace ost
