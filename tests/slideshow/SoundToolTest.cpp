// Runs "qvstool sound" over sound files that sox, flac and lame make at test time and compares its
// lengths, channels and rates with soxi's (for MP3, which soxi cannot read here, with what lame was
// given) and its tags with what the encoders were told to write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// An ID3v2.3 tag (layout: "ID3", version 3.0, flags, sync-safe size; frames of a four-letter name,
// a big-endian size and two flag bytes) of a title of 100,000 Latin-1 letters and 65,537 more
// text frames, before an MP3 without tags: the list shows the first 65,536 fields with the title's
// first 65,535 letters (its first 65,536 bytes hold the text encoding too), and stderr says what the
// bounds cut, after the file's line; the status stays 0.
TEST_F(SoundToolTest, TagsCutByTheReadersBoundsAreSaid) {
  ASSERT_EQ(RunTool(dir, "lame --quiet stereo.wav plain.mp3").Status, 0);
  const auto frame = [](const char* name, const std::string& data) {
    std::string bytes = name;
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((data.size() >> shift) & 0xFF);
    return bytes + std::string(2, '\0') + data;
  };
  std::string frames = frame("TIT2", '\0' + std::string(100000, 'a'));
  for (int i = 0; i < 65537; ++i) frames += frame("TIT3", std::string("\0x", 2));
  std::string tag = "ID3\x03";
  tag += std::string(2, '\0');
  for (int shift = 21; shift >= 0; shift -= 7) tag += static_cast<char>((frames.size() >> shift) & 0x7F);
  {
    std::ofstream out(dir + "/cut.mp3", std::ios::binary);
    std::ifstream plain(dir + "/plain.mp3", std::ios::binary);
    out << tag << frames << plain.rdbuf();
  }
  const TToolRun run = RunTool(dir, std::string(OST_QVSTOOL) + " sound cut.mp3 stereo.wav");
  EXPECT_EQ(run.Status, 0) << run.Err;
  std::istringstream out(run.Out);
  std::string first;
  std::getline(out, first);
  auto fields = Fields(first);
  EXPECT_EQ(fields["tags"], "65536");
  EXPECT_EQ(fields["list"].rfind("ID3v2:TIT2=" + std::string(65535, 'a') + " | ID3v2:TIT3=x", 0), 0u);
  EXPECT_EQ(run.Err,
            "qvstool: cut.mp3: id3v2 tag cut: 1 frames cut to their first 65536 bytes, 2 frames beyond the first "
            "65536 left out\n");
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
