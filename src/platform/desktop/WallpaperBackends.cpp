/*
 * Sets the wallpaper by running each desktop's own tools through a TProcessSpawner, or through the
 * root-window setter for a bare X11 session. DetectWallpaperDesktop turns a TDesktopSession into a
 * TWallpaperDesktop, and InstallWallpaperOn sends the request to that desktop's backend. Backends
 * that run several programs use RunAll, which stops at the first failure and leaves its
 * description in Error. The escaping helpers build the literal each receiver parses: GVariant text
 * for gsettings and gdbus, JavaScript for Plasma, a file URI, and sway's doubly quoted path.
 */
#include "platform/desktop/WallpaperBackends.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/StringUtils.h"
#include "platform/desktop/RootWindowWallpaper.h"

namespace ost {
namespace {

// An unset variable and an empty one both give "", so callers test only for emptiness.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string UnicodeEscape(unsigned char c) {
  char text[8];
  std::snprintf(text, sizeof text, "\\u%04X", c);
  return text;
}

// Text in Quote with "\" and Quote escaped by a backslash and control characters as \uXXXX, which
// both GVariant text and JavaScript read.
std::string QuotedLiteral(std::string_view text, char quote) {
  std::string out(1, quote);
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\\' || c == quote) {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7F) {
      out += UnicodeEscape(u);
    } else {
      out += c;
    }
  }
  return out + quote;
}

// Commands run in order; the first one that does not succeed stops the rest, and its description
// is the error. An empty list succeeds.
bool RunAll(const std::vector<std::vector<std::string>>& commands, TProcessSpawner& spawner, std::string& error) {
  for (const auto& command : commands) {
    const TSpawnResult result = spawner.Run(command);
    if (!result.Succeeded()) {
      error = DescribeSpawnFailure(command, result);
      return false;
    }
  }
  return true;
}

// gsettings parses the value as GVariant text, so a bare path would not be read as a string.
std::vector<std::string> Gsettings(const char* schema, const char* key, const std::string& value) {
  return {"gsettings", "set", schema, key, GVariantStringLiteral(value)};
}

// Only trailing newlines, carriage returns and spaces go; leading spaces stay.
std::string TrimLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

