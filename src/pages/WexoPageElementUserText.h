// The free text element: its Text with "%" variables. It keeps the picture-list object the renderer
// hands it, so that object variables in the text refer to the page's picture.
//
// Settings stream form, after the custom image's data: one sub-chunk with an empty wide string (older
// files kept the text there) and the string Text.
//
// Threads: none of their own: an element is read, changed and drawn by one thread at a time.
#pragma once

#include <string>

#include "pages/RenderObjectInt.h"
#include "pages/WexoPageElementCustomText.h"

namespace ost {

inline constexpr const char* kUserTextDefault = "Ihr Text";

class TWexoPageElementUserTextProperties : public TWexoPageElementCustomTextProperties {
  OST_CLASS(TWexoPageElementUserTextProperties, TWexoPageElementCustomTextProperties)

 public:
  std::string Text = kUserTextDefault;

  std::string GetEditorFrameClassNames() const override;
  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;
};

class TWexoPageElementUserText : public Implements<TWexoPageElementCustomText, INeedRenderObject> {
  OST_CLASS(TWexoPageElementUserText, TWexoPageElementCustomText)

 public:
  static std::string ElementCaption() { return "Text"; }
  static std::string GetDescription() { return "stellt einen beliebigen Text dar"; }
  TClass GetPropertiesClass() const override { return TWexoPageElementUserTextProperties::StaticClass(); }
  TWexoPageElementUserTextProperties& TextSettings() const {
    return *static_cast<TWexoPageElementUserTextProperties*>(Properties());
  }

  std::string GetText() override { return TextSettings().Text; }
  // Text read back from the key of the element's text (the base exports it).
  void ImportTexts(TSimpleTranslation& translation) override;

  void SetRenderObject(const Ref<IInterface>& obj) override { renderObject_ = obj; }
  Ref<IInterface> GetRenderObject() override { return renderObject_; }

 private:
  Ref<IInterface> renderObject_;
};

}  // namespace ost
