// Arbitrary bytes imported as an M3U playlist, in either encoding: nothing may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <string>

#include "desktop/ProgramModules.h"
#include "slideshow/MusicPlayList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The corpus replay runs every target in one process: a start made by another target is counted.
  static const bool started = (ost::InitProgramModules(ost::TProgramModules::Documents), true);
  (void)started;
  if (size == 0) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  ost::TMusicPlayList list;
  list.AddM3UText(bytes, "/music/", (data[0] & 1) != 0);
  for (int i = 0; i < list.Count(); ++i) (void)list.Item(i)->FileName.size();
  return 0;
}
