/*
 * Tests for the music playlist: reading and writing .m3u text lists and its own chunked playlist
 * file, how an item's stored layout depends on the stream's format type and version, play-length
 * arithmetic, and opening an item's sound through a sound system. Each test builds a
 * TMusicPlayList or TMusicPlayListItem directly, saves or loads it through files in a temporary
 * home, and compares names, fields or bytes. The fixture supplies that folder and two helpers that
 * write input files and read back item names in order.
 */
#include "slideshow/MusicPlayList.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "DocumentSetFixture.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "platform/Streams.h"
#include "slideshow/SoundSystem.h"
#include "support/FileSizeLimit.h"
#include "support/SoundFixtures.h"
#include "support/TempHome.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

// Fixture over the document set that gives each test a fresh music folder inside a temporary home.
class MusicPlayListTest : public test::TDocumentSetTest {
 protected:
  void SetUp() override {
    TDocumentSetTest::SetUp();
    dir_ = home_.Temp() + "/music";
    // create_directories makes the music folder and its sub folder in one call and does not fail
    // when they already exist.
    fs::create_directories(dir_ + "/sub");
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/" + name;
    // The temporary ofstream is flushed and closed at the end of this statement, so the file is
    // complete before the path is returned; binary mode keeps CR LF pairs and high bytes exactly
    // as given.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Collects item file names in list order, so a whole load result is compared with one EXPECT_EQ.
  static std::vector<std::string> Names(const TMusicPlayList& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) names.push_back(list.Item(i)->FileName);
    return names;
  }

  test::TTempHome home_;
  std::string dir_;
};

