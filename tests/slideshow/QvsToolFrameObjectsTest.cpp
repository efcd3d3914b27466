// Runs the built qvstool's frame export over lists whose objects draw more than one thing: the texts
// it lists for the captions that pictures carry in their own pictures, and the place of watermarks
// of every shape.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "QvsToolFixture.h"
#include "slideshow/PicTextSoundCompositeSlideShowObject.h"
#include "slideshow/PictureSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/TextSlideShowObjectComponent.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using namespace test;

using QvsToolFrameObjectsTest = TQvsToolTest;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// --texts lists every caption a frame shows, whichever object draws it: a text object of its own (a
// picture object whose parts play side by side), the older picture-text-sound composite that draws
// its caption into its picture, and a picture object marked combined, whose picture and caption
// merge into one collage. A caption switched off, or a composite whose picture cannot be drawn
// (only its placeholder shows), lists nothing.
TEST_F(QvsToolFrameObjectsTest, TextsListEveryCaptionWhicheverObjectDrawsIt) {
  WritePicture("rot.png", 0xFFE01010);
  WritePicture("gruen.png", 0xFF10E010);
  WriteShow("liste.qvs", [](TSlideShow& show) {
    const auto picture = [&](const char* file, const char* caption, bool combined) {
      auto* obj = New<TPictureSlideShowObject>();
      show.Items()->AddObject(obj);
      obj->SetFileName(file);
      obj->SetDuration(2000);
      obj->TextPart()->SetWideText(caption);
      obj->SetCombined(combined);
    };
    const auto composite = [&](const char* file, const char* caption, bool shown) {
      auto* obj = New<TPicTextSoundCompositeSlideShowObject>();
      show.Items()->AddObject(obj);
      obj->SetFileName(file);
      obj->SetDuration(2000);
      obj->SetTextString(caption);
      obj->SetShowCaption(shown);
    };
    picture("rot.png", "Eigener Text", false);
    composite("gruen.png", "Im Bild", true);
    picture("rot.png", "Zusammengefügt", true);
    composite("rot.png", "Ausgeschaltet", false);
    composite("fehlt.png", "Ohne Bild", true);
  });
  const TToolRun run = Run("frames --texts liste.qvs 320x240 1000,3000,5000,7000,9000 t-");
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(Lines(run.Out), (std::vector<std::string>{"1000 Eigener Text", "3000 Im Bild", "5000 Zusammengefügt"}))
      << run.Out;
}

// The default watermark (top right, 5 % margins, a box of 15 % of the output) at 960 x 540: its box
// spans columns 768 to 911 and rows 27 to 107. A picture keeps its proportions in the box and sits
// in its top right corner: a square one of 81 x 81 takes columns 831 to 911, a wide one the box's
// width, a tall one the box's height, each ending at column 911.
TEST_F(QvsToolFrameObjectsTest, AWatermarkOfAnyShapeSitsInTheCornerOfItsBox) {
  struct TCase {
    const char* name;
    int width, height;           // the watermark picture
    int left, top, right, bottom;  // the columns and rows it covers, both ends included
  };
  const TCase cases[] = {
      {"quadrat.png", 81, 81, 831, 27, 911, 107},
      {"breit.png", 160, 40, 768, 27, 911, 62},
      {"hoch.png", 27, 81, 885, 27, 911, 107},
      {"klein.png", 9, 9, 831, 27, 911, 107},
  };
  WritePicture("rot.png", 0xFFE01010);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    WritePicture(c.name, 0xFF1010E0, c.width, c.height);
    ASSERT_EQ(Run(std::string("create --watermark ") + c.name + " liste.qvs rot.png").Status, 0);
    const TToolRun run = Run("frames liste.qvs 960x540 2500 w-");
    ASSERT_EQ(run.Status, 0) << run.Err;
    const TPixelBuffer frame = Read("w-2500.png");
    ASSERT_EQ(frame.Width(), 960);
    // The watermark's pixels are those the blue picture shows through: blue above red.
    int left = frame.Width(), top = frame.Height(), right = -1, bottom = -1;
    for (int y = 0; y < frame.Height(); ++y)
      for (int x = 0; x < frame.Width(); ++x) {
        const TColor32 p = frame.Pixel(x, y);
        if ((p & 0xFF) <= ((p >> 16) & 0xFF)) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(top, c.top);
    EXPECT_EQ(right, c.right);
    EXPECT_EQ(bottom, c.bottom);
  }
}

}  // namespace
}  // namespace ost
