// Feeds arbitrary bytes to the JPEG 2000 picture through its codec calls: it must answer a picture or
// a named codec error, never crash, read out of bounds, leak or allocate without bound.
#include <cstddef>
#include <cstdint>

#include "platform/codecs/JPEG2000.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ost::TPixelBuffer target;
  ost::TJPEG2000Image picture;
  try {
    picture.LoadFromSource(ost::TPictureSource::FromBytes({data, size}), target);
  } catch (const ost::Exception&) {
  }
  return 0;
}
