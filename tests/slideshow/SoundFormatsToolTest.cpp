// Runs "qvstool sound" over files of every kind the sound system decodes, made at test time with
// ffmpeg (and a tracker module written from its layout), and compares the lengths with what ffprobe
// reads and what ffmpeg decodes. The decoders' own messages must not reach standard error.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/OggPages.h"
#include "support/TempHome.h"
#include "support/ToolRun.h"
#include "support/TrackerModule.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using test::RunTool;
using test::TToolRun;

class SoundFormatsToolTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!test::HaveProgram("ffmpeg") || !test::HaveProgram("ffprobe")) GTEST_SKIP() << "ffmpeg missing";
    dir = home.Temp() + "/formats";
    fs::create_directories(dir);
    const std::string f = "ffmpeg -v error -nostdin -y -f lavfi";
    const std::string make =
        f + " -i sine=f=440:d=1.5:r=44100 -ac 2 -c:a pcm_s16le a.wav && " +
        f + " -i sine=f=440:d=2.25:r=48000 -c:a flac a.flac && " +
        f + " -i sine=f=440:d=1.75:r=44100 -c:a libvorbis a.ogg && " +
        f + " -i sine=f=440:d=2.5:r=48000 -c:a libopus a.opus && " +
        f + " -i sine=f=440:d=3:r=44100 -ac 2 -c:a libmp3lame -b:a 128k a.mp3 && " +
        f + " -i sine=f=440:d=2:r=44100 -ac 2 -c:a wmav2 a.wma && " +
        f + " -i sine=f=440:d=2:r=44100 -c:a aac a.m4a && " +
        f + " -i sine=f=440:d=1.5:r=48000 -c:a mp2 a.mp2 && " +
        f + " -i sine=f=440:d=1.25:r=44100 -c:a pcm_s16be a.aiff && " +
        f + " -i sine=f=440:d=2:r=44100 -c:a aac a.aac && " +
        f + " -i sine=f=440:d=1:r=44100 -c:a wmav2 a.asf && " +
        f + " -i sine=f=440:d=1:r=44100 -c:a wmav2 a.wmv && " +
        f + " -i sine=f=440:d=30:r=44100 -ac 2 -c:a libmp3lame -b:a 128k long.mp3 && "
        "head -c 20000 long.mp3 > cut.mp3 && " +
        f + " -i anoisesrc=d=30:c=pink:r=44100 -ac 2 -c:a flac long.flac && head -c 100000 long.flac > cut.flac && " +
        f + " -i anoisesrc=d=30:c=pink:r=44100 -ac 2 -c:a libvorbis long.ogg && head -c 100000 long.ogg > cut.ogg && " +
        f + " -i anoisesrc=d=30:c=pink:r=44100 -ac 2 -c:a wmav2 long.wma && " +
        f + " -i anoisesrc=d=7.5:c=pink:r=44100 -ac 2 -c:a wmav2 short.wma && "
        "cp a.wma 'noextension' && "
        "head -c 3000 a.m4a > cut.m4a";
    const TToolRun run = RunTool(dir, make);
    ASSERT_EQ(run.Status, 0) << run.Err;
    test::WriteTrackerModule(dir + "/a.mod");
  }

  std::map<std::string, std::string> Fields(const std::string& line) {
    std::map<std::string, std::string> fields;
    std::istringstream in(line);
    std::string file, key, value;
    in >> file;
    while (in >> key >> value && key != "tags") fields[key] = value;
    return fields;
  }
  double ProbedMs(const std::string& file) {
    return 1000 * std::stod(RunTool(dir, "ffprobe -v error -show_entries format=duration -of csv=p=0 " + file).Out);
  }
  // What ffmpeg decodes of the file, in ms: its samples at one channel and the file's rate.
  double DecodedMs(const std::string& file, int rate) {
    const TToolRun run = RunTool(dir, "ffmpeg -v error -nostdin -y -i " + file + " -ac 1 -ar " + std::to_string(rate) +
                                          " -f s16le " + file + ".raw");
    EXPECT_EQ(run.Status, 0) << run.Err;
    return static_cast<double>(fs::file_size(dir + "/" + file + ".raw")) / 2 * 1000 / rate;
  }

  test::TTempHome home;
  std::string dir;
};

