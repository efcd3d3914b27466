// Small typed lists: integers, and extended-precision numbers.
#pragma once

#include <cstdint>
#include <vector>

namespace ost {

// A list of 32-bit integers.
class TIntegerPointerList {
 public:
  int Add(std::int32_t value);
  std::int32_t GetItem(int index) const;
  int IndexOf(std::int32_t value) const;
  int GetCount() const { return static_cast<int>(items_.size()); }
  void Delete(int index);
  void Clear() { items_.clear(); }
  // Ascending by value. (Ordering by the 32-bit difference of two values, as this list once did,
  // overflows for values far apart and is no order at all.)
  void Sort();

 private:
  std::vector<std::int32_t> items_;
};

// A list of extended-precision numbers.
class TExtendedList {
 public:
  int Add(long double value);
  void AddList(const TExtendedList& source);
  long double GetItem(int index) const;
  int GetCount() const { return static_cast<int>(items_.size()); }
  void Delete(int index);
  void Clear() { items_.clear(); }
  // Ascending; NaN values go last, so that the comparison stays an order.
  void Sort();
  // Sorts, then keeps every value once.
  void SortUnique();

 private:
  std::vector<long double> items_;
};

// Three-way comparison of two integers without overflow: negative, 0 or positive.
inline int CompareIntegers(std::int64_t a, std::int64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

}  // namespace ost