// Each case writes one list file and expects the loaded names: relative entries are joined to the
// list's folder, absolute paths and URLs stay, and blank, whitespace-only and '#' lines are
// dropped. The encoding comes from the extension or a byte-order mark.
TEST_F(MusicPlayListTest, M3UImportKeepsAbsolutePathsAndSkipsBlanksAndComments) {
  struct Case {
    const char* what;
    std::string name;
    std::string bytes;
    std::vector<std::string> expected;  // "@" stands for the list's folder
  };
  // The g.m3u case holds the same name as f.m3u8 but in a single-byte code page; both must load as
  // the same UTF-8 name.
  const Case cases[] = {
      {"header, info line and a bare name", "a.m3u", "#EXTM3U\r\n#EXTINF:123,Artist - Title\r\nsong.mp3\r\n", {"@/song.mp3"}},
      {"absolute paths stay", "b.m3u", "/music/x.ogg\nC:\\Musik\\y.mp3\n", {"/music/x.ogg", "C:\\Musik\\y.mp3"}},
      {"URLs stay", "c.m3u", "http://radio.example/stream\nhttps://example.org/a.mp3\n",
       {"http://radio.example/stream", "https://example.org/a.mp3"}},
      {"relative folders, either delimiter", "d.m3u", "sub/one.flac\nsub\\two.flac\n../up.wav\n",
       {"@/sub/one.flac", "@/sub/two.flac", "@/../up.wav"}},
      {"blank lines, short lines and comments", "e.m3u", "\n#\n   \n# a comment\nab\n\n", {"@/ab"}},
      {"UTF-8 in .m3u8", "f.m3u8", "Gr\xC3\xBC\xC3\x9F" "e.mp3\n", {"@/Gr\xC3\xBC\xC3\x9F" "e.mp3"}},
      {"Windows code page in .m3u", "g.m3u", "Gr\xFC\xDF" "e.mp3\n", {"@/Gr\xC3\xBC\xC3\x9F" "e.mp3"}},
      {"a byte-order mark means UTF-8", "h.m3u", "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9.mp3\n", {"@/\xC3\xA9t\xC3\xA9.mp3"}},
      {"no line end at the end", "i.m3u", "last.mp3", {"@/last.mp3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMusicPlayList list;
    ASSERT_TRUE(list.LoadFromM3U(Write(c.name, c.bytes)));
    std::vector<std::string> expected;
    // Expands the '@' marker: for "@/song.mp3", substr(1) gives "/song.mp3", so the expected name
    // is dir_ + "/song.mp3".
    for (std::string e : c.expected) {
      if (e[0] == '@') e = dir_ + e.substr(1);
      expected.push_back(e);
    }
    EXPECT_EQ(Names(list), expected);
  }
  // A failed load, whether of a missing file or of a folder, must keep the items already in the
  // list; a successful load appends after them, so the count goes from 1 to 2.
  TMusicPlayList list;
  list.Add("first.mp3");
  EXPECT_FALSE(list.LoadFromM3U(dir_ + "/missing.m3u"));
  EXPECT_FALSE(list.LoadFromM3U(dir_));  // a folder
  EXPECT_EQ(list.Count(), 1);
  ASSERT_TRUE(list.LoadFromM3U(Write("j.m3u", "x.mp3\n")));
  EXPECT_EQ(list.Count(), 2);  // appended, not cleared
}

// Saving writes an #EXTM3U header and CR LF line ends. Items get paths relative to the list file's
// folder and URLs stay. The UTF-8 name is written in the single-byte code page, and loading
// converts it back.
TEST_F(MusicPlayListTest, M3UExportWritesPathsRelativeToTheList) {
  TMusicPlayList list;
  list.Add(dir_ + "/here.mp3");
  list.Add(dir_ + "/sub/deeper.ogg");
  list.Add("/elsewhere/x.flac");
  list.Add("http://radio.example/stream");
  list.Add(dir_ + "/Gr\xC3\xBC\xC3\x9F" "e.mp3");
  const std::string out = dir_ + "/out.m3u";
  ASSERT_TRUE(list.SaveToM3U(out));
  std::ifstream in(out, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The expected run of '../' climbs from dir_ to the root, one per component of dir_ relative to
  // '/': "/tmp/h/music" gives "tmp/h/music" and so "../../../".
  const std::string up = fs::path(dir_).lexically_relative("/").string();
  std::string dots;
  for (const auto& part : fs::path(up)) {
    (void)part;
    dots += "../";
  }
  EXPECT_EQ(text, "#EXTM3U\r\nhere.mp3\r\nsub/deeper.ogg\r\n" + dots + "elsewhere/x.flac\r\nhttp://radio.example/stream\r\nGr\xFC\xDF" "e.mp3\r\n");
  // and it reads back to the same files
  TMusicPlayList back;
  // Reading back joins "../../../elsewhere/x.flac" to the folder, so item 2 is compared after
  // lexically_normal; item 4 must return as the same UTF-8 name.
  ASSERT_TRUE(back.LoadFromM3U(out));
  ASSERT_EQ(back.Count(), 5);
  EXPECT_EQ(fs::path(back.Item(2)->FileName).lexically_normal(), fs::path("/elsewhere/x.flac"));
  EXPECT_EQ(back.Item(4)->FileName, list.Item(4)->FileName);
  // Saving into a folder that does not exist reports false.
  EXPECT_FALSE(list.SaveToM3U(dir_ + "/no/such/folder/out.m3u"));
}

// A write cut short (a full disk) leaves the list file the user had, and no temporary file, whichever
// form the list is written in.
TEST_F(MusicPlayListTest, AWriteCutShortKeepsTheOldListFile) {
  // 200 relative names of about a dozen bytes each make the list well over the 1024-byte limit set
  // below, so every save is cut short.
  TMusicPlayList list;
  for (int i = 0; i < 200; ++i) list.Add(dir_ + "/song-" + std::to_string(i) + ".mp3");
  const fs::path folder = fs::path(dir_) / "cut";
  fs::create_directories(folder);
  struct TCase {
    const char* name;
    // A member-function pointer lets one loop run both save forms through the same checks.
    bool (TMusicPlayList::*save)(const std::string&);
  } const cases[] = {{"list.m3u", &TMusicPlayList::SaveToM3U}, {"list.mpl", &TMusicPlayList::SaveToFile}};
  for (const TCase& c : cases) {
    const fs::path file = folder / c.name;
    std::ofstream(file, std::ios::binary) << "the user's own list";
    bool saved = true;
    {
      // The limit lives only for the save call's scope, so the checks that follow read and list
      // the folder without it.
      const test::TFileSizeLimit limit(1024);
      saved = (list.*c.save)(file.string());
    }
    EXPECT_FALSE(saved) << c.name;
    EXPECT_EQ(test::ReadFileText(file), "the user's own list") << c.name;
    // Exactly one entry left in the folder means the save left no temporary file beside the list.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << c.name;
    // Removed so the next case starts with only its own file in the folder.
    fs::remove(file);
  }
}

// Every stored item field and a one-key envelope must survive SaveToFile and LoadFromFile; the
// second item, left at defaults, must come back without an envelope and with GapAfter 1000.
TEST_F(MusicPlayListTest, PlaylistFileRoundTripsItsItemsAndEnvelope) {
  TMusicPlayList list;
  TMusicPlayListItem* a = list.Add("/music/a.mp3");
  a->Volume = 200;
  a->InPoint = 1000;
  a->OutPoint = 61000;
  a->FadeIn = 500;
  a->FadeOut = 700;
  // GapAfter is set to 0, away from the 1000 an added item carries, so the round trip shows it is
  // stored rather than defaulted.
  a->GapAfter = 0;
  a->DelayBefore = 250;
  a->Length = 90000;
  a->CreateEnvelope();
  TTimeInteger* key = a->Envelope()->AddKey();
  key->SetTime(0);
  key->SetValue(0, 128);
  list.Add("relative/b.ogg");
  const std::string file = dir_ + "/list.mpl";
  ASSERT_TRUE(list.SaveToFile(file));

  {
    // The playlist file's header carries format type 1285 and version 256; the scope closes this
    // reader before LoadFromFile opens the file again.
    TZirpFileWinTypes zirp(file, zmRead);
    EXPECT_EQ(zirp.GetFormatType(), 1285);
    EXPECT_EQ(zirp.GetFormatVersion(), 256);
  }
  TMusicPlayList back;
  ASSERT_TRUE(back.LoadFromFile(file));
  ASSERT_EQ(back.Count(), 2);
  const TMusicPlayListItem* b = back.Item(0);
  EXPECT_EQ(b->FileName, "/music/a.mp3");
  EXPECT_EQ(b->Volume, 200);
  EXPECT_EQ(b->InPoint, 1000);
  EXPECT_EQ(b->OutPoint, 61000);
  EXPECT_EQ(b->FadeIn, 500);
  EXPECT_EQ(b->FadeOut, 700);
  EXPECT_EQ(b->GapAfter, 0);
  EXPECT_EQ(b->DelayBefore, 250);
  EXPECT_EQ(b->Length, 90000);
  ASSERT_NE(b->Envelope(), nullptr);
  // The single key at time 0 is expected to hold its value 128 at time 5000.
  EXPECT_EQ(b->Envelope()->GetIntegerAt(5000), 128);
  EXPECT_EQ(back.Item(1)->Envelope(), nullptr);
  EXPECT_EQ(back.Item(1)->GapAfter, 1000);
}

// A playlist of another format, or of a later version, is not read as an empty list.
TEST_F(MusicPlayListTest, ForeignFormatsAndLaterVersionsLoadAsFalse) {
  struct Case {
    std::int32_t type;
    std::int32_t version;
    bool loads;
  };
  // Type 1285 loads at version 256 and at the lower 1 but not at 257; type 1281 does not load
  // here. A refused file must return false and add no item.
  for (const Case& c : {Case{1285, 256, true}, Case{1285, 1, true}, Case{1285, 257, false}, Case{1281, 256, false}}) {
    SCOPED_TRACE(testing::Message() << c.type << "/" << c.version);
    const std::string file = dir_ + "/v.mpl";
    // Writes a playlist file by hand so its header type and version can be set freely, with the
    // items inside a kMusicPlayListChunkID chunk as the loader expects.
    ASSERT_TRUE(SaveZirpStreamFile(file, [&](TZirpStreamWinTypes& zirp) {
      zirp.SetFormatType(c.type);
      zirp.SetFormatVersion(c.version);
      TMusicPlayList list;
      list.Add("/x.mp3");
      zirp.BeginWriteChunk(kMusicPlayListChunkID);
      const bool ok = list.WriteItems(zirp);
      zirp.EndWriteChunk();
      return ok;
    }));
    TMusicPlayList list;
    EXPECT_EQ(list.LoadFromFile(file), c.loads);
    EXPECT_EQ(list.Count(), c.loads ? 1 : 0);
  }
  TMusicPlayList list;
  // A file that is not a chunked stream, and a missing file, both load as false.
  EXPECT_FALSE(list.LoadFromFile(Write("garbage.mpl", "KWTZ but not really a chunked stream")));
  EXPECT_FALSE(list.LoadFromFile(dir_ + "/missing.mpl"));
}

// Documents up to version 771 store the volume in one byte and neither delay nor envelope; later
// documents and playlists store the same longer layout.
TEST_F(MusicPlayListTest, ItemLayoutFollowsTheDocumentVersion) {
  struct Case {
    std::int32_t type;
    std::int32_t version;
    bool extended;
  };
  const Case cases[] = {{1281, 771, false}, {1281, 772, true}, {1285, 256, true}};
  std::vector<std::int64_t> sizes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    TMusicPlayListItem item;
    item.FileName = "a.mp3";
    item.Volume = 77;
    item.DelayBefore = 300;
    TMemoryStream m;
    {
      // zmNoHeader writes only the item, so the memory size is the item's own layout; the writer's
      // scope ends before the size is taken.
      TZirpStreamWinTypes z(&m, zmNoHeader);
      z.SetFormatType(c.type);
      z.SetFormatVersion(c.version);
      ASSERT_TRUE(item.SaveToStream(z));
    }
    sizes.push_back(m.GetSize());
    m.SetPosition(0);
    TMusicPlayListItem back;
    TZirpStreamWinTypes z(&m, zmNoHeader);
    z.SetFormatType(c.type);
    z.SetFormatVersion(c.version);
    ASSERT_TRUE(back.LoadFromStream(z));
    EXPECT_EQ(back.Volume, 77);
    // The short layout has no delay, so the 300 set before saving reads back as 0.
    EXPECT_EQ(back.DelayBefore, c.extended ? 300 : 0);
    // Reading must consume exactly the bytes that were written.
    EXPECT_EQ(m.GetPosition(), m.GetSize());
  }
  // The short layout: name, one volume byte and six integers; the long one adds three volume bytes,
  // the delay and two sub-chunks.
  EXPECT_GT(sizes[1], sizes[0] + 3 + 4);
  // A version 772 document and the playlist format must give identical bytes for the same item.
  EXPECT_EQ(sizes[1], sizes[2]);
}

// With an OutPoint, the play length is OutPoint minus InPoint. With OutPoint 0 it falls back to
// Length minus InPoint, or -1 while Length is unknown.
TEST_F(MusicPlayListTest, PlayLengthsAndTotalDuration) {
  TMusicPlayListItem item;
  item.Length = -1;
  item.InPoint = 10000;
  item.OutPoint = 60000;
  EXPECT_EQ(item.GetPlayLength(), 50000);
  item.OutPoint = 0;
  EXPECT_EQ(item.GetPlayLength(), -1);
  item.Length = 30000;
  // OutPoint 0 now falls back to Length: 30000 - 10000 = 20000.
  EXPECT_EQ(item.GetPlayLength(), 20000);
  // Stored points of a hostile file do not overflow.
  item.Length = -1;
  item.OutPoint = INT32_MAX;
  item.InPoint = INT32_MIN;
  // INT32_MAX - INT32_MIN does not fit in 32 bits; the result is expected to clamp at INT32_MAX.
  EXPECT_EQ(item.GetPlayLength(), INT32_MAX);

  TMusicPlayList list;
  for (int i = 0; i < 3; ++i) {
    TMusicPlayListItem* it = list.Add("x" + std::to_string(i));
    it->Length = 10000;
    it->DelayBefore = 100;
    it->GapAfter = 1000;
  }
  // Each item counts DelayBefore plus its play length, and a gap only between items: 3 * 10100 + 2
  // * 1000 = 32300, so the last item's GapAfter is not added.
  EXPECT_EQ(list.GetTotalDuration(), 3 * (100 + 10000) + 2 * 1000);
}

// Opening a 2.5 second sine WAV sets FileName and a Length of 2500 milliseconds. Closing clears
// the sound and takes it out of the system's music list.
TEST_F(MusicPlayListTest, OpenSoundLearnsTheLength) {
  const std::string sine = dir_ + "/sine.wav";
  test::WriteSineWav(sine, 440, 2.5);
  Ref<TSoundSystem> system = Make<TSoundSystem>(std::string(), false);
  system->Initialize(false, 4, 48000, 0, 0, 0, 1, 0, 0);
  TMusicPlayListItem item;
  item.OpenSound(sine, true, Ref<ISoundSystem>(static_cast<ISoundSystem*>(system.get())));
  EXPECT_EQ(item.FileName, sine);
  EXPECT_EQ(item.Length, 2500);
  ASSERT_NE(item.Sound(), nullptr);
  {
    // The lock is released at the end of this block, before CloseSound runs.
    Ref<ISoundListLock> lock = system->LockSoundLists();
    lock->GetMusicList()->AddSound(item.Sound());
  }
  item.CloseSound();
  EXPECT_EQ(item.Sound(), nullptr);
  EXPECT_EQ(system->MusicList()->GetCount(), 0);
  TMusicPlayListItem missing;
  missing.OpenSound(dir_ + "/missing.mp3", true, Ref<ISoundSystem>(static_cast<ISoundSystem*>(system.get())));
  // A file that cannot be opened leaves Length at -1.
  EXPECT_EQ(missing.Length, -1);
}

}  // namespace
}  // namespace ost
