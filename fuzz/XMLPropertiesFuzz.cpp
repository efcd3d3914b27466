// Arbitrary bytes read as an XML property file: nothing may crash, hang, leak or allocate beyond the
// input; an error of the text is an exception of the system's own.
#include <cstddef>
#include <cstdint>

#include "XMLPropertiesSample.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ost::fuzz::ReadXMLProperties(data, size);
  return 0;
}
