// TIFF pictures through libtiff, read through client I/O callbacks over the file's bytes. The first
// page is read in whatever layout, depth and compression libtiff supports. libtiff's errors become
// exceptions; its warnings are ignored.
#pragma once

#include <cstdint>
#include <span>

#include "platform/codecs/PictureFormats.h"

namespace ost {

void DecodeTiff(std::span<const std::uint8_t> data, TPictureTarget& target);

class TTIFFGraphic : public TGraphic {
  OST_CLASS(TTIFFGraphic, TGraphic)
 public:
  void LoadFromSource(const TPictureSource& source, TPictureTarget& target) override;
};

}  // namespace ost
