/*
 * Tests the reference-counted string lists: a list lives as long as any interface reference to it,
 * the interface calls behave like those of the plain list, and the hashed variant answers lookups
 * from a hash that each change of the list invalidates. TCountingList counts destructor runs in
 * g_freed, so a test can see exactly which release frees the object. The hash tests apply changes
 * one after another to the same list, so each expected index follows from the state the previous
 * changes left.
 */
#include <gtest/gtest.h>

#include "framework/StringListImp.h"

namespace ost {
namespace {

// Global, so each test that reads it resets it first.
int g_freed = 0;

class TCountingList : public TInterfacedHashedStringList {
  OST_CLASS(TCountingList, TInterfacedHashedStringList)

 public:
  ~TCountingList() override { ++g_freed; }
};

TEST(InterfacedStringListTest, TheLastReferenceFreesTheList) {
  g_freed = 0;
  Ref<IStringList> list = Make<TCountingList>();
  Ref<IHashedStringList> hashed = list.As<IHashedStringList>();
  ASSERT_TRUE(hashed);
  // Both references reach one object, so dropping one must not free it.
  EXPECT_TRUE(SameObject(list, hashed)) << "one identity";
  list = nullptr;
  EXPECT_EQ(g_freed, 0);
  hashed = nullptr;
  EXPECT_EQ(g_freed, 1);

  // Freeing an object directly while a reference still holds it raises an error that names the
  // reference count and class.
  auto* owned = New<TInterfacedStringList>();
  Ref<IStringList> held(owned);
  try {
    owned->Free();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Interface wird noch referenziert! 1 TInterfacedStringList");
  }
}

TEST(InterfacedStringListTest, InterfaceOperations) {
  Ref<IStringList> list = Make<TInterfacedStringList>();
  TObject marker;
  list->AddObject("b", &marker);
  list->Add("a");
  list->InsertObject(0, "c", &marker);
  EXPECT_EQ(list->GetText(), "c\r\nb\r\na\r\n");

  Ref<IStringList> other = Make<TInterfacedStringList>();
  other->Add("z");
  other->AddStrings(list);
  EXPECT_EQ(other->GetText(), "z\r\nc\r\nb\r\na\r\n");
  EXPECT_EQ(other->GetObject(1), nullptr) << "AddStrings takes the strings without their objects";
  // The source count is taken once, so a list of 4 becomes 8 instead of growing without end.
  other->AddStrings(other);
  EXPECT_EQ(other->GetCount(), 8) << "adding a list to itself doubles it once";
  auto* copy = New<TInterfacedStringList>();
  Ref<IStringList> holdCopy(copy);
  copy->AddStringsIntf(list);
  EXPECT_EQ(copy->GetText(), "c\r\nb\r\na\r\n");
  EXPECT_EQ(copy->GetObject(0), nullptr) << "without their objects";

  // The comparator answers <0, 0 or >0 from std::string::compare, giving byte order.
  list->CustomSort([](IStringList& l, int i, int j) { return l.Get(i).compare(l.Get(j)); });
  EXPECT_EQ(list->GetText(), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(list->GetObject(2), &marker) << "objects travel with their strings";

  list->SetSorted(true);
  // With this setting a sorted list rejects "B" because "b" is already present; Find("C") finding
  // index 2 shows that comparison ignores case.
  list->SetDuplicates(2);
  EXPECT_EQ(list->GetDuplicates(), 2);
  EXPECT_THROW(list->Add("B"), Exception);
  int index;
  EXPECT_TRUE(list->Find("C", index));
  EXPECT_EQ(index, 2);
}

TEST(HashedStringListTest, LookupsFollowEveryChange) {
  Ref<IStringList> list = Make<TInterfacedHashedStringList>();
  Ref<IHashedStringList> hashed = list.As<IHashedStringList>();
  // "x" and the name "name" each occur twice, so the lookups below show which occurrence wins.
  list->SetText("abc\r\nx\r\nName=1\r\nohne\r\nx\r\nname=2");
  auto* impl = dynamic_cast<TInterfacedHashedStringList*>(list.get());

  EXPECT_EQ(hashed->IndexOf("ABC"), 0) << "case-insensitive";
  EXPECT_EQ(hashed->IndexOf("x"), 4) << "the last occurrence wins";
  EXPECT_EQ(hashed->IndexOfName("NAME"), 5);
  EXPECT_EQ(hashed->IndexOfName("ohne"), -1) << "strings without the separator have no name";
  EXPECT_EQ(hashed->GetValue("name"), "2");
  EXPECT_TRUE(impl->ValueHashValid());

  struct Change {
    const char* what;
    void (*apply)(IStringList&);
    const char* lookFor;
    int expected;
  } changes[] = {
      {"put", [](IStringList& l) { l.Put(0, "neu"); }, "neu", 0},
      {"delete", [](IStringList& l) { l.Delete(0); }, "x", 3},
      {"add", [](IStringList& l) { l.Add("x"); }, "x", 5},
      {"add strings of another list",
       [](IStringList& l) {
         Ref<IStringList> more = Make<TInterfacedStringList>();
         more->SetText("x\r\ny");
         dynamic_cast<TInterfacedStringList&>(l).AddStringsIntf(more);
       },
       "x", 6},
      {"insert", [](IStringList& l) { l.Insert(0, "vorn"); }, "vorn", 0},
      {"exchange", [](IStringList& l) { l.Exchange(0, 1); }, "vorn", 1},
      {"text", [](IStringList& l) { l.SetText("eins\r\nzwei"); }, "zwei", 1},
      {"clear", [](IStringList& l) { l.Clear(); }, "zwei", -1},
  };
  // The changes accumulate: after "put" and "delete" the list is x, Name=1, ohne, x, name=2, so
  // the last "x" is at index 3; "add" puts another at 5.
  for (const auto& c : changes) {
    hashed->IndexOf("");  // make the hash valid
    c.apply(*list);
    EXPECT_FALSE(impl->ValueHashValid()) << c.what;
    EXPECT_EQ(hashed->IndexOf(c.lookFor), c.expected) << c.what;
  }
}

TEST(HashedStringListTest, CaseRuleAndSeparatorChangesDropTheHash) {
  Ref<IStringList> list = Make<TInterfacedHashedStringList>();
  Ref<IHashedStringList> hashed = list.As<IHashedStringList>();
  list->Add("Größe:10");
  // Case folding maps Ö to ö but does not turn ß into SS.
  EXPECT_EQ(hashed->IndexOf("GRÖSSE:10"), -1);
  EXPECT_EQ(hashed->IndexOf("GRÖßE:10"), 0);
  list->SetCaseSensitive(true);
  EXPECT_EQ(hashed->IndexOf("GRÖßE:10"), -1);
  // The default separator is not ":", so "Größe:10" has no name until it is changed.
  EXPECT_EQ(hashed->IndexOfName("Größe"), -1);
  hashed->SetNameValueSeparator(':');
  EXPECT_EQ(hashed->IndexOfName("Größe"), 0);
  EXPECT_EQ(hashed->GetValueFromIndex(0), "10");
  // A missing name is appended as a new line.
  hashed->SetValue("Breite", "4");
  EXPECT_EQ(hashed->GetCount(), 2);
  EXPECT_EQ(hashed->IndexOfName("Breite"), 1);
}

}  // namespace
}  // namespace ost
