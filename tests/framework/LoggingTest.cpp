#include "framework/Logging.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TempHome.h"

namespace ost {
namespace {

struct TApplicationInfo {
  std::string InternalName = "Kalender";
};

// The facade takes what its callers hand it (a session, the instance, a method name or a format with
// arguments of any type) and writes nothing anywhere.
TEST(LoggingTest, EveryCallIsAcceptedAndWritesNothing) {
  test::TTempHome home;
  const std::filesystem::path logFile = std::filesystem::path(home.Temp()) / "log.sil";
  StartLogging(TApplicationInfo{}, logFile.string());

  const int instance = 0;
  LogSessionEnterMethod("MainFlow", &instance, "TPlayer.Start");
  LogSessionEnterBlock("MainFlow", "Initialisierung");
  LogSessionMessageFmt("MainFlow", " Keine Zeit für Idle-Initialisierung: Curr = %d, Due = %d", 10, 20);
  LogSessionError("FMODEx", "Fehler");
  LogSessionErrorFmt("FMODEx", "%s (%d)", std::string("FMOD_ERR_FILE_NOTFOUND"), 23);
  LogSessionLeaveMethod("MainFlow", &instance, "TPlayer.Start");
  LogEnterMethod(&instance, "TSound.Open");
  LogMessageFmt("%s: %.2f", "Lautstärke", 0.5);
  LogLeaveMethod(&instance, "TSound.Open");

  EXPECT_FALSE(std::filesystem::exists(logFile));
  EXPECT_TRUE(std::filesystem::is_empty(home.Temp()));
}

}  // namespace
}  // namespace ost
