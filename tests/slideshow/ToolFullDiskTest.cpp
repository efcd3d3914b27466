// What every command-line tool does when the disk it writes to is full: the file it would replace
// keeps its bytes, no temporary file stays behind, and the tool ends with status 1 and one line
// naming the file and, where the system says it, why.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "support/SoundFixtures.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using test::RunTool;
using test::TFullDiskRun;

// A picture of one colour as a binary PPM, written by hand so that the tools read what no code of
// theirs wrote.
void WritePpm(const fs::path& file, unsigned char r, unsigned char g, unsigned char b, int width, int height) {
  std::ofstream out(file, std::ios::binary);
  out << "P6\n" << width << " " << height << "\n255\n";
  for (int i = 0; i < width * height; ++i) out << r << g << b;
}

class ToolFullDiskTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("toolfulldisk-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    WritePpm(dir / "p1.ppm", 220, 20, 20, 64, 48);
    // Larger than the free room of the partly full disk: its package is cut off in the middle.
    WritePpm(dir / "big.ppm", 20, 20, 220, 160, 120);
    std::ofstream(dir / "c.ics", std::ios::binary)
        << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:1@test\r\n"
           "DTSTART;VALUE=DATE:20261215\r\nSUMMARY:Termin\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    ASSERT_EQ(RunTool(dir, std::string(OST_QVSTOOL) + " create list.qvs p1.ppm").Status, 0);
    ASSERT_EQ(RunTool(dir, std::string(OST_PWTTOOL) + " sample proj.pwt 2026").Status, 0);
    ASSERT_EQ(RunTool(dir, std::string(OST_PKGTOOL) + " create pkg.pkg big.ppm").Status, 0);
    // A playlist of one sound for "music import".
    test::WriteSineWav((dir / "tone.wav").string(), 440, 0.2);
    std::ofstream(dir / "tone.m3u", std::ios::binary) << "#EXTM3U\r\ntone.wav\r\n";
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path dir;
};

TEST_F(ToolFullDiskTest, EveryWriterKeepsTheOldFileAndSaysWhy) {
  const std::string pwt = OST_PWTTOOL, qvs = OST_QVSTOOL, pkg = OST_PKGTOOL, img = OST_IMGTOOL, cal = OST_CALENDARTOOL;
  const std::string noSpace = std::strerror(ENOSPC);
  // The verbs that change a file they read find a file of theirs on the disk.
  const std::string list = test::ReadFileText(dir / "list.qvs"), package = test::ReadFileText(dir / "pkg.pkg");
  const std::string ownBytes = "the user's own bytes";
  struct Case {
    std::string command, output;  // the output lies on the disk, as "disk/" + Output
    std::size_t freeBytes;        // 0: not a byte goes; more: the write stops part of the way
    const std::string* old = nullptr;  // the output's bytes before the run; the user's own bytes when not given
  } const cases[] = {
      {qvs + " create disk/out.qvs p1.ppm", "out.qvs", 0},
      {qvs + " frames list.qvs 160x120 1000 disk/f-", "f-1000.png", 0},
      {qvs + " music export list.qvs disk/out.m3u", "out.m3u", 0},
      {qvs + " music export list.qvs disk/out.qpl", "out.qpl", 0},
      {qvs + " music import disk/list.qvs tone.m3u", "list.qvs", 0, &list},
      {pkg + " create disk/out.pkg big.ppm", "out.pkg", 0},
      {pkg + " create disk/out.pkg big.ppm", "out.pkg", 8192},
      {pkg + " extract pkg.pkg big.ppm disk/out.ppm", "out.ppm", 8192},
      {pkg + " append disk/pkg.pkg p1.ppm", "pkg.pkg", 0, &package},
      {pkg + " append disk/out.ppm big.ppm", "out.ppm", 8192},
      {pwt + " sample disk/out.pwt 2026", "out.pwt", 0},
      {pwt + " defaults disk/out.xml", "out.xml", 0},
      {pwt + " render proj.pwt list.qvs 2026-12-15 320x200 disk/out.png", "out.png", 0},
      {pwt + " render proj.pwt list.qvs 2026-12-15,2026-12-16 320x200 disk/out.png", "out-2026-12-15.png", 0},
      {pwt + " render --pages 1 proj.pwt list.qvs 320x200 disk", "Bild00001.png", 0},
      {img + " convert big.ppm disk/out.png", "out.png", 0},
      {img + " scale big.ppm disk/out.png 80x60", "out.png", 0},
      {cal + " import-ics c.ics disk/out.kal", "out.kal", 0},
  };
  for (const Case& c : cases) {
    const std::string what = c.command + " (" + std::to_string(c.freeBytes) + " bytes free)";
    const TFullDiskRun run = test::RunToolOnFullDisk(dir, {{c.output, c.old ? *c.old : ownBytes}}, c.command, c.freeBytes);
    if (!run.Mounted) GTEST_SKIP() << "no small file system can be mounted here: " << run.Err;
    EXPECT_EQ(run.Status, 1) << what << "\n" << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << what << "\n" << run.Err;
    EXPECT_NE(run.Err.find("disk/" + c.output), std::string::npos) << what << "\n" << run.Err;
    // The reason as the system words it, whether the tool starts it with a capital or not.
    EXPECT_NE(run.Err.find(noSpace.substr(1)), std::string::npos) << what << "\n" << run.Err;
    // The same files with the same bytes and permissions: the old file whole, no temporary file.
    EXPECT_EQ(run.After, run.Before) << what;
  }
}

}  // namespace
}  // namespace ost
