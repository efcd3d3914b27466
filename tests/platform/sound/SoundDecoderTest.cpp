// The decoder interface over its three backends, on files made with ffmpeg at test time and a tracker
// module written from its layout: the backend follows the content, not the name; positioning gives
// the samples that reading from the start gives there; the libraries' messages reach the decoder
// log and nothing else.
#include "platform/sound/SoundDecoder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TempHome.h"
#include "support/TrackerModule.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> gLog;
void KeepLog(std::string_view line) { gLog.emplace_back(line); }

class SoundDecoderTest : public testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg missing";
    dir_ = home_.Temp() + "/decoder";
    fs::create_directories(dir_);
    const std::string f = "cd '" + dir_ + "' && ffmpeg -v error -nostdin -y -f lavfi -i sine=f=440:d=2:r=44100 ";
    // A WMA named as a WAV file, PCM in Matroska (read by FFmpeg, lossless), a plain WAV; FLAC and
    // Ogg Vorbis of 20 s of noise cut to 60000 bytes, whose headers still say 20 s.
    const std::string noise = "ffmpeg -v error -nostdin -y -f lavfi -i anoisesrc=d=20:c=pink:r=44100 ";
    ASSERT_EQ(std::system((f + "-c:a wmav2 -f asf wma.wav && " + "ffmpeg -v error -nostdin -y -f lavfi -i "
                           "sine=f=440:d=2:r=44100 -c:a pcm_s16le pcm.mka && ffmpeg -v error -nostdin -y -f lavfi -i "
                           "sine=f=440:d=2:r=44100 -c:a pcm_s16le plain.wav && head -c 30000 pcm.mka > cut.mka && " +
                           noise + "-c:a flac long.flac && " + noise + "-c:a libvorbis long.ogg && "
                           "head -c 60000 long.flac > cut.flac && head -c 60000 long.ogg > cut.ogg")
                              .c_str()),
              0);
    test::WriteTrackerModule(dir_ + "/module.bin");
  }
  std::unique_ptr<TSoundDecoder> Open(const std::string& name) {
    return OpenSoundDecoder(::open((dir_ + "/" + name).c_str(), O_RDONLY | O_CLOEXEC));
  }
  static std::vector<float> ReadFrames(TSoundDecoder& d, std::int64_t frames) {
    std::vector<float> out(static_cast<std::size_t>(frames * d.Channels()));
    out.resize(static_cast<std::size_t>(d.Read(out.data(), frames) * d.Channels()));
    return out;
  }

  test::TTempHome home_;
  std::string dir_;
};

TEST_F(SoundDecoderTest, TheContentChoosesTheBackendAndPositioningMeetsTheSamplesReadThrough) {
  struct Case {
    const char* file;
    const char* backend;
    std::int32_t rate;
    double tolerance;       // largest difference between a positioned and a read-through sample
    double lengthSeconds;   // how far the frames read through may be from the length
  } cases[] = {
      {"plain.wav", "sndfile", 44100, 1e-6, 0.001},
      {"pcm.mka", "libav", 44100, 1e-6, 0.001},
      // WMA's packets do not tell their samples exactly: its length is what decodes.
      {"wma.wav", "libav", 44100, 1e-6, 0.001},
      {"module.bin", "openmpt", kModuleRate, 1e-6, 0.001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::unique_ptr<TSoundDecoder> d = Open(c.file);
    ASSERT_TRUE(d);
    EXPECT_STREQ(d->Backend(), c.backend);
    EXPECT_EQ(d->Rate(), c.rate);
    ASSERT_GT(d->Frames(), 0);
    const std::int64_t at = d->Rate() / 2 + 123;
    const std::vector<float> through = ReadFrames(*d, at + 1000);
    ASSERT_EQ(through.size(), static_cast<std::size_t>((at + 1000) * d->Channels()));
    ASSERT_TRUE(d->Seek(at));
    const std::vector<float> jumped = ReadFrames(*d, 1000);
    ASSERT_EQ(jumped.size(), static_cast<std::size_t>(1000 * d->Channels()));
    for (std::size_t i = 0; i < jumped.size(); ++i)
      ASSERT_NEAR(jumped[i], through[static_cast<std::size_t>(at * d->Channels()) + i], c.tolerance) << i;
    // Back to the start, then through to the end: as many frames as the length says.
    ASSERT_TRUE(d->Seek(0));
    std::int64_t total = 0;
    std::vector<float> buffer(static_cast<std::size_t>(4096 * d->Channels()));
    for (std::int64_t n; (n = d->Read(buffer.data(), 4096)) > 0;) total += n;
    EXPECT_NEAR(static_cast<double>(total), static_cast<double>(d->Frames()), d->Rate() * c.lengthSeconds);
  }
}

// A file cut short decodes what it holds, with the length of what decodes, whatever its header says;
// a file no backend reads gives no decoder. The libraries' complaints go to the log.
TEST_F(SoundDecoderTest, CutAndForeignFilesAndTheLog) {
  gLog.clear();
  SetSoundDecoderLog(&KeepLog);
  const struct {
    const char* file;
    const char* backend;
    std::int64_t most;       // frames the cut file cannot reach
    std::int64_t tolerance;  // frames read through against the length
  } cuts[] = {
      // 30000 bytes of 16-bit mono hold about a third of a second.
      {"cut.mka", "libav", 44100, 1200},
      {"cut.flac", "sndfile", 10 * 44100, 0},
      {"cut.ogg", "sndfile", 10 * 44100, 0},
  };
  for (const auto& c : cuts) {
    SCOPED_TRACE(c.file);
    std::unique_ptr<TSoundDecoder> cut = Open(c.file);
    ASSERT_TRUE(cut);
    EXPECT_STREQ(cut->Backend(), c.backend);
    EXPECT_LT(cut->Frames(), c.most);
    EXPECT_GT(cut->Frames(), 10000);
    std::int64_t total = 0;
    std::vector<float> buffer(static_cast<std::size_t>(4096 * cut->Channels()));
    for (std::int64_t n; (n = cut->Read(buffer.data(), 4096)) > 0;) total += n;
    EXPECT_NEAR(static_cast<double>(total), static_cast<double>(cut->Frames()), static_cast<double>(c.tolerance));
    // From the start again, as a player does when the item plays.
    ASSERT_TRUE(cut->Seek(0));
    EXPECT_EQ(cut->Read(buffer.data(), 4096), 4096);
  }
  {
    std::FILE* text = std::fopen((dir_ + "/text.wav").c_str(), "w");
    std::fputs("kein Klang, nur Text", text);
    std::fclose(text);
  }
  EXPECT_FALSE(Open("text.wav"));
  EXPECT_FALSE(OpenSoundDecoder(-1));
  SetSoundDecoderLog(nullptr);
  for (const std::string& line : gLog) EXPECT_FALSE(line.empty());
}

}  // namespace
}  // namespace ost
