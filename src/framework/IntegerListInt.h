// The reference-counted list of 32-bit integers handed between modules.
//
// Threads: no lock: a list is used by one thread at a time (the one that made it or was handed it);
// only its counting is safe from any thread.
#pragma once

#include <cstdint>

#include "platform/Interface.h"

namespace ost {

class IIntegerList : public IInterface {
  OST_INTERFACE(IInterface, "{4954D42A-64D6-465A-A23E-AE0D313886BA}")
  // Appends Value and answers its index.
  virtual std::int32_t Add(std::int32_t value) = 0;
  virtual void Insert(std::int32_t index, std::int32_t value) = 0;
  // The first index of Value, -1 when absent.
  virtual std::int32_t IndexOf(std::int32_t value) = 0;
  virtual std::int32_t GetItem(std::int32_t index) = 0;
  virtual void SetItem(std::int32_t index, std::int32_t value) = 0;
  // Appends FromValue, FromValue + |Step|, ... up to ToValue. When FromValue > ToValue the values
  // go down from FromValue by |Step| to ToValue; a Step of 0 appends FromValue alone.
  virtual void AddRange(std::int32_t fromValue, std::int32_t toValue, std::int32_t step) = 0;
  virtual std::int32_t GetCount() = 0;
  virtual void Clear() = 0;
  virtual void Delete(std::int32_t index) = 0;
  // Removes the first occurrence of Value and answers its former index, -1 when absent.
  virtual std::int32_t Remove(std::int32_t value) = 0;
  // A new list of the same class with the same items.
  virtual Ref<IIntegerList> Clone() = 0;
  // Replaces the items by those of Source, in order.
  virtual void Assign(const Ref<IIntegerList>& source) = 0;
  // Ascending by value.
  virtual void Sort() = 0;
  // The sum divided by the count, truncated toward zero; 0 for an empty list.
  virtual std::int32_t Average() = 0;
  virtual void SetCapacity(std::int32_t value) = 0;
  virtual std::int32_t GetCapacity() = 0;
};

}  // namespace ost
