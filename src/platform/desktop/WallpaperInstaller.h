// Installing a picture file as the desktop wallpaper of the running session. Each desktop has its
// own interface for that (a settings key, a configuration service, a scripting call); the session's
// desktop is told by XDG_CURRENT_DESKTOP, and an X11 session of any other kind gets the picture on
// the root window from our own setter. External programs run through a process spawner (argument
// vectors, never a shell).
//
// A desktop keeps the picture it has loaded as long as the name it is given does not change, so the
// caller hands over a new name for every new picture (the wallpaper setter alternates two names).
//
// Threads: InstallWallpaper may be called from any thread, one call at a time.
#pragma once

#include <string>

#include "platform/Color32.h"

namespace ost {

// The picture's pixels (rows top-down, no gaps), for setters that draw it themselves.
struct TWallpaperImage {
  const TColor32* Pixels = nullptr;
  int Width = 0;
  int Height = 0;
};

struct TWallpaperRequest {
  std::string FileName;  // absolute path of the picture file
  TWallpaperImage Image;
  // Also keep the choice in the desktop's stored settings. Most desktops keep every change they are
  // given; only setters that can show a picture without storing it honour False.
  bool Persist = true;
};

// Installs the picture with the session's desktop. False with a reason in Error when the desktop
// refused it or none could be reached.
bool InstallWallpaper(const TWallpaperRequest& request, std::string& error);

}  // namespace ost
