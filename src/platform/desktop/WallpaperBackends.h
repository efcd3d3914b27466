// The wallpaper backends, one per desktop, and the escaping each receiver demands. The desktop is
// the first entry of XDG_CURRENT_DESKTOP (a ":"-separated list, compared without regard to case)
// that names a known one:
//
//   GNOME, GNOME-Classic, GNOME-Flashback, Unity, Budgie, Pantheon   gsettings: picture-uri and
//                                                 picture-uri-dark of org.gnome.desktop.background
//   MATE        gsettings: picture-filename of org.mate.background (a path, not a URI)
//   Cinnamon, X-Cinnamon   gsettings: picture-uri of org.cinnamon.desktop.background
//   XFCE        xfconf-query: every ".../last-image" property of the channel xfce4-desktop (each
//               monitor and workspace)
//   KDE         dbus-send: org.kde.PlasmaShell.evaluateScript with a script that sets the image of
//               every desktop
//   LXQt        pcmanfm-qt --set-wallpaper
//   sway        swaymsg: output * bg <path> fill
//
// Any other session with an X display gets our own root-window setter. Values handed to gsettings
// are GVariant string literals, URIs are "file://" with every byte outside the unreserved set and
// "/" percent-escaped, script values are JavaScript string literals, and sway's path is quoted for
// both its command parser and the shell-like word expansion it applies to file names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/ProcessSpawner.h"
#include "platform/desktop/WallpaperInstaller.h"

namespace ost {

enum class TWallpaperDesktop { None, Gnome, Mate, Cinnamon, Xfce, Kde, LxQt, Sway, X11 };

struct TDesktopSession {
  std::string CurrentDesktop;  // XDG_CURRENT_DESKTOP
  std::string Display;         // DISPLAY
  static TDesktopSession FromEnvironment();
};

TWallpaperDesktop DetectWallpaperDesktop(const TDesktopSession& session);

// "file://" + the path, percent-escaped.
std::string FileUri(std::string_view path);
// 'text' with "\" and "'" escaped and control characters as \uXXXX.
std::string GVariantStringLiteral(std::string_view text);
// "text" with "\" and '"' escaped and control characters as \uXXXX.
std::string JavaScriptStringLiteral(std::string_view text);
// The path as one argument of a sway command: single-quoted for the word expansion ("'" as '\''),
// then double-quoted for the command parser ("\" and '"' escaped).
std::string SwayCommandPath(std::string_view path);
// The script for KDE Plasma that shows Uri on every desktop.
std::string PlasmaWallpaperScript(std::string_view uri);

// Installs the request on Desktop through Spawner (X11: through the display named in Session).
bool InstallWallpaperOn(TWallpaperDesktop desktop, const TDesktopSession& session, const TWallpaperRequest& request,
                        TProcessSpawner& spawner, std::string& error);

}  // namespace ost
