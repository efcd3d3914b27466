// The picture element: a custom image element whose image layer shows the picture file named in
// its settings, with a text of its own in the text layer.
//
// Settings stream form, after the custom image's data: a sub-chunk holding an empty wide string
// (older files kept the text there), PictureFile and Text (strings).
//
// Threads: none of their own: an element is read, changed and drawn by one thread at a time.
#pragma once

#include <string>

#include "pages/PageElementCustomImage.h"

namespace ost {

class TWexoPageElementPictureProperties : public TPageElementCustomImageProperties {
  OST_CLASS(TWexoPageElementPictureProperties, TPageElementCustomImageProperties)

 public:
  TWexoPageElementPictureProperties();

  std::string Text;
  // As stored; "|" names a file of the program's package.
  std::string PictureFile;

  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;
};

class TWexoPageElementPicture : public TPageElementCustomImage {
  OST_CLASS(TWexoPageElementPicture, TPageElementCustomImage)

 public:
  static std::string ElementCaption() { return "Bild"; }
  static std::string GetDescription() { return "Bildobjekt"; }
  std::string GetCategory() const override { return "Allgemein"; }
  TClass GetPropertiesClass() const override { return TWexoPageElementPictureProperties::StaticClass(); }
  TWexoPageElementPictureProperties& PictureSettings() const {
    return *static_cast<TWexoPageElementPictureProperties*>(Properties());
  }

  // The picture file resolved against the project.
  virtual std::string GetImageFileName() { return GetFileName(); }

  std::string GetText() override { return PictureSettings().Text; }
  // The picture at the element's size; nullptr when the file is missing or unreadable.
  Ref<IBitmap32> CreateImageBitmap(int width, int height, const TRect& pageRect) override;
  std::string GetStoredFileName() override { return PictureSettings().PictureFile; }
  Ref<IStringList> GetUsedFiles() override;
  void ReplaceUsedFile(const std::string& oldName, const std::string& newName) override;
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override;
  Ref<IStringList> GetStoredFileNames() override;
  Ref<IStringList> GetFileNames() override;
  void ExportTexts(TStringList& list) override;
  void ImportTexts(TSimpleTranslation& translation) override;
};

}  // namespace ost
