// Feeds arbitrary bytes to the PNM decoder: it must answer a picture or EInvalidGraphic, never crash,
// read out of bounds, leak or allocate without bound.
#include <cstddef>
#include <cstdint>

#include "platform/codecs/PnmCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ost::TPixelBuffer target;
  try {
    ost::DecodePnm({data, size}, target);
  } catch (const ost::EInvalidGraphic&) {
  }
  return 0;
}
