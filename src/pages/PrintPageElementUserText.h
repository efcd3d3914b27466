// The free text element of calendar pages: the user text with its class caption and the text in its
// instance caption.
//
// Threads: none of their own: an element is read, changed and drawn by one thread at a time.
#pragma once

#include "pages/WexoPageElementUserText.h"

namespace ost {

class TPrintPageElementUserTextProperties : public TWexoPageElementUserTextProperties {
  OST_CLASS(TPrintPageElementUserTextProperties, TWexoPageElementUserTextProperties)
};

class TPrintPageElementUserText : public TWexoPageElementUserText {
  OST_CLASS(TPrintPageElementUserText, TWexoPageElementUserText)

 public:
  static std::string ElementCaption() { return "Text"; }
  static std::string GetDescription() { return "stellt einen beliebigen Text dar"; }
  TClass GetPropertiesClass() const override { return TPrintPageElementUserTextProperties::StaticClass(); }
  std::string GetIconName() override { return "TWexoPageElementUserText"; }
  // The class caption, then ": " and Text when there is one.
  std::string GetInstanceCaption() override;
};

}  // namespace ost
