/*
 * Implements the string list on top of a vector of string and object pairs. Every change goes
 * through Changing and Changed, which fire OnChanging and OnChange only while no BeginUpdate is
 * open; nested BeginUpdate and EndUpdate pairs collapse to one event pair at the outermost level.
 * A sorted list relies on Find, a lower-bound binary search under CompareStrings, for both lookup
 * and the insert position, so its order must always follow the current case rule. The text,
 * delimited and name=value forms are built on Add, Put and Delete, so they raise the same events.
 */
#include "platform/StringList.h"

#include "platform/ListSort.h"
#include "platform/StringUtils.h"

namespace ost {

void TStringList::CheckIndex(int index) const {
  if (index < 0 || index >= GetCount())
    throw EStringListError(Format(SListIndexError, {std::to_string(index)}));
}

void TStringList::Changing() {
  // With an update open the hook still runs (it is virtual), but the event waits; EndUpdate fires
  // one OnChange for the whole batch.
  if (updateCount_ == 0 && OnChanging) OnChanging(this);
}

void TStringList::Changed() {
  if (updateCount_ == 0 && OnChange) OnChange(this);
}

void TStringList::BeginUpdate() {
  // Only the outermost BeginUpdate announces the batch; nested calls just count.
  if (updateCount_ == 0) Changing();
  ++updateCount_;
}

void TStringList::EndUpdate() {
  // An unbalanced EndUpdate is ignored, so the count never goes below zero.
  if (updateCount_ <= 0) return;
  if (--updateCount_ == 0) Changed();
}

int TStringList::CompareStrings(std::string_view a, std::string_view b) const {
  return caseSensitive_ ? CompareStr(a, b) : CompareText(a, b);
}

// Does no index check of its own: Add, AddObject and InsertObject have already validated or
// computed Index.
void TStringList::InsertItem(int index, const std::string& s, TObject* object) {
  Changing();
  items_.insert(items_.begin() + index, TStringItem{s, object});
  Changed();
}

int TStringList::AddObject(const std::string& s, TObject* object) {
  int index;
  if (!sorted_) {
    index = GetCount();
  } else if (Find(s, index)) {
    switch (duplicates_) {
      case TDuplicates::dupIgnore:
        return index;
      case TDuplicates::dupError:
        throw EStringListError(SDuplicateString);
      case TDuplicates::dupAccept:
        break;
    }
  }
  InsertItem(index, s, object);
  return index;
}

void TStringList::AddStrings(const TStringList& strings) {
  BeginUpdate();
  // Any exception from AddObject (dupError) still closes the update, keeping BeginUpdate and
  // EndUpdate balanced.
  try {
    // Copied first: Strings may be this list.
    const std::vector<TStringItem> source = strings.items_;
    for (const auto& item : source) AddObject(item.String, item.Object);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStringList::Clear() {
  // Clearing an empty list fires no events.
  if (items_.empty()) return;
  Changing();
  items_.clear();
  Changed();
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  Changing();
  items_.erase(items_.begin() + index);
  Changed();
}

int TStringList::IndexOf(const std::string& s) {
  if (sorted_) {
    int index;
    return Find(s, index) ? index : -1;
  }
  // An unsorted list is searched linearly with the same case rule as Find, so both give the first
  // equal string.
  for (int i = 0; i < GetCount(); ++i)
    if (CompareStrings(items_[static_cast<std::size_t>(i)].String, s) == 0) return i;
  return -1;
}

void TStringList::InsertObject(int index, const std::string& s, TObject* object) {
  if (sorted_) throw EStringListError(SSortedListError);
  // Index may equal Count, which appends.
  if (index < 0 || index > GetCount()) throw EStringListError(Format(SListIndexError, {std::to_string(index)}));
  InsertItem(index, s, object);
}

const std::string& TStringList::Get(int index) const {
  CheckIndex(index);
  return items_[static_cast<std::size_t>(index)].String;
}

void TStringList::Put(int index, const std::string& s) {
  if (sorted_) throw EStringListError(SSortedListError);
  CheckIndex(index);
  Changing();
  items_[static_cast<std::size_t>(index)].String = s;
  Changed();
}

TObject* TStringList::GetObject(int index) const {
  CheckIndex(index);
  return items_[static_cast<std::size_t>(index)].Object;
}

void TStringList::PutObject(int index, TObject* object) {
  CheckIndex(index);
  Changing();
  items_[static_cast<std::size_t>(index)].Object = object;
  Changed();
}

void TStringList::Exchange(int index1, int index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  Changing();
  std::swap(items_[static_cast<std::size_t>(index1)], items_[static_cast<std::size_t>(index2)]);
  Changed();
}

void TStringList::Move(int curIndex, int newIndex) {
  // Returns before any check, so an equal pair of indexes is accepted even on a sorted list or out
  // of range.
  if (curIndex == newIndex) return;
  CheckIndex(curIndex);
  if (sorted_) throw EStringListError(SSortedListError);
  if (newIndex < 0 || newIndex >= GetCount()) throw EStringListError(Format(SListIndexError, {std::to_string(newIndex)}));
  // Delete and InsertObject each raise events; the update makes them one change. Example: A B C
  // with Move(0, 2) deletes A to leave B C, then inserts at 2, giving B C A.
  BeginUpdate();
  const TStringItem item = items_[static_cast<std::size_t>(curIndex)];
  Delete(curIndex);
  InsertObject(newIndex, item.String, item.Object);
  EndUpdate();
}

void TStringList::SortItems(const TStringListSortCompare& compare) {
  if (items_.size() < 2) return;
  Changing();
  QuickSortIndexes(
      0, GetCount() - 1, [&](int i, int j) { return compare(*this, i, j); },
      [&](int i, int j) { std::swap(items_[static_cast<std::size_t>(i)], items_[static_cast<std::size_t>(j)]); });
  Changed();
}

void TStringList::CustomSort(const TStringListSortCompare& compare) {
  // A sorted list is skipped because its order is already fixed by CompareStrings.
  if (!sorted_) SortItems(compare);
}

void TStringList::Sort() {
  CustomSort([](TStringList& list, int i, int j) {
    return list.CompareStrings(list.items_[static_cast<std::size_t>(i)].String,
                               list.items_[static_cast<std::size_t>(j)].String);
  });
}

bool TStringList::Find(const std::string& s, int& index) {
  // The first position whose string is not below S.
  int lo = 0, hi = GetCount();
  // This assumes the items are ordered by CompareStrings. Example: a b b c searching b: mid 2
  // gives hi 2, mid 1 gives hi 1, mid 0 gives lo 1; Index 1, found.
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (CompareStrings(items_[static_cast<std::size_t>(mid)].String, s) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  index = lo;
  return lo < GetCount() && CompareStrings(items_[static_cast<std::size_t>(lo)].String, s) == 0;
}

void TStringList::SetSorted(bool value) {
  if (sorted_ == value) return;
  // Sorts while sorted_ is still false, since CustomSort does nothing on a sorted list.
  if (value) Sort();
  sorted_ = value;
}

void TStringList::SetCaseSensitive(bool value) {
  if (caseSensitive_ == value) return;
  caseSensitive_ = value;
  // A sorted list must follow the new order, or Find would miss strings.
  if (sorted_) {
    // Cleared for the moment so that CustomSort does not skip the list.
    sorted_ = false;
    Sort();
    sorted_ = true;
  }
}

std::string TStringList::GetText() const {
  std::string text;
  for (const auto& item : items_) {
    text += item.String;
    // The last string also gets a line break; SetText stops at the end of the text, so no extra
    // empty line comes back from it.
    text += lineBreak_;
  }
  return text;
}

void TStringList::SetText(std::string_view text) {
  BeginUpdate();
  try {
    Clear();
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t end = pos;
      while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
      Add(std::string(text.substr(pos, end - pos)));
      // CR LF counts as one break, so "a\r\nb" gives two lines, while "a\n\nb" gives a, an empty
      // line, and b.
      if (end < text.size() && text[end] == '\r') ++end;
      if (end < text.size() && text[end] == '\n') ++end;
      pos = end;
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

std::string TStringList::GetDelimitedText() const {
  // Without the quotes the text would be empty, and parsing it back would give no string at all.
  if (items_.size() == 1 && items_[0].String.empty()) return std::string(2, quoteChar_);
  std::string result;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const std::string& s = items_[i].String;
    bool quote = false;
    for (char ch : s) {
      const auto c = static_cast<unsigned char>(ch);
      // Unless strict, any byte up to a space is quoted, because SetDelimitedText would end an
      // unquoted part there.
      if (ch == quoteChar_ || ch == delimiter_ || (strictDelimiter_ ? c == 0 : c <= ' ')) {
        quote = true;
        break;
      }
    }
    if (i > 0) result += delimiter_;
    if (!quote) {
      result += s;
      continue;
    }
    result += quoteChar_;
    for (char ch : s) {
      if (ch == quoteChar_) result += quoteChar_;
      result += ch;
    }
    result += quoteChar_;
  }
  return result;
}

void TStringList::SetDelimitedText(std::string_view text) {
  // The text ends at its first zero byte, as the platform's texts do; a zero byte inside would
  // otherwise be neither blank nor part of a word, and the scan would never pass it.
  text = text.substr(0, text.find('\0'));
  const auto isBlank = [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c >= 1 && c <= ' ';
  };
  BeginUpdate();
  try {
    Clear();
    std::size_t p = 0;
    const std::size_t n = text.size();
    // Unless strict, a blank also ends an unquoted part, so "a b" becomes two strings, just as
    // "a,b" does.
    if (!strictDelimiter_)
      while (p < n && isBlank(text[p])) ++p;
    while (p < n) {
      std::string s;
      if (text[p] == quoteChar_) {
        // A doubled quote stands for one; a missing closing quote takes the rest of the text.
        ++p;
        while (p < n) {
          if (text[p] == quoteChar_) {
            if (p + 1 < n && text[p + 1] == quoteChar_) {
              s += quoteChar_;
              p += 2;
              continue;
            }
            ++p;
            break;
          }
          s += text[p++];
        }
      } else {
        const std::size_t start = p;
        // An empty part between two delimiters stops at once and adds "", so "a,,b" gives a, an
        // empty string, and b.
        while (p < n && text[p] != delimiter_ &&
               (strictDelimiter_ || static_cast<unsigned char>(text[p]) > ' '))
          ++p;
        s.assign(text.substr(start, p - start));
      }
      Add(s);
      if (!strictDelimiter_)
        while (p < n && isBlank(text[p])) ++p;
      if (p < n && text[p] == delimiter_) {
        // A delimiter at the very end adds the empty last string it stands for: "a," gives a and
        // "".
        if (p + 1 == n) Add("");
        ++p;
        if (!strictDelimiter_)
          while (p < n && isBlank(text[p])) ++p;
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

std::string TStringList::GetCommaText() const {
  TStringList& self = const_cast<TStringList&>(*this);
  const char delimiter = delimiter_, quote = quoteChar_;
  const bool strict = strictDelimiter_;
  // Swaps in the comma settings so that one routine builds both forms, then puts the list's own
  // settings back.
  self.delimiter_ = ',', self.quoteChar_ = '"', self.strictDelimiter_ = false;
  std::string text = GetDelimitedText();
  self.delimiter_ = delimiter, self.quoteChar_ = quote, self.strictDelimiter_ = strict;
  return text;
}

void TStringList::SetCommaText(std::string_view text) {
  const char delimiter = delimiter_, quote = quoteChar_;
  const bool strict = strictDelimiter_;
  delimiter_ = ',', quoteChar_ = '"', strictDelimiter_ = false;
  try {
    SetDelimitedText(text);
  } catch (...) {
    // The list's own settings come back even when the parse raises.
    delimiter_ = delimiter, quoteChar_ = quote, strictDelimiter_ = strict;
    throw;
  }
  delimiter_ = delimiter, quoteChar_ = quote, strictDelimiter_ = strict;
}

std::string TStringList::GetName(int index) const {
  const std::string& s = Get(index);
  const std::size_t p = SeparatorPos(s);
  // Cuts at the first separator: "a=b=c" has the name a.
  return p == std::string::npos ? std::string() : s.substr(0, p);
}

int TStringList::IndexOfName(const std::string& name) {
  for (int i = 0; i < GetCount(); ++i) {
    const std::string& s = items_[static_cast<std::size_t>(i)].String;
    const std::size_t p = SeparatorPos(s);
    // The search is linear even on a sorted list, because the order is that of whole strings and
    // not of names.
    if (p != std::string::npos && CompareStrings(std::string_view(s).substr(0, p), name) == 0) return i;
  }
  return -1;
}

std::string TStringList::GetValue(const std::string& name) {
  const int i = IndexOfName(name);
  return i >= 0 ? GetValueFromIndex(i) : std::string();
}

void TStringList::SetValue(const std::string& name, const std::string& value) {
  int i = IndexOfName(name);
  if (!value.empty()) {
    // An absent name gets an empty string appended first, which Put then fills with Name=Value.
    if (i < 0) i = Add("");
    Put(i, name + nameValueSeparator_ + value);
  } else if (i >= 0) {
    Delete(i);
  }
}

std::string TStringList::GetValueFromIndex(int index) const {
  // A negative index answers empty without raising; any other bad index raises through Get.
  if (index < 0) return {};
  const std::string& s = Get(index);
  const std::size_t p = SeparatorPos(s);
  // The value is everything after the first separator, so "a=b=c" gives b=c.
  return p == std::string::npos ? std::string() : s.substr(p + 1);
}

void TStringList::SetValueFromIndex(int index, const std::string& value) {
  if (!value.empty()) {
    // Any negative index appends; the new string has an empty name, so it is stored as the
    // separator followed by Value.
    if (index < 0) index = Add("");
    Put(index, GetName(index) + nameValueSeparator_ + value);
  } else if (index >= 0) {
    Delete(index);
  }
}

}  // namespace ost
