// Runs the built qvstool over documents written from the file layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DocumentBytes.h"
#include "DocumentSetFixture.h"
#include "platform/Types.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/DummySlideShowObject.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/PictureSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SoundSlideShowObject.h"
#include "slideshow/TextSlideShowObject.h"
#include "support/SoundFixtures.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using namespace test;

// The document set started as qvstool starts it, so that what the tool wrote reads back here.
class QvsToolTest : public TDocumentSetTest {
 protected:
  void SetUp() override {
    TDocumentSetTest::SetUp();
    dir = fs::temp_directory_path() / ("qvstool-" + CreateGUID().ToString());
    fs::create_directories(dir);
  }
  void TearDown() override {
    fs::remove_all(dir);
    TDocumentSetTest::TearDown();
  }

  std::string Write(const std::string& name, const TDocBytes& bytes) {
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return (dir / name).string();
  }

  TToolRun Dump(const std::string& file) { return RunTool(dir, std::string(OST_QVSTOOL) + " dump '" + file + "'"); }

  fs::path dir;
};

std::string ChunkLine(const std::vector<TDocBytes>& chunks, std::size_t i, const std::string& rest = "") {
  const TTopChunk c = TopChunks(Document(1281, chunks))[i];
  return "chunk " + std::to_string(c.ID) + " size " + std::to_string(c.Content.size() + 12) + rest + "\n";
}

TEST_F(QvsToolTest, DumpsChunksAndTreeOfEachLayout) {
  struct TCase {
    std::int32_t version;
    std::vector<TDocBytes> chunks;
  };
  TDocBytes pluginSet = S("TPluginSet");
  pluginSet.push_back(7);
  const TCase cases[] = {
      {777,
       {ChunkOf(1040, pluginSet), ListHead(2), OldRecord(777, "TPlayableSlideShowObject", 1, {4000, -1, 0, ""}),
        OldRecord(777, "TPlayableSlideShowObject", 3, {2500, -1, 0, "x"})}},
      {1281,
       {ChunkOf(1040, pluginSet), ListHead(2), CurrentRecord("TPlayableSlideShowObject", 0, 1, {4000, -1, 0, ""}),
        CurrentRecord("TPlayableSlideShowObject", 2, 3, {2500, -1, 0, "x"})}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.version);
    const TToolRun run = Dump(Write("doc.qvs", Document(c.version, c.chunks)));
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    const std::string expected =
        "format 1281 version " + std::to_string(c.version) + " chunks 4\n" + ChunkLine(c.chunks, 0, " TPluginSet") +
        ChunkLine(c.chunks, 1) + ChunkLine(c.chunks, 2) + ChunkLine(c.chunks, 3) +
        "read 1\n"
        "objects 2\n"
        "TPlayableSlideShowObject {00000000-0000-0000-0000-000000000001} track 0 duration 4000 file -\n"
        "TPlayableSlideShowObject {00000000-0000-0000-0000-000000000003} track " +
        std::string(c.version < 1024 ? "0" : "2") + " duration 2500 file -\n" +
        "watermarks 0 on 0\n";
    EXPECT_EQ(run.Out, expected);
  }
}

// A record of a class this program does not know loses an object: the document is refused with the
// object's place and its class, in either layout.
TEST_F(QvsToolTest, ARecordOfAnUnknownClassIsNamedAndTheDocumentRefused) {
  TDocBytes pluginSet = S("TPluginSet");
  pluginSet.push_back(7);
  for (const std::int32_t version : {777, 1281}) {
    SCOPED_TRACE(version);
    const auto record = [&](const char* cls, std::uint8_t id, const TPlayableData& fields) {
      return version < 1024 ? OldRecord(version, cls, id, fields) : CurrentRecord(cls, 0, id, fields);
    };
    const std::string file =
        Write("doc.qvs", Document(version, {ChunkOf(1040, pluginSet), ListHead(3),
                                            record("TPlayableSlideShowObject", 1, {4000, -1, 0, ""}),
                                            record("TNobodyKnows", 2, {}),
                                            record("TPlayableSlideShowObject", 3, {2500, -1, 0, "x"})}));
    const TToolRun run = Dump(file);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "qvstool: " + file +
                           ": damaged: das Objekt 1 (gezählt ab 0) kann nicht gelesen werden: unbekannte Objektklasse "
                           "\"TNobodyKnows\"\n");
  }
}

TEST_F(QvsToolTest, DumpsAChapterTreeIndentedByLevel) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  auto* chapter = New<TParallelSlideShowObject>();
  show->Items()->AddObject(chapter);
  auto* placeholder = New<TDummySlideShowObject>();
  chapter->CreateItems()->AddObject(placeholder);
  placeholder->SetDuration(1500);
  auto* playable = New<TPlayableSlideShowObject>();
  chapter->GetItems()->AddObject(playable);
  playable->SetDuration(2500);
  playable->SetTrack(1);
  show->Items()->AddObject(New<TPlayableSlideShowObject>());
  std::vector<TSlideShowObject*> all;
  show->CollectObjects(all);
  for (std::size_t i = 0; i < all.size(); ++i) {
    TGUID guid;
    guid.D4[7] = static_cast<std::uint8_t>(i + 1);
    all[i]->SetItemGUID(guid);
  }
  const std::string file = (dir / "kapitel.qvs").string();
  ASSERT_TRUE(show->SaveToFile(file));
  const TToolRun run = Dump(file);
  EXPECT_EQ(run.Status, 0) << run.Err;
  const std::size_t objects = run.Out.find("read ");
  ASSERT_NE(objects, std::string::npos);
  EXPECT_EQ(run.Out.substr(objects),
            "read 1\n"
            "objects 4\n"
            "TParallelSlideShowObject {00000000-0000-0000-0000-000000000001} track 0 duration 2500 file -\n"
            "  TDummySlideShowObject {00000000-0000-0000-0000-000000000002} track 0 duration 1500 file -\n"
            "  TPlayableSlideShowObject {00000000-0000-0000-0000-000000000003} track 1 duration 2500 file -\n"
            "TPlayableSlideShowObject {00000000-0000-0000-0000-000000000004} track 0 duration 5000 file -\n"
            "watermarks 0 on 0\n");
}

