// PNG pictures through libpng: every colour type and depth (palettes and transparency become alpha,
// 16-bit samples keep their high byte), interlaced or not; the writer writes 8-bit RGB, or RGBA when
// any pixel is not opaque.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/codecs/PictureFormats.h"

namespace ost {

void DecodePng(std::span<const std::uint8_t> data, TPictureTarget& target);
std::vector<std::uint8_t> EncodePng(const TPictureView& picture);
// The same file sent to Sink as libpng compresses it, a few kilobytes at a time.
void EncodePng(const TPictureView& picture, const TByteSink& sink);

class TPNGGraphic : public TGraphic {
  OST_CLASS(TPNGGraphic, TGraphic)
 public:
  void LoadFromSource(const TPictureSource& source, TPictureTarget& target) override;
  bool CanSave() const override { return true; }
  std::vector<std::uint8_t> SaveToBytes(const TPictureView& picture) override;
  void SaveToSink(const TPictureView& picture, const TByteSink& sink) override;
};

}  // namespace ost
