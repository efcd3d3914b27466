// The background music's playlists through qvstool: an M3U playlist given to "create --music", and
// "music export" / "music import" with M3U files and the program's own playlist files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "QvsToolFixture.h"
#include "slideshow/MusicProperties.h"
#include "support/SoundFixtures.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using test::ReadFileText;
using test::TToolRun;

class QvsToolPlaylistTest : public test::TQvsToolTest {
 protected:
  void SetUp() override {
    TQvsToolTest::SetUp();
    WritePicture("a.png", 0xFF808080u);
    fs::create_directories(dir / "music");
    test::WriteSineWav((dir / "music/eins.wav").string(), 440, 0.5);
    test::WriteSineWav((dir / "music/zwei.wav").string(), 660, 0.5);
    WriteText("music/kaputt.wav", "no sound at all");
  }
  void WriteText(const std::string& name, const std::string& text) {
    std::ofstream out(dir / name, std::ios::binary);
    out << text;
  }
  // The item lines of the dump: each file with its timing.
  std::vector<std::string> Items(const std::string& list) {
    const TToolRun run = Run("dump " + list);
    EXPECT_EQ(run.Status, 0) << run.Err;
    std::vector<std::string> items;
    std::istringstream lines(run.Out);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("  item ", 0) == 0) items.push_back(line.substr(7));
    return items;
  }
};

constexpr const char* kTiming = " volume 255 in 0 out 0 fadein 0 fadeout 0 gap 1000 delay 0 length -2";

TEST_F(QvsToolPlaylistTest, CreateTakesTheReadableEntriesOfAnM3UFromItsFolder) {
  // Comments, a file that is not there, one that is no sound and a URL around the two sounds.
  WriteText("music/liste.m3u",
            "#EXTM3U\r\n#EXTINF:1,Eins\r\neins.wav\r\nfehlt.wav\r\n# Kommentar\r\nkaputt.wav\r\n"
            "http://example.org/x.mp3\r\n\r\nzwei.wav\r\n");
  TToolRun run = Run("create --music music/liste.m3u show.qvs a.png");
  ASSERT_EQ(run.Status, 0) << run.Err;
  const std::string music = fs::weakly_canonical(dir / "music").generic_string() + "/";
  for (const std::string& left : {music + "fehlt.wav: no such file", music + "kaputt.wav: no sound file",
                                  std::string("http://example.org/x.mp3: a URL")})
    EXPECT_NE(run.Err.find("qvstool: music/liste.m3u: " + left), std::string::npos) << left << "\n" << run.Err;
  EXPECT_EQ(Items("show.qvs"), (std::vector<std::string>{"music/eins.wav" + std::string(kTiming),
                                                         "music/zwei.wav" + std::string(kTiming)}));

  // A bare playlist name is read from the current folder; a plain file after it keeps its place.
  WriteText("liste.m3u", "music/zwei.wav\n");
  run = Run("create --music liste.m3u --music music/eins.wav bare.qvs a.png");
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err.find("left out"), std::string::npos) << run.Err;
  EXPECT_EQ(Items("bare.qvs"), (std::vector<std::string>{"music/zwei.wav" + std::string(kTiming),
                                                         "music/eins.wav" + std::string(kTiming)}));

  // A playlist that cannot be read ends the run, and no list is written.
  run = Run("create --music fehlt.m3u none.qvs a.png");
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "qvstool: fehlt.m3u: no such file\n");
  EXPECT_FALSE(fs::exists(dir / "none.qvs"));
}