TEST_F(QvsToolTest, AFileThatIsNoReadableDocumentGivesOneLineAndStatusOne) {
  const TDocBytes whole = Document(1281, {ListHead(1), CurrentRecord("TPlayableSlideShowObject", 0, 1, {})});
  const TDocBytes truncated(whole.begin(), whole.end() - 3);
  fs::create_directories(dir / "ordner");
  struct TCase {
    std::string file;
    std::string message;
  };
  const TCase cases[] = {
      {Write("text.qvs", Bytes("48616C6C6F")), "damaged: "},
      {Write("settings.qvs", Document(256, {ChunkOf(257, {})}, 1287)),
       "not a slide-show document (format type 1287)"},
      {Write("old.qvs", Document(700, {ListHead(0)})), "document version 700 is too old"},
      {Write("truncated.qvs", truncated), "damaged: "},
      {(dir / "fehlt.qvs").string(), "no such file"},
      {(dir / "ordner").string(), "not a regular file"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    const TToolRun run = Dump(c.file);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "");
    const std::string prefix = "qvstool: " + c.file + ": " + c.message;
    EXPECT_EQ(run.Err.substr(0, prefix.size()), prefix);
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    EXPECT_EQ(run.Err.back(), '\n');
  }
  EXPECT_EQ(RunTool(dir, std::string(OST_QVSTOOL) + " list x").Status, 1);
}

TEST_F(QvsToolTest, CreateWritesOnePictureObjectPerPictureThatTheDocumentReadsBack) {
  const fs::path data = fs::path(OST_TEST_DATA_DIR) / "codecs";
  fs::create_directories(dir / "bilder");
  fs::copy_file(data / "jpeg_baseline.jpg", dir / "bilder" / "Strand.jpg");
  fs::copy_file(data / "gif_transparent.gif", dir / "Düne.gif");
  const std::string outside = (data / "bmp24.bmp").string();
  const std::string out = (dir / "liste.qvs").string();
  const TToolRun run = RunTool(dir, std::string(OST_QVSTOOL) + " create liste.qvs bilder/Strand.jpg '" +
                                        (dir / "Düne.gif").string() + "' '" + outside + "'");
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out + run.Err, "");

  // The document class reads the list: the pictures in order, inside the list's folder by relative
  // names, the others by their full names, every setting at its default. The document set holds the
  // metadata kinds as the tool has them, so that the file information it stored reads back.
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  ASSERT_EQ(show->LoadFromFile(out), kShowReadDocument);
  show->SetFileName(out);
  const std::vector<std::string> names = {"bilder/Strand.jpg", "Düne.gif", fs::path(outside).lexically_normal().string()};
  ASSERT_EQ(show->Items()->GetCount(), 3);
  TOwned<TExtPicSlideShowObject> fresh = MakeOwned<TExtPicSlideShowObject>();
  for (int i = 0; i < 3; ++i) {
    auto* object = dynamic_cast<TPictureSlideShowObject*>(show->Items()->Item(i));
    ASSERT_NE(object, nullptr) << i;
    TExtPicSlideShowObjectComponent* picture = object->PicturePart();
    EXPECT_EQ(picture->GetStoredFileName(), names[static_cast<std::size_t>(i)]);
    EXPECT_TRUE(fs::exists(picture->GetFileName())) << picture->GetFileName();
    EXPECT_EQ(picture->GetFitMode(), fresh->GetFitMode());
    EXPECT_EQ(picture->GetAlignment(), fresh->GetAlignment());
    EXPECT_EQ(picture->GetPrescaleMode(), fresh->GetPrescaleMode());
    EXPECT_EQ(object->GetDuration(), show->GetDefaultObjectDuration());
    EXPECT_EQ(object->TextPart()->GetText(), "") << "no caption asked for";
    EXPECT_FALSE(object->SoundPart()->HasSoundFile());
  }

  // Saved again by a writer of the same name and version, the document keeps every byte.
  const TDocumentWriterInfo saved = DocumentWriterInfo();
  DocumentWriterInfo() = {"3.6.07", "Plenwick", "Ostrevan"};
  const std::string again = (dir / "wieder.qvs").string();
  const bool written = show->SaveToFile(again);
  DocumentWriterInfo() = saved;
  ASSERT_TRUE(written);
  EXPECT_EQ(ReadFileText(again), ReadFileText(out));

  const TToolRun dump = Dump(out);
  EXPECT_EQ(dump.Status, 0) << dump.Err;
  const std::size_t objects = dump.Out.find("objects ");
  ASSERT_NE(objects, std::string::npos);
  std::vector<std::string> lines;
  std::istringstream in(dump.Out.substr(objects));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 5u) << dump.Out;
  EXPECT_EQ(lines[0], "objects 3");
  EXPECT_EQ(lines[4], "watermarks 0 on 0");
  for (int i = 0; i < 3; ++i) {
    const std::string& line = lines[static_cast<std::size_t>(i) + 1];
    EXPECT_EQ(line.rfind("TPictureSlideShowObject {", 0), 0u) << line;
    EXPECT_NE(line.find(" duration 5000 file " + names[static_cast<std::size_t>(i)] +
                        " combined 0 fit 0 align 0 rect 0 0 1 1 panzoom 1 0:0.5,0.5,1,1,0 caption text \"\" placement 3"),
              std::string::npos)
        << line;
  }
}

