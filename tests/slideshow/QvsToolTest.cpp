// Runs the built qvstool over documents written from the file layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DocumentBytes.h"
#include "../framework/ServicesFixture.h"
#include "imaging/effects/BitmapFXImp.h"
#include "platform/Types.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/DummySlideShowObject.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using namespace test;

class QvsToolTest : public TServicesTest {
 protected:
  void SetUp() override {
    TServicesTest::SetUp();
    dir = fs::temp_directory_path() / ("qvstool-" + CreateGUID().ToString());
    fs::create_directories(dir);
  }
  void TearDown() override {
    fs::remove_all(dir);
    TServicesTest::TearDown();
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
       {ChunkOf(1040, pluginSet), ListHead(3), OldRecord(777, "TPlayableSlideShowObject", 1, {4000, -1, 0, ""}),
        OldRecord(777, "TNobodyKnows", 2, {}), OldRecord(777, "TPlayableSlideShowObject", 3, {2500, -1, 0, "x"})}},
      {1281,
       {ChunkOf(1040, pluginSet), ListHead(3), CurrentRecord("TPlayableSlideShowObject", 0, 1, {4000, -1, 0, ""}),
        CurrentRecord("TNobodyKnows", 0, 2, {}), CurrentRecord("TPlayableSlideShowObject", 2, 3, {2500, -1, 0, "x"})}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.version);
    const TToolRun run = Dump(Write("doc.qvs", Document(c.version, c.chunks)));
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    const std::string expected =
        "format 1281 version " + std::to_string(c.version) + " chunks 5\n" + ChunkLine(c.chunks, 0, " TPluginSet") +
        ChunkLine(c.chunks, 1) + ChunkLine(c.chunks, 2) + ChunkLine(c.chunks, 3) + ChunkLine(c.chunks, 4) +
        "read 17\n"
        "objects 2\n"
        "TPlayableSlideShowObject {00000000-0000-0000-0000-000000000001} track 0 duration 4000 file -\n"
        "TPlayableSlideShowObject {00000000-0000-0000-0000-000000000003} track " +
        std::string(c.version < 1024 ? "0" : "2") + " duration 2500 file -\n";
    EXPECT_EQ(run.Out, expected);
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
            "TPlayableSlideShowObject {00000000-0000-0000-0000-000000000004} track 0 duration 5000 file -\n");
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
  // names, the others by their full names, every setting at its default.
  RegisterPicSlideShowObjectClasses();
  RegisterOnDemandInterface<IBitmapFXTree>(Ref<ICreator>(Make<TBitmapFXTreeCreator>()));
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  ASSERT_EQ(show->LoadFromFile(out), kShowReadDocument);
  show->SetFileName(out);
  const std::vector<std::string> names = {"bilder/Strand.jpg", "Düne.gif", fs::path(outside).lexically_normal().string()};
  ASSERT_EQ(show->Items()->GetCount(), 3);
  TOwned<TExtPicSlideShowObject> fresh = MakeOwned<TExtPicSlideShowObject>();
  for (int i = 0; i < 3; ++i) {
    auto* picture = dynamic_cast<TExtPicSlideShowObject*>(show->Items()->Item(i));
    ASSERT_NE(picture, nullptr) << i;
    EXPECT_EQ(picture->GetStoredFileName(), names[static_cast<std::size_t>(i)]);
    EXPECT_TRUE(fs::exists(picture->GetFileName())) << picture->GetFileName();
    EXPECT_EQ(picture->GetFitMode(), fresh->GetFitMode());
    EXPECT_EQ(picture->GetAlignment(), fresh->GetAlignment());
    EXPECT_EQ(picture->GetPrescaleMode(), fresh->GetPrescaleMode());
    EXPECT_EQ(picture->GetDuration(), show->GetDefaultObjectDuration());
  }

  // Saved again, the document keeps every byte.
  const std::string again = (dir / "wieder.qvs").string();
  ASSERT_TRUE(show->SaveToFile(again));
  EXPECT_EQ(ReadFileText(again), ReadFileText(out));

  const TToolRun dump = Dump(out);
  EXPECT_EQ(dump.Status, 0) << dump.Err;
  const std::size_t objects = dump.Out.find("objects ");
  ASSERT_NE(objects, std::string::npos);
  std::vector<std::string> lines;
  std::istringstream in(dump.Out.substr(objects));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u) << dump.Out;
  EXPECT_EQ(lines[0], "objects 3");
  for (int i = 0; i < 3; ++i) {
    const std::string& line = lines[static_cast<std::size_t>(i) + 1];
    EXPECT_EQ(line.rfind("TExtPicSlideShowObject {", 0), 0u) << line;
    EXPECT_NE(line.find(" duration 5000 file " + names[static_cast<std::size_t>(i)] + " fit 0 align 0 rect 0 0 1 1"),
              std::string::npos)
        << line;
  }
}

// A list packed together with its pictures names them as package entries, which need not exist yet.
TEST_F(QvsToolTest, CreateStoresPackageEntriesAsTheyStand) {
  const TToolRun run = RunTool(dir, std::string(OST_QVSTOOL) + " create liste.qvs '|Strand.jpg' '|Berg im Schnee.png'");
  ASSERT_EQ(run.Status, 0) << run.Err;
  RegisterPicSlideShowObjectClasses();
  RegisterOnDemandInterface<IBitmapFXTree>(Ref<ICreator>(Make<TBitmapFXTreeCreator>()));
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  ASSERT_EQ(show->LoadFromFile((dir / "liste.qvs").string()), kShowReadDocument);
  ASSERT_EQ(show->Items()->GetCount(), 2);
  const char* names[] = {"|Strand.jpg", "|Berg im Schnee.png"};
  for (int i = 0; i < 2; ++i) {
    auto* picture = dynamic_cast<TExtPicSlideShowObject*>(show->Items()->Item(i));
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
      {"fehlt/out.qvs '" + good + "'", "fehlt/out.qvs", "cannot be written"},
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

}  // namespace
}  // namespace ost
