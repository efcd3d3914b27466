// Feeds arbitrary bytes to the glyph outline conversion: it must either build a polygon or raise its
// error, never read outside the buffer or run away.
#include <cstddef>
#include <cstdint>

#include "desktop/ProgramModules.h"
#include "imaging/GlyphOutline.h"
#include "platform/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The corpus replay runs every target in one process: a start made by another target is counted.
  static const bool started = (ost::InitProgramModules(ost::TProgramModules::Documents), true);
  (void)started;
  ost::TVectorTextPolygon32 polygon;
  try {
    ost::GlyphOutlineToPolygon(polygon, data, size, ost::kGlyphClipRect, ost::GLYPHMETRICS{}, 0, 0,
                               ost::kGlyphTolerance);
  } catch (const ost::Exception&) {
  }
  return 0;
}
