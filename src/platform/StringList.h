// The platform's string list: strings with an object pointer each, optionally kept sorted (with a
// rule for duplicates), compared with or without regard to case, with name=value access, delimited
// and line-broken text forms, and begin/end-update batching of its change events.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Method.h"
#include "platform/Object.h"
#include "platform/SysUtils.h"

namespace ost {

class EStringListError : public Exception {
 public:
  using Exception::Exception;
};

inline constexpr const char* SListIndexError = "Listenindex überschreitet das Maximum (%d)";
inline constexpr const char* SDuplicateString = "Stringliste erlaubt keine Duplikate";
inline constexpr const char* SSortedListError = "Operation bei sortierten Listen nicht erlaubt";

// What a sorted list does with a string it already holds. Stored as 0, 1, 2.
enum class TDuplicates { dupIgnore = 0, dupAccept = 1, dupError = 2 };

class TStringList;
using TStringListSortCompare = std::function<int(TStringList& list, int index1, int index2)>;

class TStringList : public TObject {
  OST_CLASS(TStringList, TObject)

 public:
  // Appends (unsorted) or inserts at the sorted position; on a sorted list an existing string is
  // handled by Duplicates: ignore answers its index, error raises, accept inserts before it.
  virtual int Add(const std::string& s) { return AddObject(s, nullptr); }
  virtual int AddObject(const std::string& s, TObject* object);
  // Appends every string of Strings with its object.
  void AddStrings(const TStringList& strings);
  virtual void Clear();
  virtual void Delete(int index);
  // Index of the first equal string (CompareStrings), -1 when absent; binary search when sorted.
  virtual int IndexOf(const std::string& s);
  // Raises on a sorted list.
  virtual void Insert(int index, const std::string& s) { InsertObject(index, s, nullptr); }
  virtual void InsertObject(int index, const std::string& s, TObject* object);
  const std::string& Get(int index) const;
  // Raises on a sorted list.
  void Put(int index, const std::string& s);
  int GetCount() const { return static_cast<int>(items_.size()); }
  TObject* GetObject(int index) const;
  void PutObject(int index, TObject* object);
  void Exchange(int index1, int index2);
  // Takes the item out of CurIndex and inserts it at NewIndex (raises on a sorted list).
  void Move(int curIndex, int newIndex);
  // Sorts an unsorted list with Compare; a sorted list is left as it is.
  void CustomSort(const TStringListSortCompare& compare);
  void Sort();
  // Binary search of a sorted list: True when S is present; Index is its first position, or where
  // it would be inserted.
  bool Find(const std::string& s, int& index);

  bool GetSorted() const { return sorted_; }
  void SetSorted(bool value);
  bool GetCaseSensitive() const { return caseSensitive_; }
  virtual void SetCaseSensitive(bool value);
  TDuplicates GetDuplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates value) { duplicates_ = value; }

  // Every string followed by LineBreak.
  std::string GetText() const;
  // Replaces the list by the lines of Text; a line ends at CR LF, CR or LF.
  void SetText(std::string_view text);
  const std::string& GetLineBreak() const { return lineBreak_; }
  void SetLineBreak(std::string value) { lineBreak_ = std::move(value); }

  // The strings joined by Delimiter; a string holding a blank or control character (unless
  // StrictDelimiter), the quote character or the delimiter is quoted, inner quotes doubled. A list of
  // one empty string gives two quote characters.
  std::string GetDelimitedText() const;
  // Replaces the list by the parts of Text: quoted parts may hold anything; unquoted parts end at the
  // delimiter (and, unless StrictDelimiter, at a blank); blanks around parts are skipped.
  void SetDelimitedText(std::string_view text);
  // The delimited text with "," and '"', not strict.
  std::string GetCommaText() const;
  void SetCommaText(std::string_view text);
  char GetDelimiter() const { return delimiter_; }
  void SetDelimiter(char value) { delimiter_ = value; }
  char GetQuoteChar() const { return quoteChar_; }
  void SetQuoteChar(char value) { quoteChar_ = value; }
  bool GetStrictDelimiter() const { return strictDelimiter_; }
  void SetStrictDelimiter(bool value) { strictDelimiter_ = value; }

  // Name=value access. A string without the separator has an empty name and an empty value.
  char GetNameValueSeparator() const { return nameValueSeparator_; }
  virtual void SetNameValueSeparator(char value) { nameValueSeparator_ = value; }
  std::string GetName(int index) const;
  // The value of the first string whose name equals Name (CompareStrings); empty when none.
  std::string GetValue(const std::string& name);
  // Sets the value of Name (appending Name=Value when absent); an empty value deletes the string.
  void SetValue(const std::string& name, const std::string& value);
  std::string GetValueFromIndex(int index) const;
  // An empty value deletes the string; Index -1 appends a new one.
  void SetValueFromIndex(int index, const std::string& value);
  virtual int IndexOfName(const std::string& name);

  void BeginUpdate();
  void EndUpdate();
  int GetUpdateCount() const { return updateCount_; }

  // Compares two strings with the list's case rule.
  virtual int CompareStrings(std::string_view a, std::string_view b) const;

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  // Called after every change, also while updating (only the event waits for EndUpdate).
  virtual void Changed();
  virtual void Changing();
  void CheckIndex(int index) const;
  void InsertItem(int index, const std::string& s, TObject* object);

 private:
  struct TStringItem {
    std::string String;
    TObject* Object = nullptr;
  };
  void SortItems(const TStringListSortCompare& compare);
  std::size_t SeparatorPos(const std::string& s) const { return s.find(nameValueSeparator_); }

  std::vector<TStringItem> items_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  TDuplicates duplicates_ = TDuplicates::dupIgnore;
  char nameValueSeparator_ = '=';
  char delimiter_ = ',';
  char quoteChar_ = '"';
  bool strictDelimiter_ = false;
  std::string lineBreak_ = "\r\n";
  int updateCount_ = 0;
};

}  // namespace ost
