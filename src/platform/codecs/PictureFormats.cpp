/*
 * Keeps one process-wide list that maps lower-case extensions to picture classes, seeded with the
 * built-in formats on first use and changed by the register and unregister calls. Lookups reduce a
 * file name to its extension, find the class, and create an instance through its class reference.
 * The loaders decode into a target and empty it before re-raising any failure. TGraphic's default
 * save path refuses to encode, hands SaveToBytes' buffer to a sink, and checks the picture size
 * before writing a file.
 */
#include "platform/codecs/PictureFormats.h"

#include <algorithm>

#include "platform/codecs/BmpCodec.h"
#include "platform/codecs/GifCodec.h"
#include "platform/codecs/JPEG2000.h"
#include "platform/codecs/JpegCodec.h"
#include "platform/codecs/LuraWave.h"
#include "platform/codecs/PngCodec.h"
#include "platform/codecs/PnmCodec.h"
#include "platform/codecs/StbCodec.h"
#include "platform/codecs/TiffCodec.h"

namespace ost {

// The default for formats without a writer; classes that can save override it, as the PNG class
// does.
std::vector<std::uint8_t> TGraphic::SaveToBytes(const TPictureView&) {
  throw EInvalidGraphic(Format("Bilder der Klasse %s können nicht gespeichert werden", {ClassName()}));
}

// Allocate(0, 0) drops any partial picture before the original exception is re-raised unchanged.
void TGraphic::LoadFromFile(const std::string& fileName, TPictureTarget& target) {
  try {
    LoadFromSource(TPictureSource::FromFile(fileName), target);
  } catch (...) {
    target.Allocate(0, 0);
    throw;
  }
}

// The whole encoded buffer goes to the sink in a single call unless a subclass streams instead.
void TGraphic::SaveToSink(const TPictureView& picture, const TByteSink& sink) { sink(SaveToBytes(picture)); }

void TGraphic::SaveToFile(const std::string& fileName, const TPictureView& picture) {
  // A file no reader here would take back is not written.
  if (picture.Width > kMaxPictureSide || picture.Height > kMaxPictureSide ||
      static_cast<std::uint64_t>(picture.Width) * static_cast<std::uint64_t>(picture.Height) > kMaxPicturePixels)
    throw EInvalidGraphic(Format("Das Bild ist zu groß (%s Pixel)",
                                 {std::to_string(picture.Width) + " × " + std::to_string(picture.Height)}));
  WriteFileAtomically(fileName, [&](const TByteSink& sink) { SaveToSink(picture, sink); });
}

namespace {

// Only A–Z change, so other bytes, including those of multi-byte UTF-8 characters, pass through as
// they are.
std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The extension as written in ExtOrFileName (case kept), for messages.
std::string_view ExtensionPart(std::string_view extOrFileName) {
  // Cutting at the last separator first keeps a dot in a folder name out of the result:
  // "/a.b/Foto.JPG" gives "JPG", "/a.b/Foto" gives "Foto", and "Foto." gives an empty extension.
  const std::size_t slash = extOrFileName.find_last_of("/\\");
  if (slash != std::string_view::npos) extOrFileName.remove_prefix(slash + 1);
  const std::size_t dot = extOrFileName.rfind('.');
  if (dot != std::string_view::npos) extOrFileName.remove_prefix(dot + 1);
  return extOrFileName;
}

// This order is the initial registration order, which PictureFormats and the dialog filter show;
// several extensions share one class.
std::vector<TPictureFormat> BuiltInFormats() {
  const auto jpeg = TJPEGGraphic::StaticClass();
  const auto bmp = TBMPGraphic::StaticClass();
  const auto jp2 = TJPEG2000Image::StaticClass();
  return {
      {"bmp", "Windows-Bitmap", bmp},
      {"dib", "Windows-Bitmap", bmp},
      {"rle", "Windows-Bitmap", bmp},
      {"jpg", "JPEG-Bild", jpeg},
      {"jpeg", "JPEG-Bild", jpeg},
      {"jpe", "JPEG-Bild", jpeg},
      {"jfif", "JPEG-Bild", jpeg},
      {"png", "PNG-Bild", TPNGGraphic::StaticClass()},
      {"tif", "TIFF-Bild", TTIFFGraphic::StaticClass()},
      {"tiff", "TIFF-Bild", TTIFFGraphic::StaticClass()},
      {"gif", "GIF-Bild", TGIFGraphic::StaticClass()},
      {"tga", "Targa-Bild", TTargaGraphic::StaticClass()},
      {"vst", "Targa-Bild", TTargaGraphic::StaticClass()},
      {"psd", "Photoshop-Bild", TPSDGraphic::StaticClass()},
      {"pdd", "Photoshop-Bild", TPSDGraphic::StaticClass()},
      {"pgm", "Portable Graymap", TPPMGraphic::StaticClass()},
      {"ppm", "Portable Pixmap", TPPMGraphic::StaticClass()},
      {"pnm", "Portable Anymap", TPPMGraphic::StaticClass()},
      {"jp2", "JPEG 2000", jp2},
      {"jpc", "JPEG 2000 Codestream", jp2},
      {"lwf", "LuraWave", TLWFImage::StaticClass()},
  };
}

std::vector<TPictureFormat>& FormatList() {
  // The local static is built on the first call, so the built-in list exists before any
  // registration, whatever the static initialisation order; later changes take no lock.
  static std::vector<TPictureFormat> list = BuiltInFormats();
  return list;
}

}  // namespace

std::string PictureExtensionOf(std::string_view extOrFileName) { return LowerAscii(ExtensionPart(extOrFileName)); }

void RegisterPictureFormat(std::string_view extension, std::string_view description, TClass graphicClass) {
  const std::string ext = PictureExtensionOf(extension);
  auto& list = FormatList();
  // ".PNG" is reduced to "png" and matches the built-in entry, which is then updated in place and
  // keeps its position; only new extensions are appended.
  const auto found = std::find_if(list.begin(), list.end(), [&](const TPictureFormat& f) { return f.Extension == ext; });
  if (found != list.end()) {
    found->Description = std::string(description);
    found->GraphicClass = graphicClass;
  } else {
    list.push_back({ext, std::string(description), graphicClass});
  }
}

void UnregisterPictureFormat(std::string_view extension) {
  const std::string ext = PictureExtensionOf(extension);
  std::erase_if(FormatList(), [&](const TPictureFormat& f) { return f.Extension == ext; });
}

void UnregisterPictureClass(TClass graphicClass) {
  // For the JPEG class this removes jpg, jpeg, jpe and jfif together.
  std::erase_if(FormatList(), [&](const TPictureFormat& f) { return f.GraphicClass == graphicClass; });
}

TClass FindPictureClass(std::string_view extOrFileName) {
  const std::string ext = PictureExtensionOf(extOrFileName);
  // The first match wins; RegisterPictureFormat keeps each extension unique.
  for (const TPictureFormat& f : FormatList())
    if (f.Extension == ext) return f.GraphicClass;
  return nullptr;
}

TGraphicPtr CreateGraphicByExtension(std::string_view extOrFileName) {
  const TClass cls = FindPictureClass(extOrFileName);
  // The cast turns away a registered class that does not derive from TGraphic; that object is
  // freed and the unknown-format error is raised with the extension as the caller wrote it.
  TObject* object = cls ? cls->Create() : nullptr;
  TGraphic* graphic = dynamic_cast<TGraphic*>(object);
  if (!graphic) {
    if (object) object->Free();
    throw EInvalidGraphic(Format("Unbekanntes Dateiformat \"%s\"", {ExtensionPart(extOrFileName)}));
  }
  return TGraphicPtr(graphic);
}

// A copy, so callers cannot change the list through it.
std::vector<TPictureFormat> PictureFormats() { return FormatList(); }

std::string GetPictureFormatFilter() {
  std::string masks, entries;
  for (const TPictureFormat& f : FormatList()) {
    const std::string mask = "*." + f.Extension;
    // With only png and gif registered, the result is "Alle Bilder
    // (*.png;*.gif)|*.png;*.gif|PNG-Bild (*.png)|*.png|GIF-Bild (*.gif)|*.gif".
    masks += (masks.empty() ? "" : ";") + mask;
    entries += "|" + f.Description + " (" + mask + ")|" + mask;
  }
  return "Alle Bilder (" + masks + ")|" + masks + entries;
}

void LoadGraphicByExtension(const TPictureSource& source, std::string_view extOrFileName, TPictureTarget& target) {
  // Creation happens outside the try, so an unknown extension raises without touching the target.
  const TGraphicPtr graphic = CreateGraphicByExtension(extOrFileName);
  try {
    graphic->LoadFromSource(source, target);
  } catch (...) {
    target.Allocate(0, 0);
    throw;
  }
}

}  // namespace ost
