// Runs the built imgtool on the special files a user may hand it: inputs that are no regular files,
// outputs that must not be replaced, and broken pictures. Every refusal names the input file and says
// why, and changes nothing in the folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/TempHome.h"
#include "support/ToolRun.h"

#ifdef OST_IMGTOOL

namespace ost {
namespace {

namespace fs = std::filesystem;

// Inputs must be regular files: a FIFO is refused before it is read (reading it could block for
// ever). Outputs are written through a link to the file it names and keep that file's permissions; a
// folder, FIFO or device node (also behind a link) and the input itself (also under another name) are
// refused before any work is done. No temporary file is left behind.
TEST(ImgToolTest, SpecialInputsAndOutputsAreRefusedOrWrittenThroughAndSayWhy) {
  const std::string bmp = test::ReadFileText(std::string(OST_TEST_DATA_DIR) + "/codecs/bmp24.bmp");
  const std::string jpc = test::ReadFileText(std::string(OST_TEST_DATA_DIR) + "/codecs/jpc_grey.jpc");
  const struct {
    const char* What;
    const char* Args;
    int Status;
    const char* Err;                // the whole line, or its start when the codec's text follows
    const char* Changed = nullptr;  // the 0600 file a successful run writes: a BMP file, still 0600
  } rows[] = {
      {"a FIFO as the input", "convert fifo.png out.bmp", 1,
       "imgtool: fifo.png: Die Datei \"fifo.png\" kann nicht geöffnet werden (Not a regular file)\n"},
      {"a folder as the input", "convert dir.png out.bmp", 1,
       "imgtool: dir.png: Die Datei \"dir.png\" kann nicht geöffnet werden (Is a directory)\n"},
      {"a missing input", "convert missing.png out.bmp", 1, "imgtool: missing.png: no such file"},
      {"an input that is no picture", "convert garbage.png out.bmp", 1, "imgtool: garbage.png: "},
      {"a broken JPEG 2000 codestream", "convert broken.jpc out.bmp", 1,
       "imgtool: broken.jpc: JPEG-2000-Fehler: die Datei ist beschädigt oder unvollständig\n"},
      {"a link to a device as the output", "convert in.bmp null.bmp", 1,
       "imgtool: in.bmp: cannot write \"null.bmp\": not a regular file\n"},
      {"a FIFO as the output", "convert in.bmp fifo.bmp", 1,
       "imgtool: in.bmp: cannot write \"fifo.bmp\": not a regular file\n"},
      {"a folder as the output", "scale in.bmp dir.bmp 8x8", 1,
       "imgtool: in.bmp: cannot write \"dir.bmp\": is a directory\n"},
      {"the input as the output", "convert in.bmp in.bmp", 1,
       "imgtool: in.bmp: cannot write \"in.bmp\": it is the input file\n"},
      {"the input through a link as the output", "scale in.bmp alias.bmp 8x8", 1,
       "imgtool: in.bmp: cannot write \"alias.bmp\": it is the input file\n"},
      {"a box beyond the largest side", "scale in.bmp out.bmp 100000x1", 1,
       "imgtool: in.bmp: invalid box \"100000x1\": expected WIDTHxHEIGHT with sides from 1 to 65535\n"},
      {"a 0600 file as the output", "convert in.bmp secret.bmp", 0, "", "secret.bmp"},
      {"a link to a 0600 file as the output", "convert in.bmp secret-link.bmp", 0, "", "secret.bmp"},
  };
  const fs::path dir = fs::temp_directory_path() / "imgtool-special";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.What);
    fs::remove_all(dir);
    fs::create_directories(dir / "dir.png");
    fs::create_directories(dir / "dir.bmp");
    std::ofstream(dir / "in.bmp", std::ios::binary) << bmp;
    std::ofstream(dir / "broken.jpc", std::ios::binary) << jpc.substr(0, 60);
    std::ofstream(dir / "garbage.png", std::ios::binary) << "no picture at all";
    std::ofstream(dir / "secret.bmp", std::ios::binary) << "old";
    fs::permissions(dir / "secret.bmp", fs::perms(0600));
    ASSERT_EQ(mkfifo((dir / "fifo.png").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((dir / "fifo.bmp").c_str(), 0644), 0);
    fs::create_symlink("secret.bmp", dir / "secret-link.bmp");
    fs::create_symlink("in.bmp", dir / "alias.bmp");
    fs::create_symlink("/dev/null", dir / "null.bmp");
    auto expected = test::SnapshotFolder(dir);

    const test::TToolRun r = test::RunTool(dir, std::string("'") + OST_IMGTOOL + "' " + row.Args);
    EXPECT_EQ(r.Status, row.Status);
    EXPECT_EQ(r.Out, "");
    EXPECT_TRUE(r.Err.starts_with(row.Err)) << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), row.Status) << "one line for a failure";
    auto after = test::SnapshotFolder(dir);
    if (row.Changed) {
      EXPECT_TRUE(after[row.Changed].starts_with("file 0600 BM")) << after[row.Changed].substr(0, 12);
      after[row.Changed] = expected[row.Changed];
    }
    EXPECT_EQ(after, expected);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
  }
  fs::remove_all(dir);
}