TEST_F(SoundFormatsToolTest, EveryFormatOpensWithTheLengthFfprobeReads) {
  // One file of every extension the sound objects' file filter offers (but the tracker formats other
  // than MOD, which need a tracker to write), and one without an extension.
  const char* files[] = {"a.wav", "a.flac", "a.ogg", "a.opus", "a.mp3", "a.wma", "a.m4a", "a.mp2",
                         "a.aiff", "a.aac", "a.asf", "a.wmv", "a.mod", "noextension"};
  std::string args;
  for (const char* f : files) args += std::string(" ") + f;
  const TToolRun run = RunTool(dir, std::string(OST_QVSTOOL) + " sound" + args);
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "") << "nothing of the decoders reaches standard error";
  std::istringstream out(run.Out);
  for (const char* file : files) {
    SCOPED_TRACE(file);
    std::string line;
    ASSERT_TRUE(std::getline(out, line));
    ASSERT_EQ(line.rfind(std::string(file) + " ", 0), 0u) << line;
    const auto fields = Fields(line);
    // A raw AAC stream has no length in it (ffprobe estimates one from the bit rate), and the
    // lengths a WMA's packets carry add up to less than it decodes to: what decodes.
    const std::string name = file;
    const bool decodedLength = name == "a.aac" || name == "a.wma" || name == "a.asf" || name == "a.wmv" ||
                               name == "noextension";
    const double expected = name == "a.mod"   ? test::kTrackerModuleSeconds * 1000
                            : decodedLength   ? DecodedMs(file, 44100)
                                              : ProbedMs(file);
    EXPECT_NEAR(std::stod(fields.at("length")), expected, 50) << line;
  }
}

// A 30 s MP3 cut to 20,000 bytes: its header still promises 30 s, but only about 1.25 s decode.
TEST_F(SoundFormatsToolTest, ACutFileHasTheLengthThatDecodes) {
  const TToolRun run = RunTool(dir, std::string(OST_QVSTOOL) + " sound cut.mp3");
  EXPECT_EQ(run.Err, "");
  const std::string line = run.Out.substr(0, run.Out.find('\n'));
  ASSERT_EQ(line.rfind("cut.mp3 ", 0), 0u) << run.Out;
  const double decoded = DecodedMs("cut.mp3", 44100);
  ASSERT_LT(decoded, 2000) << "ffmpeg decodes only the start";
  EXPECT_NEAR(std::stod(Fields(line).at("length")), decoded, 150) << line;
}

// Where a file's header and its data disagree the length is what decodes: a FLAC and an Ogg Vorbis
// file of 30 s cut to 100,000 bytes (their headers still say 30 s; the Ogg's last page is cut), and
// WMA files, whose packets carry lengths that add up to less than they decode to, by more the longer
// they are. The full files keep the length their headers give.
TEST_F(SoundFormatsToolTest, HeaderAndDataDisagreeingTheLengthIsWhatDecodes) {
  const char* files[] = {"cut.flac", "cut.ogg", "long.wma", "short.wma", "long.flac", "long.ogg"};
  std::string args;
  for (const char* f : files) args += std::string(" ") + f;
  const TToolRun run = RunTool(dir, std::string(OST_QVSTOOL) + " sound" + args);
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  std::istringstream out(run.Out);
  for (const char* file : files) {
    SCOPED_TRACE(file);
    std::string line;
    ASSERT_TRUE(std::getline(out, line));
    const double length = std::stod(Fields(line).at("length"));
    const double decoded = DecodedMs(file, 44100);
    EXPECT_NEAR(length, decoded, 20) << line;
    if (std::string(file).rfind("cut.", 0) == 0) {
      EXPECT_LT(decoded, 25000) << "the cut file decodes only its start";
    }
    if (std::string(file).rfind("long.f", 0) == 0 || std::string(file).rfind("long.o", 0) == 0) {
      EXPECT_NEAR(length, ProbedMs(file), 20) << line;
    }
  }
}