// Empty or all-space lines are dropped, so "a\n\nb\n" gives {"a", "b"}.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = TrimLine(text.substr(start, end - start));
    if (!line.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// Only picture-uri must be set; the dark key and the options check may fail without failing the
// call.
bool InstallGnome(const TWallpaperRequest& request, TProcessSpawner& spawner, std::string& error) {
  const std::string uri = FileUri(request.FileName);
  if (!RunAll({Gsettings("org.gnome.desktop.background", "picture-uri", uri)}, spawner, error)) return false;
  // Versions without a dark style have no such key; the light one is what they show.
  spawner.Run(Gsettings("org.gnome.desktop.background", "picture-uri-dark", uri));
  // "none" shows the colour alone: the page would never be seen.
  const TSpawnResult options = spawner.Run({"gsettings", "get", "org.gnome.desktop.background", "picture-options"});
  // gsettings get prints the value as GVariant text, hence the quotes around none. A failed get
  // leaves the option as it is.
  if (options.Succeeded() && TrimLine(options.Output) == "'none'")
    return RunAll({{"gsettings", "set", "org.gnome.desktop.background", "picture-options", "'zoom'"}}, spawner, error);
  return true;
}

// Every monitor found in the channel gets the picture on each of its workspaces, so all screens
// change together.
bool InstallXfce(const TWallpaperRequest& request, TProcessSpawner& spawner, std::string& error) {
  const std::vector<std::string> list = {"xfconf-query", "-c", "xfce4-desktop", "-l"};
  const TSpawnResult listed = spawner.Run(list);
  if (!listed.Succeeded()) {
    error = DescribeSpawnFailure(list, listed);
    return false;
  }
  // The monitors of the channel, "/backdrop/screenN/monitorM/", and the workspaces seen under each
  // ("workspaceK"); a monitor without any gets workspace0.
  std::vector<std::pair<std::string, std::vector<std::string>>> monitors;
  std::vector<std::string> existing;
  for (const std::string& property : Lines(listed.Output)) {
    std::vector<std::string> parts;
    // Splitting starts after the leading "/":
    // "/backdrop/screen0/monitorVGA-1/workspace0/last-image" gives backdrop, screen0,
    // monitorVGA-1, workspace0, last-image.
    for (std::size_t at = 1; at <= property.size();) {
      std::size_t slash = property.find('/', at);
      if (slash == std::string::npos) slash = property.size();
      parts.push_back(property.substr(at, slash - at));
      at = slash + 1;
    }
    // Four parts are enough, so a monitor is noted even when it only has properties of its own and
    // no workspace yet.
    if (parts.size() < 4 || parts[0] != "backdrop" || !parts[1].starts_with("screen") ||
        !parts[2].starts_with("monitor"))
      continue;
    const std::string monitor = "/backdrop/" + parts[1] + "/" + parts[2] + "/";
    auto found = std::find_if(monitors.begin(), monitors.end(), [&](const auto& m) { return m.first == monitor; });
    if (found == monitors.end()) found = monitors.insert(monitors.end(), {monitor, {}});
    // A workspace counts only with a property below it (five parts or more), and each is noted
    // once per monitor.
    if (parts.size() >= 5 && parts[3].starts_with("workspace") &&
        std::find(found->second.begin(), found->second.end(), parts[3]) == found->second.end())
      found->second.push_back(parts[3]);
    // Whole property paths are kept so that each target below can be looked up exactly.
    if (parts.back() == "last-image") existing.push_back(property);
  }
  std::vector<std::vector<std::string>> commands;
  for (auto& [monitor, workspaces] : monitors) {
    if (workspaces.empty()) workspaces.push_back("workspace0");
    for (const std::string& workspace : workspaces) {
      const std::string property = monitor + workspace + "/last-image";
      // An existing property is just set; a missing one is created with -n and its type string.
      if (std::find(existing.begin(), existing.end(), property) != existing.end())
        commands.push_back({"xfconf-query", "-c", "xfce4-desktop", "-p", property, "-s", request.FileName});
      else
        commands.push_back(
            {"xfconf-query", "-c", "xfce4-desktop", "-p", property, "-n", "-t", "string", "-s", request.FileName});
    }
  }
  // A channel with no backdrop monitors lists nothing to set, which is reported rather than taken
  // as success.
  if (commands.empty()) {
    error = "xfconf-query: keine Bildschirme im Kanal xfce4-desktop";
    return false;
  }
  return RunAll(commands, spawner, error);
}

// A tool that started and failed is an error; only a tool that could not start at all leads to the
// scripting fallback.
bool InstallKde(const TWallpaperRequest& request, TProcessSpawner& spawner, std::string& error) {
  const std::vector<std::string> apply = {"plasma-apply-wallpaperimage", request.FileName};
  const TSpawnResult applied = spawner.Run(apply);
  if (applied.Succeeded()) return true;
  if (applied.Started) {
    error = DescribeSpawnFailure(apply, applied);
    return false;
  }
  // An older Plasma without the tool: its scripting interface.
  return RunAll({{"dbus-send", "--session", "--print-reply", "--type=method_call", "--dest=org.kde.plasmashell",
                  "/PlasmaShell", "org.kde.PlasmaShell.evaluateScript",
                  "string:" + PlasmaWallpaperScript(FileUri(request.FileName))}},
                spawner, error);
}

// The picture is preloaded before it is shown; the empty monitor name before the comma means every
// monitor. The unload result is ignored.
bool InstallHyprland(const TWallpaperRequest& request, TProcessSpawner& spawner, std::string& error) {
  if (!RunAll({{"hyprctl", "hyprpaper", "preload", request.FileName},
               {"hyprctl", "hyprpaper", "wallpaper", "," + request.FileName}},
              spawner, error))
    return false;
  // The page shown before stays loaded until it is let go.
  spawner.Run({"hyprctl", "hyprpaper", "unload", "unused"});
  return true;
}

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalObject = "/org/freedesktop/portal/desktop";

// The arguments follow the method name, as gdbus call expects them.
std::vector<std::string> PortalCall(const std::string& method, std::vector<std::string> arguments) {
  std::vector<std::string> call = {"gdbus", "call", "--session", "--dest", kPortalService, "--object-path",
                                   kPortalObject, "--method", method};
  call.insert(call.end(), arguments.begin(), arguments.end());
  return call;
}

// Reading the version first lets a session without the interface fail with SNoWallpaperInterface
// instead of gdbus's own message.
bool InstallThroughPortal(const TWallpaperRequest& request, TProcessSpawner& spawner, std::string& error) {
  // The interface is there when its version can be read.
  const TSpawnResult version = spawner.Run(
      PortalCall("org.freedesktop.DBus.Properties.Get", {"org.freedesktop.portal.Wallpaper", "version"}));
  if (!version.Succeeded()) {
    error = SNoWallpaperInterface;
    return false;
  }
  // The arguments are the parent window (empty), the URI as a GVariant string, and the options: no
  // preview dialog, background only.
  return RunAll({PortalCall("org.freedesktop.portal.Wallpaper.SetWallpaperURI",
                            {"''", GVariantStringLiteral(FileUri(request.FileName)),
                             "{'show-preview': <false>, 'set-on': <'background'>}"})},
                spawner, error);
}

}  // namespace

TDesktopSession TDesktopSession::FromEnvironment() {
  return {Env("XDG_CURRENT_DESKTOP"), Env("DISPLAY"), Env("WAYLAND_DISPLAY"), Env("XDG_SESSION_TYPE")};
}

// Either signal is enough; the session type is compared through SameText.
bool TDesktopSession::IsWayland() const { return !WaylandDisplay.empty() || SameText(SessionType, "wayland"); }