// Photoshop files as ImageMagick writes them, of 8 and 16 bits a sample, run-length coded or raw, of
// odd and even heights (16-bit run-length coded data packs each row of two-byte samples on its own):
// each converts to a picture of its size whose every pixel is ImageMagick's reading of the file,
// within the one step by which cutting 16 bits to 8 differs from rounding. The picture: a vertical
// gradient whose last row is rgb(30,200,240), with a black box at the left of its lower half (rows of
// a run and different samples, so both kinds of packet are written).
TEST(ImgToolPsdTest, EveryDepthCompressionAndHeightReadsAsImageMagickReadsIt) {
  test::TTempHome home;
  const fs::path dir = home.Temp();
  if (test::RunTool(dir, "convert -version").Out.find("ImageMagick") == std::string::npos)
    GTEST_SKIP() << "ImageMagick's convert is not installed";
  const struct {
    int Width, Height, Depth;
    const char* Compression;
  } cases[] = {
      {64, 47, 16, "RLE"}, {64, 1, 16, "RLE"}, {100, 101, 16, "RLE"}, {64, 48, 16, "RLE"},
      {64, 47, 8, "RLE"},  {64, 48, 8, "RLE"}, {64, 47, 16, "None"},  {64, 48, 8, "None"},
  };
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.Width) + "x" + std::to_string(c.Height) + "-" +
                             std::to_string(c.Depth) + "-" + c.Compression;
    SCOPED_TRACE(name);
    const test::TToolRun made = test::RunTool(
        dir, "convert -size " + std::to_string(c.Width) + "x" + std::to_string(c.Height) +
                 " 'gradient:rgb(250,20,60)-rgb(30,200,240)' -fill black -draw 'rectangle 0," +
                 std::to_string(c.Height / 2) + " 21," + std::to_string(c.Height - 1) + "' -alpha off -depth " +
                 std::to_string(c.Depth) + " -compress " + c.Compression + " " + name + ".psd && convert '" + name +
                 ".psd[0]' -depth 8 rgb:" + name + ".expected");
    ASSERT_EQ(made.Status, 0) << made.Err;

    const test::TToolRun run =
        test::RunTool(dir, std::string("'") + OST_IMGTOOL + "' convert " + name + ".psd " + name + ".png");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    if (run.Status != 0) continue;
    const test::TToolRun read = test::RunTool(dir, "convert " + name + ".png -depth 8 rgb:" + name + ".rgb");
    ASSERT_EQ(read.Status, 0) << read.Err;
    const std::string expected = test::ReadFileText(dir / (name + ".expected"));
    const std::string got = test::ReadFileText(dir / (name + ".rgb"));
    const std::size_t bytes = static_cast<std::size_t>(c.Width) * c.Height * 3;
    ASSERT_EQ(expected.size(), bytes);
    ASSERT_EQ(got.size(), bytes) << "the picture's size";
    // The corners the drawing fixes: the box's lower left black, the gradient's lower right.
    EXPECT_EQ(got.substr((c.Height - 1) * c.Width * 3, 3), std::string(3, '\0'));
    EXPECT_EQ(got.substr(bytes - 3), "\x1E\xC8\xF0");
    std::size_t differing = 0, first = bytes;
    for (std::size_t i = 0; i < bytes; ++i) {
      if (std::abs(static_cast<unsigned char>(got[i]) - static_cast<unsigned char>(expected[i])) > 1) {
        ++differing;
        first = std::min(first, i);
      }
    }
    EXPECT_EQ(differing, 0u) << "first at pixel " << first / 3 % c.Width << "," << first / 3 / c.Width;
  }
}

}  // namespace
}  // namespace ost

#endif
