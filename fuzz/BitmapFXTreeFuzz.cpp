// Arbitrary bytes loaded as an effect-tree file and applied to a small picture: nothing may crash,
// hang, leak or allocate beyond what the input holds.
#include <cstddef>
#include <cstdint>

#include "BitmapFXTreeLoad.h"
#include "desktop/ProgramModules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The documents' start-up holds the streams and every effect.
  static const bool registered = (ost::InitProgramModules(ost::TProgramModules::Documents), true);
  (void)registered;
  ost::fuzz::LoadAndApplyBitmapFXTree(data, size);
  return 0;
}