// Captions go into the picture objects' caption parts, which the listing shows and the list reads back.
TEST_F(QvsToolTest, CreateGivesEveryPictureACaption) {
  const TToolRun run =
      RunTool(dir, std::string(OST_QVSTOOL) + " create --caption 'Am Meer' liste.qvs '|Strand.jpg' '|Berg.png'");
  ASSERT_EQ(run.Status, 0) << run.Err;
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  const std::string out = (dir / "liste.qvs").string();
  ASSERT_EQ(show->LoadFromFile(out), kShowReadDocument);
  ASSERT_EQ(show->Items()->GetCount(), 2);
  for (int i = 0; i < 2; ++i) {
    auto* picture = dynamic_cast<TPictureSlideShowObject*>(show->Items()->Item(i));
    ASSERT_TRUE(picture) << i;
    EXPECT_EQ(picture->TextPart()->GetWideText(), "Am Meer");
    EXPECT_EQ(picture->TextPart()->GetPlacement(), kPlacementBottom);
    // The text a page shows as the picture's caption.
    EXPECT_EQ(GetDisplayText(Ref<IInterface>(picture->ObjectInterface())), "Am Meer");
  }
  const TToolRun dump = Dump(out);
  ASSERT_EQ(dump.Status, 0) << dump.Err;
  std::size_t texts = 0;
  for (std::size_t at = dump.Out.find("TPictureSlideShowObject {"); at != std::string::npos;
       at = dump.Out.find("TPictureSlideShowObject {", at + 1)) {
    const std::string line = dump.Out.substr(at, dump.Out.find('\n', at) - at);
    EXPECT_NE(line.find(" caption text \"Am Meer\" placement 2 in TSimpleZoomVectorTextEffect/2000 out -"),
              std::string::npos)
        << line;
    ++texts;
  }
  EXPECT_EQ(texts, 2u) << dump.Out;
  // Saved again, the list keeps every byte: the captions round-trip.
  const std::string again = (dir / "wieder.qvs").string();
  const TDocumentWriterInfo saved = DocumentWriterInfo();
  DocumentWriterInfo() = {"3.6.07", "Plenwick", "Ostrevan"};
  const bool written = show->SaveToFile(again);
  DocumentWriterInfo() = saved;
  ASSERT_TRUE(written);
  EXPECT_EQ(ReadFileText(again), ReadFileText(out));
  // A caption without a list or pictures is a usage error.
  EXPECT_EQ(RunTool(dir, std::string(OST_QVSTOOL) + " create --caption X liste2.qvs").Status, 1);
  EXPECT_FALSE(fs::exists(dir / "liste2.qvs"));
}

