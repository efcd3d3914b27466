// The picture caption element: the caption of the picture shown by the N-th picture-list element of
// its page (its text, when it has one of its own, wins).
//
// Settings stream form, after the user text's data: one sub-chunk with 32-bit PictureNumber.
//
// Threads: none of their own: an element is read, changed and drawn by one thread at a time.
#pragma once

#include "pages/WexoPageElementUserText.h"

namespace ost {

inline constexpr const char* kPictureCaptionOf = "<Bildbeschriftung von Bild %d>";

class TWexoPageElementPictureTextProperties : public TWexoPageElementUserTextProperties {
  OST_CLASS(TWexoPageElementPictureTextProperties, TWexoPageElementUserTextProperties)

 public:
  TWexoPageElementPictureTextProperties() { Text.clear(); }

  // Which picture-list element of the page (1-based, in the page's element order); 0 none.
  std::int32_t PictureNumber = 0;

  std::string GetEditorFrameClassNames() const override;
  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;
};

class TWexoPageElementPictureText : public TWexoPageElementUserText {
  OST_CLASS(TWexoPageElementPictureText, TWexoPageElementUserText)

 public:
  static std::string ElementCaption() { return "Bildbeschriftung"; }
  static std::string GetDescription() { return "zeigt die Beschriftung zu einem Bild an"; }
  TClass GetPropertiesClass() const override { return TWexoPageElementPictureTextProperties::StaticClass(); }
  TWexoPageElementPictureTextProperties& CaptionSettings() const {
    return *static_cast<TWexoPageElementPictureTextProperties*>(Properties());
  }

  // The caption of the linked picture's object.
  virtual std::string GetPictureCaption();
  // The object shown by the PictureNumber-th element of the page that takes pictures from the list;
  // nullptr when there is no such element or no page.
  virtual Ref<ITreeItem> GetLinkedPicture();
  virtual std::string GetDefaultCaption() { return {}; }

  // Text; when empty and PictureNumber is set: the linked caption (in the preview the default caption
  // or the instance caption).
  std::string GetText() override;
  std::string GetInstanceCaption() override;
  std::string GetIconName() override { return ClassName(); }
  // The linked picture's object joins the context.
  void ResolveVariables(const std::string& text, Ref<IInterfaceList> context, std::string& result) override;
};

}  // namespace ost
