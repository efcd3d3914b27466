// Where the allocator takes large blocks from (pictures' pixels, decoded files).
#pragma once

#include <cstddef>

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

}  // namespace ost
