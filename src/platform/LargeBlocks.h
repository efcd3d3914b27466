// Where the allocator takes large blocks from (pictures' pixels, decoded files).
#pragma once

#include <cstddef>
#include <new>

namespace ost {

// Blocks from this size up are mapped from the system one by one and handed back when freed.
inline constexpr std::size_t kLargeBlockBytes = std::size_t{1} << 20;

// Makes every block of kLargeBlockBytes or more a mapping of its own, for the rest of the process.
// The C library otherwise raises that bound to the largest block freed so far; the pixel blocks of
// the pictures that follow then come from its heaps, whose freed middle it does not hand back, and a
// slide show of many pictures of changing sizes grows by megabytes a picture. Called once at the
// start of a process; without the C library's setting (another allocator) it does nothing.
void MapLargeBlocksAlways();

// Asks the system to back a large block that was just allocated (pixels, a file's bytes) with huge
// pages where whole ones fit inside it, before the block is first written. Every first write to a
// fresh mapping costs a page fault, one per 4 KB page, and a page of the calendar touches some forty
// megabytes of new blocks; a 2 MB page costs one fault for the same zeroing. The blocks of a few
// megabytes hold one to three whole huge pages, which halves the faults of a calendar page.
// Only the part of the block that covers whole huge pages is advised, so nothing outside the block
// is ever backed by them, and the block's mapping goes back to the system whole when it is freed.
// Does nothing before MapLargeBlocksAlways (the block may then lie in a heap shared with other
// blocks), for blocks that hold no whole huge page, and where the system has no such advice.
void AdviseLargeBlock(void* block, std::size_t bytes);

// The alignment of the blocks AllocatePixelBlock hands out.
inline constexpr std::align_val_t kPixelBlockAlignment{64};
// The most bytes of freed large blocks kept for reuse while a TLargeBlockReuseScope is open: the
// large blocks of the three pages a render call has in the making at 1920 x 1080 (some 50 MB a page:
// canvases, the decoded picture, its file's bytes, the layers of the elements), or of one page at
// 3840 x 2160. Below that the pages in the making free blocks the next page asks for again after
// they were handed back, and each is faulted in anew.
inline constexpr std::size_t kLargeBlockReuseBytes = std::size_t{160} << 20;

// A block of Bytes (above 0) aligned to kPixelBlockAlignment, its contents undefined. On Linux a
// block of 2 MB or more is a mapping of its own that starts on a huge page and is advised to be
// backed by huge pages to the end of its last one (so a block may hold up to 2 MB more than asked
// for once its end is written); the sanitizer's build takes every block from the C library. While a
// TLargeBlockReuseScope is open, a large block of exactly that size freed earlier is handed out again
// before a new one is mapped: a fresh mapping costs a page fault for every page on its first write,
// and the pages a tool draws one after another ask for canvases of the same sizes again and again.
// Throws std::bad_alloc.
void* AllocatePixelBlock(std::size_t bytes);
// Frees a block of AllocatePixelBlock with the Bytes it was asked for. A large block freed while a
// TLargeBlockReuseScope is open is kept for reuse; the oldest kept ones go back to the system once
// more than kLargeBlockReuseBytes are kept.
void FreePixelBlock(void* block, std::size_t bytes);
// The bytes of freed blocks kept for reuse now.
std::size_t KeptPixelBlockBytes();

// While one of these is open anywhere in the process, freed large pixel blocks are kept for reuse (at
// most kLargeBlockReuseBytes); when the last one closes, the kept blocks go back to the system. Opened
// by work that draws many pictures of the same sizes in a row and ends (the pages of one render
// call); a slide show opens none, so its memory follows the pictures it holds.
class TLargeBlockReuseScope {
 public:
  TLargeBlockReuseScope();
  ~TLargeBlockReuseScope();
  TLargeBlockReuseScope(const TLargeBlockReuseScope&) = delete;
  TLargeBlockReuseScope& operator=(const TLargeBlockReuseScope&) = delete;
};

}  // namespace ost
