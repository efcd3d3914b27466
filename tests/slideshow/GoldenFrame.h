// Golden frames of the slide-show objects: a frame compared with a picture of our own drawing, made
// once with OST_WRITE_SLIDESHOW_GOLDEN=1 in the environment and checked by eye. The comparison allows
// a few stray edge pixels but not a shift of two pixels, which the test shows on the same frame.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/bitmap/Bitmap32.h"
#include "platform/codecs/PictureCodec.h"
#include "platform/codecs/PngCodec.h"

namespace ost::test {

inline int WorstChannelDifference(TColor32 a, TColor32 b) {
  int worst = 0;
  for (int shift : {0, 8, 16, 24}) worst = std::max(worst, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
  return worst;
}

// Pixels of Frame that differ from Golden, shifted right by Dx, by more than 48 in a channel.
inline int FarPixels(const TBitmap32& frame, const TPixelBuffer& golden, int dx = 0) {
  int far = 0;
  for (int y = 0; y < frame.Height(); ++y)
    for (int x = 0; x < frame.Width(); ++x) {
      const int gx = std::clamp(x + dx, 0, frame.Width() - 1);
      if (WorstChannelDifference(frame.GetPixel(x, y), golden.Pixel(gx, y)) > 48) ++far;
    }
  return far;
}

// Compares Frame with the golden picture Name in tests/data/slideshow (or writes it, see above):
// at most Allowed far pixels, and more than ShiftMinimum once shifted by two pixels.
inline void ExpectGoldenFrame(const TBitmap32& frame, const std::string& name, int allowed, int shiftMinimum) {
  const std::string path = std::string(OST_TEST_DATA_DIR) + "/slideshow/" + name;
  if (std::getenv("OST_WRITE_SLIDESHOW_GOLDEN")) {
    std::vector<TColor32> pixels(static_cast<std::size_t>(frame.Width()) * frame.Height());
    for (int y = 0; y < frame.Height(); ++y)
      for (int x = 0; x < frame.Width(); ++x) pixels[static_cast<std::size_t>(y) * frame.Width() + x] = frame.GetPixel(x, y);
    const std::vector<std::uint8_t> png = EncodePng({pixels.data(), frame.Width(), frame.Height()});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                static_cast<std::streamsize>(png.size()));
    GTEST_SKIP() << "written " << path;
  }
  TPixelBuffer golden;
  DecodePng(TPictureSource::FromFile(path).Bytes(), golden);
  ASSERT_EQ(golden.Width(), frame.Width()) << name;
  ASSERT_EQ(golden.Height(), frame.Height()) << name;
  EXPECT_LE(FarPixels(frame, golden), allowed) << name;
  EXPECT_GT(FarPixels(frame, golden, 2), shiftMinimum) << name << ": the allowance must catch a shift";
}

}  // namespace ost::test
