/*
 * Implements the integer and extended-precision lists over std::vector. Indexed reads and
 * deletions check the index first and raise EListError when it is out of range. Both sorts run the
 * platform's index quicksort through one shared helper that takes a three-way comparison.
 */
#include "framework/ListTools.h"

#include <cmath>
#include <string>

#include "platform/ListSort.h"
#include "platform/ObjectList.h"

namespace ost {
namespace {

void CheckIndex(int index, std::size_t count) {
  if (index < 0 || static_cast<std::size_t>(index) >= count)
    throw EListError(Format("Listenindex überschreitet das Maximum (%d)", {std::to_string(index)}));
}

int CompareExtended(long double a, long double b) {
  const bool nanA = std::isnan(a), nanB = std::isnan(b);
  // NaN counts as greater than every number and equal to another NaN, so NaNs sort last; e.g.
  // (NaN, 1) gives 1 and (1, NaN) gives -1.
  if (nanA || nanB) return nanA == nanB ? 0 : nanA ? 1 : -1;
  return a < b ? -1 : a > b ? 1 : 0;
}

template <class T, class Compare>
void SortVector(std::vector<T>& items, Compare compare) {
  // Fewer than two items need no sorting, and this keeps the upper bound from becoming -1.
  if (items.size() < 2) return;
  QuickSortIndexes(
      0, static_cast<int>(items.size()) - 1,
      [&](int i, int j) { return compare(items[static_cast<std::size_t>(i)], items[static_cast<std::size_t>(j)]); },
      [&](int i, int j) { std::swap(items[static_cast<std::size_t>(i)], items[static_cast<std::size_t>(j)]); });
}

}  // namespace

int TIntegerPointerList::Add(std::int32_t value) {
  items_.push_back(value);
  return GetCount() - 1;
}

std::int32_t TIntegerPointerList::GetItem(int index) const {
  CheckIndex(index, items_.size());
  return items_[static_cast<std::size_t>(index)];
}

int TIntegerPointerList::IndexOf(std::int32_t value) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i] == value) return static_cast<int>(i);
  return -1;
}

void TIntegerPointerList::Delete(int index) {
  CheckIndex(index, items_.size());
  items_.erase(items_.begin() + index);
}

void TIntegerPointerList::Sort() { SortVector(items_, CompareIntegers); }

int TExtendedList::Add(long double value) {
  items_.push_back(value);
  return GetCount() - 1;
}

void TExtendedList::AddList(const TExtendedList& source) {
  // Inserting a vector's own range into itself would read through iterators that the growth
  // invalidates.
  const std::vector<long double> copy = source.items_;  // Source may be this list
  items_.insert(items_.end(), copy.begin(), copy.end());
}

long double TExtendedList::GetItem(int index) const {
  CheckIndex(index, items_.size());
  return items_[static_cast<std::size_t>(index)];
}

void TExtendedList::Delete(int index) {
  CheckIndex(index, items_.size());
  items_.erase(items_.begin() + index);
}

void TExtendedList::Sort() { SortVector(items_, CompareExtended); }

void TExtendedList::SortUnique() {
  Sort();
  // Runs backwards so that erasing item i leaves the indexes still to visit unchanged. Equal
  // values are adjacent after the sort, e.g. 1,2,2 erases index 2.
  for (int i = GetCount() - 1; i > 0; --i)
    if (CompareExtended(items_[static_cast<std::size_t>(i)], items_[static_cast<std::size_t>(i - 1)]) == 0)
      items_.erase(items_.begin() + i);
}

}  // namespace ost
