#include "persistence/VideoImage.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/av/VideoStill.h"
#include "support/NarrowVideos.h"
#include "support/TempHome.h"

namespace ost {
namespace {

TEST(VideoImageTest, RegistersTheVideoFormatsAndRemovesThemAgain) {
  InitVideoImageModule();
  for (const char* name : {"a.avi", "b.MOV", "c.mpg", "d.mpeg", "e.wmv", "f.mp4", "g.mkv", "h.webm"})
    EXPECT_EQ(FindPictureClass(name), TVideoImage::StaticClass()) << name;
  FinalizeVideoImageModule();
  for (const char* name : {"a.avi", "b.MOV", "c.mpg", "d.mpeg", "e.wmv", "f.mp4"})
    EXPECT_EQ(FindPictureClass(name), nullptr);
  EXPECT_NE(FindPictureClass("f.jpg"), nullptr) << "the other formats stay";
}

// A target that asks for a size, as the picture objects' targets do.
class TBoxTarget : public TPixelBuffer {
 public:
  TBoxTarget(int width, int height, bool fit) : width_(width), height_(height), fit_(fit) {}
  int DesiredWidth() const override { return width_; }
  int DesiredHeight() const override { return height_; }
  bool FitsInsideDesired() const override { return fit_; }

 private:
  int width_, height_;
  bool fit_;
};

class VideoStillTest : public testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg missing";
    clip_ = home_.Temp() + "/clip.mkv";
    // Two seconds: blue, then yellow; 400 x 200 pixels.
    const std::string make = "ffmpeg -v error -y -f lavfi -i color=c=blue:s=400x200:d=1:r=10 -f lavfi -i "
                             "color=c=yellow:s=400x200:d=1:r=10 -filter_complex '[0][1]concat=n=2:v=1:a=0' "
                             "-c:v ffv1 " + clip_;
    ASSERT_EQ(std::system(make.c_str()), 0);
    InitVideoImageModule();
  }
  void TearDown() override { FinalizeVideoImageModule(); }

  test::TTempHome home_;
  std::string clip_;
};

TEST_F(VideoStillTest, TheFirstFrameAtTheAskedSize) {
  struct Case {
    int width, height;
    bool fit;
    int expectedWidth, expectedHeight;
  } cases[] = {
      {0, 0, false, 400, 200},     // as stored
      {100, 100, true, 100, 50},   // inside the box
      {100, 100, false, 200, 100}, // covering the box
      {800, 800, true, 400, 200},  // never scaled up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    TBoxTarget target(c.width, c.height, c.fit);
    CreateGraphicByExtension(clip_)->LoadFromFile(clip_, target);
    ASSERT_EQ(target.Width(), c.expectedWidth);
    ASSERT_EQ(target.Height(), c.expectedHeight);
    const TColor32 centre = target.Pixel(target.Width() / 2, target.Height() / 2);
    EXPECT_LT(RedComponent(centre), 30);
    EXPECT_LT(GreenComponent(centre), 30);
    EXPECT_GT(BlueComponent(centre), 220);
    EXPECT_EQ(AlphaComponent(centre), 0xFF);
  }
  // The same from bytes, as a package entry comes.
  std::ifstream in(clip_, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TPixelBuffer pixels;
  LoadGraphicByExtension(TPictureSource::FromBytes(bytes), "clip.mkv", pixels);
  EXPECT_EQ(pixels.Width(), 400);
}

// Files that give no still: missing, no video at all, cut before the first picture. Each fails with
// the file's name and leaves no old pixels behind.
TEST_F(VideoStillTest, AFileWithoutAStillFailsNamingIt) {
  const std::string cut = home_.Temp() + "/cut.avi";
  const std::string text = home_.Temp() + "/text.mp4";
  ASSERT_EQ(std::system(("head -c 300 " + clip_ + " > " + cut + " && echo kein Video > " + text).c_str()), 0);
  for (const std::string& file : {home_.Temp() + "/nirgends.avi", cut, text}) {
    SCOPED_TRACE(file);
    TPixelBuffer pixels;
    pixels.Allocate(2, 2);
    try {
      CreateGraphicByExtension(file)->LoadFromFile(file, pixels);
      ADD_FAILURE() << "a still was loaded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message().rfind("Aus dem Video \"" + file + "\" kann kein Standbild genommen werden: ", 0), 0u)
          << e.Message();
    }
    EXPECT_TRUE(pixels.Empty());
  }
  TPixelBuffer pixels;
  const std::vector<std::uint8_t> bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '};
  EXPECT_THROW(LoadGraphicByExtension(TPictureSource::FromBytes(bytes), "clip.wmv", pixels), EInvalidGraphic);
  EXPECT_TRUE(pixels.Empty());
}