// --music fills the list's background music in order; the list saves, loads and saves to the same
// bytes, and the listing shows the music and the sound objects.
TEST_F(QvsToolTest, CreateFillsTheBackgroundMusicAndDumpShowsMusicAndSoundObjects) {
  fs::create_directories(dir / "musik");
  WriteSineWav((dir / "musik" / "eins.wav").string(), 440, 0.25);
  WriteSineWav((dir / "zwei.wav").string(), 440, 0.5);
  const TToolRun run = RunTool(
      dir, std::string(OST_QVSTOOL) + " create --music musik/eins.wav --caption Hallo --music '" +
               (dir / "zwei.wav").string() + "' liste.qvs '|Strand.jpg'");
  ASSERT_EQ(run.Status, 0) << run.Err;
  const std::string out = (dir / "liste.qvs").string();
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  ASSERT_EQ(show->LoadFromFile(out), kShowReadDocument);
  EXPECT_EQ(show->Items()->GetCount(), 1);
  TMusicPlayList* list = show->MusicProperties()->PlayList();
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->Item(0)->FileName, "musik/eins.wav");
  EXPECT_EQ(list->Item(1)->FileName, "zwei.wav");
  const TDocumentWriterInfo saved = DocumentWriterInfo();
  DocumentWriterInfo() = {"3.6.07", "Plenwick", "Ostrevan"};
  const std::string again = (dir / "wieder.qvs").string();
  bool written = show->SaveToFile(again);
  ASSERT_TRUE(written);
  EXPECT_EQ(ReadFileText(again), ReadFileText(out));

  // A sound object joins the list, stored beside it (no sound system here: its length stays unknown,
  // so it takes the default duration less its offset, plus the music fades).
  auto* sound = New<TSoundSlideShowObject>();
  show->Items()->AddObject(sound);
  sound->SetSoundFileForced("musik/eins.wav", false);
  sound->SetStartOffset(40);
  sound->SetTrack(2);
  written = show->SaveToFile(again);
  DocumentWriterInfo() = saved;
  ASSERT_TRUE(written);
  fs::remove(dir / "zwei.wav");
  const TToolRun dump = Dump(again);
  ASSERT_EQ(dump.Status, 0) << dump.Err;
  EXPECT_NE(dump.Out.find(" track 2 duration 5560 file musik/eins.wav sound length -1 offset 40 fadetime 1000 "
                          "endmode 1 volume 255 fromsound 1 fademusic 1\n"),
            std::string::npos)
      << dump.Out;
  EXPECT_NE(dump.Out.find("\nmusic on 1 allowed 1 loop 1 volume 255 fadeout 2000 objectfade 300 objectvolume 40 items 2\n"
                          "  item musik/eins.wav volume 255 in 0 out 0 fadein 0 fadeout 0 gap 1000 delay 0 length -2\n"
                          "  item zwei.wav (not found) volume 255 in 0 out 0 fadein 0 fadeout 0 gap 1000 delay 0 length -2\n"),
            std::string::npos)
      << dump.Out;

  // Music that is missing or no sound is refused with one line, and nothing is written.
  std::ofstream(dir / "kaputt.wav") << "kein Klang";
  for (const char* bad : {"fehlt.wav", "kaputt.wav", "musik"}) {
    SCOPED_TRACE(bad);
    const TToolRun refused =
        RunTool(dir, std::string(OST_QVSTOOL) + " create --music " + bad + " neu.qvs '|Strand.jpg'");
    EXPECT_EQ(refused.Status, 1);
    EXPECT_EQ(refused.Err.rfind(std::string("qvstool: ") + bad + ": ", 0), 0u) << refused.Err;
    EXPECT_EQ(std::count(refused.Err.begin(), refused.Err.end(), '\n'), 1);
    EXPECT_FALSE(fs::exists(dir / "neu.qvs"));
  }
  EXPECT_EQ(RunTool(dir, std::string(OST_QVSTOOL) + " create --music").Status, 1);
}

// A watermark given to create is stored with the list, switched on, and listed by dump.
TEST_F(QvsToolTest, CreateAddsAWatermarkThatDumpLists) {
  const TToolRun run = RunTool(
      dir, std::string(OST_QVSTOOL) + " create --watermark '|Logo.png' --caption Hallo liste.qvs '|Strand.jpg'");
  ASSERT_EQ(run.Status, 0) << run.Err;
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  const std::string out = (dir / "liste.qvs").string();
  ASSERT_EQ(show->LoadFromFile(out), kShowReadDocument);
  ASSERT_EQ(show->Items()->GetCount(), 1) << "the picture object with its caption";
  TWatermarkProperties* watermarks = show->WatermarkProperties();
  ASSERT_EQ(watermarks->GetCount(), 1);
  EXPECT_TRUE(watermarks->WatermarksOn);
  EXPECT_EQ(watermarks->Item(0)->FileName, "|Logo.png");
  EXPECT_EQ(watermarks->Item(0)->Corner, kCornerTopRight);

  const TToolRun dump = Dump(out);
  ASSERT_EQ(dump.Status, 0) << dump.Err;
  const std::size_t at = dump.Out.find("watermarks ");
  ASSERT_NE(at, std::string::npos) << dump.Out;
  EXPECT_EQ(dump.Out.substr(at),
            "watermarks 1 on 1\n"
            "watermark file |Logo.png corner 1 start 0 duration 10000 enabled 1\n");

  // Saved again, the list keeps every byte.
  const std::string again = (dir / "wieder.qvs").string();
  const TDocumentWriterInfo saved = DocumentWriterInfo();
  DocumentWriterInfo() = {"3.6.07", "Plenwick", "Ostrevan"};
  const bool written = show->SaveToFile(again);
  DocumentWriterInfo() = saved;
  ASSERT_TRUE(written);
  EXPECT_EQ(ReadFileText(again), ReadFileText(out));

  // A watermark that is no picture, a repeated option or one without its value is refused.
  struct TCase {
    const char* args;
    const char* why;
  };
  for (const TCase& c : {TCase{"--watermark notes.txt l.qvs '|Strand.jpg'", "no picture format"},
                         TCase{"--watermark '|A.png' --watermark '|B.png' l.qvs '|Strand.jpg'", "given twice"},
                         TCase{"--watermark l.qvs", "no value and no pictures"}}) {
    const TToolRun refused = RunTool(dir, std::string(OST_QVSTOOL) + " create " + c.args);
    EXPECT_EQ(refused.Status, 1) << c.why;
    EXPECT_FALSE(fs::exists(dir / "l.qvs")) << c.why;
  }
}

