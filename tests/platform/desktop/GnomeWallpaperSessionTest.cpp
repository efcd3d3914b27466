// The GNOME backend against the real settings store: a private D-Bus session bus with dconf behind
// gsettings, in a private HOME, so the machine's own settings are never touched.
#include <signal.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/desktop/ScopedEnv.h"
#include "platform/desktop/WallpaperBackends.h"
#include "support/TempHome.h"

namespace ost {
namespace {

TEST(GnomeWallpaperSessionTest, GsettingsReadsBackTheEscapedUri) {
  // The schemas and the bus's service files of the machine; settings and data stay private.
  test::TTempHome home;
  test::TScopedEnv dataDirs("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
  TPosixSpawner spawner;
  if (!spawner.Run({"dbus-daemon", "--version"}).Succeeded() ||
      !spawner.Run({"gsettings", "list-keys", "org.gnome.desktop.background"}).Succeeded())
    GTEST_SKIP() << "dbus-daemon, gsettings or the GNOME schemas are not installed";

  const TSpawnResult daemon = spawner.Run({"dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"});
  ASSERT_TRUE(daemon.Succeeded()) << daemon.Errors;
  const std::size_t newline = daemon.Output.find('\n');
  ASSERT_NE(newline, std::string::npos);
  const std::string address = daemon.Output.substr(0, newline);
  const int pid = std::atoi(daemon.Output.c_str() + newline + 1);
  ASSERT_GT(pid, 0);
  struct TKill {
    int Pid;
    ~TKill() { ::kill(Pid, SIGTERM); }
  } stopDaemon{pid};
  test::TScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", address);
  test::TScopedEnv backend("GSETTINGS_BACKEND", "dconf");

  const std::string file = home.DataHome() + "/it's \"my\" $HOME 100%.bmp";
  TWallpaperRequest request;
  request.FileName = file;
  std::string error;
  ASSERT_TRUE(InstallWallpaperOn(TWallpaperDesktop::Gnome, {}, request, spawner, error)) << error;

  const std::string expected = "'" + FileUri(file) + "'\n";
  for (const char* key : {"picture-uri", "picture-uri-dark"}) {
    const TSpawnResult read = spawner.Run({"gsettings", "get", "org.gnome.desktop.background", key});
    ASSERT_TRUE(read.Succeeded()) << read.Errors;
    EXPECT_EQ(read.Output, expected) << key;
  }
  EXPECT_NE(expected.find("it%27s%20%22my%22%20%24HOME%20100%25.bmp"), std::string::npos);
}

}  // namespace
}  // namespace ost
