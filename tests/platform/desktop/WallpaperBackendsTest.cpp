/*
 * Exercises the wallpaper backends without touching a desktop. A fake spawner records each
 * argument vector and answers from a queue, so each test can check which programs run, in what
 * order, with what escaped file name, and how the backend reacts to each answer. Desktop detection
 * is checked from session values alone. The escaping helpers are checked against one awkward file
 * name. The GNOME, KDE, Xfce and portal paths get answers that change or stop the run.
 */
#include "platform/desktop/WallpaperBackends.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace ost {
namespace {

using TArgs = std::vector<std::string>;

// Records every argument vector; answers each run with the next queued result, or success.
class TFakeSpawner : public TProcessSpawner {
 public:
  // Runs is appended before an answer is chosen, so a failing run is still recorded. With the
  // queue empty the answer is started, not timed out, exit code 0 and no output.
  TSpawnResult Run(const TArgs& arguments) override {
    Runs.push_back(arguments);
    if (Results.empty()) return {true, false, 0, "", ""};
    TSpawnResult result = Results.front();
    Results.pop_front();
    return result;
  }
  std::vector<TArgs> Runs;
  std::deque<TSpawnResult> Results;
};

// A name with a blank, both quotes, "$", "%" and a backslash.
const std::string kFile = "/home/u/it's \"my\" $HOME 100%\\x.bmp";
// The quote becomes %27, blank %20, double quote %22, "$" %24, "%" %25 and backslash %5C, while
// the slashes stay.
const std::string kUri = "file:///home/u/it%27s%20%22my%22%20%24HOME%20100%25%5Cx.bmp";

TEST(WallpaperBackendsTest, DesktopComesFromTheFirstKnownEntryOfTheSessionsList) {
  const struct {
    const char* CurrentDesktop;
    const char* Display;
    TWallpaperDesktop Expected;
    const char* WaylandDisplay = "";
    const char* SessionType = "";
  } cases[] = {
      {"GNOME", "", TWallpaperDesktop::Gnome},
      {"ubuntu:GNOME", ":0", TWallpaperDesktop::Gnome},  // an unknown vendor entry is skipped
      {"Budgie:GNOME", "", TWallpaperDesktop::Gnome},
      {"gnome-flashback:GNOME", "", TWallpaperDesktop::Gnome},
      {"Unity", "", TWallpaperDesktop::Gnome},
      {"MATE", ":0", TWallpaperDesktop::Mate},
      {"X-Cinnamon", "", TWallpaperDesktop::Cinnamon},
      {"XFCE", "", TWallpaperDesktop::Xfce},
      {"KDE", "", TWallpaperDesktop::Kde},
      {"LXQt", "", TWallpaperDesktop::LxQt},
      {"sway", "", TWallpaperDesktop::Sway},
      {"i3", ":1", TWallpaperDesktop::X11},  // any other X11 session: our root-window setter
      {"", ":0", TWallpaperDesktop::X11},
      {"", "", TWallpaperDesktop::None},
      {"Hyprland", "", TWallpaperDesktop::Hyprland},
      {"GNOME", ":0", TWallpaperDesktop::Gnome, "wayland-0"},  // a known desktop keeps its own way
      // Any other Wayland session: the portal, never the root window of its X server.
      {"niri", ":0", TWallpaperDesktop::Portal, "wayland-1"},
      {"", ":1", TWallpaperDesktop::Portal, "", "wayland"},
      {"", "", TWallpaperDesktop::Portal, "wayland-0"},
      {"", ":0", TWallpaperDesktop::X11, "", "x11"},
  };
  // The fields go in as desktop list, DISPLAY, Wayland display and session type. "ubuntu:GNOME"
  // skips its unknown first entry and lands on Gnome. "niri" with a Wayland display goes to Portal
  // although DISPLAY is ":0".
  for (const auto& c : cases)
    EXPECT_EQ(DetectWallpaperDesktop({c.CurrentDesktop, c.Display, c.WaylandDisplay, c.SessionType}), c.Expected)
        << c.CurrentDesktop << " " << c.Display << " " << c.WaylandDisplay << " " << c.SessionType;
}

TEST(WallpaperBackendsTest, EscapesForEachReceiver) {
  EXPECT_EQ(FileUri(kFile), kUri);
  // Non-ASCII letters are percent-encoded byte by byte in UTF-8, two bytes for each of the two
  // letters.
  EXPECT_EQ(FileUri("/a/Grüße.bmp"), "file:///a/Gr%C3%BC%C3%9Fe.bmp");
  EXPECT_EQ(GVariantStringLiteral(kFile), R"('/home/u/it\'s "my" $HOME 100%\\x.bmp')");
  EXPECT_EQ(GVariantStringLiteral("a\nb"), R"('a\u000Ab')");
  // The JavaScript literal is double-quoted, so the double quotes are escaped and the single quote
  // is left alone.
  EXPECT_EQ(JavaScriptStringLiteral(kFile), R"("/home/u/it's \"my\" $HOME 100%\\x.bmp")");
  // Word expansion sees '/home/u/it'\''s "my" $HOME 100%\x.bmp', the command parser that in double
  // quotes.
  EXPECT_EQ(SwayCommandPath(kFile), R"("'/home/u/it'\\''s \"my\" $HOME 100%\\x.bmp'")");
}

TEST(WallpaperBackendsTest, EveryBackendsArgumentVectors) {
  // kUri has no quote or backslash left, so wrapping it in single quotes is its whole GVariant
  // literal.
  const std::string gv = "'" + kUri + "'";
  const struct {
    TWallpaperDesktop Desktop;
    std::vector<TArgs> Expected;
  } cases[] = {
      {TWallpaperDesktop::Gnome,
       {{"gsettings", "set", "org.gnome.desktop.background", "picture-uri", gv},
        {"gsettings", "set", "org.gnome.desktop.background", "picture-uri-dark", gv},
        {"gsettings", "get", "org.gnome.desktop.background", "picture-options"}}},
      {TWallpaperDesktop::Mate,
       {{"gsettings", "set", "org.mate.background", "picture-filename",
         R"('/home/u/it\'s "my" $HOME 100%\\x.bmp')"}}},
      {TWallpaperDesktop::Cinnamon, {{"gsettings", "set", "org.cinnamon.desktop.background", "picture-uri", gv}}},
      {TWallpaperDesktop::Kde, {{"plasma-apply-wallpaperimage", kFile}}},
      {TWallpaperDesktop::LxQt, {{"pcmanfm-qt", "--set-wallpaper", kFile}}},
      {TWallpaperDesktop::Sway, {{"swaymsg", "output * bg " + SwayCommandPath(kFile) + " fill"}}},
      {TWallpaperDesktop::Hyprland,
       {{"hyprctl", "hyprpaper", "preload", kFile},
        {"hyprctl", "hyprpaper", "wallpaper", "," + kFile},
        {"hyprctl", "hyprpaper", "unload", "unused"}}},
      {TWallpaperDesktop::Portal,
       {{"gdbus", "call", "--session", "--dest", "org.freedesktop.portal.Desktop", "--object-path",
         "/org/freedesktop/portal/desktop", "--method", "org.freedesktop.DBus.Properties.Get",
         "org.freedesktop.portal.Wallpaper", "version"},
        {"gdbus", "call", "--session", "--dest", "org.freedesktop.portal.Desktop", "--object-path",
         "/org/freedesktop/portal/desktop", "--method", "org.freedesktop.portal.Wallpaper.SetWallpaperURI", "''", gv,
         "{'show-preview': <false>, 'set-on': <'background'>}"}}},
  };
  // With every answer a success, GNOME's read of picture-options gets empty output and sets
  // nothing more. MATE gets the plain path rather than the URI. The portal is asked for its
  // Wallpaper version before SetWallpaperURI is called with an empty parent window.
  for (const auto& c : cases) {
    TFakeSpawner spawner;
    std::string error;
    TWallpaperRequest request;
    request.FileName = kFile;
    EXPECT_TRUE(InstallWallpaperOn(c.Desktop, {}, request, spawner, error)) << error;
    EXPECT_EQ(spawner.Runs, c.Expected) << static_cast<int>(c.Desktop);
  }
  // The Plasma script passes the URI, in double quotes, to writeConfig for the Image key.
  EXPECT_NE(PlasmaWallpaperScript(kUri).find("d.writeConfig(\"Image\", \"" + kUri + "\");"), std::string::npos);
}

TEST(WallpaperBackendsTest, XfceSetsEveryMonitorAndWorkspace) {
  TFakeSpawner spawner;
  // monitor0's workspace0 already lists a last-image, so its color-style key adds no run. The
  // desktop-icons key is not a backdrop at all.
  spawner.Results.push_back({true, false, 0,
                             "/backdrop/screen0/monitor0/workspace0/color-style\n"
                             "/backdrop/screen0/monitor0/workspace0/last-image\n"
                             "/backdrop/screen0/monitorHDMI-1/workspace1/last-image\n"
                             "/desktop-icons/style\n",
                             ""});
  TWallpaperRequest request;
  request.FileName = kFile;
  std::string error;
  ASSERT_TRUE(InstallWallpaperOn(TWallpaperDesktop::Xfce, {}, request, spawner, error)) << error;
  const std::vector<TArgs> expected = {
      {"xfconf-query", "-c", "xfce4-desktop", "-l"},
      {"xfconf-query", "-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitor0/workspace0/last-image", "-s", kFile},
      {"xfconf-query", "-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitorHDMI-1/workspace1/last-image", "-s", kFile},
  };
  EXPECT_EQ(spawner.Runs, expected);

  TFakeSpawner none;
  none.Results.push_back({true, false, 0, "/desktop-icons/style\n", ""});
  // A listing with no backdrop monitor leaves nothing to set, and that counts as failure.
  EXPECT_FALSE(InstallWallpaperOn(TWallpaperDesktop::Xfce, {}, request, none, error)) << "no monitor to set";
}

TEST(WallpaperBackendsTest, EachBackendAnswersWhatItsDesktopReports) {
  const std::string gv = "'" + kUri + "'";
  // TSpawnResult reads as started, timed out, exit code, output and errors, so notInstalled is a
  // program that never started.
  const TSpawnResult ok{true, false, 0, "", ""};
  const TSpawnResult notInstalled{false, false, -1, "", "No such file or directory"};
  const struct {
    const char* What;
    TWallpaperDesktop Desktop;
    std::deque<TSpawnResult> Results;
    bool Installed;
    std::vector<TArgs> Expected;
  } cases[] = {
      {"GNOME showing no picture is set to zoom", TWallpaperDesktop::Gnome, {ok, ok, {true, false, 0, "'none'\n", ""}},
       true,
       {{"gsettings", "set", "org.gnome.desktop.background", "picture-uri", gv},
        {"gsettings", "set", "org.gnome.desktop.background", "picture-uri-dark", gv},
        {"gsettings", "get", "org.gnome.desktop.background", "picture-options"},
        {"gsettings", "set", "org.gnome.desktop.background", "picture-options", "'zoom'"}}},
      {"GNOME keeps the user's other options", TWallpaperDesktop::Gnome, {ok, ok, {true, false, 0, "'spanned'\n", ""}},
       true,
       {{"gsettings", "set", "org.gnome.desktop.background", "picture-uri", gv},
        {"gsettings", "set", "org.gnome.desktop.background", "picture-uri-dark", gv},
        {"gsettings", "get", "org.gnome.desktop.background", "picture-options"}}},
      {"KDE without plasma-apply-wallpaperimage runs the script", TWallpaperDesktop::Kde, {notInstalled}, true,
       {{"plasma-apply-wallpaperimage", kFile},
        {"dbus-send", "--session", "--print-reply", "--type=method_call", "--dest=org.kde.plasmashell", "/PlasmaShell",
         "org.kde.PlasmaShell.evaluateScript", "string:" + PlasmaWallpaperScript(kUri)}}},
      {"KDE whose tool refuses fails", TWallpaperDesktop::Kde, {{true, false, 1, "", "kaputt"}}, false,
       {{"plasma-apply-wallpaperimage", kFile}}},
      {"a session without the portal installs nothing", TWallpaperDesktop::Portal,
       {{true, false, 1, "", "The name org.freedesktop.portal.Desktop was not provided"}}, false,
       {{"gdbus", "call", "--session", "--dest", "org.freedesktop.portal.Desktop", "--object-path",
         "/org/freedesktop/portal/desktop", "--method", "org.freedesktop.DBus.Properties.Get",
         "org.freedesktop.portal.Wallpaper", "version"}}},
  };
  // GNOME writes 'zoom' only when picture-options reads back 'none'. KDE falls back to the Plasma
  // script over dbus-send only when its tool did not start, not when it ran and failed. A failed
  // portal version query stops before SetWallpaperURI.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TFakeSpawner spawner;
    spawner.Results = c.Results;
    TWallpaperRequest request;
    request.FileName = kFile;
    std::string error;
    EXPECT_EQ(InstallWallpaperOn(c.Desktop, {}, request, spawner, error), c.Installed) << error;
    EXPECT_EQ(spawner.Runs, c.Expected);
  }
  TFakeSpawner none;
  none.Results.push_back({true, false, 1, "", ""});
  TWallpaperRequest request;
  request.FileName = kFile;
  std::string error;
  // With session values passed in, the failed portal query leaves the SNoWallpaperInterface text
  // as the error.
  EXPECT_FALSE(InstallWallpaperOn(TWallpaperDesktop::Portal, {":0", ":0", "wayland-0", ""}, request, none, error));
  EXPECT_EQ(error, SNoWallpaperInterface);
}

TEST(WallpaperBackendsTest, XfceMakesTheLastImageOfAMonitorThatHasNone) {
  TFakeSpawner spawner;
  // eDP-1's workspace0 has only color-style, and HDMI-1 lists no workspace. So both get
  // workspace0's last-image created with -n -t string, while eDP-1's existing workspace1 key is
  // only set with -s.
  spawner.Results.push_back({true, false, 0,
                             "/backdrop/screen0/monitoreDP-1/workspace0/color-style\n"
                             "/backdrop/screen0/monitoreDP-1/workspace1/last-image\n"
                             "/backdrop/screen0/monitorHDMI-1/image-style\n",
                             ""});
  TWallpaperRequest request;
  request.FileName = kFile;
  std::string error;
  ASSERT_TRUE(InstallWallpaperOn(TWallpaperDesktop::Xfce, {}, request, spawner, error)) << error;
  const std::vector<TArgs> expected = {
      {"xfconf-query", "-c", "xfce4-desktop", "-l"},
      {"xfconf-query", "-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitoreDP-1/workspace0/last-image", "-n", "-t",
       "string", "-s", kFile},
      {"xfconf-query", "-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitoreDP-1/workspace1/last-image", "-s", kFile},
      {"xfconf-query", "-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitorHDMI-1/workspace0/last-image", "-n", "-t",
       "string", "-s", kFile},
  };
  EXPECT_EQ(spawner.Runs, expected);
}

TEST(WallpaperBackendsTest, FailuresNameTheProgramAndStopTheRun) {
  TWallpaperRequest request;
  request.FileName = kFile;
  std::string error;
  TFakeSpawner refused;
  refused.Results.push_back({true, false, 1, "", "No such schema\n"});
  EXPECT_FALSE(InstallWallpaperOn(TWallpaperDesktop::Gnome, {}, request, refused, error));
  // The message is the program name, "Ende mit" and the exit code, then the error output with its
  // trailing newline trimmed.
  EXPECT_EQ(error, "gsettings: Ende mit 1 (No such schema)");
  EXPECT_EQ(refused.Runs.size(), 1u) << "the dark key is not tried after the light one failed";

  TFakeSpawner missing;
  missing.Results.push_back({false, false, -1, "", "No such file or directory"});
  EXPECT_FALSE(InstallWallpaperOn(TWallpaperDesktop::LxQt, {}, request, missing, error));
  // A program that never started is reported as "nicht gestartet" with its start error.
  EXPECT_EQ(error, "pcmanfm-qt: nicht gestartet (No such file or directory)");

  TFakeSpawner hung;
  hung.Results.push_back({true, true, -1, "", ""});
  EXPECT_FALSE(InstallWallpaperOn(TWallpaperDesktop::Sway, {}, request, hung, error));
  EXPECT_EQ(error, "swaymsg: Zeitlimit überschritten");

  TFakeSpawner dark;  // a GNOME without the dark key still shows the picture
  dark.Results = {{true, false, 0, "", ""}, {true, false, 1, "", "No such key"}};
  // Only the second run, the dark key, fails here, and the result stays true.
  EXPECT_TRUE(InstallWallpaperOn(TWallpaperDesktop::Gnome, {}, request, dark, error));

  TFakeSpawner nothing;
  // No known desktop means no program is run at all.
  EXPECT_FALSE(InstallWallpaperOn(TWallpaperDesktop::None, {}, request, nothing, error));
  EXPECT_TRUE(nothing.Runs.empty());
}

}  // namespace
}  // namespace ost
