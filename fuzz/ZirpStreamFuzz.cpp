// Arbitrary bytes read as a chunked stream: nothing may crash, hang, leak or allocate beyond the input.
#include <cstddef>
#include <cstdint>

#include "ZirpStreamWalk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ost::fuzz::WalkZirpBytes(data, size);
  return 0;
}
