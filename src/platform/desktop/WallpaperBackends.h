// The wallpaper backends, one per desktop, and the escaping each receiver demands. The desktop is
// the first entry of XDG_CURRENT_DESKTOP (a ":"-separated list, compared without regard to case)
// that names a known one:
//
//   GNOME, GNOME-Classic, GNOME-Flashback, Unity, Budgie, Pantheon   gsettings: picture-uri and
//                                                 picture-uri-dark of org.gnome.desktop.background,
//                                                 and picture-options "zoom" when it is "none"
//                                                 (which shows no picture)
//   MATE        gsettings: picture-filename of org.mate.background (a path, not a URI)
//   Cinnamon, X-Cinnamon   gsettings: picture-uri of org.cinnamon.desktop.background
//   XFCE        xfconf-query: the ".../last-image" property of every monitor and workspace of the
//               channel xfce4-desktop, made (-n -t string) where a monitor has none yet
//   KDE         plasma-apply-wallpaperimage where it is installed; otherwise dbus-send:
//               org.kde.PlasmaShell.evaluateScript with a script that sets every desktop's image
//   LXQt        pcmanfm-qt --set-wallpaper
//   sway        swaymsg: output * bg <path> fill
//   Hyprland    hyprctl hyprpaper: preload, wallpaper ",<path>" (every monitor), unload unused
//
// Any other Wayland session (WAYLAND_DISPLAY set, or XDG_SESSION_TYPE "wayland") uses the desktop
// portal's wallpaper interface (org.freedesktop.portal.Wallpaper.SetWallpaperURI through gdbus)
// where the session has it, and otherwise fails: the X root window of its X server is not what
// such a desktop shows. Any other session with an X display gets our own root-window setter.
// Values handed to gsettings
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

enum class TWallpaperDesktop { None, Gnome, Mate, Cinnamon, Xfce, Kde, LxQt, Sway, Hyprland, Portal, X11 };

struct TDesktopSession {
  std::string CurrentDesktop;  // XDG_CURRENT_DESKTOP
  std::string Display;         // DISPLAY
  std::string WaylandDisplay;  // WAYLAND_DISPLAY
  std::string SessionType;     // XDG_SESSION_TYPE
  static TDesktopSession FromEnvironment();
  bool IsWayland() const;
};

// The failure of a session that offers no way to set the wallpaper.
inline constexpr const char* SNoWallpaperInterface =
    "Das Hintergrundbild kann auf diesem Desktop nicht gesetzt werden (keine Schnittstelle dafür gefunden).";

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
