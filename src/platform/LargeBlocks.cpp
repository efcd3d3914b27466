#include "platform/LargeBlocks.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define OST_LARGE_BLOCKS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OST_LARGE_BLOCKS_ASAN 1
#endif
#endif
#if defined(OST_LARGE_BLOCKS_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace ost {

namespace {

// Set once large blocks are mappings of their own.
std::atomic<bool> gLargeBlocksMapped{false};

// The size of a huge page on x86-64 and arm64 with 4 KB pages.
constexpr std::uintptr_t kHugePageBytes = std::uintptr_t{2} << 20;

// Freed large pixel blocks kept for reuse while a reuse scope is open, the oldest first.
struct TKeptBlocks {
  struct TBlock {
    void* Block;
    std::size_t Bytes;
  };
  std::mutex Lock;
  std::vector<TBlock> Blocks;
  std::size_t Bytes = 0;
  // Changed under the lock; read without it so that blocks freed and taken with no scope open (a
  // slide show's) never wait for the lock. Nothing is kept while none is open.
  std::atomic<int> OpenScopes{0};
};

TKeptBlocks& Kept() {
  // Never destroyed: blocks may be freed by objects that outlive the statics of this file.
  static TKeptBlocks& kept = *new TKeptBlocks;
  return kept;
}

#if defined(__linux__) && defined(MADV_HUGEPAGE) && !defined(OST_LARGE_BLOCKS_ASAN)
#define OST_LARGE_BLOCKS_OWN_MAPPINGS 1
#endif

// Pixel blocks of a huge page or more are mappings of their own that start on a huge page and run to
// the end of their last one, all advised to be backed by huge pages: a page of the calendar fills
// several new canvases of a few megabytes each, and on a virtual machine each 4 KB page's first
// write costs a fault of tens of microseconds, some fifty milliseconds for 8 MB, against two for the
// same block in 2 MB pages. (Blocks from the C library start just past a page boundary, so only the
// whole huge pages inside them could be advised.) The last huge page is backed in full once the
// block's end is written: at most 2 MB more than asked for, and nothing more where the system has no
// huge pages. The sanitizer's build keeps the C library's blocks, whose ends it watches.
#if defined(OST_LARGE_BLOCKS_OWN_MAPPINGS)
bool OwnMapping(std::size_t bytes) { return bytes >= kHugePageBytes; }

std::size_t MappedBytes(std::size_t bytes) { return (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1); }
#endif

void* NewBlock(std::size_t bytes) {
#if defined(OST_LARGE_BLOCKS_OWN_MAPPINGS)
  if (OwnMapping(bytes)) {
    const std::size_t mapped = MappedBytes(bytes);
    if (mapped < bytes || mapped > SIZE_MAX - kHugePageBytes) throw std::bad_alloc();
    // Room to move the start onto a huge page; what lies before and after it goes back at once.
    void* area = ::mmap(nullptr, mapped + kHugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(area);
    const std::uintptr_t first = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    if (first > start) ::munmap(area, first - start);
    const std::uintptr_t tail = start + mapped + kHugePageBytes - (first + mapped);
    if (tail > 0) ::munmap(reinterpret_cast<void*>(first + mapped), tail);
    // Advice only: without huge pages the block is used as it is.
    ::madvise(reinterpret_cast<void*>(first), mapped, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(first);
  }
#endif
  void* block = ::operator new[](bytes, kPixelBlockAlignment);
  AdviseLargeBlock(block, bytes);
  return block;
}

void DeleteBlock(void* block, std::size_t bytes) {
#if defined(OST_LARGE_BLOCKS_OWN_MAPPINGS)
  if (OwnMapping(bytes)) {
    ::munmap(block, MappedBytes(bytes));
    return;
  }
#else
  (void)bytes;
#endif
  ::operator delete[](block, kPixelBlockAlignment);
}

// Hands kept blocks back to the system.
void ReleaseBlocks(std::vector<TKeptBlocks::TBlock>::const_iterator begin,
                   std::vector<TKeptBlocks::TBlock>::const_iterator end) {
  for (auto it = begin; it != end; ++it) {
#if defined(OST_LARGE_BLOCKS_ASAN)
    ASAN_UNPOISON_MEMORY_REGION(it->Block, it->Bytes);
#endif
    DeleteBlock(it->Block, it->Bytes);
  }
}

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

void* AllocatePixelBlock(std::size_t bytes) {
  if (bytes >= kLargeBlockBytes && Kept().OpenScopes.load(std::memory_order_relaxed) > 0) {
    TKeptBlocks& kept = Kept();
    void* block = nullptr;
    {
      const std::lock_guard<std::mutex> lock(kept.Lock);
      // The most recently freed block of the size: its pages are the likeliest still in the caches.
      for (auto it = kept.Blocks.rbegin(); it != kept.Blocks.rend(); ++it)
        if (it->Bytes == bytes) {
          block = it->Block;
          kept.Bytes -= bytes;
          kept.Blocks.erase(std::next(it).base());
          break;
        }
    }
    if (block) {
#if defined(OST_LARGE_BLOCKS_ASAN)
      // Kept blocks are poisoned, so that a use after the free is still caught. A reused block is
      // filled with what the sanitizer fills new blocks with: code that takes a block's first
      // contents for zeros (as a fresh mapping's are) draws garbage in the tests instead of passing.
      ASAN_UNPOISON_MEMORY_REGION(block, bytes);
      std::memset(block, 0xBE, bytes);
#endif
      return block;
    }
  }
  return NewBlock(bytes);
}

void FreePixelBlock(void* block, std::size_t bytes) {
  if (!block) return;
  if (bytes >= kLargeBlockBytes && bytes <= kLargeBlockReuseBytes &&
      Kept().OpenScopes.load(std::memory_order_relaxed) > 0) {
    TKeptBlocks& kept = Kept();
    const std::lock_guard<std::mutex> lock(kept.Lock);
    if (kept.OpenScopes > 0) {
      try {
        kept.Blocks.push_back({block, bytes});
      } catch (const std::bad_alloc&) {
        // No room to note it: the block goes back now instead.
        DeleteBlock(block, bytes);
        return;
      }
#if defined(OST_LARGE_BLOCKS_ASAN)
      ASAN_POISON_MEMORY_REGION(block, bytes);
#endif
      kept.Bytes += bytes;
      // Over the bound the oldest blocks go; the one just freed is the likeliest to be asked for.
      auto end = kept.Blocks.begin();
      while (kept.Bytes > kLargeBlockReuseBytes) {
        kept.Bytes -= end->Bytes;
        ++end;
      }
      ReleaseBlocks(kept.Blocks.begin(), end);
      kept.Blocks.erase(kept.Blocks.begin(), end);
      return;
    }
  }
  DeleteBlock(block, bytes);
}

std::size_t KeptPixelBlockBytes() {
  TKeptBlocks& kept = Kept();
  const std::lock_guard<std::mutex> lock(kept.Lock);
  return kept.Bytes;
}

TLargeBlockReuseScope::TLargeBlockReuseScope() {
  TKeptBlocks& kept = Kept();
  const std::lock_guard<std::mutex> lock(kept.Lock);
  ++kept.OpenScopes;
}

TLargeBlockReuseScope::~TLargeBlockReuseScope() {
  TKeptBlocks& kept = Kept();
  const std::lock_guard<std::mutex> lock(kept.Lock);
  if (--kept.OpenScopes > 0) return;
  ReleaseBlocks(kept.Blocks.begin(), kept.Blocks.end());
  kept.Blocks.clear();
  kept.Bytes = 0;
}

}  // namespace ost
