/*
 * Tests the path type: an integer list saved as a count followed by its indices, replaced on
 * loading and emptied when the bytes are damaged. It also tests the comparison and prefix helpers
 * over such lists. Saved and Load run a path through a memory stream without a header.
 */
#include <gtest/gtest.h>

#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "slideshow/PathImp.h"
#include "slideshow/PathTools.h"

namespace ost {
namespace {

std::vector<std::uint8_t> Saved(const Ref<IPath>& path) {
  TMemoryStream m;
  {
    TZirpStreamWinTypes z(&m, zmNoHeader);
    EXPECT_TRUE(path->SaveToZirpStream(z));
  }
  const auto* bytes = static_cast<const std::uint8_t*>(m.GetMemory());
  return {bytes, bytes + m.GetSize()};
}

bool Load(const Ref<IPath>& path, const std::vector<std::uint8_t>& bytes) {
  TMemoryStream m;
  m.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  m.SetPosition(0);
  TZirpStreamWinTypes z(&m, zmNoHeader);
  return path->LoadFromZirpStream(z);
}

TEST(PathTest, StreamsAsCountAndIndicesAndLoadingReplaces) {
  const Ref<IPath> path = MakePath({2, 0});
  // The bytes are little-endian 32-bit values: the count 2, then the indices 2 and 0.
  EXPECT_EQ(Saved(path), (std::vector<std::uint8_t>{2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}));
  const Ref<IPath> other = MakePath({7, 7, 7});
  // Loading into the three-entry path replaces its contents rather than appending to them.
  ASSERT_TRUE(Load(other, Saved(path)));
  EXPECT_EQ(PathToText(other), "2 -> 0");
  // Damage: a count beyond the bytes present, a negative count, a truncated index.
  for (const std::vector<std::uint8_t>& bad :
       {std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0}, std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF},
        std::vector<std::uint8_t>{1, 0, 0, 0, 5, 0}, std::vector<std::uint8_t>{}}) {
    const Ref<IPath> target = MakePath({1});
    EXPECT_FALSE(Load(target, bad));
    // A refused load leaves the path empty, not holding its earlier entry 1.
    EXPECT_EQ(target->GetCount(), 0);
  }
}

TEST(PathTest, IsAnIntegerListAndStreamableAndClonesItsClass) {
  const Ref<IPath> path = MakePath({3, 1});
  Ref<IIntegerList> list = path;
  EXPECT_EQ(list->GetItem(1), 1);
  EXPECT_TRUE(path.As<IZirpStreamable>());
  Ref<IPath> copy = path->ClonePath();
  copy->Add(4);
  EXPECT_EQ(PathToText(copy), "3 -> 1 -> 4");
  EXPECT_EQ(PathToText(path), "3 -> 1") << "the copy shares nothing";
  EXPECT_TRUE(list->Clone().As<IPath>()) << "a list clone of a path is a path";
}

TEST(PathTest, ComparisonsAndPrefixes) {
  const auto P = [](std::initializer_list<std::int32_t> i) { return MakePath(i); };
  // Comparison goes entry by entry. A path that is a prefix of another sorts first, and a null
  // path sorts before any path.
  EXPECT_EQ(ComparePaths(P({1, 2}), P({1, 2, 0})), -1);
  EXPECT_EQ(ComparePaths(P({2}), P({1, 5})), 1);
  EXPECT_EQ(ComparePaths(P({1, 2}), P({1, 2})), 0);
  const Ref<IPath> same = P({4});
  EXPECT_EQ(ComparePaths(same, same), 0);
  EXPECT_EQ(ComparePaths(nullptr, P({0})), -1);

  // IsPathAbove holds for a strict prefix; with N above 0, only the first N entries are compared.
  EXPECT_TRUE(IsPathAbove(P({1}), P({1, 0}), 0));
  EXPECT_FALSE(IsPathAbove(P({1}), P({1}), 0));
  EXPECT_FALSE(IsPathAbove(P({1}), P({2, 0}), 0));
  EXPECT_TRUE(IsPathAbove(P({1, 9}), P({1, 3}), 1)) << "only the first N entries count";
  EXPECT_FALSE(IsPathAbove(nullptr, P({1}), 0));

  // PathStartsWith is false with a null first argument and true with a null second one. With N 0
  // the whole first path must open the second; a larger N is cut to the first path's length.
  EXPECT_FALSE(PathStartsWith(nullptr, P({1}), 0));
  EXPECT_TRUE(PathStartsWith(P({1}), nullptr, 0));
  EXPECT_TRUE(PathStartsWith(P({1, 2}), P({1, 2, 3}), 0));
  EXPECT_FALSE(PathStartsWith(P({1, 2}), P({1}), 0)) << "Other must be as long as N";
  EXPECT_TRUE(PathStartsWith(P({1, 2}), P({1, 5}), 1));
  EXPECT_TRUE(PathStartsWith(P({1, 2}), P({1, 2}), 9)) << "N is limited to the path's length";
  EXPECT_EQ(PathToText(P({})), "");
}

}  // namespace
}  // namespace ost
