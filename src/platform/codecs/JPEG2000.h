#pragma once
#include "platform/codecs/PictureFormats.h"
namespace ost {
class TJPEG2000Image : public TGraphic {
  OST_CLASS(TJPEG2000Image, TGraphic)
 public:
  void LoadFromSource(const TPictureSource&, TPictureTarget&) override {}
};
}
