// What every command-line tool does with the files it is given: an output that is read-only, that is
// one of the run's own inputs, or a reader's input that is a FIFO is refused with one line naming
// the file and status 1, and the file stays as it was; a picture a tool writes is one its reader
// takes back; a package holds no two items of one name; and a stored picture name is looked for only
// in the list's folders, never at the filesystem root.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/codecs/PictureFormats.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using test::ReadFileText;
using test::RunTool;
using test::TToolRun;

// A picture of one colour as a binary PPM, written by hand so that the tools read what no code of
// theirs wrote.
void WritePpm(const fs::path& file, unsigned char r, unsigned char g, unsigned char b, int width = 64, int height = 48) {
  std::ofstream out(file, std::ios::binary);
  out << "P6\n" << width << " " << height << "\n255\n";
  for (int i = 0; i < width * height; ++i) out << r << g << b;
}


class ToolFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("toolfiles-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    WritePpm(dir / "p1.ppm", 220, 20, 20);
    WritePpm(dir / "p2.ppm", 20, 20, 220);
    std::ofstream(dir / "c.ics", std::ios::binary)
        << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:1@test\r\n"
           "DTSTART;VALUE=DATE:20261215\r\nSUMMARY:Termin\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    ASSERT_EQ(Run(std::string(OST_QVSTOOL) + " create list.qvs p1.ppm p2.ppm").Status, 0);
    ASSERT_EQ(Run(std::string(OST_PWTTOOL) + " sample proj.pwt 2026").Status, 0);
    ASSERT_EQ(Run(std::string(OST_PKGTOOL) + " create pkg.pkg p1.ppm").Status, 0);
  }
  void TearDown() override { fs::remove_all(dir); }

  TToolRun Run(const std::string& command, int limitSeconds = 300) { return RunTool(dir, command, limitSeconds); }

  // A refusal: status 1 and one line on standard error that names File.
  static void ExpectRefused(const TToolRun& run, const std::string& file, const std::string& why) {
    EXPECT_EQ(run.Status, 1) << why << "\n" << run.Err;
    EXPECT_NE(run.Err.find(file), std::string::npos) << why << "\n" << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << why << "\n" << run.Err;
  }

  fs::path dir;
};

