// Arbitrary bytes read as a plug-in library's file by the export check that runs before any of a
// library's code: nothing may crash, hang or read outside the input.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/DynamicLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ost::TReadAt read = [&](std::uint64_t offset, void* buffer, std::size_t count) {
    if (offset > size || count > size - offset) return false;
    std::memcpy(buffer, data + offset, count);
    return true;
  };
  try {
    ost::ElfExportsFunction(read, size, "PluginSystemVersion", "fuzz.plg");
  } catch (const ost::EDynamicLibraryError&) {
  }
  return 0;
}
