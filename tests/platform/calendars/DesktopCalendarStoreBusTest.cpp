// The desktop's calendar store without a session bus: it counts as unreachable at once, and no bus
// is started in its place (GLib would otherwise run dbus-launch for the X display and leave a bus
// daemon behind).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/CalendarStore.h"
#include "platform/desktop/ScopedEnv.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

TEST(DesktopCalendarStoreBusTest, WithoutASessionBusTheStoreIsUnreachableAndNoBusIsStarted) {
  const fs::path folder = fs::temp_directory_path() / ("calendar-store-bus-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "bin");
  fs::create_directories(folder / "run");
  // A dbus-launch that only records being asked.
  const fs::path launcher = folder / "bin" / "dbus-launch";
  std::ofstream(launcher) << "#!/bin/sh\ntouch \"" << (folder / "launched").string() << "\"\nexit 1\n";
  fs::permissions(launcher, fs::perms::owner_all);

  const std::string path = (folder / "bin").string() + ":/usr/bin:/bin";
  test::TScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  test::TScopedEnv runtime("XDG_RUNTIME_DIR", (folder / "run").string());
  test::TScopedEnv display("DISPLAY", ":97");
  test::TScopedEnv programs("PATH", path);

  std::unique_ptr<ICalendarStore> store = CreateDesktopCalendarStore();
  try {
    store->Folders();
    ADD_FAILURE() << "a store without a session bus answered its folders";
  } catch (const ECalendarStoreError& error) {
    EXPECT_NE(std::string(error.what()).find("nicht erreichbar"), std::string::npos) << error.what();
  }
  EXPECT_FALSE(fs::exists(folder / "launched")) << "a session bus was started for the store";
  fs::remove_all(folder);
}

}  // namespace
}  // namespace ost
