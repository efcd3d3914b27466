// Pictures and bitmaps loaded by name through the file-access service: "package path|inner name",
// "|inner name" or a plain path searched in the caller's folders. The loaders answer nullptr or
// false on any failure and never raise.
//
// LoadCachedBitmap32 keeps what it decoded in the bitmap cache registered for IBitmap32Cache. A plain
// name is cached under the full path it resolves to, so two callers whose search folders make the same
// relative name mean different files never get each other's picture; a package name under the name as
// given. The loaders may run on several threads at once: opening and reading through the service,
// which takes no locks itself and whose package streams share their package's file, happens under
// one lock, decoding outside it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "imaging/Bitmap32Int.h"
#include "imaging/bitmap/Bitmap32.h"
#include "persistence/FileAccessInt.h"
#include "platform/codecs/PictureCodec.h"

namespace ost {

// The graphic object the loaders by name make: the pixels the picture class of the file's
// extension decoded.
class TDecodedGraphic : public TObject {
  OST_CLASS(TDecodedGraphic, TObject)
 public:
  TPixelBuffer Pixels;
};

// A picture holding at most one graphic.
class TPicture : public TObject {
  OST_CLASS(TPicture, TObject)
 public:
  std::unique_ptr<TDecodedGraphic> Graphic;
};

// The file-access layer's graphic decoder (registered with SetGraphicDecoder by the imaging module,
// imaging/ImagingModule.h): Stream from its current position to its end, decoded by the picture class registered for
// FileExt. nullptr for an unknown extension or data that cannot be decoded.
std::unique_ptr<TObject> DecodeGraphicFromStream(TStream& stream, const std::string& fileExt);

// A new opaque-or-alpha bitmap with the pixels of Graphic (a TDecodedGraphic); nullptr otherwise.
Ref<IBitmap32> CreateBitmap32FromGraphic(const TObject* graphic);
// A picture holding Graphic; nullptr for anything but a TDecodedGraphic.
std::unique_ptr<TPicture> PictureFromGraphic(std::unique_ptr<TObject> graphic);

// The file opened through Access (IFileAccessExtended with Options when it has that face, else
// IFileAccess) and decoded by the extension the opener reports, else by that of FileName.
std::unique_ptr<TPicture> LoadPictureViaAccess(const Ref<IInterface>& access, const std::string& fileName,
                                               TFileAccessOptionsV1* options);
// Makes Picture when it is nullptr and gives it the graphic; a picture made here that got no graphic
// is freed again. True when Picture holds a graphic loaded now.
bool LoadPictureWithPaths(const Ref<IInterface>& access, const std::string& fileName,
                          const Ref<IInterface>& pathSource, std::unique_ptr<TPicture>& picture);
// Makes Bitmap when it is nullptr and assigns the loaded picture to it; False (Bitmap unchanged)
// when nothing was loaded.
bool LoadBitmap32ViaAccess(const Ref<IInterface>& access, const std::string& fileName,
                           std::unique_ptr<TBitmap32>& bitmap, TFileAccessOptionsV1* options);
bool LoadBitmap32WithPaths(const Ref<IInterface>& access, const std::string& fileName,
                           std::unique_ptr<TBitmap32>& bitmap, const Ref<IInterface>& pathSource);

// The picture of FileName as a bitmap of its own with draw mode blend, from the bitmap cache when it
// holds one that fits, else decoded through the file-access service and then cached. A cached picture
// fits when Width or Height is 0 or it has that width or that height. nullptr on any failure.
Ref<IBitmap32> LoadCachedBitmap32(const std::string& fileName, std::int32_t width, std::int32_t height,
                                  TFileAccessOptionsV1* options);
// The name the cache keeps the picture of FileName under: the resolved full path of a plain name
// (empty when it is not found), a package name as given.
std::string CachedBitmapKey(const std::string& fileName, const TFileAccessOptionsV1* options);

}  // namespace ost