TEST_F(ToolFilesTest, EveryWriterRefusesAReadOnlyOutputAndLeavesIt) {
  const std::string pwt = OST_PWTTOOL, qvs = OST_QVSTOOL, pkg = OST_PKGTOOL, img = OST_IMGTOOL, cal = OST_CALENDARTOOL;
  struct Case {
    std::string command, output;
  } cases[] = {
      {pwt + " sample out.pwt", "out.pwt"},
      {pwt + " defaults out.xml", "out.xml"},
      {pwt + " render proj.pwt list.qvs 2026-12-15 320x200 out.png", "out.png"},
      {qvs + " create out.qvs p1.ppm", "out.qvs"},
      {qvs + " frames list.qvs 160x120 1000 f-", "f-1000.png"},
      {img + " convert p1.ppm out.png", "out.png"},
      {pkg + " create out.pkg p2.ppm", "out.pkg"},
      {pkg + " extract pkg.pkg p1.ppm out.ppm", "out.ppm"},
      {cal + " import-ics c.ics out.kal", "out.kal"},
  };
  for (const Case& c : cases) {
    const fs::path out = dir / c.output;
    std::ofstream(out) << "kept";
    fs::permissions(out, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ExpectRefused(Run(c.command), c.output, c.command);
    EXPECT_EQ(ReadFileText(out), "kept") << c.command;
    fs::remove(out);
  }
}

TEST_F(ToolFilesTest, AnOutputThatIsOneOfTheInputsIsRefused) {
  fs::create_symlink("p1.ppm", dir / "link.ppm");
  const std::string p1 = ReadFileText(dir / "p1.ppm"), p2 = ReadFileText(dir / "p2.ppm"),
                    ics = ReadFileText(dir / "c.ics"), list = ReadFileText(dir / "list.qvs");
  struct Case {
    std::string command, output;
  } cases[] = {
      {std::string(OST_QVSTOOL) + " create p1.ppm p1.ppm p2.ppm", "p1.ppm"},
      {std::string(OST_QVSTOOL) + " create link.ppm p1.ppm p2.ppm", "link.ppm"},
      {std::string(OST_CALENDARTOOL) + " import-ics c.ics c.ics", "c.ics"},
      {std::string(OST_IMGTOOL) + " convert p2.ppm p2.ppm", "p2.ppm"},
  };
  for (const Case& c : cases) ExpectRefused(Run(c.command), c.output, c.command);
  // A page written over a picture of its own list: the list names p2.ppm, so a .bmp link to it.
  fs::create_symlink("p2.ppm", dir / "p2.bmp");
  ExpectRefused(Run(std::string(OST_PWTTOOL) + " render proj.pwt list.qvs 2026-12-15 320x200 p2.bmp"), "p2.bmp",
                "render over a picture of the list");
  EXPECT_EQ(ReadFileText(dir / "p1.ppm"), p1);
  EXPECT_EQ(ReadFileText(dir / "p2.ppm"), p2);
  EXPECT_EQ(ReadFileText(dir / "c.ics"), ics);
  EXPECT_EQ(ReadFileText(dir / "list.qvs"), list);
}

TEST_F(ToolFilesTest, EveryReaderRefusesAFifo) {
  for (const char* name : {"fifo.ics", "fifo.kal", "fifo.qvs", "fifo.pwt", "fifo.png", "fifo.pkg"})
    ASSERT_EQ(::mkfifo((dir / name).c_str(), 0644), 0) << name;
  const std::string pwt = OST_PWTTOOL, qvs = OST_QVSTOOL, pkg = OST_PKGTOOL, img = OST_IMGTOOL, cal = OST_CALENDARTOOL;
  struct Case {
    std::string command, input;
  } cases[] = {
      {cal + " import-ics fifo.ics out.kal", "fifo.ics"},
      {cal + " events fifo.ics 2026", "fifo.ics"},
      {cal + " events fifo.kal 2026", "fifo.kal"},
      {qvs + " dump fifo.qvs", "fifo.qvs"},
      {pwt + " dump fifo.pwt", "fifo.pwt"},
      {img + " convert fifo.png out.png", "fifo.png"},
      {pkg + " list fifo.pkg", "fifo.pkg"},
  };
  // A reader that opened the FIFO would wait for a writer for ever: the run's limit ends it (124).
  for (const Case& c : cases) ExpectRefused(Run(c.command, 120), c.input, c.command);
  EXPECT_FALSE(fs::exists(dir / "out.kal"));
  EXPECT_FALSE(fs::exists(dir / "out.png"));
}

TEST_F(ToolFilesTest, APageIsWrittenOnlyAsWideAsThePictureReadersTakeBack) {
  const std::string render = std::string(OST_PWTTOOL) + " render proj.pwt list.qvs 2026-12-15 ";
  ExpectRefused(Run(render + "40000x20 w.png"), "40000x20", "wider than a picture may be");
  EXPECT_FALSE(fs::exists(dir / "w.png"));
  // The widest page there may be is written, and read back by the picture reader.
  const TToolRun widest = Run(render + "32767x20 w.png");
  ASSERT_EQ(widest.Status, 0) << widest.Err;
  const TToolRun back = Run(std::string(OST_IMGTOOL) + " convert w.png w.bmp");
  EXPECT_EQ(back.Status, 0) << back.Err;
}

TEST_F(ToolFilesTest, APackageHoldsNoTwoItemsOfOneName) {
  ExpectRefused(Run(std::string(OST_PKGTOOL) + " create twice.pkg p1.ppm p2.ppm p1.ppm"), "p1.ppm", "named twice");
  EXPECT_FALSE(fs::exists(dir / "twice.pkg"));
  std::ofstream(dir / "host.bin") << "a program";
  ExpectRefused(Run(std::string(OST_PKGTOOL) + " append host.bin p2.ppm p2.ppm"), "p2.ppm", "appended twice");
  EXPECT_EQ(ReadFileText(dir / "host.bin"), "a program");
}

// A list names its picture relative to itself, "tmp/<folder>/rot.ppm"; moved to another folder, the
// picture is missing there. A file of that path at the filesystem root is not the list's picture.
TEST_F(ToolFilesTest, AMissingPictureIsNotLookedForAtTheFilesystemRoot) {
  const std::string folder = "toolfiles-root-" + std::to_string(getpid());
  const fs::path atRoot = fs::path("/tmp") / folder;
  fs::create_directories(atRoot);
  WritePpm(atRoot / "rot.ppm", 220, 20, 20, 160, 120);
  fs::create_directories(dir / "a" / "tmp" / folder);
  fs::create_directories(dir / "b");
  WritePpm(dir / "a" / "tmp" / folder / "rot.ppm", 220, 20, 20, 160, 120);
  ASSERT_EQ(Run(std::string(OST_QVSTOOL) + " create a/show.qvs a/tmp/" + folder + "/rot.ppm").Status, 0);
  const TToolRun dump = Run(std::string(OST_QVSTOOL) + " dump a/show.qvs");
  ASSERT_NE(dump.Out.find("tmp/" + folder + "/rot.ppm"), std::string::npos) << "named relative to the list:\n" << dump.Out;
  fs::rename(dir / "a" / "show.qvs", dir / "b" / "show.qvs");
  const TToolRun run = Run(std::string(OST_QVSTOOL) + " frames b/show.qvs 160x120 1000 b/f-");
  fs::remove_all(atRoot);
  EXPECT_NE(run.Err.find("rot.ppm: cannot be drawn"), std::string::npos) << run.Err;
  TPixelBuffer frame;
  LoadGraphicByExtension(TPictureSource::FromFile((dir / "b" / "f-1000.png").string()), "png", frame);
  ASSERT_EQ(frame.Width(), 160);
  const TColor32 middle = frame.Pixel(80, 60);
  EXPECT_FALSE(((middle >> 16) & 0xFF) > 150 && (middle & 0xFF) < 80) << "the root's red picture is drawn: " << std::hex
                                                                        << middle;
}

}  // namespace
}  // namespace ost
