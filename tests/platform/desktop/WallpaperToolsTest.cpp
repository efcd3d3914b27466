// The wallpaper backends against programs of the same names: stub scripts first on PATH log their
// argument vectors (one line a call, the arguments separated by tabs) and answer what the desktop's
// tool would, so the real spawner, the session's detection and each desktop's command lines are
// checked together. The desktop portal is a small service on a private session bus.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/ScopedEnv.h"
#include "platform/desktop/WallpaperBackends.h"
#include "support/TempHome.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Reads the whole file as bytes. A file that does not exist gives an empty string, so Calls()
// finds no calls before any stub ran, and a missing pid file reads as pid 0.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so it is flushed and closed before the mode changes. owner_all
// replaces the mode with read, write and execute for the owner, which lets the stub run as a
// program.
void WriteScript(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
  fs::permissions(file, fs::perms::owner_all);
}

class WallpaperToolsTest : public testing::Test {
 protected:
  void SetUp() override {
    bin_ = fs::path(home_.Root()) / "bin";
    fs::create_directories(bin_);
    log_ = fs::path(home_.Root()) / "calls.log";
    const char* path = std::getenv("PATH");
    // The earlier PATH stays behind the stub folder because the stub scripts themselves run
    // basename and cat; when PATH is unset, /usr/bin:/bin is used. The setting is held in an
    // optional so it can be made here, once bin_ is known.
    path_.emplace("PATH", bin_.string() + ":" + (path ? path : "/usr/bin:/bin"));
  }
  // A stub that logs its call and prints Output.
  void Stub(const std::string& program, const std::string& output = "") {
    // The answer lives in its own file that the script cats, so no output needs shell quoting.
    // Each call appends one log line: a call of hyprctl with hyprpaper, preload and /f logs
    // hyprctl, a tab, hyprpaper, a tab, preload, a tab and /f.
    const fs::path answer = bin_ / (program + ".out");
    std::ofstream(answer, std::ios::binary) << output;
    WriteScript(bin_ / program, "#!/bin/sh\n"
                                "{ printf '%s' \"$(basename \"$0\")\"; for a in \"$@\"; do printf '\\t%s' \"$a\"; done;"
                                " printf '\\n'; } >> '" + log_.string() + "'\n"
                                "cat '" + answer.string() + "'\n");
  }
  // Splits the log at newlines. The final newline ends the loop without adding an empty entry, a
  // last line without one is still kept, and a missing log gives no calls.
  std::vector<std::string> Calls() {
    std::vector<std::string> calls;
    const std::string text = ReadText(log_);
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      calls.push_back(text.substr(at, end - at));
      at = end == std::string::npos ? text.size() : end + 1;
    }
    return calls;
  }

  test::TTempHome home_;
  fs::path bin_;
  fs::path log_;
  std::optional<test::TScopedEnv> path_;
};

