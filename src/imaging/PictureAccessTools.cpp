/*
 * Loads pictures by name, or from a stream, into decoded pixel graphics, pictures and 32-bit
 * bitmaps. The loaders share one pipeline. ReadViaAccess opens the name through the file-access
 * service and settles the extension, ReadRest wraps the stream as a picture source, and DecodeInto
 * decodes by extension into a pixel target; an empty result counts as a failure. Opening and
 * decoding run inside catch blocks for std::exception, so failures there come back as nullptr or
 * false. LoadCachedBitmap32 first looks in the bitmap cache under the key CachedBitmapKey derives.
 * It hands out clones of cached bitmaps, and after decoding it caches the new one, invalidating it
 * when the file's write stamp changed during the read.
 */
#include "imaging/PictureAccessTools.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "framework/FileTools.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/ServiceLookup.h"
#include "imaging/Bitmap32CacheImp.h"
#include "imaging/Bitmap32Imp.h"
#include "persistence/FileAccessTools.h"
#include "platform/codecs/PictureFormats.h"

namespace ost {

namespace {

// Each read asks for at most INT32_MAX bytes because Read takes a 32-bit count. A negative return
// is reported as 0 bytes read. The reader holds the stream by reference.
TPictureSource ReadRest(TStream& stream) {
  return TPictureSource::FromReader([&stream](void* buffer, std::size_t capacity) -> std::size_t {
    const auto count = static_cast<std::int32_t>(
        std::min<std::size_t>(capacity, static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())));
    return static_cast<std::size_t>(std::max(stream.Read(buffer, count), 0));
  });
}

// The bytes of FileName as Access opens it and the extension to decode them by. False when nothing
// opens the name.
bool ReadViaAccess(const Ref<IInterface>& access, const std::string& fileName, TFileAccessOptionsV1* options,
                   TPictureSource& source, std::string& fileExt) {
  if (!access) return false;
  // The service may be asked from any thread, and each stream it hands out is this thread's own.
  TOwned<TStream> stream;
  // The extended interface is tried first so the options take part in opening and the opener can
  // report the extension.
  if (Ref<IFileAccessExtended> extended = access.As<IFileAccessExtended>()) {
    stream = extended->OpenStreamEx(fileName, options);
    // FileExt is read only from options records at least as large as version 1, so a smaller
    // record is never read past its size.
    if (options && options->Size >= kFileAccessOptionsV1Size) fileExt = options->FileExt;
  } else if (Ref<IFileAccess> plain = access.As<IFileAccess>()) {
    stream = plain->OpenStream(fileName);
  }
  if (!stream) return false;
  // Without a reported extension, the name's own extension chooses the decoder.
  if (fileExt.empty()) fileExt = ExtractNameExt(fileName);
  // Rewinds so decoding starts at the first byte, wherever the opener left the position.
  stream->SetPosition(0);
  source = ReadRest(*stream);
  return true;
}

// Decodes into Target; False (Target empty) for an unknown extension or bad data.
bool DecodeInto(const TPictureSource& source, const std::string& fileExt, TPictureTarget& target) {
  // An extension with no registered picture class fails before any decoding.
  if (!FindPictureClass(fileExt)) return false;
  try {
    LoadGraphicByExtension(source, fileExt, target);
  } catch (const std::exception&) {
    // The target is resized to 0x0 so a throwing decoder's failure shows as an empty target rather
    // than partial pixels.
    target.Allocate(0, 0);
    return false;
  }
  return true;
}

std::unique_ptr<TDecodedGraphic> LoadDecodedGraphic(const Ref<IInterface>& access, const std::string& fileName,
                                                    TFileAccessOptionsV1* options) {
  try {
    TPictureSource source;
    std::string fileExt;
    if (!ReadViaAccess(access, fileName, options, source, fileExt)) return nullptr;
    auto graphic = std::make_unique<TDecodedGraphic>();
    // A decode that succeeds but yields no pixels is a failure as well.
    if (!DecodeInto(source, fileExt, graphic->Pixels) || graphic->Pixels.Empty()) return nullptr;
    return graphic;
  } catch (const std::exception&) {
    return nullptr;
  }
}

void CopyPixels(const TPixelBuffer& pixels, TBitmap32& bitmap) {
  bitmap.SetSize(pixels.Width(), pixels.Height());
  // One block copy after SetSize; this relies on both buffers holding width x height TColor32
  // values in the same order.
  std::memcpy(bitmap.Bits(), pixels.Pixels().data(), pixels.Pixels().size() * sizeof(TColor32));
}

Ref<IInterface> FileAccessOrNull() {
  try {
    return GetFileAccess();
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Lookup failures are swallowed so loading still works without a cache.
Ref<IBitmap32Cache> BitmapCacheOrNull() {
  try {
    return FindService<IBitmap32Cache>();
  } catch (const std::exception&) {
    // Best-effort cache: without one, pictures are decoded afresh.
  }
  return nullptr;
}

bool FitsRequest(const Ref<IBitmap32>& cached, std::int32_t width, std::int32_t height) {
  // One matching dimension is enough: a request for 64x32 is served by a cached 64x100 bitmap. A 0
  // in either requested dimension accepts any size.
  return width == 0 || height == 0 || cached->GetWidth() == width || cached->GetHeight() == height;
}

}  // namespace

// Unlike the loaders by name, decodes from the stream's current position without rewinding.
std::unique_ptr<TObject> DecodeGraphicFromStream(TStream& stream, const std::string& fileExt) {
  try {
    const TPictureSource source = ReadRest(stream);
    auto graphic = std::make_unique<TDecodedGraphic>();
    if (!DecodeInto(source, fileExt, graphic->Pixels) || graphic->Pixels.Empty()) return nullptr;
    return graphic;
  } catch (const std::exception&) {
    return nullptr;
  }
}

Ref<IBitmap32> CreateBitmap32FromGraphic(const TObject* graphic) {
  const auto* decoded = dynamic_cast<const TDecodedGraphic*>(graphic);
  if (!decoded) return nullptr;
  Ref<IBitmap32> bitmap = NewBitmap32();
  // Fast block copy when the new bitmap is the module's own TBitmap32; any other implementation is
  // filled through SetPixel.
  if (TBitmap32* target = GetTBitmap32(bitmap)) {
    CopyPixels(decoded->Pixels, *target);
  } else {  // a bitmap class of someone else's: pixel by pixel
    bitmap->SetSize(decoded->Pixels.Width(), decoded->Pixels.Height());
    for (int y = 0; y < decoded->Pixels.Height(); ++y)
      for (int x = 0; x < decoded->Pixels.Width(); ++x) bitmap->SetPixel(x, y, decoded->Pixels.Pixel(x, y));
  }
  return bitmap;
}

std::unique_ptr<TPicture> PictureFromGraphic(std::unique_ptr<TObject> graphic) {
  auto* decoded = dynamic_cast<TDecodedGraphic*>(graphic.get());
  if (!decoded) return nullptr;
  // Ownership moves to the picture only after the cast succeeds; on a failed cast the unique_ptr
  // still frees the graphic on return.
  graphic.release();
  auto picture = std::make_unique<TPicture>();
  picture->Graphic.reset(decoded);
  return picture;
}

std::unique_ptr<TPicture> LoadPictureViaAccess(const Ref<IInterface>& access, const std::string& fileName,
                                               TFileAccessOptionsV1* options) {
  return PictureFromGraphic(LoadDecodedGraphic(access, fileName, options));
}

bool LoadPictureWithPaths(const Ref<IInterface>& access, const std::string& fileName,
                          const Ref<IInterface>& pathSource, std::unique_ptr<TPicture>& picture) {
  // An existing picture loses its previous graphic even when the load fails, because Graphic is
  // overwritten with the result.
  const bool madeHere = !picture;
  if (madeHere) picture = std::make_unique<TPicture>();
  TFileAccessOptionsV1 options;
  FillOptionsSearchPaths(pathSource, &options);
  picture->Graphic = LoadDecodedGraphic(access, fileName, &options);
  const bool loaded = picture->Graphic != nullptr;
  if (madeHere && !loaded) picture.reset();
  return loaded;
}

bool LoadBitmap32ViaAccess(const Ref<IInterface>& access, const std::string& fileName,
                           std::unique_ptr<TBitmap32>& bitmap, TFileAccessOptionsV1* options) {
  const std::unique_ptr<TDecodedGraphic> graphic = LoadDecodedGraphic(access, fileName, options);
  if (!graphic) return false;
  // Bitmap is created only after a graphic has loaded, so a failed load leaves it untouched.
  if (!bitmap) bitmap = std::make_unique<TBitmap32>();
  CopyPixels(graphic->Pixels, *bitmap);
  return true;
}

bool LoadBitmap32WithPaths(const Ref<IInterface>& access, const std::string& fileName,
                           std::unique_ptr<TBitmap32>& bitmap, const Ref<IInterface>& pathSource) {
  TFileAccessOptionsV1 options;
  FillOptionsSearchPaths(pathSource, &options);
  return LoadBitmap32ViaAccess(access, fileName, bitmap, &options);
}

std::string CachedBitmapKey(const std::string& fileName, const TFileAccessOptionsV1* options) {
  // Names that are not plain paths, such as package names, are used as their own key.
  if (!IsValidPath(fileName)) return fileName;  // a package name (or nothing to cache)
  // The search the file-system handler of the service makes (no base folder, the options' folders).
  std::string found;
  try {
    // Searches with an empty base folder and the options' folders. When nothing is found or the
    // search throws, the key is empty and the caller skips the cache.
    FindFileInFolders(fileName, "", GetOptionsSearchPaths(options), found);
  } catch (const std::exception&) {
    found.clear();
  }
  return found;
}

Ref<IBitmap32> LoadCachedBitmap32(const std::string& fileName, std::int32_t width, std::int32_t height,
                                  TFileAccessOptionsV1* options) {
  try {
    const std::string key = CachedBitmapKey(fileName, options);
    // An empty key means no cache at all, neither lookup nor insert.
    const Ref<IBitmap32Cache> cache = key.empty() ? nullptr : BitmapCacheOrNull();
    if (cache) {
      if (Ref<IBitmap32> cached = cache->FindBitmapInstance(key); cached && FitsRequest(cached, width, height)) {
        Ref<IBitmap32> copy;
        // The caller gets a clone, so changes to it never reach the cached instance; it is set to
        // blend like a freshly decoded bitmap.
        cached->Clone(copy);
        copy->SetDrawMode(dmBlend);
        return copy;
      }
    }

    // A plain name is opened by the path it was keyed under, so the picture cached is the file the
    // key names even when the search folders hold several of that name.
    const bool plain = IsValidPath(fileName);
    const std::string openName = plain && !key.empty() ? key : fileName;
    // Package names get an empty stamp here and after caching, so the comparison below never
    // invalidates them.
    const TFileWriteStamp before = plain ? GetFileWriteStamp(openName) : TFileWriteStamp{};
    TFileAccessOptionsV1 localOptions;
    // When the caller passes no options, a default record is used so the extended opener can still
    // report an extension into it.
    TFileAccessOptionsV1* openOptions = options ? options : &localOptions;

    TPictureSource source;
    std::string fileExt;
    if (!ReadViaAccess(FileAccessOrNull(), openName, openOptions, source, fileExt)) return nullptr;
    Ref<TBitmap32Imp> decoded = Make<TBitmap32Imp>(true);
    TBitmap32PictureTarget target(*decoded);
    if (!DecodeInto(source, fileExt, target) || decoded->Empty()) return nullptr;
    Ref<IBitmap32> bitmap = decoded.As<IBitmap32>();
    bitmap->SetDrawMode(dmBlend);

    if (cache) {
      // A sized request is stored under the decoded bitmap's own width and height.
      if (width != 0 && height != 0)
        cache->AddBitmapSized(bitmap, key, bitmap->GetWidth(), bitmap->GetHeight(), true);
      else
        cache->AddBitmap(bitmap, key);
      // Rewritten while it was read: the entry's date is the new file's, its picture may be the old.
      const TFileWriteStamp after = plain ? GetFileWriteStamp(openName) : TFileWriteStamp{};
      // Any difference in existence, or in the seconds or nanoseconds of the write time, counts as
      // a rewrite.
      if (after.Exists != before.Exists || after.Time.tv_sec != before.Time.tv_sec ||
          after.Time.tv_nsec != before.Time.tv_nsec)
        cache->Invalidate(key);
    }
    return bitmap;
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace ost
