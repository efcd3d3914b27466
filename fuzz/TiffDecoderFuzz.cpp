// Feeds arbitrary bytes to the TIFF decoder: it must answer a picture or EInvalidGraphic, never
// crash, read out of bounds, leak or allocate without bound.
#include <cstddef>
#include <cstdint>

#include "platform/codecs/TiffCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ost::TPixelBuffer target;
  try {
    ost::DecodeTiff({data, size}, target);
  } catch (const ost::EInvalidGraphic&) {
  }
  return 0;
}
