/*
 * Saves, loads and translates a picture element's file name and text. It adds that file to the
 * file lists of the custom image base and loads the picture, through a cache, as the element's
 * image bitmap.
 */
#include "pages/WexoPageElementPicture.h"

#include "framework/FileTools.h"
#include "framework/SimpleTranslation.h"
#include "persistence/PluginStreaming.h"
#include "platform/SysUtils.h"

namespace ost {

// ---- TWexoPageElementPictureProperties

TWexoPageElementPictureProperties::TWexoPageElementPictureProperties() {
  // The text font starts as Tahoma at size 18.
  TextFont.Name = "Tahoma";
  TextFont.SetSize(18);
}

bool TWexoPageElementPictureProperties::SaveToZirpStream(TZirpStream& stream) {
  return TPageElementCustomImageProperties::SaveToZirpStream(stream) && WriteSettingsSubChunk(stream, [&] {
    // This slot keeps the older layout. The loader reads it first and then replaces it with the
    // Text that follows PictureFile.
    stream.WriteWideString("");
    stream.WriteString(PictureFile);
    stream.WriteString(Text);
  });
}

bool TWexoPageElementPictureProperties::LoadFromZirpStream(TZirpStream& stream) {
  return TPageElementCustomImageProperties::LoadFromZirpStream(stream) && ReadSettingsSubChunk(stream, [&] {
    // Text is always filled from the wide string first, so older files keep their text. Newer
    // files overwrite it with the string after PictureFile.
    Text = stream.ReadWideString();
    PictureFile = stream.ReadString();
    // Older files kept the text only as the wide string.
    if (!stream.EndOfSubChunk()) Text = stream.ReadString();
  });
}

// ---- TWexoPageElementPicture

Ref<IBitmap32> TWexoPageElementPicture::CreateImageBitmap(int width, int height, const TRect&) {
  const std::string name = GetImageFileName();
  // A name starting with '|' skips the disk check. Any other name must exist as a file, so an
  // empty or missing name gives nullptr before anything is loaded.
  if (name.empty() || (name[0] != '|' && !IsExistingFile(name))) return nullptr;
  return LoadCachedPicture(name, width, height);
}

Ref<IStringList> TWexoPageElementPicture::GetUsedFiles() {
  Ref<IStringList> list = TPageElementCustomImage::GetUsedFiles();
  // Empty picture names are left out of the used files. GetStoredFileNames and GetFileNames add
  // the entry even when it is empty.
  if (!PictureSettings().PictureFile.empty()) list->Add(PictureSettings().PictureFile);
  return list;
}

void TWexoPageElementPicture::ReplaceUsedFile(const std::string& oldName, const std::string& newName) {
  TPageElementCustomImage::ReplaceUsedFile(oldName, newName);
  ReplaceFileName(oldName, newName);
}

void TWexoPageElementPicture::ReplaceFileName(const std::string& oldName, const std::string& newName) {
  if (PictureSettings().PictureFile == oldName) PictureSettings().PictureFile = newName;
  TPageElementCustomImage::ReplaceFileName(oldName, newName);
}

Ref<IStringList> TWexoPageElementPicture::GetStoredFileNames() {
  Ref<IStringList> list = TPageElementCustomImage::GetStoredFileNames();
  // The name as stored. GetFileNames adds the same name resolved through ResolveFileName.
  list->Add(PictureSettings().PictureFile);
  return list;
}

Ref<IStringList> TWexoPageElementPicture::GetFileNames() {
  Ref<IStringList> list = TPageElementCustomImage::GetFileNames();
  list->Add(ResolveFileName(PictureSettings().PictureFile));
  return list;
}

void TWexoPageElementPicture::ExportTexts(TStringList& list) {
  TPageElementCustomImage::ExportTexts(list);
  // Exported as a key=value line under the image key. ImportTexts reads that key back and passes
  // the current name to Translate.
  if (!PictureSettings().PictureFile.empty())
    list.Add(Format("%s=%s", {TextKey("image"), PictureSettings().PictureFile}));
}

void TWexoPageElementPicture::ImportTexts(TSimpleTranslation& translation) {
  TPageElementCustomImage::ImportTexts(translation);
  PictureSettings().PictureFile = translation.Translate(TextKey("image"), PictureSettings().PictureFile);
}

}  // namespace ost