// The show's own player settings given to create are stored with the list as a property set of
// their own, read back by the document and listed by dump; a list made without them stores none.
// Saved again, such a list keeps every byte.
TEST_F(QvsToolTest, CreateStoresThePlayersSettingsThatDumpLists) {
  struct TCase {
    const char* options;
    const char* line;  // dump's last line, "" when the list stores no player settings
  };
  for (const TCase& c : {TCase{"", ""},
                         TCase{"--lookahead 1500", "player lookahead 1500 currentonly 0 workerlookahead 30000\n"},
                         TCase{"--current-only --worker-lookahead 0 --lookahead 86400000",
                               "player lookahead 86400000 currentonly 1 workerlookahead 0\n"}}) {
    SCOPED_TRACE(c.options);
    const std::string out = (dir / "liste.qvs").string();
    const TToolRun run = RunTool(dir, std::string(OST_QVSTOOL) + " create " + c.options + " liste.qvs '|Strand.jpg'");
    ASSERT_EQ(run.Status, 0) << run.Err;
    const TToolRun dump = Dump(out);
    ASSERT_EQ(dump.Status, 0) << dump.Err;
    const std::size_t at = dump.Out.find("watermarks 0 on 0\n");
    ASSERT_NE(at, std::string::npos) << dump.Out;
    EXPECT_EQ(dump.Out.substr(at), std::string("watermarks 0 on 0\n") + c.line);
    EXPECT_EQ(dump.Out.find("TSlideShowPlayerProperties") != std::string::npos, *c.line != 0) << dump.Out;

    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    ASSERT_EQ(show->LoadFromFile(out), kShowReadDocument);
    EXPECT_EQ(show->PlayerProperties() != nullptr, *c.line != 0);
    const std::string again = (dir / "wieder.qvs").string();
    const TDocumentWriterInfo saved = DocumentWriterInfo();
    DocumentWriterInfo() = {"3.6.07", "Plenwick", "Ostrevan"};
    const bool written = show->SaveToFile(again);
    DocumentWriterInfo() = saved;
    ASSERT_TRUE(written);
    EXPECT_EQ(ReadFileText(again), ReadFileText(out));
  }

  // A time out of range or no number, an option given twice or without its value: refused.
  fs::remove(dir / "liste.qvs");
  for (const char* args : {"--lookahead -1 l.qvs '|Strand.jpg'", "--lookahead 86400001 l.qvs '|Strand.jpg'",
                           "--worker-lookahead zehn l.qvs '|Strand.jpg'", "--lookahead 5 --lookahead 6 l.qvs '|Strand.jpg'",
                           "--current-only --current-only l.qvs '|Strand.jpg'", "--bunt l.qvs '|Strand.jpg'",
                           "--lookahead l.qvs"}) {
    const TToolRun refused = RunTool(dir, std::string(OST_QVSTOOL) + " create " + args);
    EXPECT_EQ(refused.Status, 1) << args;
    EXPECT_EQ(std::count(refused.Err.begin(), refused.Err.end(), '\n'), 1) << args << ": " << refused.Err;
    EXPECT_FALSE(fs::exists(dir / "l.qvs")) << args;
  }
}

// A list packed together with its pictures names them as package entries, which need not exist yet.
TEST_F(QvsToolTest, CreateStoresPackageEntriesAsTheyStand) {
  const TToolRun run = RunTool(dir, std::string(OST_QVSTOOL) + " create liste.qvs '|Strand.jpg' '|Berg im Schnee.png'");
  ASSERT_EQ(run.Status, 0) << run.Err;
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  ASSERT_EQ(show->LoadFromFile((dir / "liste.qvs").string()), kShowReadDocument);
  ASSERT_EQ(show->Items()->GetCount(), 2);
  const char* names[] = {"|Strand.jpg", "|Berg im Schnee.png"};
  for (int i = 0; i < 2; ++i) {
    auto* picture = dynamic_cast<TPictureSlideShowObject*>(show->Items()->Item(i));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetStoredFileName(), names[i]);
  }
}

TEST_F(QvsToolTest, CreateRefusesBadInputWithOneLineAndWritesNothing) {
  const fs::path data = fs::path(OST_TEST_DATA_DIR) / "codecs";
  const std::string good = (data / "jpeg_baseline.jpg").string();
  fs::create_directories(dir / "ordner");
  std::ofstream(dir / "notiz.txt") << "kein Bild";
  struct TCase {
    std::string args;
    std::string culprit;  // what the message names
    std::string message;
  };
  const TCase cases[] = {
      {"out.qvs '" + good + "' fehlt.jpg", "fehlt.jpg", "no such file"},
      {"out.qvs ordner", "ordner", "not a regular file"},
      {"out.qvs notiz.txt", "notiz.txt", "not a picture format this program reads"},
      {"ordner '" + good + "'", "ordner", "is a folder"},
      {"fehlt/out.qvs '" + good + "'", "fehlt/out.qvs",
       "cannot be written: Datei \"fehlt/out.qvs\" kann nicht erstellt werden. " + std::string(std::strerror(ENOENT))},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.args);
    const auto before = SnapshotFolder(dir);
    const TToolRun run = RunTool(dir, std::string(OST_QVSTOOL) + " create " + c.args);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "qvstool: " + c.culprit + ": " + c.message + "\n");
    EXPECT_EQ(SnapshotFolder(dir), before);
  }
  EXPECT_EQ(RunTool(dir, std::string(OST_QVSTOOL) + " create out.qvs").Status, 1);
  // Package entries are checked by their format only.
  for (const char* entry : {"'|notiz.txt'", "'|'"}) {
    const TToolRun run = RunTool(dir, std::string(OST_QVSTOOL) + " create out.qvs " + entry);
    EXPECT_EQ(run.Status, 1) << entry;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
  }
  EXPECT_FALSE(fs::exists(dir / "out.qvs"));
}