// A file no decoder reads (a broken WAV header, a WMA cut within its header or without it, an M4A
// whose index is cut away) ends the run with one line naming the file; an MP3 without an ID3v1 block
// lists no ID3v1 tags.
TEST_F(SoundFormatsToolTest, DamagedFilesFailWithTheirNameAndTagsAreOnlyThoseThere) {
  RunTool(dir, "head -c 400 a.wma > cut.wma && head -c 6000 a.wma | tail -c 5000 > headless.wma && printf 'RIFF\\x10\\0\\0\\0WAVEfmt ' > broken.wav");
  for (const char* file : {"broken.wav", "cut.wma", "headless.wma", "cut.m4a"}) {
    SCOPED_TRACE(file);
    const TToolRun run = RunTool(dir, std::string(OST_QVSTOOL) + " sound " + file);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, std::string("qvstool: ") + file + ": no sound file this program can read\n");
  }
  const TToolRun run = RunTool(dir, std::string(OST_QVSTOOL) + " sound a.mp3");
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out.find("ID3v1:"), std::string::npos) << run.Out;
}

// A WAV of 84 bytes whose INFO list claims an entry of 1.6 GB fails like any damaged file, without the
// reader allocating that much first: the sanitized tool is told that no allocation may exceed 1 GiB
// (a larger one ends it with a report instead of succeeding).
TEST(SoundSizeFieldToolTest, AHugeInfoEntryFailsWithoutTakingItsSize) {
  test::TTempHome home;
  const std::string dir = home.Temp();
  auto le32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  // Mono 16-bit PCM at 8000 Hz.
  const std::string format =
      std::string("\x01\x00\x01\x00", 4) + le32(8000) + le32(16000) + std::string("\x02\x00\x10\x00", 4);
  std::string body = "WAVEfmt " + le32(16) + format;
  body += "LIST" + le32(0x61746170) + "INFOINAM" + le32(0x61746164) + "abcd";
  body += "data" + le32(16) + std::string(16, '\0');
  const std::string wav = "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body;
  std::ofstream(dir + "/huge-info.wav", std::ios::binary) << wav;

  const std::string bound = "allocator_may_return_null=0:max_allocation_size_mb=1024";
  const TToolRun run = RunTool(dir, "env ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}" + bound +
                                        "\" TSAN_OPTIONS=\"${TSAN_OPTIONS:+$TSAN_OPTIONS:}" + bound + "\" " +
                                        OST_QVSTOOL + " sound huge-info.wav");
  EXPECT_EQ(run.Status, 1) << run.Err;
  EXPECT_EQ(run.Err, "qvstool: huge-info.wav: no sound file this program can read\n");
  EXPECT_EQ(run.Out, "");
}

