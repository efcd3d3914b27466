// The base of the text elements: a custom image element whose content is its text layer, set inside
// the element (not beside it) and aligned left unless told otherwise.
//
// Threads: none of their own: an element is read, changed and drawn by one thread at a time.
#pragma once

#include "pages/PageElementCustomImage.h"

namespace ost {

class TWexoPageElementCustomTextProperties : public TPageElementCustomImageProperties {
  OST_CLASS(TWexoPageElementCustomTextProperties, TPageElementCustomImageProperties)

 public:
  TWexoPageElementCustomTextProperties();
};

class TWexoPageElementCustomText : public TPageElementCustomImage {
  OST_CLASS(TWexoPageElementCustomText, TPageElementCustomImage)

 public:
  static std::string ElementCaption() { return "Text"; }
  static std::string GetDescription() { return "Textfeld, Bildbeschreibung oder Seitenummer"; }
  std::string GetCategory() const override { return "Allgemein"; }
  TClass GetPropertiesClass() const override { return TWexoPageElementCustomTextProperties::StaticClass(); }
};

}  // namespace ost
