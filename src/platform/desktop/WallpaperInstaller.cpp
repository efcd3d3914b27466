/*
 * Reads the session from the environment, picks its desktop and installs the request on it,
 * running programs through a POSIX process spawner.
 */
#include "platform/desktop/WallpaperInstaller.h"

#include "platform/desktop/WallpaperBackends.h"

namespace ost {

bool InstallWallpaper(const TWallpaperRequest& request, std::string& error) {
  const TDesktopSession session = TDesktopSession::FromEnvironment();
  TPosixSpawner spawner;
  return InstallWallpaperOn(DetectWallpaperDesktop(session), session, request, spawner, error);
}

}  // namespace ost
