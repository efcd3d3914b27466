// JPEG pictures through libjpeg (libjpeg-turbo): baseline, progressive and arithmetic-coded files in
// grey, YCbCr, RGB, CMYK and YCCK; the writer writes baseline YCbCr files.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/codecs/PictureFormats.h"

namespace ost {

// Decodes a JPEG file. When the target asks for a picture of at most half the stored size or less,
// libjpeg's scaled decoding (1/2, 1/4 or 1/8, done in the inverse DCT) gives the smallest picture that
// still covers the desired size. A truncated file is an error, as are files whose header claims far
// more pixels than the data can hold.
void DecodeJpeg(std::span<const std::uint8_t> data, TPictureTarget& target);
// The same from a source; a streamed one is read through a buffer of 64 KB as the decoder goes, and
// what its reader raises comes out as it was raised.
void DecodeJpeg(const TPictureSource& source, TPictureTarget& target);

// Default quality of the writer (1 to 100).
inline constexpr int kDefaultJpegQuality = 90;

// A baseline JPEG file of the colour part of Picture (alpha is dropped).
std::vector<std::uint8_t> EncodeJpeg(const TPictureView& picture, int quality = kDefaultJpegQuality);

class TJPEGGraphic : public TGraphic {
  OST_CLASS(TJPEGGraphic, TGraphic)
 public:
  void LoadFromSource(const TPictureSource& source, TPictureTarget& target) override;
  bool CanSave() const override { return true; }
  std::vector<std::uint8_t> SaveToBytes(const TPictureView& picture) override;

  int CompressionQuality = kDefaultJpegQuality;
};

}  // namespace ost
