// The tools start their sets through the start-up module and find there what their code asks for:
// the product information behind the product variables of captions that `qvstool frames` draws, and
// the sound system `qvstool sound` opens files with.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "desktop/ApplicationInfoImp.h"
#include "support/SoundFixtures.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using test::ReadFileText;
using test::RunTool;

class ToolWiringTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("wiring-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(fs::path(OST_TEST_DATA_DIR) / "codecs" / "jpeg_baseline.jpg", dir / "bild.jpg");
  }
  void TearDown() override { fs::remove_all(dir); }

  // The frame at 2.5 s of a list of one picture whose caption is Caption.
  std::string FrameWithCaption(const std::string& name, const std::string& caption) {
    const std::string qvstool = OST_QVSTOOL;
    EXPECT_EQ(RunTool(dir, qvstool + " create --caption '" + caption + "' " + name + ".qvs bild.jpg").Status, 0);
    const test::TToolRun run = RunTool(dir, qvstool + " frames " + name + ".qvs 320x240 2500 " + name + "-");
    EXPECT_EQ(run.Status, 0) << run.Err;
    return ReadFileText(dir / (name + "-2500.png"));
  }

  fs::path dir;
};

TEST_F(ToolWiringTest, FramesDrawTheProductVariablesOfACaption) {
  const Ref<TOstrevanApplicationInfo> product = Make<TOstrevanApplicationInfo>();
  const std::string expanded = product->GetCompanyName() + " " + product->GetProductName();
  const std::string withVariable = FrameWithCaption("variable", "%appname%");
  ASSERT_FALSE(withVariable.empty());
  EXPECT_EQ(withVariable, FrameWithCaption("text", expanded)) << "the caption shows " << expanded;
  // And not what a tool without the product information draws: the empty expansion.
  EXPECT_NE(withVariable, FrameWithCaption("empty", ""));
}

TEST_F(ToolWiringTest, SoundOpensItsFilesWithTheRegisteredSoundSystem) {
  test::WriteSineWav((dir / "ton.wav").string(), 440, 0.5, 44100);
  const test::TToolRun run = RunTool(dir, std::string(OST_QVSTOOL) + " sound ton.wav bild.jpg");
  EXPECT_EQ(run.Status, 1) << "the picture is no sound";
  EXPECT_EQ(run.Out.rfind("ton.wav length 500 channels ", 0), 0u) << run.Out;
  EXPECT_NE(run.Err.find("bild.jpg: no sound file this program can read"), std::string::npos) << run.Err;
}

}  // namespace
}  // namespace ost