// Narrow videos (one to eight pixels wide, two with pixels narrower than high) decoded into a buffer
// of exactly the still's size followed by guard words: the scaler writes past the end of narrow rows,
// which must reach neither the guard nor the still, and every pixel is written (two runs into
// buffers filled differently give the same pixels).
TEST(NarrowVideoStillTest, WritesEveryPixelAndNothingAfterThem) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg missing";
  test::TTempHome home;
  constexpr std::size_t kGuardWords = 64;
  constexpr std::uint32_t kGuard = 0x5A5A5A5Au;
  for (const test::TNarrowVideo& c : test::kNarrowVideos) {
    const std::string clip = home.Temp() + "/" + test::NarrowVideoName(c) + ".mp4";
    SCOPED_TRACE(clip);
    ASSERT_EQ(std::system(test::MakeNarrowVideoCommand(c, clip).c_str()), 0);
    std::vector<std::uint32_t> stills[2];
    const std::uint32_t fills[2] = {0x00000000u, 0x00FFFFFFu};
    for (int run = 0; run < 2; ++run) {
      std::vector<std::uint32_t>& buffer = stills[run];
      const int fd = ::open(clip.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      int width = 0, height = 0;
      const std::string problem = DecodeVideoStill(fd, 0, 0, true, [&](int w, int h) {
        width = w;
        height = h;
        buffer.assign(static_cast<std::size_t>(w) * h, fills[run]);
        buffer.resize(buffer.size() + kGuardWords, kGuard);
        return buffer.data();
      });
      ::close(fd);
      ASSERT_EQ(problem, "");
      ASSERT_EQ(width, c.StillWidth);
      ASSERT_EQ(height, 100);
      for (std::size_t i = buffer.size() - kGuardWords; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], kGuard) << "guard word " << i - (buffer.size() - kGuardWords);
      buffer.resize(buffer.size() - kGuardWords);
    }
    EXPECT_EQ(stills[0], stills[1]) << "pixels left as they were";
    const TColor32 pixel = stills[0][stills[0].size() / 2];
    EXPECT_GT(RedComponent(pixel), 200) << std::hex << pixel;
    EXPECT_LT(GreenComponent(pixel), 50) << std::hex << pixel;
  }
}

// Clips whose pixels are far wider than high show far larger than they are stored. The still keeps
// the shape they show at within the bounds of a video frame (kMaxVideoFramePixels, sides of 32767),
// and a box reduces it further as for any clip. The sizes, worked by hand: 16 x 8000 at 1000:1 shows
// as 16000 x 8000, 1.28e8 pixels, reduced by sqrt(2^26 / 1.28e8) = 0.7241 to 11585.2 x 5792.6, where
// 5793 rows would pass the bound; 16 x 16 at 4000:1 shows as 64000 x 16, reduced to the side of
// 32767 by 0.5120 to 8.2 rows.
TEST(StretchedVideoStillTest, TheShownShapeStaysWithinTheFrameBound) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg missing";
  test::TTempHome home;
  struct Case {
    int width, height, aspect;
    int boxWidth, boxHeight;
    bool fit;
    int expectedWidth, expectedHeight;
  } cases[] = {
      {16, 8000, 1000, 0, 0, true, 11585, 5792},
      {16, 8000, 1000, 400, 300, true, 400, 200},
      {16, 8000, 1000, 400, 300, false, 600, 300},
      {16, 16, 4000, 0, 0, true, 32767, 8},
      {16, 8000, 1, 0, 0, true, 16, 8000},
  };
  // The size is all that is asked: the pixels are not taken.
  struct TSized {};
  for (const Case& c : cases) {
    const std::string clip = home.Temp() + "/stretched" + std::to_string(c.width) + "x" + std::to_string(c.height) +
                             "-" + std::to_string(c.aspect) + ".mkv";
    SCOPED_TRACE(clip + " in " + std::to_string(c.boxWidth) + "x" + std::to_string(c.boxHeight));
    if (!std::filesystem::exists(clip)) {
      ASSERT_EQ(std::system(test::MakeStretchedVideoCommand(c.width, c.height, c.aspect, clip).c_str()), 0);
    }
    const int fd = ::open(clip.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    int width = 0, height = 0;
    try {
      DecodeVideoStill(fd, c.boxWidth, c.boxHeight, c.fit, [&](int w, int h) -> std::uint32_t* {
        width = w;
        height = h;
        throw TSized();
      });
    } catch (const TSized&) {
      // The still's size is known; its pixels are not wanted.
    }
    ::close(fd);
    EXPECT_EQ(width, c.expectedWidth);
    EXPECT_EQ(height, c.expectedHeight);
    EXPECT_LE(std::int64_t{width} * height, kMaxVideoFramePixels);
  }
}

}  // namespace
}  // namespace ost