// Frames are named prefix + time + ".png": a list or a picture of the list can have such a name.
// Such a run is refused before any frame is written, whichever name or link leads to the file.
TEST_F(QvsToolTest, FramesRefuseToWriteOverTheListOrItsPictures) {
  const std::string qvs = OST_QVSTOOL;
  const std::string good = (fs::path(OST_TEST_DATA_DIR) / "codecs" / "jpeg_baseline.jpg").string();
  ASSERT_EQ(RunTool(dir, qvs + " create l0.png '" + good + "'").Status, 0);
  // A picture of a list named as a frame would be: the list's own frame at 0 ms.
  ASSERT_EQ(RunTool(dir, qvs + " frames l0.png 64x48 0 out-").Status, 0);
  ASSERT_EQ(RunTool(dir, qvs + " create pic.qvs out-0.png").Status, 0);
  fs::create_symlink("out-0.png", dir / "via-0.png");
  fs::create_hard_link(dir / "out-0.png", dir / "hard-0.png");
  fs::create_symlink("l0.png", dir / "ln-0.png");
  struct TCase {
    std::string args, output;
  } const cases[] = {
      {"l0.png 64x48 0 l", "l0.png"},
      {"l0.png 64x48 0 ln-", "ln-0.png"},
      {"pic.qvs 64x48 0 out-", "out-0.png"},
      // The refused frame comes last in time: no frame before it is written either.
      {"pic.qvs 64x48 1000,0 out-", "out-0.png"},
      {"pic.qvs 64x48 0 via-", "via-0.png"},
      {"pic.qvs 64x48 0 hard-", "hard-0.png"},
  };
  const auto before = SnapshotFolder(dir);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.args);
    const TToolRun run = RunTool(dir, qvs + " frames " + c.args);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "qvstool: " + c.output + ": it is one of the input files\n");
    EXPECT_EQ(SnapshotFolder(dir), before);
  }
}

// A disk that fills up while the list is written (a file-size limit of one block, its signal ignored,
// so that the writes past it fail as on a full disk): the save is refused with one line, and neither
// the list nor its temporary file is left. The tracks of every picture are written on the way.
TEST_F(QvsToolTest, CreateOnADiskThatFillsUpIsRefusedAndLeavesNothing) {
  std::string command = "sh -c \"trap '' XFSZ; ulimit -f 1; exec " + std::string(OST_QVSTOOL) + " create voll.qvs";
  for (int i = 0; i < 40; ++i) command += " '|Bild" + std::to_string(i) + ".jpg'";
  command += "\"";
  const auto before = SnapshotFolder(dir);
  const TToolRun run = RunTool(dir, command);
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out, "");
  // One line: the file, then the system's reason.
  EXPECT_EQ(run.Err.rfind("qvstool: voll.qvs: cannot be written", 0), 0u) << run.Err;
  EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
  EXPECT_EQ(SnapshotFolder(dir), before);
}

// The whole-document rules, one damage each: the header's count and size, lists cut short or
// counting too few, bytes no chunk accounts for. Each is refused with the reason in one line.
TEST_F(QvsToolTest, DocumentsThatAreNotWholeAreDamaged) {
  const std::vector<TDocBytes> chunks = {ListHead(2), CurrentRecord("TPlayableSlideShowObject", 0, 1, {}),
                                         CurrentRecord("TPlayableSlideShowObject", 0, 2, {})};
  const TDocBytes whole = Document(1281, chunks);
  const auto withWord = [&](std::size_t at, std::int32_t value) {
    TDocBytes b = whole;
    const TDocBytes word = I32(value);
    std::copy(word.begin(), word.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
  };
  TDocBytes trailing = whole;
  Put(trailing, Bytes("00000000"));
  const auto size = static_cast<std::int32_t>(whole.size());
  struct TCase {
    const char* why;
    TDocBytes bytes;
  };
  const TCase cases[] = {
      {"no chunks counted", withWord(16, 0)},
      {"a negative count", withWord(16, -2147483645)},
      {"a count above the chunks", withWord(16, 4)},
      {"a count below the chunks", withWord(16, 2)},
      {"a size above the file", withWord(24, size + 1)},
      {"a size below the file", withWord(24, size - 1)},
      {"bytes after the chunks", trailing},
      {"a list counting more objects than follow", Document(1281, {ListHead(3), chunks[1], chunks[2]})},
      {"a list counting fewer objects than follow", Document(1281, {ListHead(1), chunks[1], chunks[2]})},
  };
  ASSERT_EQ(Dump(Write("whole.qvs", whole)).Status, 0);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string file = Write("doc.qvs", c.bytes);
    const TToolRun run = Dump(file);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err.rfind("qvstool: " + file + ": damaged: ", 0), 0u) << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
  }
}

