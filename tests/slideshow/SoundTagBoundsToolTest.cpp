// "qvstool sound" over MP3 files (audio made by lame) carrying tags far beyond what a file needs: an
// ID3v2 tag of 70,000 frames, one with a title of 20 MB, an APE tag of 70,000 items at the file's
// end. The tag bytes are put together here from the ID3v2.3 and APEv2 layouts. Every such tag is
// read within its bounds (at most 65,536 fields, each cut to 64 KiB), the sound keeps its length, and
// the long title costs the tool no more memory than its 64 KiB.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "QvsToolFixture.h"
#include "SoundToolLine.h"

namespace ost {
namespace {

using test::TToolRun;

void PutBigEndian(std::string& out, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutLittleEndian(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// An ID3v2.3 tag of the given frames (id, data).
std::string Id3v2Tag(const std::vector<std::pair<std::string, std::string>>& frames) {
  std::string body;
  for (const auto& [id, data] : frames) {
    body += id;
    PutBigEndian(body, static_cast<std::uint32_t>(data.size()));
    body.append(2, '\0');
    body += data;
  }
  std::string tag = "ID3\x03";
  tag.append(2, '\0');
  const auto size = static_cast<std::uint32_t>(body.size());
  for (int i = 3; i >= 0; --i) tag.push_back(static_cast<char>((size >> (7 * i)) & 0x7F));
  return tag + body;
}

// An APEv2 tag (items and footer, no header) of Count text items "KeyN" = "vN".
std::string ApeTag(int count) {
  std::string items;
  for (int i = 0; i < count; ++i) {
    const std::string value = "v" + std::to_string(i);
    PutLittleEndian(items, static_cast<std::uint32_t>(value.size()));
    PutLittleEndian(items, 0);
    items += "Key" + std::to_string(i) + '\0' + value;
  }
  std::string tag = items + "APETAGEX";
  for (std::uint32_t v : {2000u, static_cast<std::uint32_t>(items.size() + 32), static_cast<std::uint32_t>(count), 0u, 0u, 0u})
    PutLittleEndian(tag, v);
  return tag;
}

class SoundTagBoundsToolTest : public test::TQvsToolTest {
 protected:
  void SetUp() override {
    TQvsToolTest::SetUp();
    if (!test::HaveProgram("lame") || !test::HaveProgram("sox")) GTEST_SKIP() << "lame or sox missing";
    const TToolRun run = test::RunTool(dir, "sox -n -r 44100 -c 2 -b 16 ton.wav synth 2 sine 440 && "
                                            "lame --quiet -b 128 ton.wav ton.mp3");
    ASSERT_EQ(run.Status, 0) << run.Err;
    std::ifstream in(dir / "ton.mp3", std::ios::binary);
    audio.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_FALSE(audio.empty());
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  // The fields of the tool's line: length, channels, rate, tags and, under "list", the tags. Cut is
  // what standard error says of the bounds that cut the file's tags.
  std::map<std::string, std::string> Sound(const std::string& file, long& peakKilobytes, const std::string& cut = "") {
    const TToolRun run = RunMeasured("sound " + file, peakKilobytes);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, cut) << file;
    return test::SoundToolLineFields(run.Out.substr(0, run.Out.find('\n')));
  }

  std::string audio;
};

TEST_F(SoundTagBoundsToolTest, TagsBeyondTheirBoundsAreReadWithinThemInLittleMemory) {
  std::vector<std::pair<std::string, std::string>> many;
  for (int i = 0; i < 70000; ++i)
    many.emplace_back("TXXX", std::string(1, '\0') + "k" + std::to_string(i) + '\0' + "v" + std::to_string(i));
  Write("viele.mp3", Id3v2Tag(many) + audio);
  Write("titel.mp3", Id3v2Tag({{"TIT2", std::string(1, '\0') + std::string(20000000, 'a')}}) + audio);
  Write("ape.mp3", audio + ApeTag(70000));

  long plainPeak = 0;
  const auto plain = Sound("ton.mp3", plainPeak);
  ASSERT_GT(plainPeak, 0);
  struct Case {
    const char* file;
    const char* count;
    const char* first;  // the list's first tag, up to its value's first characters
    const char* cut;    // the line that says the cut: 70,000 fields less the 65,536 kept, or the title
  } const cases[] = {
      {"viele.mp3", "65536", "ID3v2:TXXX=[k0] v0 | ID3v2:TXXX=[k1] v1",
       "qvstool: viele.mp3: id3v2 tag cut: 4464 frames beyond the first 65536 left out\n"},
      {"titel.mp3", "1", "ID3v2:TIT2=aaaa", "qvstool: titel.mp3: id3v2 tag cut: 1 frames cut to their first 65536 bytes\n"},
      {"ape.mp3", "65536", "APE:KEY0=v0 | APE:KEY1=v1 | APE:KEY10=v10",
       "qvstool: ape.mp3: ape tag cut: 4464 items beyond the first 65536 left out\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    long peak = 0;
    auto fields = Sound(c.file, peak, c.cut);
    EXPECT_EQ(fields["length"], plain.at("length")) << "the tag is no sound";
    EXPECT_EQ(fields["tags"], c.count);
    EXPECT_EQ(fields["list"].rfind(c.first, 0), 0u) << fields["list"].substr(0, 200);
    if (std::string(c.file) == "titel.mp3") {
      // Cut to 64 KiB of its frame: the encoding byte and 65,535 characters. Read whole, the title
      // alone took some 320 MB.
      EXPECT_EQ(fields["list"].size(), std::string("ID3v2:TIT2=").size() + 65535);
      EXPECT_LT(peak, plainPeak + 40 * 1024) << "kB against " << plainPeak << " kB without the tag";
    }
  }
}

}  // namespace
}  // namespace ost