// The first entry of XDG_CURRENT_DESKTOP that names a known desktop decides. Example:
// "ubuntu:GNOME" skips ubuntu and gives Gnome; a value with no known entry falls through to the
// session checks.
TWallpaperDesktop DetectWallpaperDesktop(const TDesktopSession& session) {
  static const struct {
    const char* Name;
    TWallpaperDesktop Desktop;
  } kKnown[] = {
      {"GNOME", TWallpaperDesktop::Gnome},      {"GNOME-Classic", TWallpaperDesktop::Gnome},
      {"GNOME-Flashback", TWallpaperDesktop::Gnome}, {"Unity", TWallpaperDesktop::Gnome},
      {"Budgie", TWallpaperDesktop::Gnome},     {"Pantheon", TWallpaperDesktop::Gnome},
      {"MATE", TWallpaperDesktop::Mate},        {"Cinnamon", TWallpaperDesktop::Cinnamon},
      {"X-Cinnamon", TWallpaperDesktop::Cinnamon}, {"XFCE", TWallpaperDesktop::Xfce},
      {"KDE", TWallpaperDesktop::Kde},          {"LXQt", TWallpaperDesktop::LxQt},
      {"sway", TWallpaperDesktop::Sway},        {"Hyprland", TWallpaperDesktop::Hyprland},
  };
  std::string_view rest = session.CurrentDesktop;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    for (const auto& known : kKnown)
      if (SameText(entry, known.Name)) return known.Desktop;
    // The last entry has no colon after it, so the loop ends here instead of trimming past the
    // end.
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  // A Wayland desktop shows nothing of its X server's root window.
  if (session.IsWayland()) return TWallpaperDesktop::Portal;
  // Only a non-empty DISPLAY leads to the root-window setter; with neither display there is
  // nothing to install on.
  return session.Display.empty() ? TWallpaperDesktop::None : TWallpaperDesktop::X11;
}

std::string FileUri(std::string_view path) {
  static const char* kHex = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char c : path) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~' || c == '/') {
      uri += c;
    } else {
      uri += '%';
      // High nibble first: a space (0x20) gives "2" then "0".
      uri += kHex[u >> 4];
      uri += kHex[u & 15];
    }
  }
  return uri;
}

std::string GVariantStringLiteral(std::string_view text) { return QuotedLiteral(text, '\''); }

std::string JavaScriptStringLiteral(std::string_view text) { return QuotedLiteral(text, '"'); }

// Example: it's becomes 'it'\''s' after the first pass, and the second pass escapes its backslash
// and wraps it in double quotes: "'it'\\''s'".
std::string SwayCommandPath(std::string_view path) {
  std::string words = "'";
  for (const char c : path) {
    if (c == '\'')
      words += "'\\''";
    else
      words += c;
  }
  words += '\'';
  std::string quoted = "\"";
  for (const char c : words) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + '"';
}

// The plugin is switched before the config group is chosen, so the Image key lands in the image
// plugin's General group on every desktop.
std::string PlasmaWallpaperScript(std::string_view uri) {
  return "var all = desktops();\n"
         "for (var i = 0; i < all.length; i++) {\n"
         "  var d = all[i];\n"
         "  d.wallpaperPlugin = \"org.kde.image\";\n"
         "  d.currentConfigGroup = Array(\"Wallpaper\", \"org.kde.image\", \"General\");\n"
         "  d.writeConfig(\"Image\", " +
         JavaScriptStringLiteral(uri) +
         ");\n"
         "}\n";
}

// MATE is given the plain path, Cinnamon and GNOME a file URI; only the X11 setter uses the
// image's pixels.
bool InstallWallpaperOn(TWallpaperDesktop desktop, const TDesktopSession& session, const TWallpaperRequest& request,
                        TProcessSpawner& spawner, std::string& error) {
  const std::string& file = request.FileName;
  switch (desktop) {
    case TWallpaperDesktop::Gnome:
      return InstallGnome(request, spawner, error);
    case TWallpaperDesktop::Mate:
      return RunAll({Gsettings("org.mate.background", "picture-filename", file)}, spawner, error);
    case TWallpaperDesktop::Cinnamon:
      return RunAll({Gsettings("org.cinnamon.desktop.background", "picture-uri", FileUri(file))}, spawner, error);
    case TWallpaperDesktop::Xfce:
      return InstallXfce(request, spawner, error);
    case TWallpaperDesktop::Kde:
      return InstallKde(request, spawner, error);
    case TWallpaperDesktop::LxQt:
      return RunAll({{"pcmanfm-qt", "--set-wallpaper", file}}, spawner, error);
    case TWallpaperDesktop::Sway:
      // The whole sway command goes to swaymsg as one argument, which is why the path carries its
      // own quoting.
      return RunAll({{"swaymsg", "output * bg " + SwayCommandPath(file) + " fill"}}, spawner, error);
    case TWallpaperDesktop::Hyprland:
      return InstallHyprland(request, spawner, error);
    case TWallpaperDesktop::Portal:
      return InstallThroughPortal(request, spawner, error);
    case TWallpaperDesktop::X11:
      return SetRootWindowWallpaper(session.Display, request.Image, error);
    case TWallpaperDesktop::None:
      break;
  }
  // Reached only for None, after the switch breaks out.
  error = "keine Desktop-Sitzung erkannt (XDG_CURRENT_DESKTOP und DISPLAY leer)";
  return false;
}

}  // namespace ost
