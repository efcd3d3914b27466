// Runs the built qvstool over documents written from the file layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DocumentBytes.h"
#include "../framework/ServicesFixture.h"
#include "platform/Types.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/DummySlideShowObject.h"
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

}  // namespace
}  // namespace ost
