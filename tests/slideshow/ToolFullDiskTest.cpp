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
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path dir;
};

TEST_F(ToolFullDiskTest, EveryWriterKeepsTheOldFileAndSaysWhy) {
  const std::string pwt = OST_PWTTOOL, qvs = OST_QVSTOOL, pkg = OST_PKGTOOL, img = OST_IMGTOOL, cal = OST_CALENDARTOOL;
  const std::string noSpace = std::strerror(ENOSPC);
  struct Case {
    std::string command, output;  // the output lies on the disk, as "disk/" + Output
    std::size_t freeBytes;        // 0: not a byte goes; more: the write stops part of the way
  } const cases[] = {
      {qvs + " create disk/out.qvs p1.ppm", "out.qvs", 0},
      {qvs + " frames list.qvs 160x120 1000 disk/f-", "f-1000.png", 0},
      {pkg + " create disk/out.pkg big.ppm", "out.pkg", 0},
      {pkg + " create disk/out.pkg big.ppm", "out.pkg", 8192},
      {pkg + " extract pkg.pkg big.ppm disk/out.ppm", "out.ppm", 8192},
      {pwt + " sample disk/out.pwt 2026", "out.pwt", 0},
      {pwt + " defaults disk/out.xml", "out.xml", 0},
      {pwt + " render proj.pwt list.qvs 2026-12-15 320x200 disk/out.png", "out.png", 0},
      {img + " convert big.ppm disk/out.png", "out.png", 0},
      {cal + " import-ics c.ics disk/out.kal", "out.kal", 0},
  };
  for (const Case& c : cases) {
    const std::string what = c.command + " (" + std::to_string(c.freeBytes) + " bytes free)";
    const TFullDiskRun run = test::RunToolOnFullDisk(dir, {{c.output, "the user's own bytes"}}, c.command, c.freeBytes);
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
