// Arbitrary bytes loaded as a playlist file (format 1285): items, their timing and envelopes. Nothing
// may crash, hang, leak or allocate beyond what the input holds.
#include <cstddef>
#include <cstdint>

#include "desktop/ProgramModules.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "platform/Streams.h"
#include "slideshow/MusicPlayList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The documents' start-up holds the services the envelope keys need.
  static const bool registered = (ost::InitProgramModules(ost::TProgramModules::Documents), true);
  (void)registered;
  ost::TMemoryStream memory;
  memory.WriteBuffer(data, static_cast<std::int32_t>(size));
  memory.SetPosition(0);
  try {
    ost::TZirpStreamWinTypes zirp(&memory, ost::zmRead);
    ost::TMusicPlayList list;
    if (list.LoadFromZirpStream(zirp)) (void)list.GetTotalDuration();
  } catch (const std::exception&) {
    // A header the stream refuses is a clear error, not a fault.
  }
  return 0;
}
