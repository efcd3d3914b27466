// Targa and Photoshop pictures through the stb_image reader: Targa of 8 to 32 bits, raw or run-length
// coded; Photoshop's composite image (8 or 16 bits per channel).
#pragma once

#include <cstdint>
#include <span>

#include "platform/codecs/PictureFormats.h"

namespace ost {

void DecodeTarga(std::span<const std::uint8_t> data, TPictureTarget& target);
void DecodePsd(std::span<const std::uint8_t> data, TPictureTarget& target);

class TTargaGraphic : public TGraphic {
  OST_CLASS(TTargaGraphic, TGraphic)
 public:
  void LoadFromSource(const TPictureSource& source, TPictureTarget& target) override;
};

class TPSDGraphic : public TGraphic {
  OST_CLASS(TPSDGraphic, TGraphic)
 public:
  void LoadFromSource(const TPictureSource& source, TPictureTarget& target) override;
};

}  // namespace ost