// Exported and imported again, the music keeps its files, order and (through a playlist file) its
// timing; M3U lines are relative to the playlist's folder.
TEST_F(QvsToolPlaylistTest, MusicGoesOutAndComesBackThroughM3UAndPlaylistFiles) {
  WriteShow("show.qvs", [](TSlideShow& show) {
    TMusicPlayList* list = show.MusicProperties()->PlayList();
    list->Add("music/eins.wav")->InPoint = 100;
    TMusicPlayListItem* second = list->Add("music/zwei.wav");
    second->FadeIn = 50;
    second->GapAfter = 0;
  });
  fs::create_directories(dir / "out");
  TToolRun run = Run("music export show.qvs out/liste.m3u");
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(ReadFileText(dir / "out/liste.m3u"), "#EXTM3U\r\n../music/eins.wav\r\n../music/zwei.wav\r\n");

  // The playlist file: format type 1285, version 256, one chunk 256 with the items, their names
  // relative to the file.
  run = Run("music export show.qvs liste.qpl");
  ASSERT_EQ(run.Status, 0) << run.Err;
  const std::string bytes = ReadFileText(dir / "liste.qpl");
  ASSERT_GE(bytes.size(), 44u);
  const auto word = [&bytes](std::size_t at) {
    std::int32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  EXPECT_EQ(bytes.substr(0, 4), "KWTZ");
  EXPECT_EQ(word(12), 1285);
  EXPECT_EQ(word(16), 1);
  EXPECT_EQ(word(20), 256);
  EXPECT_EQ(bytes.substr(32, 4), "CHNK");
  EXPECT_EQ(word(36), 256);
  EXPECT_EQ(word(40), static_cast<std::int32_t>(bytes.size()) - 32);
  EXPECT_EQ(word(44), 2);
  EXPECT_NE(bytes.find("music/eins.wav"), std::string::npos);

  // Imported into a list elsewhere: the files by their absolute names, with their timing, after
  // what the list held.
  fs::create_directories(dir / "sub");
  WriteShow("sub/other.qvs", [](TSlideShow&) {});
  run = Run("music import sub/other.qvs out/liste.m3u");
  ASSERT_EQ(run.Status, 0) << run.Err;
  run = Run("music import sub/other.qvs liste.qpl");
  ASSERT_EQ(run.Status, 0) << run.Err;
  const std::string music = fs::weakly_canonical(dir / "music").generic_string() + "/";
  EXPECT_EQ(Items("sub/other.qvs"),
            (std::vector<std::string>{
                music + "eins.wav" + kTiming, music + "zwei.wav" + kTiming,
                music + "eins.wav volume 255 in 100 out 0 fadein 0 fadeout 0 gap 1000 delay 0 length -2",
                music + "zwei.wav volume 255 in 0 out 0 fadein 50 fadeout 0 gap 0 delay 0 length -2"}));
}

TEST_F(QvsToolPlaylistTest, MusicRefusesWhatItCannotTake) {
  WriteShow("show.qvs", [](TSlideShow& show) { show.MusicProperties()->PlayList()->Add("music/eins.wav"); });
  const std::string before = ReadFileText(dir / "show.qvs");
  fs::create_directories(dir / "ordner");
  WriteText("kaputt.qpl", "KWTZ");
  const struct {
    const char* args;
    const char* err;
  } cases[] = {
      {"music import show.qvs show.qvs", "qvstool: show.qvs: not a playlist file (format type 1281)\n"},
      {"music import show.qvs fehlt.qpl", "qvstool: fehlt.qpl: no such file\n"},
      {"music import show.qvs ordner", "qvstool: ordner: not a regular file\n"},
      {"music import fehlt.qvs music/liste.m3u", "qvstool: fehlt.qvs: no such file\n"},
      {"music export show.qvs ordner", "qvstool: ordner: is a folder\n"},
      {"music export show.qvs show.qvs", "qvstool: show.qvs: it is the list itself\n"},
      {"music play show.qvs x.m3u", "qvstool: usage: qvstool music export LIST OUT | qvstool music import LIST PLAYLIST\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const TToolRun run = Run(c.args);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, c.err);
    EXPECT_EQ(ReadFileText(dir / "show.qvs"), before);
  }
  // A damaged playlist file is named with the reader's reason.
  const TToolRun damaged = Run("music import show.qvs kaputt.qpl");
  EXPECT_EQ(damaged.Status, 1);
  EXPECT_EQ(damaged.Err.rfind("qvstool: kaputt.qpl: not a playlist file", 0), 0u) << damaged.Err;
  EXPECT_EQ(ReadFileText(dir / "show.qvs"), before);
}

}  // namespace
}  // namespace ost
