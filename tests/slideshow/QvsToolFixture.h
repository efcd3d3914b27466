// What the tests that run the built qvstool over lists share: the document set started as qvstool
// starts it, a folder of their own, pictures of one colour, lists written through the engine's
// classes, and the tool's runs in that folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DocumentSetFixture.h"
#include "platform/codecs/PictureFormats.h"
#include "slideshow/SlideShow.h"
#include "support/ToolRun.h"

namespace ost::test {

class TQvsToolTest : public TDocumentSetTest {
 protected:
  void SetUp() override {
    TDocumentSetTest::SetUp();
    dir = std::filesystem::temp_directory_path() / ("qvstool-" + CreateGUID().ToString());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    TDocumentSetTest::TearDown();
  }
  // A picture of one colour.
  void WritePicture(const std::string& name, TColor32 color, int width = 160, int height = 120) {
    std::vector<TColor32> pixels(static_cast<std::size_t>(width) * height, color);
    CreateGraphicByExtension(name)->SaveToFile((dir / name).string(), {pixels.data(), width, height});
  }
  TPixelBuffer Read(const std::string& name) {
    TPixelBuffer pixels;
    LoadGraphicByExtension(TPictureSource::FromFile((dir / name).string()), name, pixels);
    return pixels;
  }
  TToolRun Run(const std::string& args) { return RunTool(dir, std::string(OST_QVSTOOL) + " " + args); }
  // Writes a list to Name in the folder through the engine's classes; Fill adds the objects.
  void WriteShow(const std::string& name, const std::function<void(TSlideShow&)>& fill) {
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    fill(*show);
    EXPECT_TRUE(show->SaveToFile((dir / name).string())) << name;
  }

  std::filesystem::path dir;
};

}  // namespace ost::test
