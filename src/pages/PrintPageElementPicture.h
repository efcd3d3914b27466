// The calendar page's picture element: by default it shows the picture that the page renderer
// hands it from the picture list (a slide-show document walked page by page), with that picture's
// caption as its text. The grid and the calendar grid derive from it for its settings.
//
// Settings stream form, after the picture element's data: a sub-chunk with the bytes
// FromPictureList, TakesNextPicture, AutoRotate and ShowPictureCaption.
//
// Threads: none of their own: an element is read, changed and drawn by one thread at a time.
#pragma once

#include <string>

#include "pages/WexoPageElementPicture.h"

namespace ost {

// The text shown in the preview in place of a picture's caption.
inline constexpr const char* kPictureCaptionPlaceholder = "<Bildbeschriftung>";
inline constexpr const char* kPictureFromListCaption = "Bild aus Quillon";

class TPrintPageElementPictureProperties : public TWexoPageElementPictureProperties {
  OST_CLASS(TPrintPageElementPictureProperties, TWexoPageElementPictureProperties)

 public:
  TPrintPageElementPictureProperties();

  // The picture is the one the renderer assigns from the picture list, not PictureFile.
  bool FromPictureList = true;
  // With FromPictureList the element uses up its picture: the next element gets the next one.
  bool TakesNextPicture = true;
  // Turn the picture by 90 degrees when it fits the element better turned.
  bool AutoRotate = false;
  // With FromPictureList the text is the caption of the element's picture.
  bool ShowPictureCaption = true;

  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;
};

class TPrintPageElementPicture : public Implements<TWexoPageElementPicture, INeedRenderObject, IRenderObjectConsumer> {
  OST_CLASS(TPrintPageElementPicture, TWexoPageElementPicture)

 public:
  TClass GetPropertiesClass() const override { return TPrintPageElementPictureProperties::StaticClass(); }
  TPrintPageElementPictureProperties& PrintPictureSettings() const {
    return *static_cast<TPrintPageElementPictureProperties*>(Properties());
  }

  double GetDefaultWidth() const override { return 0.2; }
  double GetDefaultHeight() const override { return 0.1; }
  // A picture of the picture list where the list located it (a file that exists, or a package
  // entry); else the inherited lookup of the name in the template's folders.
  std::string GetImageFileName() override;
  // Nothing to draw for output when the list gave the element no picture.
  bool HasContent() override;
  // The background picture, without looking for the file first.
  Ref<IBitmap32> LoadImage() override;
  // The caption of the element's picture when it shows one (none in the preview), else Text.
  std::string GetText() override;
  // The preview shows a placeholder in place of a picture's caption.
  std::string GetDisplayText() override;
  // The picture, turned when AutoRotate asks for it; a white rectangle when there is none (marked
  // with a frame, its diagonals and the file name outside output rendering).
  Ref<IBitmap32> CreateImageBitmap(int width, int height, const TRect& pageRect) override;
  // Starts decoding the picture CreateImageBitmap will ask for (output render only).
  bool DecodeAhead(const TRect& pageRect) override;
  // The white rectangle of a missing or refused picture, marked outside output rendering.
  Ref<IBitmap32> CreatePlaceholderBitmap(int width, int height) override;
  // The element's picture object joins the context, so object variables refer to it.
  void ResolveVariables(const std::string& text, Ref<IInterfaceList> context, std::string& result) override;
  std::string GetInstanceCaption() override;

  // INeedRenderObject: with FromPictureList, PictureFile becomes the object's file.
  void SetRenderObject(const Ref<IInterface>& obj) override;
  Ref<IInterface> GetRenderObject() override { return renderObject_; }
  // IRenderObjectConsumer
  bool ConsumesObject() override {
    return PrintPictureSettings().FromPictureList && PrintPictureSettings().TakesNextPicture;
  }

 private:
  Ref<IInterface> renderObject_;
};

// The caption of an object of the picture list: its display text, then on new lines the display
// texts of its ancestors up to the first collection (or chapter) or object with files of its own
// (not included). Slide-show objects are walked up their object lists, other tree items up their
// tree. '' for nil.
std::string GetPictureObjectCaption(const Ref<IInterface>& obj);

}  // namespace ost
