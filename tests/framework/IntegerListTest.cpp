/*
 * Tests the integer list: AddRange stepping at the edges of the 32-bit range, a truncated average,
 * editing and searching, index and capacity errors, and cloning and assigning through a derived
 * class. Two helpers build a list from values and read all its items back, so each case compares
 * whole contents.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "framework/IntegerListImp.h"
#include "platform/ObjectList.h"

namespace ost {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// Reads only through GetCount and GetItem, so it works on any IIntegerList.
std::vector<std::int32_t> Items(const Ref<IIntegerList>& list) {
  std::vector<std::int32_t> v;
  for (std::int32_t i = 0; i < list->GetCount(); ++i) v.push_back(list->GetItem(i));
  return v;
}

Ref<IIntegerList> ListOf(std::initializer_list<std::int32_t> values) {
  Ref<IIntegerList> list = Make<TIntegerList>();
  for (auto v : values) list->Add(v);
  return list;
}

TEST(IntegerListTest, AddRange) {
  // The sign of Step is ignored; direction comes from FromValue against ToValue. Adding stops
  // before a value would pass ToValue or leave the int32 range. For kMin, kMax with step kMin:
  // kMin, then kMin + 2^31 = 0, then 2^31 is past kMax, so two values.
  const struct {
    std::int32_t from, to, step;
    std::vector<std::int32_t> want;
    const char* what;
  } cases[] = {
      {1, 10, -3, {1, 4, 7, 10}, "the sign of Step does not matter"},
      {1, 10, 3, {1, 4, 7, 10}, "ends exactly on ToValue"},
      {1, 11, 5, {1, 6, 11}, ""},
      {1, 12, 5, {1, 6, 11}, "stops before passing ToValue"},
      {5, 5, 2, {5}, "a single value"},
      {10, 1, 3, {10, 7, 4, 1}, "FromValue above ToValue counts down"},
      {10, 1, -4, {10, 6, 2}, "counting down stops before passing ToValue"},
      {3, 9, 0, {3}, "Step 0 adds FromValue alone"},
      {kMax - 1, kMax, 5, {kMax - 1}, "no overflow past the largest value"},
      {kMin, kMin + 2, kMin, {kMin}, "a step of the smallest value"},
      {kMin, kMax, kMin, {kMin, 0}, "the widest range with the widest step"},
  };
  for (const auto& c : cases) {
    // Each case starts from a list already holding 42, which shows AddRange appends rather than
    // replaces.
    Ref<IIntegerList> list = ListOf({42});
    list->AddRange(c.from, c.to, c.step);
    std::vector<std::int32_t> want{42};
    want.insert(want.end(), c.want.begin(), c.want.end());
    EXPECT_EQ(Items(list), want) << c.what << " (" << c.from << ", " << c.to << ", " << c.step << ")";
  }
  // More values than a list can index is refused before anything is added.
  Ref<IIntegerList> list = ListOf({1});
  // kMin to kMax by 1 would be 2^32 values.
  EXPECT_THROW(list->AddRange(kMin, kMax, 1), EListError);
  EXPECT_EQ(list->GetCount(), 1);
}

TEST(IntegerListTest, AverageIsTruncatedTowardZero) {
  // 3/2 gives 1 and -3/2 gives -1, and an empty list gives 0. The sum of three kMax exceeds int32,
  // yet the expected mean is kMax.
  const struct {
    std::initializer_list<std::int32_t> values;
    std::int32_t want;
  } cases[] = {
      {{1, 2}, 1}, {{-3}, -3}, {{}, 0}, {{-1, -2}, -1}, {{kMax, kMax, kMax}, kMax}, {{kMin, kMin}, kMin},
  };
  for (const auto& c : cases) EXPECT_EQ(ListOf(c.values)->Average(), c.want);
}

TEST(IntegerListTest, EditingAndSearching) {
  Ref<IIntegerList> list = ListOf({5, 3, 5, 9});
  // IndexOf and Remove both act on the first 5 and answer its index.
  EXPECT_EQ(list->IndexOf(5), 0);
  EXPECT_EQ(list->IndexOf(7), -1);
  EXPECT_EQ(list->Remove(5), 0);
  EXPECT_EQ(list->Remove(7), -1);
  EXPECT_EQ(Items(list), (std::vector<std::int32_t>{3, 5, 9}));
  // Index 3 equals the count, so this appends: {3, 5, 9, 1}.
  list->Insert(3, 1);  // at the end
  list->Insert(0, 8);
  list->SetItem(1, -4);
  EXPECT_EQ(Items(list), (std::vector<std::int32_t>{8, -4, 5, 9, 1}));
  list->Delete(2);
  // After Delete(2) the list is {8, -4, 9, 1}.
  list->Sort();
  EXPECT_EQ(Items(list), (std::vector<std::int32_t>{-4, 1, 8, 9}));
  list->Clear();
  EXPECT_EQ(list->GetCount(), 0);
}

TEST(IntegerListTest, BadIndexesAndCapacities) {
  Ref<IIntegerList> list = ListOf({1, 2});
  EXPECT_THROW(list->GetItem(2), EListError);
  EXPECT_THROW(list->GetItem(-1), EListError);
  EXPECT_THROW(list->SetItem(2, 0), EListError);
  EXPECT_THROW(list->Delete(-1), EListError);
  // Insert accepts the count itself, as in the test above, but not one past it.
  EXPECT_THROW(list->Insert(3, 0), EListError);
  // Capacity may not fall below the count of 2, but it may shrink back to exactly that.
  EXPECT_THROW(list->SetCapacity(1), EListError);
  list->SetCapacity(100);
  EXPECT_EQ(list->GetCapacity(), 100);
  list->SetCapacity(2);
  EXPECT_EQ(list->GetCapacity(), 2);
  EXPECT_EQ(Items(list), (std::vector<std::int32_t>{1, 2}));
}

// A derived list, as the object paths of the slide show are.
class TTaggedList : public TIntegerList {
  OST_CLASS(TTaggedList, TIntegerList)
};

TEST(IntegerListTest, CloneKeepsTheClassAndCopiesTheItems) {
  Ref<IIntegerList> list = Make<TTaggedList>();
  list->AddRange(1, 3, 1);
  Ref<IIntegerList> copy = list->Clone();
  // Clone creates the same dynamic class, not a plain TIntegerList, and the copy is independent of
  // the source.
  EXPECT_NE(dynamic_cast<TTaggedList*>(copy.get()), nullptr);
  copy->Add(4);
  EXPECT_EQ(Items(list), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(Items(copy), (std::vector<std::int32_t>{1, 2, 3, 4}));

  copy->Assign(list);
  EXPECT_EQ(Items(copy), (std::vector<std::int32_t>{1, 2, 3}));
  list->Assign(list);  // assigning a list to itself keeps its items
  EXPECT_EQ(Items(list), (std::vector<std::int32_t>{1, 2, 3}));
  // Assigning nil empties the list.
  copy->Assign(nullptr);
  EXPECT_EQ(copy->GetCount(), 0);
}

}  // namespace
}  // namespace ost
