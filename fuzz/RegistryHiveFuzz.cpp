// Feeds arbitrary text to the settings store's hive reader: it must answer an error or a hive, never
// crash or hang, and the text it would save must read back to the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/Registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using ost::registry_detail::NormalizeHiveText;
  std::string once;
  if (!NormalizeHiveText(std::string_view(reinterpret_cast<const char*>(data), size), once)) return 0;
  std::string twice;
  if (!NormalizeHiveText(once, twice) || twice != once) std::abort();
  return 0;
}
