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

}  // namespace ost
