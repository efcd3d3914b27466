// Portable bitmaps, graymaps and pixmaps, read by our own bounds-checked code: P1 to P6, plain (ASCII)
// and raw (binary), maxval 1 to 65535 (two bytes a sample above 255), samples scaled to 0..255 with
// rounding. Comments run from "#" to the end of the line; the header's numbers are separated by white
// space or comments, and one white-space character separates a raw picture's header from its samples.
#pragma once

#include <cstdint>
#include <span>

#include "platform/codecs/PictureFormats.h"

namespace ost {

// Decodes the first picture of a PNM file. Every header value is checked before the pixels are
// allocated; data that ends early, a maxval outside 1..65535 and a plain sample above maxval are
// errors. A raw sample above maxval reads as full intensity.
void DecodePnm(std::span<const std::uint8_t> data, TPictureTarget& target);

class TPPMGraphic : public TGraphic {
  OST_CLASS(TPPMGraphic, TGraphic)
 public:
  void LoadFromSource(const TPictureSource& source, TPictureTarget& target) override;
};

}  // namespace ost
