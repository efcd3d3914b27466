// Our own wallpaper setter for an X11 session without a desktop that draws its own background: the
// picture becomes a pixmap that is the root window's background, announced through the root
// properties _XROOTPMAP_ID and ESETROOT_PMAP_ID that compositors and transparent terminals read.
// The pixmap outlives the connection that made it (its close-down mode keeps it); the next setter
// frees the previous one by killing its client, as the convention among root setters has it.
#pragma once

#include <string>

#include "platform/desktop/WallpaperInstaller.h"

namespace ost {

// Display: the X display name (DISPLAY). False with a reason when the display cannot be reached,
// its pixel format is not one of the true-colour forms, or a request fails.
bool SetRootWindowWallpaper(const std::string& display, const TWallpaperImage& image, std::string& error);

}  // namespace ost
