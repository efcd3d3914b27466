// The tools map the libraries of sound, video and the windowing toolkit only for the verbs that use
// them: the sound backend is a module loaded on the first sound, the windowed verbs run in the tool's
// window program. Each run is watched through the dynamic loader's own record of the files it maps
// (LD_DEBUG=files), which names every library a process loads, at start or later.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "support/SoundFixtures.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

// Libraries of the sound module (SDL2, the decoders, FFmpeg, TagLib) and of the toolkit.
const std::vector<std::string> kSoundLibraries = {"libSDL2", "libsndfile", "libopenmpt", "libavcodec", "libavformat",
                                                  "libtag"};
const std::vector<std::string> kToolkitLibraries = {"libQt6"};
// Client libraries of the desktop's calendar store, which only its module links.
const std::vector<std::string> kStoreLibraries = {"libedataserver", "libecal", "libebook"};

class ToolLibrariesTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("libraries-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "ld");
    for (const char* name : {"sommer.ppm", "herbst.ppm"})
      fs::copy_file(fs::path(OST_TEST_DATA_DIR) / "pages" / name, dir / name);
    test::WriteSineWav((dir / "ton.wav").string(), 440, 0.5, 44100);
  }
  void TearDown() override { fs::remove_all(dir); }

  void Run(const std::string& command) {
    const test::TToolRun run = test::RunTool(dir, command);
    ASSERT_EQ(run.Status, 0) << command << ": " << run.Err;
  }

  // Runs Command with the loader's record on; answers what the record says of every process of the
  // run (the shell's and the tool's).
  std::string LoaderRecord(const std::string& command, test::TToolRun& run) {
    for (const auto& entry : fs::directory_iterator(dir / "ld")) fs::remove(entry.path());
    run = test::RunTool(dir, "env LD_DEBUG=files LD_DEBUG_OUTPUT=" + (dir / "ld" / "run").string() + " " + command);
    std::string record;
    for (const auto& entry : fs::directory_iterator(dir / "ld")) record += test::ReadFileText(entry.path());
    return record;
  }

  fs::path dir;
};

TEST_F(ToolLibrariesTest, OnlyTheVerbsThatUseThemMapSoundAndToolkit) {
  const std::string pwttool = OST_PWTTOOL, qvstool = OST_QVSTOOL;
  ASSERT_NO_FATAL_FAILURE(Run(pwttool + " sample kalender.pwt 2026"));
  ASSERT_NO_FATAL_FAILURE(Run(qvstool + " create bilder.qvs sommer.ppm herbst.ppm"));
  struct TCase {
    std::string Command;
    bool Sound;
  };
  const std::vector<TCase> cases = {
      {pwttool + " render kalender.pwt bilder.qvs 2026-04-05 640x360 seite.bmp", false},
      {pwttool + " render kalender.pwt bilder.qvs 2026-01-05,2026-02-05 320x180 jahr.bmp", false},
      {qvstool + " dump bilder.qvs", false},
      {qvstool + " frames bilder.qvs 320x240 0,2500 bild-", false},
      // The sound verb loads the module, and the record shows it: the check sees what it looks for.
      {qvstool + " sound ton.wav", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Command);
    test::TToolRun run;
    const std::string record = LoaderRecord(c.Command, run);
    ASSERT_EQ(run.Status, 0) << run.Err;
    ASSERT_NE(record.find("file="), std::string::npos) << "the loader kept no record";
    for (const std::string& library : kSoundLibraries)
      EXPECT_EQ(record.find("file=" + library) != std::string::npos, c.Sound) << library;
    for (const std::string& library : kToolkitLibraries)
      EXPECT_EQ(record.find("file=" + library), std::string::npos) << library;
  }
}

// The desktop's calendar store is reached over the session bus, and its module brings some fifty
// libraries: a page rendered where no bus is known loads none of them, and the page is the same. A
// bus named in the environment or a socket at its usual place loads the module, which then finds no
// store there; the record shows the module whenever a bus is known.
TEST_F(ToolLibrariesTest, TheCalendarStoreModuleIsLoadedOnlyWhenASessionBusIsKnown) {
  const std::string pwttool = OST_PWTTOOL, qvstool = OST_QVSTOOL;
  ASSERT_NO_FATAL_FAILURE(Run(pwttool + " sample kalender.pwt 2026"));
  ASSERT_NO_FATAL_FAILURE(Run(qvstool + " create bilder.qvs sommer.ppm herbst.ppm"));
  fs::create_directories(dir / "ohne-bus");
  fs::create_directories(dir / "mit-bus");
  // A socket where the session's bus listens; nothing accepts on it.
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(socket, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (dir / "mit-bus" / "bus").string();
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  struct TCase {
    std::string Environment;
    bool Store;
  };
  const std::vector<TCase> cases = {
      {"env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR=" + (dir / "ohne-bus").string(), false},
      {"env -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR", false},
      {"env DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir / "ohne-bus" / "bus").string(), true},
      {"env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR=" + (dir / "mit-bus").string(), true},
  };
  std::string firstPage;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Environment);
    test::TToolRun run;
    const std::string record =
        LoaderRecord(c.Environment + " " + pwttool + " render kalender.pwt bilder.qvs 2026-04-05 320x180 seite.bmp", run);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    ASSERT_NE(record.find("file="), std::string::npos) << "the loader kept no record";
    // The module itself is mapped through its open descriptor; its client libraries carry their names.
    for (const std::string& library : kStoreLibraries)
      EXPECT_EQ(record.find("file=" + library) != std::string::npos, c.Store) << library;
    const std::string page = test::ReadFileText(dir / "seite.bmp");
    if (firstPage.empty()) firstPage = page;
    EXPECT_EQ(page, firstPage) << "the page differs";
  }
  ::close(socket);
}

// A copy of the tool with no sound module beside it or above it starts, does its other work, and
// says why it has no sound.
TEST_F(ToolLibrariesTest, WithoutTheSoundModuleTheToolSaysWhyItHasNoSound) {
  fs::create_directories(dir / "ohne-modul" / "bin");
  const fs::path copy = dir / "ohne-modul" / "bin" / "qvstool";
  fs::copy_file(OST_QVSTOOL, copy);
  ASSERT_NO_FATAL_FAILURE(Run(copy.string() + " create bilder.qvs sommer.ppm"));
  const test::TToolRun sound = test::RunTool(dir, copy.string() + " sound ton.wav");
  EXPECT_EQ(sound.Status, 1);
  EXPECT_NE(sound.Err.find("the sound system could not start: Das Audio-Backend ist nicht installiert: ost-sound.so "
                           "nicht gefunden"),
            std::string::npos)
      << sound.Err;
}

}  // namespace
}  // namespace ost
