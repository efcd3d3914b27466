// What the tests that run the built qvstool over lists share: the document set started as qvstool
// starts it, a folder of their own, pictures of one colour, lists written through the engine's
// classes, and the tool's runs in that folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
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
  // Runs qvstool with Args like Run and answers the tool's largest resident set in kB in
  // PeakKilobytes (0 when it was not told). A small parent (python3) starts the tool and reads the
  // figure once it has ended: a process forked from this test program would count the test
  // program's pages as its own. Under AddressSanitizer freed memory is handed back at once, as the
  // plain allocator does, instead of being held in quarantine.
  TToolRun RunMeasured(const std::string& args, long& peakKilobytes, int limitSeconds = 240) {
    TToolRun run = RunTool(dir,
                           "env ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0\" python3 -c '"
                           "import resource, subprocess, sys; status = subprocess.call(sys.argv[1:]); "
                           "print(\"peak\", resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss); "
                           "sys.exit(status)' " +
                               std::string(OST_QVSTOOL) + " " + args,
                           limitSeconds);
    peakKilobytes = 0;
    const std::size_t at = run.Out.rfind("peak ");
    if (at != std::string::npos && (at == 0 || run.Out[at - 1] == '\n')) {
      peakKilobytes = std::atol(run.Out.c_str() + at + 5);
      run.Out.erase(at);
    }
    return run;
  }
  // Writes a list to Name in the folder through the engine's classes; Fill adds the objects.
  void WriteShow(const std::string& name, const std::function<void(TSlideShow&)>& fill) {
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    fill(*show);
    EXPECT_TRUE(show->SaveToFile((dir / name).string())) << name;
  }

  std::filesystem::path dir;
};

}  // namespace ost::test
