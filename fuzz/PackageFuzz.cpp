// Arbitrary bytes opened as a package and as a package appended to a host file: nothing may crash,
// hang or leak, and no item may reach outside its package.
#include <cstddef>
#include <cstdint>

#include "PackageWalk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ost::fuzz::WalkPackageBytes(data, size);
  return 0;
}
