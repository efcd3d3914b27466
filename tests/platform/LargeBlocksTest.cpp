#include "platform/LargeBlocks.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "support/Sanitizers.h"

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

// The address checker's build takes every block from the C library.
constexpr bool kOwnMappings = !test::kAddressSanitizer;

// Whether the 4 KB page at Address is mapped in this process.
bool Mapped(std::uintptr_t address) {
  return ::msync(reinterpret_cast<void*>(address & ~std::uintptr_t{4095}), 4096, MS_ASYNC) == 0 || errno != ENOMEM;
}

// Blocks from a huge page up start on one and reach to the end of their last one; they are
// writable from the first byte to the last, and freeing one hands its whole mapping back, at once
// without a scope and when the last scope closes with one.
TEST(LargeBlocksTest, HugeBlocksStartOnAHugePageAndGoBackWhole) {
  constexpr std::size_t kHuge = std::size_t{2} << 20;
  for (const std::size_t bytes : {kHuge, kHuge + 64, 3 * kHuge - 4096, std::size_t{8} << 20}) {
    for (const bool scoped : {false, true}) {
      std::optional<TLargeBlockReuseScope> scope;
      if (scoped) scope.emplace();
      auto* block = static_cast<unsigned char*>(AllocatePixelBlock(bytes));
      ASSERT_NE(block, nullptr);
      const auto start = reinterpret_cast<std::uintptr_t>(block);
      std::memset(block, 0x5A, bytes);
      EXPECT_EQ(block[bytes - 1], 0x5A);
      if (!kOwnMappings) {
        FreePixelBlock(block, bytes);
        continue;
      }
      EXPECT_EQ(start % kHuge, 0u) << bytes;
      const std::uintptr_t end = start + (bytes + kHuge - 1) / kHuge * kHuge;
      EXPECT_TRUE(Mapped(end - 1)) << bytes << ": the last huge page is the block's";
      FreePixelBlock(block, bytes);
      if (scoped) {
        EXPECT_TRUE(Mapped(start)) << bytes << ": kept while the scope is open";
        scope.reset();
      }
      EXPECT_FALSE(Mapped(start)) << bytes << (scoped ? " scoped" : "");
      EXPECT_FALSE(Mapped(end - 1)) << bytes << (scoped ? " scoped" : "");
    }
  }
}

}  // namespace
}  // namespace ost
