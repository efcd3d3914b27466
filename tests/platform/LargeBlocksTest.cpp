#include "platform/LargeBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace ost {
namespace {

constexpr std::size_t kLarge = std::size_t{3} << 20;

TEST(LargeBlocksTest, FreedLargeBlocksAreReusedOnlyWhileAScopeIsOpenAndOnlyForTheirSize) {
  ASSERT_EQ(KeptPixelBlockBytes(), 0u);
  // Without a scope a freed block goes back at once.
  FreePixelBlock(AllocatePixelBlock(kLarge), kLarge);
  EXPECT_EQ(KeptPixelBlockBytes(), 0u);

  std::optional<TLargeBlockReuseScope> outer(std::in_place);
  {
    const TLargeBlockReuseScope inner;
    void* large = AllocatePixelBlock(kLarge);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(large) % static_cast<std::size_t>(kPixelBlockAlignment), 0u);
    FreePixelBlock(large, kLarge);
    EXPECT_EQ(KeptPixelBlockBytes(), kLarge);
    // Another size gets a block of its own; the same size gets the kept one.
    void* other = AllocatePixelBlock(kLarge + 4096);
    EXPECT_NE(other, large);
    EXPECT_EQ(KeptPixelBlockBytes(), kLarge);
    void* again = AllocatePixelBlock(kLarge);
    EXPECT_EQ(again, large);
    EXPECT_EQ(KeptPixelBlockBytes(), 0u);
    FreePixelBlock(other, kLarge + 4096);
    FreePixelBlock(again, kLarge);
    // Small blocks are the heap's business.
    FreePixelBlock(AllocatePixelBlock(kLargeBlockBytes - 64), kLargeBlockBytes - 64);
    EXPECT_EQ(KeptPixelBlockBytes(), 2 * kLarge + 4096);
  }
  // The outer scope still keeps them; closing the last one gives them all back.
  EXPECT_EQ(KeptPixelBlockBytes(), 2 * kLarge + 4096);
  outer.reset();
  EXPECT_EQ(KeptPixelBlockBytes(), 0u);
}

TEST(LargeBlocksTest, KeptBlocksStayWithinTheirBoundAndTheNewestAreKept) {
  const TLargeBlockReuseScope scope;
  const std::size_t count = kLargeBlockReuseBytes / kLarge + 4;
  std::vector<void*> blocks;
  for (std::size_t i = 0; i < count; ++i) blocks.push_back(AllocatePixelBlock(kLarge));
  for (void* block : blocks) FreePixelBlock(block, kLarge);
  EXPECT_LE(KeptPixelBlockBytes(), kLargeBlockReuseBytes);
  EXPECT_GT(KeptPixelBlockBytes(), kLargeBlockReuseBytes - kLarge);
  // The block freed last is handed out first.
  void* block = AllocatePixelBlock(kLarge);
  EXPECT_EQ(block, blocks.back());
  FreePixelBlock(block, kLarge);
  // A block larger than the whole bound is neither kept nor pushes the kept ones out.
  const std::size_t kept = KeptPixelBlockBytes();
  FreePixelBlock(AllocatePixelBlock(kLargeBlockReuseBytes + 4096), kLargeBlockReuseBytes + 4096);
  EXPECT_EQ(KeptPixelBlockBytes(), kept);
}

}  // namespace
}  // namespace ost
