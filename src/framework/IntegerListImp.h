// The integer list behind IIntegerList. Its constructor is virtual (a class reference makes
// instances), so Clone answers an object of the class it was called on.
#pragma once

#include <vector>

#include "framework/InterfaceImp.h"
#include "framework/IntegerListInt.h"

namespace ost {

class TIntegerList : public Implements<TCreateableObject, IIntegerList> {
  OST_CLASS(TIntegerList, TCreateableObject)

 public:
  std::int32_t Add(std::int32_t value) override;
  void Insert(std::int32_t index, std::int32_t value) override;
  std::int32_t IndexOf(std::int32_t value) override;
  std::int32_t GetItem(std::int32_t index) override;
  void SetItem(std::int32_t index, std::int32_t value) override;
  void AddRange(std::int32_t fromValue, std::int32_t toValue, std::int32_t step) override;
  std::int32_t GetCount() override;
  void Clear() override;
  void Delete(std::int32_t index) override;
  std::int32_t Remove(std::int32_t value) override;
  Ref<IIntegerList> Clone() override;
  void Assign(const Ref<IIntegerList>& source) override;
  void Sort() override;
  std::int32_t Average() override;
  // Raises the list-capacity error for a capacity below the count.
  void SetCapacity(std::int32_t value) override;
  std::int32_t GetCapacity() override;

 private:
  void CheckIndex(std::int32_t index, std::size_t limit) const;
  // Raises the list-capacity error when the list cannot grow by Extra items.
  void CheckGrowth(std::int64_t extra) const;
  std::vector<std::int32_t> items_;
};

}  // namespace ost
