// GIF pictures through giflib: the first frame on the logical screen, interlaced or not; its
// transparent colour (from the graphic control extension) becomes alpha 0, and the screen outside the
// frame is transparent.
#pragma once

#include <cstdint>
#include <span>

#include "platform/codecs/PictureFormats.h"

namespace ost {

void DecodeGif(std::span<const std::uint8_t> data, TPictureTarget& target);

class TGIFGraphic : public TGraphic {
  OST_CLASS(TGIFGraphic, TGraphic)
 public:
  void LoadFromSource(const TPictureSource& source, TPictureTarget& target) override;
};

}  // namespace ost
