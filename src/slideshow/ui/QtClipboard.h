// The desktop's clipboard through the toolkit: each engine format travels under a MIME type of its
// own, "application/x-ost-" followed by the format name in lower case
// ("application/x-ost-qvsslideshowobjectlist"), so other programs of the engine on the same desktop
// paste what this one copied.
//
// Threads: main thread (the toolkit's GUI thread).
#pragma once

#include <string>

#include "slideshow/ClipboardInt.h"

namespace ost {

// The MIME type Format travels under.
std::string ClipboardMimeType(const std::string& format);
// The toolkit's clipboard; nil while the program has no GUI application object.
Ref<IClipboard> CreateQtClipboard();

}  // namespace ost
