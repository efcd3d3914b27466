#include "platform/LargeBlocks.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ost {

void MapLargeBlocksAlways() {
#if defined(__GLIBC__)
  // A fixed bound also ends the raising of the bound and fixes the trimming of the heap's top.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeBlockBytes));
#endif
}

}  // namespace ost
