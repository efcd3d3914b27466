#include "persistence/VideoImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ost {
namespace {

TEST(VideoImageTest, RegistersTheVideoFormatsAndRemovesThemAgain) {
  InitVideoImageModule();
  for (const char* name : {"a.avi", "b.MOV", "c.mpg", "d.mpeg", "e.wmv"})
    EXPECT_EQ(FindPictureClass(name), TVideoImage::StaticClass()) << name;
  FinalizeVideoImageModule();
  for (const char* name : {"a.avi", "b.MOV", "c.mpg", "d.mpeg", "e.wmv"}) EXPECT_EQ(FindPictureClass(name), nullptr);
  EXPECT_NE(FindPictureClass("f.jpg"), nullptr) << "the other formats stay";
}

// No video player here: loading a video as a picture fails with a message that says so, and leaves no
// old pixels behind.
TEST(VideoImageTest, LoadingAStillFailsClearly) {
  InitVideoImageModule();
  TPixelBuffer pixels;
  pixels.Allocate(2, 2);
  const TGraphicPtr graphic = CreateGraphicByExtension("urlaub.avi");
  try {
    graphic->LoadFromFile("/nirgends/urlaub.avi", pixels);
    ADD_FAILURE() << "a video still was loaded";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "Aus dem Video \"/nirgends/urlaub.avi\" kann kein Standbild genommen werden: "
                           "Videos können hier nicht abgespielt werden.");
  }
  EXPECT_TRUE(pixels.Empty());

  pixels.Allocate(2, 2);
  const std::vector<std::uint8_t> bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '};
  EXPECT_THROW(LoadGraphicByExtension(TPictureSource::FromBytes(bytes), "clip.wmv", pixels), EInvalidGraphic);
  EXPECT_TRUE(pixels.Empty());
  FinalizeVideoImageModule();
}

}  // namespace
}  // namespace ost
