/*
 * Implements the GUID ordering, the lookup helpers and the GUID list. CompareGUIDs compares field
 * by field and clamps 32-bit differences through Difference. TGUIDList keeps its GUIDs in a
 * vector, checks indexes before access, and routes Add and Insert through AcceptNew, which applies
 * the duplicates mode. TInterfacedListEx::Sort runs a quicksort over indexes through CompareItems
 * and ExchangeItems, so a GUID list sorts by CompareGUIDs.
 */
#include "framework/GUIDListImp.h"

#include <limits>

#include "platform/ListSort.h"
#include "platform/ObjectList.h"

namespace ost {
namespace {

// Assembles four bytes from Offset, lowest first, then reinterprets the unsigned result as signed;
// bytes FF FF FF FF give -1.
std::int32_t ReadInt32LE(const std::array<std::uint8_t, 8>& bytes, std::size_t offset) {
  const std::uint32_t v = static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
                          static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
                          static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
  return static_cast<std::int32_t>(v);
}

// The difference when it fits in 32 bits, else its sign.
int Difference(std::int64_t a, std::int64_t b) {
  // Both inputs come from 32-bit values, so the 64-bit subtraction cannot overflow; 2147483647 -
  // (-1) = 2147483648 exceeds int32 and yields 1.
  const std::int64_t d = a - b;
  if (d > std::numeric_limits<std::int32_t>::max()) return 1;
  if (d < std::numeric_limits<std::int32_t>::min()) return -1;
  return static_cast<int>(d);
}

}  // namespace

int CompareGUIDs(const TGUID& a, const TGUID& b) {
  // D1 is compared as signed, so a D1 with its top bit set sorts before one without it.
  if (a.D1 != b.D1) return Difference(static_cast<std::int32_t>(a.D1), static_cast<std::int32_t>(b.D1));
  // Differences of the 16-bit fields lie within plus or minus 65535 and always fit an int, so no
  // clamping is needed.
  if (a.D2 != b.D2) return static_cast<int>(a.D2) - static_cast<int>(b.D2);
  if (a.D3 != b.D3) return static_cast<int>(a.D3) - static_cast<int>(b.D3);
  // D4 is compared as two signed little-endian words: bytes 0..3 first, then bytes 4..7.
  for (std::size_t offset : {std::size_t{0}, std::size_t{4}}) {
    const std::int32_t x = ReadInt32LE(a.D4, offset), y = ReadInt32LE(b.D4, offset);
    if (x != y) return Difference(x, y);
  }
  return 0;
}

HRESULT NewGUID(TGUID& guid) {
  guid = CreateGUID();
  return S_OK;
}

int IndexOfGUID(const TGUID& guid, std::span<const TGUID> guids) {
  for (std::size_t i = 0; i < guids.size(); ++i)
    if (guids[i] == guid) return static_cast<int>(i);
  return -1;
}

void TInterfacedListEx::Sort() {
  const int count = GetCount();
  // The guard keeps the quicksort from being called with an upper bound of -1 on an empty list.
  if (count > 1)
    QuickSortIndexes(
        0, count - 1, [this](int i, int j) { return CompareItems(i, j); },
        [this](int i, int j) { ExchangeItems(i, j); });
}

void TGUIDList::CheckIndex(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= items_.size())
    throw EListError(Format("Listenindex überschreitet das Maximum (%d)", {std::to_string(index)}));
}

bool TGUIDList::AcceptNew(const TGUID& guid, int& existing) {
  // Existing stays -1 whenever the GUID is accepted, so callers read it only on a false answer.
  existing = -1;
  // Accept mode skips the linear search entirely.
  if (duplicates_ == 1) return true;
  existing = IndexOf(guid);
  if (existing < 0) return true;
  if (duplicates_ == 2) throw EListError("Duplikate in Liste nicht erlaubt");
  return false;
}

int TGUIDList::Add(const TGUID& guid) {
  int existing;
  // In ignore mode the index of the copy already present is answered.
  if (!AcceptNew(guid, existing)) return existing;
  items_.push_back(guid);
  return GetCount() - 1;
}

void TGUIDList::Insert(int index, const TGUID& guid) {
  // Index may equal the count, which appends at the end.
  if (index < 0 || index > GetCount())
    throw EListError(Format("Listenindex überschreitet das Maximum (%d)", {std::to_string(index)}));
  int existing;
  // The range is checked first, so a bad index raises even when ignore mode would drop the GUID.
  if (!AcceptNew(guid, existing)) return;
  items_.insert(items_.begin() + index, guid);
}

void TGUIDList::Delete(int index) {
  CheckIndex(index);
  items_.erase(items_.begin() + index);
}

int TGUIDList::IndexOf(const TGUID& guid) {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (CompareGUIDs(items_[i], guid) == 0) return static_cast<int>(i);
  return -1;
}

TGUID TGUIDList::GetItem(int index) {
  CheckIndex(index);
  return items_[static_cast<std::size_t>(index)];
}

void TGUIDList::SetItem(int index, const TGUID& guid) {
  CheckIndex(index);
  items_[static_cast<std::size_t>(index)] = guid;
}

int TGUIDList::CompareItems(int index1, int index2) {
  // Goes through GetItem, so an out-of-range index raises rather than reading past the vector.
  return CompareGUIDs(GetItem(index1), GetItem(index2));
}

void TGUIDList::ExchangeItems(int index1, int index2) {
  // Unchecked, unlike SetItem; the caller must pass indexes inside the list.
  std::swap(items_[static_cast<std::size_t>(index1)], items_[static_cast<std::size_t>(index2)]);
}

// Each request gets a fresh, empty list in accept mode, the default of duplicates_.
Ref<IInterface> TIGUIDListCreator::CreateInstance() { return QueryAs<IInterface>(New<TGUIDList>()); }

}  // namespace ost