TEST_F(WallpaperToolsTest, EachDesktopsCommandLines) {
  // The spaces in the name check that the path reaches each tool as one argument, or, for sway,
  // inside one quoted argument.
  const std::string file = home_.DataHome() + "/Norvik Plenwick Hintergrundbild.bmp";
  const std::string uri = FileUri(file);
  // Every gsettings call prints 'none', which is what the GNOME case's read of picture-options
  // gets back.
  Stub("gsettings", "'none'\n");
  // The listing names two monitors: monitor0 already has a last-image property, while monitorDP-2
  // has only an image-style. The expected XFCE calls set the first with -s and create the second's
  // last-image with -n and -t string.
  Stub("xfconf-query", "/backdrop/screen0/monitor0/workspace0/last-image\n/backdrop/screen0/monitorDP-2/image-style\n");
  Stub("plasma-apply-wallpaperimage");
  Stub("dbus-send");
  Stub("pcmanfm-qt");
  Stub("swaymsg");
  Stub("hyprctl", "ok");
  const struct {
    const char* Desktop;
    std::vector<std::string> Calls;
  } cases[] = {
      {"ubuntu:GNOME",
       {"gsettings\tset\torg.gnome.desktop.background\tpicture-uri\t'" + uri + "'",
        "gsettings\tset\torg.gnome.desktop.background\tpicture-uri-dark\t'" + uri + "'",
        "gsettings\tget\torg.gnome.desktop.background\tpicture-options",
        "gsettings\tset\torg.gnome.desktop.background\tpicture-options\t'zoom'"}},
      {"MATE", {"gsettings\tset\torg.mate.background\tpicture-filename\t'" + file + "'"}},
      {"X-Cinnamon", {"gsettings\tset\torg.cinnamon.desktop.background\tpicture-uri\t'" + uri + "'"}},
      {"XFCE",
       {"xfconf-query\t-c\txfce4-desktop\t-l",
        "xfconf-query\t-c\txfce4-desktop\t-p\t/backdrop/screen0/monitor0/workspace0/last-image\t-s\t" + file,
        "xfconf-query\t-c\txfce4-desktop\t-p\t/backdrop/screen0/monitorDP-2/workspace0/last-image\t-n\t-t\tstring\t-s\t" +
            file}},
      {"KDE", {"plasma-apply-wallpaperimage\t" + file}},
      {"LXQt", {"pcmanfm-qt\t--set-wallpaper\t" + file}},
      {"sway", {"swaymsg\toutput * bg \"'" + file + "'\" fill"}},
      {"Hyprland",
       {"hyprctl\thyprpaper\tpreload\t" + file, "hyprctl\thyprpaper\twallpaper\t," + file,
        "hyprctl\thyprpaper\tunload\tunused"}},
  };
  // Cleared for the whole loop, so no Wayland or X session is in the environment and the cases
  // differ only in XDG_CURRENT_DESKTOP.
  test::TScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
  test::TScopedEnv sessionType("XDG_SESSION_TYPE", std::nullopt);
  test::TScopedEnv display("DISPLAY", std::nullopt);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Desktop);
    fs::remove(log_);
    // Scoped to one pass. A colon-separated list such as ubuntu:GNOME still has to select GNOME.
    test::TScopedEnv desktop("XDG_CURRENT_DESKTOP", c.Desktop);
    TWallpaperRequest request;
    request.FileName = file;
    std::string error;
    EXPECT_TRUE(InstallWallpaper(request, error)) << error;
    // The whole sequence is compared, so an extra, missing or reordered call fails the case.
    EXPECT_EQ(Calls(), c.Calls);
  }

  // A Plasma without the tool gets the script through its scripting interface.
  fs::remove(bin_ / "plasma-apply-wallpaperimage");
  fs::remove(log_);
  test::TScopedEnv desktop("XDG_CURRENT_DESKTOP", "KDE");
  TWallpaperRequest request;
  request.FileName = file;
  std::string error;
  EXPECT_TRUE(InstallWallpaper(request, error)) << error;
  // (The script's lines are lines of the log.)
  const std::string logged = ReadText(log_);
  // The expected text is one dbus-send call whose last argument carries the whole script after
  // string:, ended by the single newline the stub writes.
  EXPECT_EQ(logged, "dbus-send\t--session\t--print-reply\t--type=method_call\t--dest=org.kde.plasmashell\t"
                    "/PlasmaShell\torg.kde.PlasmaShell.evaluateScript\tstring:" +
                        PlasmaWallpaperScript(uri) + "\n");
}

// The desktop portal's wallpaper interface: the interface's version and SetWallpaperURI, which
// writes the address it was given to a file.
constexpr const char* kPortalStub = R"(import sys, os, dbus, dbus.service, dbus.mainloop.glib
from gi.repository import GLib
dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
IFACE = 'org.freedesktop.portal.Wallpaper'
class Portal(dbus.service.Object):
    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature='ss', out_signature='v')
    def Get(self, interface, name):
        if interface == IFACE and name == 'version':
            return dbus.UInt32(1)
        raise dbus.exceptions.DBusException('no such property', name='org.freedesktop.DBus.Error.UnknownProperty')
    @dbus.service.method(IFACE, in_signature='ssa{sv}', out_signature='o')
    def SetWallpaperURI(self, parent, uri, options):
        with open(sys.argv[1], 'w') as out:
            out.write(uri + '\n' + str(options.get('set-on', '')) + '\n')
        return dbus.ObjectPath('/org/freedesktop/portal/desktop/request/1_1/t')
bus = dbus.SessionBus()
name = dbus.service.BusName('org.freedesktop.portal.Desktop', bus)
Portal(bus, '/org/freedesktop/portal/desktop')
GLib.MainLoop().run()
)";

