// The libraries behind the sound keep quiet in the tools. "qvstool play" on a machine where the sound
// library finds no device (SDL's ALSA driver pointed at a device that does not exist, which ALSA
// answers with "ALSA lib ..." lines) plays its pictures without sound, and standard error holds
// nothing of the libraries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "QvsToolFixture.h"
#include "support/ToolRun.h"
#include "support/VirtualDisplay.h"

namespace ost {
namespace {

using test::TToolRun;

class QvsToolQuietSoundTest : public test::TQvsToolTest {};

TEST_F(QvsToolQuietSoundTest, PlayWithoutASoundDeviceKeepsTheLibrariesOffStandardError) {
  if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0)
    GTEST_SKIP() << "Xvfb or xdotool is missing";
  WritePicture("rot.png", 0xFFE01010);
  ASSERT_EQ(Run("create spiel.qvs rot.png").Status, 0);
  const std::string script =
      "unset QT_QPA_PLATFORM\n"
      "export SDL_AUDIODRIVER=alsa AUDIODEV=ost-no-such-device\n"
      "\"" + std::string(OST_QVSTOOL) + "\" play spiel.qvs 2>play.err & pid=$!\n"
      + test::WindowWaitLines("spiel.qvs", 60) + test::KeyUntilEndedLines("Escape") + "echo exit=$status\n";
  std::ofstream(dir / "check.sh") << script;
  test::WriteWindowedToolRaceSuppressions(dir / "tsan.supp");
  const TToolRun run = test::RunToolOnVirtualDisplay(
      dir, "env ASAN_OPTIONS=detect_leaks=0 TSAN_OPTIONS=suppressions=" + (dir / "tsan.supp").string() + " sh check.sh",
      test::kSlowToolLimitSeconds);
  ASSERT_NE(run.Out.find("exit=0"), std::string::npos) << run.Out << run.Err;
  std::ifstream in(dir / "play.err");
  for (std::string line; std::getline(in, line);) {
    EXPECT_EQ(line.find("ALSA"), std::string::npos) << line;
    EXPECT_EQ(line.find("SDL"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace ost
