// Windows bitmaps, read and written by our own code: every common form is read (1, 4 and 8 bits with a
// colour table, RLE4 and RLE8, 16 and 32 bits with or without bit fields, 24 bits, bottom-up and
// top-down, the old OS/2 header); the writer writes the 32-bit form the wallpaper uses.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/codecs/PictureFormats.h"

namespace ost {

// Decodes a BMP file (starting with "BM"). A 32-bit picture without bit fields keeps the fourth byte
// as alpha unless every pixel's is 0 (most writers leave it 0): then the picture is opaque.
void DecodeBmp(std::span<const std::uint8_t> data, TPictureTarget& target);

// A BMP file of 32 bits per pixel: 14-byte file header, 40-byte info header (BI_RGB), rows bottom-up,
// each pixel blue, green, red, alpha.
std::vector<std::uint8_t> EncodeBmp32(const TPictureView& picture);

// The bytes of EncodeBmp32's file in pieces, for a writer that sends them on without building the
// file in memory: the headers, then each row from the bottom up. On a little-endian machine a row's
// bytes are the picture's own memory, so the pieces point into it; they stay valid while the
// picture and this object live. Throws as EncodeBmp32 does.
class TBmp32Pieces {
 public:
  explicit TBmp32Pieces(const TPictureView& picture);
  TBmp32Pieces(const TBmp32Pieces&) = delete;
  TBmp32Pieces& operator=(const TBmp32Pieces&) = delete;

  const std::vector<std::span<const std::uint8_t>>& Pieces() const { return pieces_; }
  std::size_t Size() const { return size_; }

 private:
  std::array<std::uint8_t, 54> header_{};
  std::vector<std::uint8_t> rows_;  // the rows in file order where memory order differs (big-endian)
  std::vector<std::span<const std::uint8_t>> pieces_;
  std::size_t size_ = 0;
};

class TBMPGraphic : public TGraphic {
  OST_CLASS(TBMPGraphic, TGraphic)
 public:
  void LoadFromSource(const TPictureSource& source, TPictureTarget& target) override;
  bool CanSave() const override { return true; }
  std::vector<std::uint8_t> SaveToBytes(const TPictureView& picture) override;
  void SaveToSink(const TPictureView& picture, const TByteSink& sink) override;
};

}  // namespace ost