// Mutants of a list the tool wrote itself: cut at every length, header and chunk words changed. The
// reader takes each as whole only when it is the document as written (a change that cancels out);
// the tool then exits 0, and otherwise 1 with one line that names the file.
TEST_F(QvsToolTest, MutantsOfItsOwnDocumentsAreWholeOrRefused) {
  const fs::path data = fs::path(OST_TEST_DATA_DIR) / "codecs";
  fs::copy_file(data / "jpeg_baseline.jpg", dir / "Strand.jpg");
  fs::copy_file(data / "gif_transparent.gif", dir / "Düne.gif");
  ASSERT_EQ(RunTool(dir, std::string(OST_QVSTOOL) + " create liste.qvs Strand.jpg Düne.gif '|Berg.png'").Status, 0);
  const std::string text = ReadFileText(dir / "liste.qvs");
  const TDocBytes original(text.begin(), text.end());

  // Where the words lie: the header's count (16) and size (4, 24), each top-level chunk's size word
  // and the list head's count, found by walking the chunks independently of the stream classes.
  std::vector<std::size_t> words = {4, 16, 24};
  for (std::size_t pos = 32; pos + 12 <= original.size();) {
    std::int32_t id, chunkSize;
    std::memcpy(&id, original.data() + pos + 4, 4);
    std::memcpy(&chunkSize, original.data() + pos + 8, 4);
    words.push_back(pos + 8);
    if (id == 1026) words.push_back(pos + 12);
    ASSERT_GE(chunkSize, 12);
    pos += static_cast<std::size_t>(chunkSize);
  }
  std::vector<TDocBytes> mutants;
  for (std::size_t length = 0; length < original.size(); ++length)
    mutants.emplace_back(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(length));
  for (const std::size_t at : words)
    for (const std::int64_t delta : {-1000000, -13, -4, -2, -1, 1, 2, 4, 12, 13, 1000000}) {
      TDocBytes b = original;
      std::int32_t value;
      std::memcpy(&value, b.data() + at, 4);
      value = static_cast<std::int32_t>(value + delta);
      std::memcpy(b.data() + at, &value, 4);
      mutants.push_back(b);
    }
  for (const std::size_t at : words)
    for (const std::int32_t value : {0, -1, INT32_MIN, INT32_MAX}) {
      TDocBytes b = original;
      std::memcpy(b.data() + at, &value, 4);
      mutants.push_back(b);
    }
  ASSERT_GE(mutants.size(), 1000u);

  std::size_t whole = 0;
  // Every mutant is read in-process; about 25 of them, spread over the kinds, also go through the
  // tool (each run starts a process, which is what takes the time here).
  const std::size_t sampleStep = std::max<std::size_t>(1, mutants.size() / 25);
  std::vector<std::size_t> sample;
  for (std::size_t i = 0; i < mutants.size(); ++i) {
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    TMemoryStream memory;
    if (!mutants[i].empty()) memory.WriteBuffer(mutants[i].data(), static_cast<std::int32_t>(mutants[i].size()));
    memory.SetPosition(0);
    const bool read = (show->LoadFromStream(memory) & kShowReadDocument) != 0;
    // Size32 is not read by documents with the 64-bit size, so it alone may change.
    const bool same = mutants[i].size() == original.size() &&
                      std::equal(original.begin() + 8, original.end(), mutants[i].begin() + 8) &&
                      std::equal(original.begin(), original.begin() + 4, mutants[i].begin());
    EXPECT_EQ(read, same) << "mutant " << i;
    if (read) ++whole;
    if (i % sampleStep == 0 || (read && whole <= 2)) sample.push_back(i);
  }
  EXPECT_GE(whole, 1u) << "the unchanged header word is among the mutants";

  // The tool itself, on a sample.
  for (const std::size_t i : sample) {
    const std::string file = Write("mutant.qvs", mutants[i]);
    const TToolRun run = Dump(file);
    const bool same = mutants[i].size() == original.size() && std::equal(original.begin() + 8, original.end(), mutants[i].begin() + 8);
    if (same) {
      EXPECT_EQ(run.Status, 0) << "mutant " << i << ": " << run.Err;
      continue;
    }
    EXPECT_EQ(run.Status, 1) << "mutant " << i;
    EXPECT_EQ(run.Out, "") << "mutant " << i;
    EXPECT_EQ(run.Err.rfind("qvstool: " + file + ": ", 0), 0u) << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
  }
}

TEST_F(QvsToolTest, StoredNamesReachTheListingEscaped) {
  // A picture name with a terminal title sequence and a forged line.
  const std::string forged = "a\x1B]0;owned\x07\nTPlayableSlideShowObject {x} track 0.jpg";
  TDocBytes set = S("TSlide\x1B[2JShow");
  const std::string file = Write("doc.qvs", Document(1281, {ChunkOf(1040, set), ListHead(0)}));
  const TToolRun run = Dump(file);
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out.find('\x1B'), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("TSlide\\x1B[2JShow"), std::string::npos) << run.Out;

  // Through create, which stores what it is given.
  fs::copy_file(fs::path(OST_TEST_DATA_DIR) / "codecs" / "jpeg_baseline.jpg", dir / forged);
  ASSERT_EQ(RunTool(dir, std::string(OST_QVSTOOL) + " create liste.qvs \"$(printf 'a\\033]0;owned\\007\\nTPlayableSlideShowObject {x} track 0.jpg')\"").Status, 0);
  const TToolRun listed = Dump((dir / "liste.qvs").string());
  ASSERT_EQ(listed.Status, 0) << listed.Err;
  EXPECT_EQ(listed.Out.find('\x1B'), std::string::npos);
  EXPECT_EQ(listed.Out.find('\x07'), std::string::npos);
  EXPECT_NE(listed.Out.find("file a\\x1B]0;owned\\x07\\x0ATPlayableSlideShowObject {x} track 0.jpg"), std::string::npos)
      << listed.Out;
  const std::size_t objects = listed.Out.find("objects 1\n");
  const std::size_t watermarks = listed.Out.find("watermarks 0 on 0\n");
  ASSERT_NE(objects, std::string::npos);
  ASSERT_NE(watermarks, std::string::npos);
  EXPECT_EQ(std::count(listed.Out.begin() + static_cast<std::ptrdiff_t>(objects),
                       listed.Out.begin() + static_cast<std::ptrdiff_t>(watermarks), '\n'),
            2)
      << "one line for the one object";
}

