// Arbitrary bytes loaded as an effect-tree file and applied to a small picture: nothing may crash,
// hang, leak or allocate beyond what the input holds.
#include <cstddef>
#include <cstdint>

#include "BitmapFXTreeLoad.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = (ost::fuzz::RegisterEffectServices(), true);
  (void)registered;
  ost::fuzz::LoadAndApplyBitmapFXTree(data, size);
  return 0;
}
