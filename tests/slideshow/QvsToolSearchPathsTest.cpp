// Runs the built qvstool's frame export from another folder than the picture list's: the files the
// list names relative to itself (a particle object's pictures, a watermark) are found beside the
// list, and a file that lies only in the current folder is not taken.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DocumentSetFixture.h"
#include "imaging/effects/BitmapFXImp.h"
#include "persistence/metadata/MetaDataRegister.h"
#include "platform/codecs/PictureFormats.h"
#include "slideshow/ParticleSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using namespace test;

class QvsToolSearchPathsTest : public TDocumentSetTest {
 protected:
  void SetUp() override {
    TDocumentSetTest::SetUp();
    // The objects written here are made as the program makes them.
    const fs::path root = fs::temp_directory_path() / ("qvspaths-" + CreateGUID().ToString());
    list = root / "liste";
    elsewhere = root / "anderswo";
    fs::create_directories(list);
    fs::create_directories(elsewhere);
  }
  void TearDown() override {
    fs::remove_all(list.parent_path());
    TDocumentSetTest::TearDown();
  }
  static void WritePicture(const fs::path& file, TColor32 color, int width, int height) {
    std::vector<TColor32> pixels(static_cast<std::size_t>(width) * height, color);
    CreateGraphicByExtension(file.string())->SaveToFile(file.string(), {pixels.data(), width, height});
  }
  static TPixelBuffer Read(const fs::path& file) {
    TPixelBuffer pixels;
    LoadGraphicByExtension(TPictureSource::FromFile(file.string()), file.string(), pixels);
    return pixels;
  }
  // The tool run in the other folder, the list named by its full path.
  TToolRun RunElsewhere(const std::string& args) {
    return RunTool(elsewhere, std::string(OST_QVSTOOL) + " " + args);
  }

  fs::path list, elsewhere;
};

int CountNear(const TPixelBuffer& frame, TColor32 color) {
  int count = 0;
  for (int y = 0; y < frame.Height(); ++y)
    for (int x = 0; x < frame.Width(); ++x) {
      const TColor32 p = frame.Pixel(x, y);
      bool near = true;
      for (int shift : {0, 8, 16}) near = near && std::abs(int((p >> shift) & 0xFF) - int((color >> shift) & 0xFF)) < 40;
      count += near ? 1 : 0;
    }
  return count;
}

TEST_F(QvsToolSearchPathsTest, AWatermarkBesideTheListIsFoundFromAnotherFolder) {
  WritePicture(list / "rot.png", 0xFFE01010, 160, 120);
  WritePicture(list / "blau.png", 0xFF1010E0, 160, 120);
  const TToolRun created = RunTool(list, std::string(OST_QVSTOOL) + " create --watermark blau.png mit.qvs rot.png");
  ASSERT_EQ(created.Status, 0) << created.Err;
  const TToolRun run = RunElsewhere("frames " + (list / "mit.qvs").string() + " 320x240 2500 w-");
  ASSERT_EQ(run.Status, 0) << run.Err;
  const TPixelBuffer frame = Read(elsewhere / "w-2500.png");
  ASSERT_EQ(frame.Width(), 320);
  // The picture fills the output in red; the watermark's rectangle at the top right shows blue.
  EXPECT_GT(CountNear(frame, 0xFFE01010), 320 * 240 / 2);
  const TColor32 mark = frame.Pixel(280, 30);
  EXPECT_GT(int(mark & 0xFF), int((mark >> 16) & 0xFF) + 100) << std::hex << mark;
}

TEST_F(QvsToolSearchPathsTest, AParticleListsPicturesAreFoundBesideItNeverInTheCurrentFolder) {
  // White particles over the black output: one list names a picture beside it, the other one that
  // lies only in the folder the tool runs in.
  WritePicture(list / "stern.png", 0xFFFFFFFF, 16, 16);
  WritePicture(elsewhere / "nur-hier.png", 0xFFFFFFFF, 16, 16);
  for (const auto& [name, picture] : {std::pair<const char*, const char*>{"beside.qvs", "stern.png"},
                                      std::pair<const char*, const char*>{"cwd.qvs", "nur-hier.png"}}) {
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    auto* particles = New<TParticleSlideShowObject>();
    show->Items()->AddObject(particles);
    particles->SetFileName(picture);
    particles->SetCount(40);
    particles->SetSize(0.2f);
    particles->SetDuration(5000);
    ASSERT_TRUE(show->SaveToFile((list / name).string()));
  }
  const TToolRun beside = RunElsewhere("frames " + (list / "beside.qvs").string() + " 160x120 1000 b-");
  ASSERT_EQ(beside.Status, 0) << beside.Err;
  const TToolRun cwd = RunElsewhere("frames " + (list / "cwd.qvs").string() + " 160x120 1000 c-");
  ASSERT_EQ(cwd.Status, 0) << cwd.Err;
  EXPECT_GT(CountNear(Read(elsewhere / "b-1000.png"), 0xFFFFFFFF), 50) << "the particles are drawn";
  EXPECT_EQ(CountNear(Read(elsewhere / "c-1000.png"), 0xFFFFFFFF), 0) << "no picture from the current folder";
}

}  // namespace
}  // namespace ost
