// The page number element: its text, or when that is empty the number of its page (a placeholder in
// the preview); on even pages it can swap left and right alignment.
//
// Settings stream form, after the user text's data: an empty sub-chunk, then a sub-chunk with the
// byte MirrorOnEvenPages.
//
// Threads: none of their own: an element is read, changed and drawn by one thread at a time.
#pragma once

#include "pages/PrintPageElementUserText.h"

namespace ost {

inline constexpr const char* kPageNumberPlaceholder = "<Seitennummer>";

class TPrintPageElementPageNumberTextProperties : public TPrintPageElementUserTextProperties {
  OST_CLASS(TPrintPageElementPageNumberTextProperties, TPrintPageElementUserTextProperties)

 public:
  TPrintPageElementPageNumberTextProperties() { Text.clear(); }

  // On even pages a left alignment is drawn right and a right one left.
  bool MirrorOnEvenPages = false;

  std::string GetEditorFrameClassNames() const override;
  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;
};

class TPrintPageElementPageNumberText : public TPrintPageElementUserText {
  OST_CLASS(TPrintPageElementPageNumberText, TPrintPageElementUserText)

 public:
  static std::string ElementCaption() { return "Seitennummer"; }
  static std::string GetDescription() { return "Stellt die Seitennummer auf einer Seite dar"; }
  TClass GetPropertiesClass() const override { return TPrintPageElementPageNumberTextProperties::StaticClass(); }
  TPrintPageElementPageNumberTextProperties& PageNumberSettings() const {
    return *static_cast<TPrintPageElementPageNumberTextProperties*>(Properties());
  }

  double GetDefaultWidth() const override { return 2.0 / 21.0; }
  double GetDefaultHeight() const override { return 0.75 / 29.0; }
  std::string GetIconName() override { return ClassName(); }
  std::string GetInstanceCaption() override { return PluginClass()->GetCaption(); }
  // The number the renderer gave the element's page; 0 without a page.
  virtual std::int32_t GetPageNumber();
  // The text; when it is empty, the page number (the placeholder in the preview).
  std::string GetDisplayText() override;
  void RenderTextLayer(const TRect& rect, const TRect& imageRect, Ref<IBitmap32>& bitmap, TFloatMatrix& matrix,
                       const TRect& pageRect) override;
};

}  // namespace ost
