/*
 * Exercises TStringList through its public methods: sorting with the duplicates rule, case rules
 * in lookup, name=value items, comma and delimited text, line-break text, batched change events,
 * custom sorting and index errors. Each test builds its own list and compares its items, read out
 * in order by Strings, with a V literal. A sorted list re-sorts when its case rule changes, so the
 * order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/StringList.h"

namespace ost {
namespace {

// Copies the items in index order so a whole list is checked in one assertion; an empty list gives
// an empty vector.
std::vector<std::string> Strings(const TStringList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.GetCount(); ++i) out.push_back(list.Get(i));
  return out;
}

using V = std::vector<std::string>;

// On a sorted list Add returns the index it placed the string at, or, under the default rule, the
// index of an equal string already there.
TEST(StringListTest, SortedListsFollowTheDuplicatesRule) {
  TStringList list;
  list.SetSorted(true);
  EXPECT_EQ(list.Add("birne"), 0);
  EXPECT_EQ(list.Add("Apfel"), 0);
  EXPECT_EQ(list.Add("ähre"), 2) << "case-insensitive Unicode order: ä after b";
  EXPECT_EQ(list.Add("APFEL"), 0) << "dupIgnore answers the existing index";
  EXPECT_EQ(Strings(list), (V{"Apfel", "birne", "ähre"}));

  list.SetDuplicates(TDuplicates::dupAccept);
  // Under dupAccept the equal "APFEL" still lands at 0, ahead of "Apfel", and the count grows from
  // 3 to 4.
  EXPECT_EQ(list.Add("APFEL"), 0) << "accepted before the equal one";
  EXPECT_EQ(list.GetCount(), 4);

  // A refused Add leaves the count unchanged; a sorted list also refuses Insert and Put.
  list.SetDuplicates(TDuplicates::dupError);
  try {
    list.Add("birne");
    FAIL() << "dupError must raise";
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), "Stringliste erlaubt keine Duplikate");
  }
  EXPECT_EQ(list.GetCount(), 4);
  EXPECT_THROW(list.Insert(0, "x"), EStringListError) << "no insert into a sorted list";
  EXPECT_THROW(list.Put(0, "x"), EStringListError);
}

// Only sorted lists check for duplicates: under dupError an unsorted list appends the second "a"
// at 1.
TEST(StringListTest, DuplicatesRuleDoesNotApplyToUnsortedLists) {
  TStringList list;
  list.SetDuplicates(TDuplicates::dupError);
  list.Add("a");
  EXPECT_EQ(list.Add("a"), 1);
}

TEST(StringListTest, FindAndIndexOfFollowTheCaseRule) {
  TStringList list;
  list.SetText("Zebra\r\nalpha\r\nMitte\r\n");
  EXPECT_EQ(list.IndexOf("ALPHA"), 1);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("ALPHA"), -1);
  list.SetSorted(true);
  // Case-sensitive order puts the capitals M and Z before the lowercase a.
  EXPECT_EQ(Strings(list), (V{"Mitte", "Zebra", "alpha"})) << "case-sensitive: code point order";
  list.SetCaseSensitive(false);
  // Turning case sensitivity off moves alpha from 2 to 0; Find then gives 1 for "mitte" and, for
  // the missing "n", the slot between Mitte and Zebra.
  EXPECT_EQ(Strings(list), (V{"alpha", "Mitte", "Zebra"})) << "a sorted list re-sorts when the rule changes";
  int index = -1;
  EXPECT_TRUE(list.Find("mitte", index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(list.Find("n", index));
  EXPECT_EQ(index, 2) << "where it would be inserted";
}

// A name is the text before the first separator; "Farbe" and "farbe" both match "FARBE", and
// GetValue takes the first.
TEST(StringListTest, NamesAndValues) {
  TStringList list;
  list.SetText("Farbe=rot\r\nohne Trenner\r\nGröße=1=2\r\nfarbe=blau");
  EXPECT_EQ(list.GetName(0), "Farbe");
  EXPECT_EQ(list.GetName(1), "") << "no separator, no name";
  EXPECT_EQ(list.GetValueFromIndex(1), "") << "and no value";
  EXPECT_EQ(list.GetValue("FARBE"), "rot") << "the first name wins in a plain list";
  EXPECT_EQ(list.GetValue("GRÖSSE"), "") << "ß is not SS under simple folding";
  EXPECT_EQ(list.GetValue("größe"), "1=2") << "the value begins after the first separator";
  EXPECT_EQ(list.IndexOfName("ohne Trenner"), -1);

  list.SetValue("Neu", "1");
  EXPECT_EQ(list.Get(4), "Neu=1");
  list.SetValue("farbe", "grün");
  EXPECT_EQ(list.Get(0), "farbe=grün");
  // SetValue rewrote item 0 with the name as given; an empty value removes the Neu item appended
  // at 4.
  list.SetValue("Neu", "");
  EXPECT_EQ(list.GetCount(), 4) << "an empty value deletes";
  list.SetValueFromIndex(2, "3");
  EXPECT_EQ(list.Get(2), "Größe=3");

  // Items added after the change are split at ':'.
  list.SetNameValueSeparator(':');
  list.Add("Typ:Bild");
  EXPECT_EQ(list.GetValue("typ"), "Bild");
}

struct DelimitedRow {
  V strings;
  const char* commaText;
};

TEST(StringListTest, CommaTextQuotesWhatNeedsIt) {
  const DelimitedRow rows[] = {
      {{}, ""},
      {{""}, "\"\""},
      {{"a", "", "b"}, "a,,b"},
      {{"a b", "c,d", "say \"hi\"", "plain"}, "\"a b\",\"c,d\",\"say \"\"hi\"\"\",plain"},
  };
  for (const auto& row : rows) {
    TStringList list;
    for (const auto& s : row.strings) list.Add(s);
    EXPECT_EQ(list.GetCommaText(), row.commaText);
    TStringList back;
    back.SetCommaText(row.commaText);
    // Reading back is checked only for rows other than no items and one empty item.
    if (!row.strings.empty() && !(row.strings.size() == 1 && row.strings[0].empty())) {
      EXPECT_EQ(Strings(back), row.strings) << row.commaText;
    }
  }
}

// Without strict delimiting blanks split too: "  a b ," gives a and b, the quoted "x, y" stays
// whole, and the trailing comma adds an empty item.
TEST(StringListTest, SetDelimitedTextSplitsAtBlanksUnlessStrict) {
  TStringList list;
  list.SetCommaText("  a b ,  \"x, y\" ,c,");
  EXPECT_EQ(Strings(list), (V{"a", "b", "x, y", "c", ""})) << "blanks split; a closing delimiter adds an empty string";
  list.SetDelimiter(';');
  list.SetStrictDelimiter(true);
  list.SetDelimitedText("a b;c");
  EXPECT_EQ(Strings(list), (V{"a b", "c"}));
  list.SetDelimitedText("\"open");
  EXPECT_EQ(Strings(list), (V{"open"})) << "a missing closing quote takes the rest";
  list.SetStrictDelimiter(false);
  // Seven bytes with a zero byte at index 3; parsing stops there, leaving a and b.
  list.SetDelimitedText(std::string_view("a;b\0c;d", 7));
  EXPECT_EQ(Strings(list), (V{"a", "b"})) << "the text ends at a zero byte";
}

// Any of CRLF, LF and CR ends a line, and GetText writes CRLF after every item, the last included.
TEST(StringListTest, TextUsesCRLFAndReadsAnyLineBreak) {
  TStringList list;
  list.SetText("a\r\nb\nc\rd");
  EXPECT_EQ(Strings(list), (V{"a", "b", "c", "d"}));
  EXPECT_EQ(list.GetText(), "a\r\nb\r\nc\r\nd\r\n");
  list.SetText("\r\n");
  EXPECT_EQ(Strings(list), (V{""}));
  list.SetText("");
  EXPECT_EQ(list.GetCount(), 0);
}

// BeginUpdate nests: OnChange fires once, when the outer EndUpdate closes the batch, not per
// change inside it.
TEST(StringListTest, ChangeEventsWaitForTheOuterEndUpdate) {
  struct Counter {
    int changes = 0;
    void OnChange(TObject*) { ++changes; }
  } counter;
  TStringList list;
  list.OnChange = TNotifyEvent::Of<&Counter::OnChange>(&counter);
  list.Add("a");
  EXPECT_EQ(counter.changes, 1);
  list.BeginUpdate();
  list.BeginUpdate();
  list.Add("b");
  list.Delete(0);
  list.EndUpdate();
  EXPECT_EQ(counter.changes, 1);
  list.EndUpdate();
  EXPECT_EQ(counter.changes, 2);
  list.EndUpdate();
  EXPECT_EQ(counter.changes, 2) << "an extra EndUpdate does nothing";
}

TEST(StringListTest, CustomSortSurvivesAnInconsistentComparison) {
  TStringList list;
  for (int i = 0; i < 200; ++i) list.Add(std::to_string(i));
  int calls = 0;
  // The result cycles 0, 1, -1 whatever the arguments; the sort must still keep all 200 items, and
  // the numeric sort afterwards restores 0 to 199.
  list.CustomSort([&calls](TStringList&, int, int) { return (++calls % 3) - 1; });
  EXPECT_EQ(list.GetCount(), 200) << "scrambled but intact";
  list.CustomSort([](TStringList& l, int i, int j) {
    return std::stoi(l.Get(i)) - std::stoi(l.Get(j));
  });
  for (int i = 0; i < 200; ++i) EXPECT_EQ(list.Get(i), std::to_string(i));
}

// Index 3 of an empty list throws with the index in the message; Move(0, 1) and Exchange(0, 1)
// each swap the two items.
TEST(StringListTest, IndexErrorsNameTheIndex) {
  TStringList list;
  try {
    list.Get(3);
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), "Listenindex überschreitet das Maximum (3)");
  }
  list.Add("a");
  list.Add("b");
  list.Move(0, 1);
  EXPECT_EQ(Strings(list), (V{"b", "a"}));
  list.Exchange(0, 1);
  EXPECT_EQ(Strings(list), (V{"a", "b"}));
}

}  // namespace
}  // namespace ost
