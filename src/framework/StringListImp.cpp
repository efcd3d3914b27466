/*
 * Adapts the string list to interface use: TInterfacedStringList answers IStringList queries and
 * maps interface-level calls onto the list, and TInterfacedHashedStringList adds hash maps behind
 * IndexOf and IndexOfName. Changed and a switch of case sensitivity or separator only mark a map
 * stale; the next lookup rebuilds it from the whole list.
 */
#include "framework/StringListImp.h"

#include "framework/InterfaceImp.h"
#include "platform/StringUtils.h"

namespace ost {

HRESULT TInterfacedStringList::QueryInterface(const TGUID& iid, void** obj) noexcept {
  return AnswerOwnInterface<IStringList>(this, iid, obj);
}

void TInterfacedStringList::BeforeDestruction() { CheckNotReferenced(ClassName()); }

void TInterfacedStringList::AddStringsIntf(const Ref<IStringList>& strings) {
  if (!strings) return;
  BeginUpdate();
  try {
    // The count taken first: Strings may be this list.
    const int count = strings->GetCount();
    for (int i = 0; i < count; ++i) Add(strings->Get(i));
  } catch (...) {
    // EndUpdate runs on the failure path too, so a throwing Get or Add does not leave the list
    // inside an update.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TInterfacedStringList::SetDuplicates(int value) {
  // Out-of-range values become 0 before the cast, so an interface caller cannot produce an invalid
  // TDuplicates.
  if (value < 0 || value > 2) value = 0;
  TStringList::SetDuplicates(static_cast<TDuplicates>(value));
}

void TInterfacedStringList::CustomSortIntf(const TIStringListSortCompare& compare) {
  TStringList::CustomSort([this, &compare](TStringList&, int i, int j) {
    // The comparer sees this list through its IStringList face, not as a TStringList.
    return compare(static_cast<IStringList&>(*this), i, j);
  });
}

HRESULT TInterfacedHashedStringList::QueryInterface(const TGUID& iid, void** obj) noexcept {
  if (obj && iid == IHashedStringList::IID) {
    IHashedStringList* self = this;
    // The reference is added before the pointer is handed out; other IIDs go to the base.
    self->_AddRef();
    *obj = self;
    return S_OK;
  }
  return TInterfacedStringList::QueryInterface(iid, obj);
}

void TInterfacedHashedStringList::Changed() {
  valueHashValid_ = false;
  nameHashValid_ = false;
  TInterfacedStringList::Changed();
}

void TInterfacedHashedStringList::SetCaseSensitive(bool value) {
  if (value == TStringList::GetCaseSensitive()) return;
  TStringList::SetCaseSensitive(value);
  // Case sensitivity changes how keys fold, so both maps go stale; a new separator affects only
  // names.
  valueHashValid_ = false;
  nameHashValid_ = false;
}

void TInterfacedHashedStringList::SetNameValueSeparator(char separator) {
  if (separator == TStringList::GetNameValueSeparator()) return;
  TStringList::SetNameValueSeparator(separator);
  nameHashValid_ = false;
}

std::string TInterfacedHashedStringList::Key(std::string_view s) const {
  return TStringList::GetCaseSensitive() ? std::string(s) : FoldCase(s);
}

void TInterfacedHashedStringList::BuildValueHash() {
  valueHash_.clear();
  const int count = TStringList::GetCount();
  valueHash_.reserve(static_cast<std::size_t>(count));
  // Later entries overwrite earlier ones: the last occurrence wins.
  for (int i = 0; i < count; ++i) valueHash_[Key(TStringList::Get(i))] = i;
  valueHashValid_ = true;
}

void TInterfacedHashedStringList::BuildNameHash() {
  nameHash_.clear();
  const char separator = TStringList::GetNameValueSeparator();
  const int count = TStringList::GetCount();
  for (int i = 0; i < count; ++i) {
    const std::string& s = TStringList::Get(i);
    const std::size_t p = s.find(separator);
    // Lines without a separator stay out of the map; case-insensitively "a=1","A=2" maps "a" to 1,
    // the last line.
    if (p != std::string::npos) nameHash_[Key(std::string_view(s).substr(0, p))] = i;
  }
  nameHashValid_ = true;
}

int TInterfacedHashedStringList::IndexOf(const std::string& s) {
  if (!valueHashValid_) BuildValueHash();
  const auto it = valueHash_.find(Key(s));
  return it == valueHash_.end() ? -1 : it->second;
}

int TInterfacedHashedStringList::IndexOfName(const std::string& name) {
  if (!nameHashValid_) BuildNameHash();
  const auto it = nameHash_.find(Key(name));
  return it == nameHash_.end() ? -1 : it->second;
}

}  // namespace ost
