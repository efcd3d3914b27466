/*
 * Tests sorting in the number lists: TIntegerPointerList must order values from both ends of the
 * int range and find them with IndexOf. TExtendedList's SortUnique must sort, keep each value
 * once, handle empty and one-element lists, and put NaN last.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "framework/ListTools.h"

namespace ost {
namespace {

TEST(IntegerPointerListTest, SortsFarApartValuesCorrectly) {
  TIntegerPointerList list;
  // INT_MIN and INT_MAX together mean the expected order only holds if values are compared
  // directly; a difference between them overflows int.
  for (int v : {5, INT_MIN, INT_MAX, -1, 0, INT_MAX, INT_MIN + 1}) list.Add(v);
  list.Sort();
  const int expected[] = {INT_MIN, INT_MIN + 1, -1, 0, 5, INT_MAX, INT_MAX};
  for (int i = 0; i < list.GetCount(); ++i) EXPECT_EQ(list.GetItem(i), expected[i]) << i;
  EXPECT_EQ(list.IndexOf(0), 3);
  // A value not in the list gives -1.
  EXPECT_EQ(list.IndexOf(7), -1);
}

TEST(ExtendedListTest, SortUniqueKeepsEveryValueOnce) {
  struct Row {
    std::vector<long double> in;
    std::vector<long double> out;
  } rows[] = {
      {{2, 1, 1, 2}, {1, 2}},
      {{}, {}},
      {{3}, {3}},
      {{1e4000L, -0.5L, 1e4000L}, {-0.5L, 1e4000L}},
  };
  for (const auto& row : rows) {
    TExtendedList list;
    for (long double v : row.in) list.Add(v);
    list.SortUnique();
    ASSERT_EQ(list.GetCount(), static_cast<int>(row.out.size()));
    for (int i = 0; i < list.GetCount(); ++i) EXPECT_EQ(list.GetItem(i), row.out[static_cast<std::size_t>(i)]);
  }
}

TEST(ExtendedListTest, NaNSortsLastAndAddListCopies) {
  TExtendedList list;
  list.Add(NAN);
  list.Add(1);
  list.Add(NAN);
  list.Add(-1);
  // Appending the list to itself gives eight entries, two of them NaN twice over; SortUnique
  // leaves -1, 1 and one NaN, so the NaNs count as duplicates.
  list.AddList(list);
  list.SortUnique();
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetItem(0), -1);
  EXPECT_EQ(list.GetItem(1), 1);
  EXPECT_TRUE(std::isnan(list.GetItem(2)));
}

}  // namespace
}  // namespace ost
