/*
 * Implements the integer list over a vector of 32-bit values. Every index access goes through
 * CheckIndex, and every growth goes through CheckGrowth against the int32 count limit, so counts
 * and indexes always fit the interface's results. AddRange works out its length in 64-bit
 * arithmetic before appending anything. Clone makes an instance through the class reference and
 * fills it with Assign. Capacity is read from and set on the vector itself.
 */
#include "framework/IntegerListImp.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/ObjectList.h"

namespace ost {

namespace {

// The largest count the int32 interface can report.
constexpr std::int64_t kMaxCount = std::numeric_limits<std::int32_t>::max();

[[noreturn]] void RaiseCapacityError(std::int64_t value) {
  throw EListError(Format("Listenkapazität überschreitet das Maximum (%d)", {std::to_string(value)}));
}

}  // namespace

// Limit is the count for reads, writes and deletes, and the count plus one for Insert, where
// appending at the end is allowed.
void TIntegerList::CheckIndex(std::int32_t index, std::size_t limit) const {
  if (index < 0 || static_cast<std::size_t>(index) >= limit)
    throw EListError(Format("Listenindex überschreitet das Maximum (%d)", {std::to_string(index)}));
}

void TIntegerList::CheckGrowth(std::int64_t extra) const {
  // Summed in 64 bits, so the count plus a long AddRange cannot overflow.
  const std::int64_t count = static_cast<std::int64_t>(items_.size()) + extra;
  if (count > kMaxCount) RaiseCapacityError(count);
}

std::int32_t TIntegerList::Add(std::int32_t value) {
  CheckGrowth(1);
  items_.push_back(value);
  return static_cast<std::int32_t>(items_.size()) - 1;
}

void TIntegerList::Insert(std::int32_t index, std::int32_t value) {
  // The index is checked before growth, so a bad index raises the index error even on a full list.
  CheckIndex(index, items_.size() + 1);
  CheckGrowth(1);
  items_.insert(items_.begin() + index, value);
}

std::int32_t TIntegerList::IndexOf(std::int32_t value) {
  const auto it = std::find(items_.begin(), items_.end(), value);
  return it == items_.end() ? -1 : static_cast<std::int32_t>(it - items_.begin());
}

std::int32_t TIntegerList::GetItem(std::int32_t index) {
  CheckIndex(index, items_.size());
  return items_[static_cast<std::size_t>(index)];
}

void TIntegerList::SetItem(std::int32_t index, std::int32_t value) {
  CheckIndex(index, items_.size());
  items_[static_cast<std::size_t>(index)] = value;
}

void TIntegerList::AddRange(std::int32_t fromValue, std::int32_t toValue, std::int32_t step) {
  // 64-bit arithmetic: |INT_MIN| and a last step past INT_MAX must neither overflow nor loop forever.
  const std::int64_t from = fromValue, to = toValue;
  const std::int64_t stride = step == 0 ? 0 : std::llabs(std::int64_t{step});
  const std::int64_t distance = from <= to ? to - from : from - to;
  // From 10 to 1 with step 4: distance 9, stride 4, count 9/4+1 = 3, giving 10, 6, 2; a step of 0
  // gives one item.
  const std::int64_t count = stride == 0 ? 1 : distance / stride + 1;
  // Checked before reserving, so a range that is too long raises without allocating.
  CheckGrowth(count);
  items_.reserve(items_.size() + static_cast<std::size_t>(count));
  const std::int64_t direction = from <= to ? 1 : -1;
  // Each value lies between From and To, so the cast back to 32 bits is exact.
  for (std::int64_t k = 0; k < count; ++k) items_.push_back(static_cast<std::int32_t>(from + direction * k * stride));
}

std::int32_t TIntegerList::GetCount() { return static_cast<std::int32_t>(items_.size()); }

void TIntegerList::Clear() { items_.clear(); }

void TIntegerList::Delete(std::int32_t index) {
  CheckIndex(index, items_.size());
  items_.erase(items_.begin() + index);
}

std::int32_t TIntegerList::Remove(std::int32_t value) {
  const std::int32_t index = IndexOf(value);
  // Only the first occurrence is removed.
  if (index >= 0) items_.erase(items_.begin() + index);
  return index;
}

Ref<IIntegerList> TIntegerList::Clone() {
  // Create runs the virtual constructor of the actual class, so a descendant clones as that
  // descendant.
  TObject* made = ClassType()->Create();
  auto* list = dynamic_cast<TIntegerList*>(made);
  if (!list) {
    // An object of the wrong class is freed before the error is raised.
    if (made) made->Free();
    throw Exception(Format("Interface konnte nicht erstellt werden. (%s)", {ClassName()}));
  }
  Ref<IIntegerList> result(static_cast<IIntegerList*>(list));
  result->Assign(Ref<IIntegerList>(static_cast<IIntegerList*>(this)));
  return result;
}

void TIntegerList::Assign(const Ref<IIntegerList>& source) {
  // Assigning a list to itself does nothing; without this check, the clear below would empty the
  // source before copying it.
  if (source.get() == static_cast<IIntegerList*>(this)) return;
  items_.clear();
  // A null source leaves the list empty.
  if (!source) return;
  const std::int32_t count = source->GetCount();
  items_.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) items_.push_back(source->GetItem(i));
}

void TIntegerList::Sort() { std::sort(items_.begin(), items_.end()); }

std::int32_t TIntegerList::Average() {
  if (items_.empty()) return 0;
  std::int64_t sum = 0;
  for (const std::int32_t v : items_) sum += v;
  // The mean of 32-bit values always fits 32 bits again.
  return static_cast<std::int32_t>(sum / static_cast<std::int64_t>(items_.size()));
}

void TIntegerList::SetCapacity(std::int32_t value) {
  // A capacity below the count raises, and so does every negative value.
  if (value < static_cast<std::int64_t>(items_.size())) RaiseCapacityError(value);
  if (static_cast<std::size_t>(value) > items_.capacity()) {
    items_.reserve(static_cast<std::size_t>(value));
  } else if (static_cast<std::size_t>(value) < items_.capacity()) {
    std::vector<std::int32_t> smaller;
    smaller.reserve(static_cast<std::size_t>(value));
    smaller.assign(items_.begin(), items_.end());
    items_.swap(smaller);
  }
}

std::int32_t TIntegerList::GetCapacity() {
  // Clamped because the vector's capacity may exceed what int32 can answer.
  return static_cast<std::int32_t>(std::min<std::size_t>(items_.capacity(), static_cast<std::size_t>(kMaxCount)));
}

}  // namespace ost