TEST_F(QvsToolTest, PicturesAreCheckedByContentAndMarkedWhenMissing) {
  std::ofstream(dir / "fake.jpg") << "nur Text, kein Bild";
  const TToolRun fake = RunTool(dir, std::string(OST_QVSTOOL) + " create liste.qvs fake.jpg");
  EXPECT_EQ(fake.Status, 1);
  EXPECT_EQ(fake.Err.rfind("qvstool: fake.jpg: not a readable picture: ", 0), 0u) << fake.Err;
  EXPECT_EQ(std::count(fake.Err.begin(), fake.Err.end(), '\n'), 1) << fake.Err;
  EXPECT_FALSE(fs::exists(dir / "liste.qvs"));

  fs::create_directories(dir / "bilder");
  fs::copy_file(fs::path(OST_TEST_DATA_DIR) / "codecs" / "jpeg_baseline.jpg", dir / "bilder" / "Strand.jpg");
  fs::copy_file(fs::path(OST_TEST_DATA_DIR) / "codecs" / "jpeg_baseline.jpg", dir / "bilder" / "Fels.jpg");
  ASSERT_EQ(RunTool(dir, std::string(OST_QVSTOOL) + " create liste.qvs bilder/Strand.jpg bilder/Fels.jpg '|Berg.png'").Status, 0);
  fs::remove(dir / "bilder" / "Fels.jpg");
  // Run from another folder: the names are found beside the list, not in the current folder.
  fs::create_directories(dir / "anderswo");
  const TToolRun run = RunTool(dir / "anderswo", std::string(OST_QVSTOOL) + " dump ../liste.qvs");
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find(" file bilder/Strand.jpg combined 0 fit"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find(" file bilder/Fels.jpg (not found) combined 0 fit"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find(" file |Berg.png combined 0 fit"), std::string::npos) << run.Out;

  // The list names the program that wrote it.
  const std::string bytes = ReadFileText(dir / "liste.qvs");
  const std::size_t product = bytes.find("Plenwick");
  ASSERT_NE(product, std::string::npos);
  EXPECT_NE(bytes.find("Ostrevan", product), std::string::npos);
  EXPECT_LT(bytes.find("3.6.07"), product);
}

// Picture objects and the older composites, put together from the stored layout by the seed
// script of the document fuzz target, in the current layout and in the old ones, are listed with
// their captions and sounds.
TEST_F(QvsToolTest, DumpListsPictureObjectsAndCompositesOfEveryStoredVersion) {
  const fs::path corpus = fs::path(OST_TEST_DATA_DIR) / ".." / ".." / "fuzz" / "corpus" / "SlideShowDocumentFuzz";
  struct TCase {
    const char* seed;
    std::vector<std::string> lines;  // each found in the listing
  } cases[] = {
      {"pictures",
       {"objects 3\n",
        " duration 5600 file a.jpg (not found) combined 1 fit 0 align 0 rect 0 0 1 1 panzoom 1 0:0.5,0.5,1,1,0 "
        "caption text \"Am Strand\" "
        "placement 3 in - out - soundfile a.wav (not found) sound length -1",
        " duration 5000 file b.jpg (not found) combined 0 fit 0",
        "{00000000-0000-0000-0000-000000000009} track 0 duration 5000 file - combined 0"}},
      {"composite",
       {"objects 2\n",
        " caption \"Am Strand\" placement 3 show 1 soundfile a.wav (not found) length 2500 volume 200 fadetime 1500\n",
        " file b.jpg (not found) fit 0 align 0 rect 0 0 1 1 caption \"\" placement 3 show 1\n"}},
      {"composite769", {"objects 1\n", " caption \"Alt\" placement 3 show 1 soundfile alt.wav (not found) "
                                        "length 2500 volume 200 fadetime 1000\n"}},
      {"composite900", {"objects 1\n", " caption \"Alt\" placement 3 show 1 soundfile alt.wav (not found) "
                                        "length 2500 volume 200 fadetime 1500\n"}},
  };
  for (const TCase& c : cases) {
    const TToolRun run = Dump((corpus / c.seed).string());
    ASSERT_EQ(run.Status, 0) << c.seed << ": " << run.Err;
    EXPECT_NE(run.Out.find("read 1\n"), std::string::npos) << c.seed << ": every object read\n" << run.Out;
    for (const std::string& line : c.lines) EXPECT_NE(run.Out.find(line), std::string::npos) << c.seed << ": " << line << "\n" << run.Out;
  }
}

}  // namespace
}  // namespace ost
