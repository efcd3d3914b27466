// The picture-format list: which picture class reads (and writes) the files of an extension, with the
// description the open dialogs show, and the loader that decodes a picture by its extension.
//
//   TPixelBuffer pixels;
//   LoadGraphicByExtension(TPictureSource::FromFile("foto.jpg"), "foto.jpg", pixels);
//
// The list starts with every built-in format: bmp, dib, rle; jpg, jpeg, jpe, jfif; png; tif, tiff; gif;
// tga, vst; psd, pdd; pgm, ppm, pnm; jp2, jpc; lwf. Extensions are kept lower case and compared
// without regard to ASCII case. The list is filled and changed on the main thread at start-up, read
// afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Object.h"
#include "platform/codecs/PictureCodec.h"

namespace ost {

// A picture class: decodes its format into a target and, where the format has a writer here, encodes
// pixels. Made through its class reference (TClass::Create) by the loaders.
class TGraphic : public TObject {
  OST_CLASS(TGraphic, TObject)
 public:
  // Decodes Source into Target. Raises EInvalidGraphic (or the format's own exception) when the data
  // cannot be decoded; the target may then hold a partial picture, which the loaders below clear.
  virtual void LoadFromSource(const TPictureSource& source, TPictureTarget& target) = 0;
  // Whether SaveToBytes writes this format.
  virtual bool CanSave() const { return false; }
  // The file bytes of Picture in this format; raises EInvalidGraphic for formats without a writer.
  virtual std::vector<std::uint8_t> SaveToBytes(const TPictureView& picture);
  // The same bytes sent to Sink as the encoder makes them. Formats whose encoder works row by row
  // (BMP, PNG) never hold the whole file; the others send SaveToBytes' result in one piece.
  virtual void SaveToSink(const TPictureView& picture, const TByteSink& sink);

  // Reads the file and decodes it; a failure empties Target and raises. Virtual so that a class whose
  // files are not decoded from their bytes (videos) can refuse before a large file is read.
  virtual void LoadFromFile(const std::string& fileName, TPictureTarget& target);
  // Writes the file through a temporary file in the same folder, streamed through SaveToSink.
  void SaveToFile(const std::string& fileName, const TPictureView& picture);
};

// Frees a graphic made through its class reference.
struct TGraphicFree {
  void operator()(TGraphic* graphic) const { graphic->Free(); }
};
using TGraphicPtr = std::unique_ptr<TGraphic, TGraphicFree>;

struct TPictureFormat {
  std::string Extension;    // lower case, without the point
  std::string Description;  // as the open dialogs show it, e.g. "JPEG-Bild"
  TClass GraphicClass = nullptr;
};

// The extension of ExtOrFileName, lower case and without its point: "JPG", ".jpg" and
// "/bilder/Foto.JPG" all give "jpg"; a text without a point is taken as the extension itself.
std::string PictureExtensionOf(std::string_view extOrFileName);

// Registers (or re-registers) Extension for GraphicClass, which must derive from TGraphic.
void RegisterPictureFormat(std::string_view extension, std::string_view description, TClass graphicClass);
void UnregisterPictureFormat(std::string_view extension);
// Removes every extension of GraphicClass.
void UnregisterPictureClass(TClass graphicClass);

// The class registered for the extension of ExtOrFileName, or nullptr.
TClass FindPictureClass(std::string_view extOrFileName);
// A new picture object for the extension of ExtOrFileName; raises EInvalidGraphic
// "Unbekanntes Dateiformat \"%s\"" when no class is registered for it.
TGraphicPtr CreateGraphicByExtension(std::string_view extOrFileName);
// The registered formats in registration order.
std::vector<TPictureFormat> PictureFormats();
// The dialog filter of the list: first "Alle Bilder (*.bmp;...)|*.bmp;...", then one entry
// "Description (*.ext)|*.ext" per format, joined by "|".
std::string GetPictureFormatFilter();

// Decodes Source as a picture of the extension of ExtOrFileName into Target. An unknown extension
// raises EInvalidGraphic "Unbekanntes Dateiformat \"%s\"" and leaves Target untouched; data that
// cannot be decoded empties Target and raises, so a failed load is never mistaken for a loaded one.
void LoadGraphicByExtension(const TPictureSource& source, std::string_view extOrFileName, TPictureTarget& target);

}  // namespace ost