// An Ogg Vorbis file whose three header packets do not read (a page among them damaged or missing,
// the file ending among them, a mangled identification header or page, a comment header whose
// lengths run past its end, a broken codebook), or whose set-up header gives codebooks libvorbis
// cannot build its decoder from (code lengths that leave a gap in a Huffman tree or have more codes
// than fit: libsndfile alone crashed on the first seek), fails with one line naming it, and each
// failed open frees what the decoders set up for it: the sanitized tool runs with leak detection,
// which would end it with a report. The files are made from ffmpeg's small Vorbis file, whose first
// page holds the identification header and whose second the comment and set-up headers; every page
// keeps a valid checksum but in the case of the hole.
TEST(DamagedOggToolTest, AFileWhoseVorbisHeadersDoNotReadFailsWithItsNameAndLeavesNothingAllocated) {
  if (!test::HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
  test::TTempHome home;
  const std::string dir = home.Temp();
  const TToolRun made =
      RunTool(dir, "ffmpeg -v error -nostdin -y -f lavfi -i sine=f=440:d=0.3:r=8000 -c:a libvorbis a.ogg && "
                   "ffmpeg -v error -nostdin -y -f lavfi -i color=red:s=16x16 -frames:v 1 red.png");
  ASSERT_EQ(made.Status, 0) << made.Err;
  const std::string intact = test::ReadFileText(fs::path(dir) / "a.ogg");
  const std::vector<test::TOggPage> pages = test::OggPages(intact);
  ASSERT_GE(pages.size(), 3u);
  ASSERT_EQ(pages[0].Body.compare(0, 7, "\x01vorbis"), 0) << "the identification header alone on the first page";
  ASSERT_EQ(test::JoinOggPages(pages), intact) << "the pages are read and written back as ffmpeg wrote them";
  const std::vector<std::size_t> headers = pages[1].PacketSizes();
  ASSERT_GE(headers.size(), 2u);
  ASSERT_EQ(pages[1].Body.compare(0, 7, "\x03vorbis"), 0) << "the comment header starts the second page";
  ASSERT_EQ(pages[1].Body.compare(headers[0], 7, "\x05vorbis"), 0) << "the set-up header follows it";

  // A little-endian 32-bit field of the second page's body set to Value.
  auto field = [&pages](std::size_t at, std::uint32_t value) {
    std::vector<test::TOggPage> version = pages;
    for (int i = 0; i < 4; ++i) version[1].Body[at + i] = static_cast<char>(value >> (8 * i));
    return test::JoinOggPages(version);
  };
  // The comment header: its type and "vorbis", the vendor's length and text, the count of comments,
  // then each comment's length and text.
  const std::string& comments = pages[1].Body;
  std::size_t vendor = 0;
  for (int i = 3; i >= 0; --i) vendor = vendor << 8 | static_cast<unsigned char>(comments[7 + i]);
  ASSERT_LT(19 + vendor, headers[0]);
  ASSERT_EQ(comments.compare(11 + vendor, 4, std::string("\x01\0\0\0", 4)), 0) << "one comment";

  std::vector<test::TOggPage> version = pages;
  version[0].Body[7] = 1;  // the Vorbis version, which must be 0
  std::vector<test::TOggPage> pageVersion = pages;
  pageVersion[1].Header[4] = 1;  // the page layout's version, which must be 0
  std::vector<test::TOggPage> extraPacket = pages;
  extraPacket[0].Header[26] = static_cast<char>(extraPacket[0].Segments.size() + 1);
  extraPacket[0].Segments += '\x01';
  extraPacket[0].Body += '\0';
  std::vector<test::TOggPage> codebookSync = pages;
  codebookSync[1].Body[headers[0] + 8] ^= 0x01;  // "BCV" opening the first codebook
  std::string hole = intact;  // a byte of the second page flipped: its checksum fails, the third follows a gap
  hole[pages[0].Bytes().size() + 27 + pages[1].Segments.size() + 100] ^= 0x5A;
  const std::map<std::string, std::string> damaged = {
      {"hole.ogg", hole},
      {"cut.ogg", intact.substr(0, pages[0].Bytes().size() + pages[1].Bytes().size() / 2)},
      {"version.ogg", test::JoinOggPages(version)},
      {"pageversion.ogg", test::JoinOggPages(pageVersion)},
      {"extrapacket.ogg", test::JoinOggPages(extraPacket)},
      {"vendorlength.ogg", field(7, static_cast<std::uint32_t>(headers[0]))},
      {"commentlength.ogg", field(15 + vendor, 0xFFFFFFF0u)},
      {"codebooksync.ogg", test::JoinOggPages(codebookSync)},
      {"codegap.ogg", test::WithVorbisCodeLengthChanged(intact, +1)},
      {"codeoverfull.ogg", test::WithVorbisCodeLengthChanged(intact, -1)},
  };
  for (const auto& [name, bytes] : damaged) {
    ASSERT_FALSE(bytes.empty()) << name;
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
  }

  const std::string sound = "env ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1\" " +
                            std::string(OST_QVSTOOL) + " sound ";
  const TToolRun good = RunTool(dir, sound + "a.ogg");
  EXPECT_EQ(good.Status, 0) << good.Err;
  EXPECT_EQ(good.Out.rfind("a.ogg length 300 channels 1 rate 8000 ", 0), 0u) << good.Out;
  for (const auto& [name, bytes] : damaged) {
    SCOPED_TRACE(name);
    const TToolRun run = RunTool(dir, sound + name);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "qvstool: " + name + ": no sound file this program can read\n");
    EXPECT_EQ(run.Out, "");
  }
  // The music of a list is refused the same way when the list is made.
  const TToolRun create = RunTool(dir, std::string(OST_QVSTOOL) + " create --music codegap.ogg show.qvs red.png");
  EXPECT_EQ(create.Status, 1);
  EXPECT_EQ(create.Err, "qvstool: codegap.ogg: no sound file this program can read\n");
  EXPECT_FALSE(fs::exists(fs::path(dir) / "show.qvs"));
}

}  // namespace
}  // namespace ost
