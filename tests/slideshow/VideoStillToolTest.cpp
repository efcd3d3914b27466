// Video stills as the tools reach them: a clip of three coloured seconds made with ffmpeg converts to
// a picture of its first colour, and a picture list holding the clip renders that colour; narrow
// clips convert whole; a clip that shows far larger than it is stored converts within the bound of
// a video frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/Color32.h"
#include "platform/av/VideoStill.h"
#include "platform/codecs/PictureFormats.h"
#include "support/NarrowVideos.h"
#include "support/TempHome.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using test::RunTool;
using test::TToolRun;

class VideoStillToolTest : public testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg missing";
    dir = home.Temp() + "/video";
    fs::create_directories(dir);
    const TToolRun run = RunTool(
        dir,
        "ffmpeg -v error -y -f lavfi -i color=c=red:s=320x240:d=1:r=25 -f lavfi -i color=c=lime:s=320x240:d=1:r=25 "
        "-f lavfi -i color=c=blue:s=320x240:d=1:r=25 -filter_complex '[0][1][2]concat=n=3:v=1:a=0' "
        "-c:v mpeg4 -q:v 2 -pix_fmt yuv420p clip.mp4 && head -c 2000 clip.mp4 > cut.mp4");
    ASSERT_EQ(run.Status, 0) << run.Err;
  }
  TPixelBuffer LoadPicture(const std::string& name) {
    TPixelBuffer pixels;
    CreateGraphicByExtension(name)->LoadFromFile(dir + "/" + name, pixels);
    return pixels;
  }
  static void ExpectRed(TColor32 c) {
    EXPECT_GT(RedComponent(c), 200) << std::hex << c;
    EXPECT_LT(GreenComponent(c), 50) << std::hex << c;
    EXPECT_LT(BlueComponent(c), 50) << std::hex << c;
  }

  test::TTempHome home;
  std::string dir;
};

TEST_F(VideoStillToolTest, TheStillIsTheFirstColour) {
  TToolRun run = RunTool(dir, std::string(OST_IMGTOOL) + " convert clip.mp4 still.png");
  ASSERT_EQ(run.Status, 0) << run.Err;
  const TPixelBuffer still = LoadPicture("still.png");
  ASSERT_EQ(still.Width(), 320);
  ASSERT_EQ(still.Height(), 240);
  ExpectRed(still.Pixel(160, 120));

  run = RunTool(dir, std::string(OST_IMGTOOL) + " scale clip.mp4 small.png 80x60");
  ASSERT_EQ(run.Status, 0) << run.Err;
  const TPixelBuffer small = LoadPicture("small.png");
  EXPECT_EQ(small.Width(), 80);
  EXPECT_EQ(small.Height(), 60);
  ExpectRed(small.Pixel(40, 30));
}

TEST_F(VideoStillToolTest, APictureListHoldingTheClipShowsItsStill) {
  TToolRun run = RunTool(dir, std::string(OST_QVSTOOL) + " create list.qvs clip.mp4");
  ASSERT_EQ(run.Status, 0) << run.Err;
  run = RunTool(dir, std::string(OST_QVSTOOL) + " frames list.qvs 320x240 1000 frame-");
  ASSERT_EQ(run.Status, 0) << run.Err;
  const TPixelBuffer frame = LoadPicture("frame-1000.png");
  ExpectRed(frame.Pixel(160, 120));
}

// Videos one to eight pixels wide, and two whose pixels are narrower than high, convert to stills of
// their size that are red throughout: the scaler's writes past the end of narrow rows reach neither
// past the picture nor into it.
TEST_F(VideoStillToolTest, NarrowVideosGiveWholeStills) {
  for (const test::TNarrowVideo& c : test::kNarrowVideos) {
    const std::string name = test::NarrowVideoName(c);
    SCOPED_TRACE(name);
    TToolRun run = RunTool(dir, test::MakeNarrowVideoCommand(c, name + ".mp4"));
    ASSERT_EQ(run.Status, 0) << run.Err;
    run = RunTool(dir, std::string(OST_IMGTOOL) + " convert " + name + ".mp4 " + name + ".bmp");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    const TPixelBuffer still = LoadPicture(name + ".bmp");
    ASSERT_EQ(still.Width(), c.StillWidth);
    ASSERT_EQ(still.Height(), 100);
    for (int y = 0; y < still.Height() && !HasFailure(); ++y)
      for (int x = 0; x < still.Width(); ++x) ExpectRed(still.Pixel(x, y));
  }
}

// A clip of 16 x 8000 pixels, each 1000 times as wide as high, shows as 16000 x 8000: twice the
// pixels a video frame may have. Its still keeps that shape within the bound, and is red throughout
// (read back by ffmpeg: the picture reduced to 4 x 2 pixels).
TEST_F(VideoStillToolTest, AStretchedClipGivesAStillWithinTheFrameBound) {
  TToolRun run = RunTool(dir, test::MakeStretchedVideoCommand(16, 8000, 1000, "stretched.mkv"));
  ASSERT_EQ(run.Status, 0) << run.Err;
  run = RunTool(dir, std::string(OST_IMGTOOL) + " convert stretched.mkv stretched.png");
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  run = RunTool(dir, "ffprobe -v error -show_entries stream=width,height -of csv=p=0:s=x stretched.png");
  ASSERT_EQ(run.Status, 0) << run.Err;
  int width = 0, height = 0;
  ASSERT_EQ(std::sscanf(run.Out.c_str(), "%dx%d", &width, &height), 2) << run.Out;
  EXPECT_LE(std::int64_t{width} * height, kMaxVideoFramePixels);
  EXPECT_GT(std::int64_t{width} * height, kMaxVideoFramePixels / 100 * 99) << "reduced no further than the bound";
  EXPECT_NEAR(static_cast<double>(width) / height, 2.0, 0.001);
  run = RunTool(dir, "ffmpeg -v error -nostdin -i stretched.png -vf scale=4:2 -f rawvideo -pix_fmt rgb24 -");
  ASSERT_EQ(run.Status, 0) << run.Err;
  ASSERT_EQ(run.Out.size(), 4u * 2u * 3u);
  for (std::size_t i = 0; i < run.Out.size(); i += 3)
    ExpectRed(Color32(static_cast<std::uint8_t>(run.Out[i]), static_cast<std::uint8_t>(run.Out[i + 1]),
                      static_cast<std::uint8_t>(run.Out[i + 2])));
}

TEST_F(VideoStillToolTest, ACutClipFailsWithItsName) {
  const TToolRun run = RunTool(dir, std::string(OST_IMGTOOL) + " convert cut.mp4 still.png");
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err.rfind("imgtool: cut.mp4: ", 0), 0u) << run.Err;
  EXPECT_NE(run.Err.find("cut.mp4"), std::string::npos);
  EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << "one line";
  EXPECT_FALSE(fs::exists(dir + "/still.png"));
}

}  // namespace
}  // namespace ost
