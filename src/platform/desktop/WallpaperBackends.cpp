#include "platform/desktop/WallpaperBackends.h"

#include <cstdio>
#include <cstdlib>

#include "platform/StringUtils.h"
#include "platform/desktop/RootWindowWallpaper.h"

namespace ost {
namespace {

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

std::vector<std::string> Gsettings(const char* schema, const char* key, const std::string& value) {
  return {"gsettings", "set", schema, key, GVariantStringLiteral(value)};
}

bool InstallGnome(const TWallpaperRequest& request, TProcessSpawner& spawner, std::string& error) {
  const std::string uri = FileUri(request.FileName);
  if (!RunAll({Gsettings("org.gnome.desktop.background", "picture-uri", uri)}, spawner, error)) return false;
  // Versions without a dark style have no such key; the light one is what they show.
  spawner.Run(Gsettings("org.gnome.desktop.background", "picture-uri-dark", uri));
  return true;
}

bool InstallXfce(const TWallpaperRequest& request, TProcessSpawner& spawner, std::string& error) {
  const std::vector<std::string> list = {"xfconf-query", "-c", "xfce4-desktop", "-l"};
  const TSpawnResult listed = spawner.Run(list);
  if (!listed.Succeeded()) {
    error = DescribeSpawnFailure(list, listed);
    return false;
  }
  std::vector<std::vector<std::string>> commands;
  const std::string_view suffix = "/last-image";
  std::size_t start = 0;
  while (start < listed.Output.size()) {
    std::size_t end = listed.Output.find('\n', start);
    if (end == std::string::npos) end = listed.Output.size();
    std::string property = listed.Output.substr(start, end - start);
    while (!property.empty() && (property.back() == '\r' || property.back() == ' ')) property.pop_back();
    if (property.size() > suffix.size() && property.ends_with(suffix))
      commands.push_back({"xfconf-query", "-c", "xfce4-desktop", "-p", property, "-s", request.FileName});
    start = end + 1;
  }
  if (commands.empty()) {
    error = "xfconf-query: keine Bildschirme im Kanal xfce4-desktop";
    return false;
  }
  return RunAll(commands, spawner, error);
}

}  // namespace

TDesktopSession TDesktopSession::FromEnvironment() { return {Env("XDG_CURRENT_DESKTOP"), Env("DISPLAY")}; }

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
      {"sway", TWallpaperDesktop::Sway},
  };
  std::string_view rest = session.CurrentDesktop;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    for (const auto& known : kKnown)
      if (SameText(entry, known.Name)) return known.Desktop;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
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
      uri += kHex[u >> 4];
      uri += kHex[u & 15];
    }
  }
  return uri;
}

std::string GVariantStringLiteral(std::string_view text) { return QuotedLiteral(text, '\''); }

std::string JavaScriptStringLiteral(std::string_view text) { return QuotedLiteral(text, '"'); }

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
      return RunAll({{"dbus-send", "--session", "--print-reply", "--type=method_call", "--dest=org.kde.plasmashell",
                      "/PlasmaShell", "org.kde.PlasmaShell.evaluateScript",
                      "string:" + PlasmaWallpaperScript(FileUri(file))}},
                    spawner, error);
    case TWallpaperDesktop::LxQt:
      return RunAll({{"pcmanfm-qt", "--set-wallpaper", file}}, spawner, error);
    case TWallpaperDesktop::Sway:
      return RunAll({{"swaymsg", "output * bg " + SwayCommandPath(file) + " fill"}}, spawner, error);
    case TWallpaperDesktop::X11:
      return SetRootWindowWallpaper(session.Display, request.Image, error);
    case TWallpaperDesktop::None:
      break;
  }
  error = "keine Desktop-Sitzung erkannt (XDG_CURRENT_DESKTOP und DISPLAY leer)";
  return false;
}

}  // namespace ost
