// A 24-megapixel JPEG made at start-up with our own writer from a photograph-like picture
// (gradients with texture and noise, at the writer's default quality), so that the decoding
// benchmarks need no large file checked in.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "imaging/bitmap/Bitmap32.h"
#include "platform/codecs/JpegCodec.h"

namespace ost {

inline constexpr int kPhotoWidth = 6000, kPhotoHeight = 4000;

inline const std::vector<std::uint8_t>& SyntheticPhotoJpeg() {
  static const std::vector<std::uint8_t> bytes = [] {
    TBitmap32 picture(kPhotoWidth, kPhotoHeight);
    std::mt19937 random(7);
    for (int y = 0; y < kPhotoHeight; ++y) {
      TColor32* row = picture.ScanLine(y);
      for (int x = 0; x < kPhotoWidth; ++x) {
        const int n = static_cast<int>(random() % 20);
        row[x] = Color32(static_cast<std::uint8_t>((x * 220 / kPhotoWidth + n) & 0xFF),
                         static_cast<std::uint8_t>((y * 220 / kPhotoHeight + n) & 0xFF),
                         static_cast<std::uint8_t>(((x / 7) ^ (y / 5)) + n));
      }
    }
    return EncodeJpeg({picture.Bits(), picture.Width(), picture.Height()});
  }();
  return bytes;
}

}  // namespace ost
