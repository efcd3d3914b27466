#include "platform/LargeBlocks.h"

#include <atomic>
#include <cstdint>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace ost {

namespace {

// Set once large blocks are mappings of their own.
std::atomic<bool> gLargeBlocksMapped{false};

// The size of a huge page on x86-64 and arm64 with 4 KB pages.
constexpr std::uintptr_t kHugePageBytes = std::uintptr_t{2} << 20;

}  // namespace

void MapLargeBlocksAlways() {
#if defined(__GLIBC__)
  // A fixed bound also ends the raising of the bound, and with it the raising of the trimming bound,
  // which would stay at 128 KB: every free that leaves that much at the top of a thread's heap would
  // hand those pages back (madvise) and the next blocks would fault them in again, over and over
  // while a calendar page draws its texts. The trimming bound is set where the C library puts it
  // itself for this mapping bound: twice that bound.
  if (mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeBlockBytes)) == 1) gLargeBlocksMapped.store(true);
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kLargeBlockBytes));
#endif
}

void AdviseLargeBlock(void* block, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (!block || bytes < kHugePageBytes || !gLargeBlocksMapped.load(std::memory_order_relaxed)) return;
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  const std::uintptr_t end = (start + bytes) & ~(kHugePageBytes - 1);
  // Advice only: a system without huge pages for this process answers an error and the block is used
  // as it is.
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}

}  // namespace ost
