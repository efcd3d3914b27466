/*
 * Tests CompareGUIDs as a signed, field-by-field ordering and the GUID list that sorts with it.
 * The first two tests pin the exact numbers CompareGUIDs answers, including pairs where a plain
 * 32-bit subtraction would wrap. They also check that its order is consistent enough for
 * std::sort. The list tests then walk through duplicate modes, index errors, sorting, the creator
 * and the search helper.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "framework/GUIDListImp.h"
#include "platform/ObjectList.h"

namespace ost {
namespace {

// Parses the braced text form, so each table row can spell out its GUIDs field by field.
TGUID G(const char* text) { return TGUID(std::string_view(text)); }

// Reduces a comparison result to -1, 0 or 1, so direction can be checked even where magnitudes
// differ.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST(CompareGUIDsTest, FieldByFieldWithoutOverflow) {
  // Fields are compared in order (Data1, Data2, Data3, bytes 8..11, bytes 12..15) and the first
  // unequal one decides. Where its difference fits, it is the answer: 0xFFFFFFFF read as -1 gives
  // -1 - 1 = -2. Where it would not fit, as 0x7FFFFFFF minus 0x80000000, only the sign comes back.
  struct Row {
    const char* a;
    const char* b;
    int expected;
    const char* why;
  } rows[] = {
      {"{00000002-0000-0000-0000-000000000000}", "{00000001-0000-0000-0000-000000000000}", 1, "Data1 difference"},
      {"{FFFFFFFF-0000-0000-0000-000000000000}", "{00000001-0000-0000-0000-000000000000}", -2, "Data1 is signed"},
      {"{7FFFFFFF-0000-0000-0000-000000000000}", "{80000000-0000-0000-0000-000000000000}", 1,
       "the subtraction overflows here: the sign of the true difference"},
      {"{80000000-0000-0000-0000-000000000000}", "{7FFFFFFF-0000-0000-0000-000000000000}", -1, "and the other way"},
      {"{00000000-FFFF-0000-0000-000000000000}", "{00000000-0001-0000-0000-000000000000}", 0xFFFE, "Data2 unsigned"},
      {"{00000000-0000-0001-0000-000000000000}", "{00000000-0000-FFFF-0000-000000000000}", -0xFFFE, "Data3 unsigned"},
      {"{00000000-0000-0000-0000-000000000002}", "{00000000-0000-0000-0000-000000000001}", 0x01000000,
       "the last byte is the top byte of a little-endian number"},
      {"{00000000-0000-0000-0100-000000000000}", "{00000000-0000-0000-0200-000000000000}", -1, "bytes 8..11"},
      {"{00000000-0000-0000-0000-000000000080}", "{00000000-0000-0000-0000-000000000000}", INT_MIN,
       "bytes 12..15 signed: 0x80000000 is the smallest"},
      {"{12345678-9ABC-DEF0-1234-56789ABCDEF0}", "{12345678-9ABC-DEF0-1234-56789ABCDEF0}", 0, "equal"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(CompareGUIDs(G(r.a), G(r.b)), r.expected) << r.why;
    // Only signs are compared when the arguments are swapped, because INT_MIN has no positive
    // counterpart.
    EXPECT_EQ(Sign(CompareGUIDs(G(r.b), G(r.a))), -Sign(r.expected)) << r.why << " (antisymmetric)";
  }
}

TEST(CompareGUIDsTest, IsATotalOrderForStdSort) {
  // Values at the extremes of every field, where a 32-bit subtraction would wrap.
  std::vector<TGUID> guids;
  // Five Data1 values times four last bytes give 20 distinct GUIDs.
  for (std::uint32_t d1 : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu})
    for (std::uint8_t last : {0, 0x7F, 0x80, 0xFF})
      guids.push_back(TGUID(d1, 0, 0, {0, 0, 0, 0, 0, 0, 0, last}));
  std::sort(guids.begin(), guids.end(), [](const TGUID& a, const TGUID& b) { return CompareGUIDs(a, b) < 0; });
  // Every pair is checked, not only neighbours, so a wrapped subtraction that made the order
  // cyclic would show even if std::sort happened to finish.
  for (std::size_t i = 0; i < guids.size(); ++i)
    for (std::size_t j = 0; j < guids.size(); ++j)
      EXPECT_EQ(Sign(CompareGUIDs(guids[i], guids[j])), (i > j) - (i < j)) << i << "," << j;
  EXPECT_EQ(guids.front().D1, 0x80000000u) << "Data1 is compared as a signed number";
}

// Duplicate modes as the steps below expect them: 1 accepts (the default), 0 ignores and 2 raises.
TEST(GUIDListTest, DuplicateRules) {
  const TGUID a = G("{00000001-0000-0000-0000-000000000000}");
  const TGUID b = G("{00000002-0000-0000-0000-000000000000}");
  Ref<IGUIDList> list = Make<TGUIDList>();
  EXPECT_EQ(list->GetDuplicates(), 1) << "accept by default";
  list->Add(a);
  EXPECT_EQ(list->Add(a), 1);

  // The list is [a, a] here; under ignore, Add and Insert of a value already present leave it
  // unchanged.
  list->SetDuplicates(0);
  EXPECT_EQ(list->Add(a), 0) << "ignore answers the existing index";
  list->Insert(0, a);
  EXPECT_EQ(list->GetCount(), 2) << "ignore inserts nothing";
  // b is new, so Insert places it and the list becomes [a, b, a].
  list->Insert(1, b);
  EXPECT_EQ(list->IndexOf(b), 1);

  list->SetDuplicates(2);
  try {
    list->Add(b);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "Duplikate in Liste nicht erlaubt");
  }
  EXPECT_THROW(list->Insert(0, b), EListError);
  // The list becomes [b, b, a]; the following Delete(0) leaves [b, a].
  list->SetItem(0, b);
  EXPECT_EQ(list->GetItem(0), b) << "SetItem overwrites without a check";
  list->Delete(0);
  EXPECT_EQ(list->GetCount(), 2);
  EXPECT_EQ(list->IndexOf(G("{00000003-0000-0000-0000-000000000000}")), -1);
  // Index 5 lies past the count of 2.
  EXPECT_THROW(list->GetItem(5), EListError);
  list->Clear();
  EXPECT_EQ(list->GetCount(), 0);
}

TEST(GUIDListTest, SortsByCompareGUIDs) {
  // The raw pointer reaches the class itself, while ref holds the reference that frees the list.
  auto* list = New<TGUIDList>();
  Ref<IGUIDList> ref(list);
  for (const char* g : {"{80000000-0000-0000-0000-000000000000}", "{7FFFFFFF-0000-0000-0000-000000000000}",
                        "{00000000-0000-0000-0000-000000000000}"})
    list->Add(G(g));
  list->Sort();
  // In signed Data1 order 0x80000000 comes first, then 0, then 0x7FFFFFFF.
  EXPECT_EQ(list->GetItem(0).D1, 0x80000000u);
  EXPECT_EQ(list->GetItem(2).D1, 0x7FFFFFFFu);
}

TEST(GUIDListTest, CreatorAndHelpers) {
  Ref<IInterface> made = Make<TIGUIDListCreator>()->CreateInstance();
  EXPECT_TRUE(Supports<IGUIDList>(made));
  TGUID fresh;
  EXPECT_EQ(NewGUID(fresh), S_OK);
  EXPECT_FALSE(fresh.IsNull());
  // fresh appears twice, and IndexOfGUID answers its first position, 1.
  const TGUID all[] = {GUID_NULL, fresh, fresh};
  EXPECT_EQ(IndexOfGUID(fresh, all), 1);
  EXPECT_EQ(IndexOfGUID(G("{00000009-0000-0000-0000-000000000000}"), all), -1);
}

}  // namespace
}  // namespace ost
