// Runs "qvstool sound" over sound files that sox, flac and lame make at test time and compares its
// lengths, channels and rates with soxi's (for MP3, which soxi cannot read here, with what lame was
// given) and its tags with what the encoders were told to write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "SoundToolLine.h"
#include "support/TempHome.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using test::RunTool;
using test::TToolRun;

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

class SoundToolTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"sox", "soxi", "flac", "lame"})
      if (!test::HaveProgram(program)) GTEST_SKIP() << program << " missing";
    dir = home.Temp() + "/sounds";
    fs::create_directories(dir);
    const char* make =
        "sox -n -r 44100 -c 2 -b 16 stereo.wav synth 1.5 sine 1000 && "
        "sox -n -r 48000 -c 1 --comment 'TITLE=Ogg Titel' mono.ogg synth 2.25 sine 440 && "
        "sox -n -r 22050 -c 1 -b 16 short.wav synth 0.75 sine 300 && "
        "flac -s -f --tag=ARTIST=Flac --tag='TITLE=Fl\xC3\xBCsse' --tag=STIMMUNG=ruhig -o tagged.flac short.wav && "
        "lame --quiet --tt 'Mp3 Titel' --ta 'Mp3 Artist' --ty 2024 --add-id3v2 stereo.wav song.mp3";
    const TToolRun run = RunTool(dir, make);
    ASSERT_EQ(run.Status, 0) << run.Err;
  }
  // The fields of the tool's line for a file.
  std::map<std::string, std::string> Fields(const std::string& line) { return test::SoundToolLineFields(line); }
  std::string Soxi(const char* option, const std::string& file) {
    return Trim(RunTool(dir, std::string("soxi ") + option + " " + file + " 2>/dev/null").Out);
  }

  test::TTempHome home;
  std::string dir;
};

TEST_F(SoundToolTest, LengthsFormatsAndTagsAgreeWithTheEncodersAndSoxi) {
  const TToolRun run = RunTool(dir, std::string(OST_QVSTOOL) + " sound stereo.wav mono.ogg tagged.flac song.mp3");
  ASSERT_EQ(run.Status, 0) << run.Err;
  std::vector<std::string> lines;
  std::istringstream out(run.Out);
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u) << run.Out;
  const char* files[] = {"stereo.wav", "mono.ogg", "tagged.flac"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(files[i]);
    ASSERT_EQ(lines[i].rfind(std::string(files[i]) + " ", 0), 0u) << lines[i];
    auto f = Fields(lines[i]);
    const double seconds = std::stod(Soxi("-D", files[i]));
    EXPECT_NEAR(std::stoi(f["length"]), seconds * 1000, 1.0);
    EXPECT_EQ(f["channels"], Soxi("-c", files[i]));
    EXPECT_EQ(f["rate"], Soxi("-r", files[i]));
  }
  EXPECT_EQ(Fields(lines[0])["tags"], "0");
  EXPECT_EQ(Fields(lines[1])["list"], "Vorbis:TITLE=Ogg Titel");
  // Every field of the block, those beyond the common ones too.
  EXPECT_EQ(Fields(lines[2])["list"], "Vorbis:ARTIST=Flac | Vorbis:STIMMUNG=ruhig | Vorbis:TITLE=Fl\xC3\xBCsse");

  auto mp3 = Fields(lines[3]);
  EXPECT_NEAR(std::stoi(mp3["length"]), 1500, 60);  // the encoder pads to whole frames
  EXPECT_EQ(mp3["channels"], "2");
  EXPECT_EQ(mp3["rate"], "44100");
  EXPECT_NE(mp3["list"].find("ID3v2:TIT2=Mp3 Titel"), std::string::npos) << mp3["list"];
  EXPECT_NE(mp3["list"].find("ID3v2:TPE1=Mp3 Artist"), std::string::npos) << mp3["list"];
  EXPECT_NE(mp3["list"].find("ID3v1:Title=Mp3 Titel"), std::string::npos) << mp3["list"];
  EXPECT_NE(mp3["list"].find("ID3v1:Year=2024"), std::string::npos) << mp3["list"];
}

TEST_F(SoundToolTest, AFileThatIsNoSoundFailsWithOneLine) {
  RunTool(dir, "printf 'not a sound' > text.mp3 && mkdir folder.wav");
  struct Case {
    const char* args;
    const char* message;
  };
  const Case cases[] = {
      {"stereo.wav missing.wav", "qvstool: missing.wav: no such file\n"},
      {"text.mp3", "qvstool: text.mp3: no sound file this program can read\n"},
      {"folder.wav", "qvstool: folder.wav: not a regular file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const TToolRun run = RunTool(dir, std::string(OST_QVSTOOL) + " sound " + c.args);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, c.message);
  }
  EXPECT_EQ(RunTool(dir, std::string(OST_QVSTOOL) + " sound").Status, 1);
}

}  // namespace
}  // namespace ost