// WAYLAND_DISPLAY makes this a Wayland session. Without a portal on the bus the install fails;
// with one, the file's URI goes to SetWallpaperURI.
TEST_F(WallpaperToolsTest, AWaylandSessionUsesThePortalOrInstallsNothing) {
  TPosixSpawner spawner;
  // gdbus only has to start here, since only its later probe calls must succeed. The python check
  // imports the modules the portal stub needs.
  if (!spawner.Run({"dbus-daemon", "--version"}).Succeeded() || !spawner.Run({"gdbus", "help"}).Started ||
      !spawner.Run({"/usr/bin/python3", "-c", "import dbus, dbus.mainloop.glib; from gi.repository import GLib"})
           .Succeeded())
    GTEST_SKIP() << "dbus-daemon, gdbus or python3-dbus with python3-gi is not installed";
  // A bus of its own that starts no services, so no portal of the machine can answer.
  const fs::path config = fs::path(home_.Root()) / "bus.conf";
  // The bus listens on a socket in the temporary home and lets any client own any name, which the
  // stub needs in order to take the portal's name.
  std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type><listen>unix:tmpdir="
                        << home_.Root()
                        << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                           "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/><allow own=\"*\"/>"
                           "</policy></busconfig>\n";
  // --fork returns once the daemon has detached. The address and the pid both go to standard
  // output, and the code reads the address from the first line and the pid from the second.
  const TSpawnResult daemon = spawner.Run(
      {"dbus-daemon", "--config-file=" + config.string(), "--fork", "--print-address=1", "--print-pid=1"});
  ASSERT_TRUE(daemon.Succeeded()) << daemon.Errors;
  const std::size_t newline = daemon.Output.find('\n');
  ASSERT_NE(newline, std::string::npos);
  // Kills the daemon when the test ends, including after an ASSERT failure. A pid that does not
  // parse gives 0, and the guard keeps kill(0), which would signal the test's own process group,
  // from running.
  struct TKill {
    int Pid;
    ~TKill() {
      if (Pid > 0) ::kill(Pid, SIGTERM);
    }
  } stopDaemon{std::atoi(daemon.Output.c_str() + newline + 1)};
  ASSERT_GT(stopDaemon.Pid, 0);
  // Both InstallWallpaper's calls and the gdbus probe find this bus through the address.
  test::TScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", daemon.Output.substr(0, newline));
  test::TScopedEnv desktop("XDG_CURRENT_DESKTOP", "niri");
  test::TScopedEnv wayland("WAYLAND_DISPLAY", "wayland-7");
  // An X server of the session would be the wrong place: none is asked.
  test::TScopedEnv display("DISPLAY", ":97");
  const std::string file = home_.DataHome() + "/Norvik Plenwick Hintergrundbild.bmp";
  TWallpaperRequest request;
  request.FileName = file;

  // No portal on the bus: the failure is reported, nothing is installed.
  std::string error;
  EXPECT_FALSE(InstallWallpaper(request, error));
  EXPECT_EQ(error, SNoWallpaperInterface);

  const fs::path script = fs::path(home_.Root()) / "portal.py";
  const fs::path received = fs::path(home_.Root()) / "received.txt";
  std::ofstream(script) << kPortalStub;
  const fs::path pidFile = fs::path(home_.Root()) / "portal.pid";
  // The shell starts the stub in the background and records its pid from $!. std::system therefore
  // returns once the stub is started, not once it owns its name. The stub's output goes to
  // portal.log for the failure message below.
  const std::string start = "/usr/bin/python3 '" + script.string() + "' '" + received.string() + "' >'" +
                            home_.Root() + "/portal.log' 2>&1 & echo $! >'" + pidFile.string() + "'";
  ASSERT_EQ(std::system(start.c_str()), 0);
  // Reads the pid only when the test ends; an empty or missing file gives 0 and no signal. It is
  // declared after stopDaemon, so the portal is stopped before its bus.
  struct TKillFile {
    fs::path File;
    ~TKillFile() {
      const int pid = std::atoi(ReadText(File).c_str());
      if (pid > 0) ::kill(pid, SIGTERM);
    }
  } stopPortal{pidFile};
  // The service is there once its interface answers.
  const std::vector<std::string> probe = {"gdbus", "call", "--session", "--dest", "org.freedesktop.portal.Desktop",
                                          "--object-path", "/org/freedesktop/portal/desktop", "--method",
                                          "org.freedesktop.DBus.Properties.Get", "org.freedesktop.portal.Wallpaper",
                                          "version"};
  bool ready = false;
  // Up to 600 tries 100 ms apart, about a minute. ready is assigned inside the condition, so the
  // loop stops at the first answer and ready keeps the last result.
  for (int i = 0; i < 600 && !(ready = spawner.Run(probe).Succeeded()); ++i) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(ready) << ReadText(fs::path(home_.Root()) / "portal.log");

  EXPECT_TRUE(InstallWallpaper(request, error)) << error;
  // The stub wrote the URI it received and then the set-on option, here background.
  EXPECT_EQ(ReadText(received), FileUri(file) + "\nbackground\n");
}

}  // namespace
}  // namespace ost
