#include "platform/codecs/TiffCodec.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace ost {

namespace {

constexpr std::string_view kFormat = "TIFF";

// Deflate packs at most 1032 bytes into one, 8 pixels a byte at 1 bit per sample. (Fax compression
// of a blank page packs more, but a fax page stays below the free pixel count.)
constexpr std::uint64_t kMaxPixelsPerByte = 1032 * 8;
constexpr tmsize_t kMaxLibraryAllocation = tmsize_t{256} << 20;

// The file's bytes and libtiff's first error, passed to the client I/O callbacks and handlers.
struct TTiffInput {
  std::span<const std::uint8_t> Data;
  std::uint64_t Position = 0;
  std::string Error;
};

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
  auto* in = static_cast<TTiffInput*>(handle);
  if (size <= 0 || in->Position >= in->Data.size()) return 0;
  const std::uint64_t count = std::min<std::uint64_t>(static_cast<std::uint64_t>(size), in->Data.size() - in->Position);
  std::memcpy(buffer, in->Data.data() + in->Position, count);
  in->Position += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  auto* in = static_cast<TTiffInput*>(handle);
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) base = in->Position;
  else if (whence == SEEK_END) base = in->Data.size();
  else if (whence != SEEK_SET) return static_cast<toff_t>(-1);
  // Offsets come from the file; an offset past the end is answered, and the next read finds nothing.
  if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
  in->Position = base + offset;
  return in->Position;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<TTiffInput*>(handle)->Data.size(); }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

int OnError(TIFF*, void* user, const char* module, const char* format, va_list args) {
  auto* in = static_cast<TTiffInput*>(user);
  if (in->Error.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    in->Error = module && *module ? std::string(module) + ": " + text : std::string(text);
  }
  return 1;  // handled: libtiff prints nothing
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TTiffFile {
  TIFF* Tiff = nullptr;
  ~TTiffFile() {
    if (Tiff) TIFFClose(Tiff);
  }
};

struct TTiffOptions {
  TIFFOpenOptions* Options = TIFFOpenOptionsAlloc();
  ~TTiffOptions() { TIFFOpenOptionsFree(Options); }
};

}  // namespace

void DecodeTiff(std::span<const std::uint8_t> data, TPictureTarget& target) {
  TTiffInput in;
  in.Data = data;
  const auto fail = [&](std::string_view fallback) { RaiseInvalidPicture(kFormat, in.Error.empty() ? fallback : in.Error); };
  TTiffOptions options;
  if (!options.Options) throw std::bad_alloc();
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.Options, kMaxLibraryAllocation);
  TIFFOpenOptionsSetErrorHandlerExtR(options.Options, OnError, &in);
  TIFFOpenOptionsSetWarningHandlerExtR(options.Options, OnWarning, &in);
  TTiffFile file;
  // "m": no memory mapping; the callbacks serve every read.
  file.Tiff = TIFFClientOpenExt("TIFF", "rm", &in, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                                UnmapProc, options.Options);
  if (!file.Tiff) fail("keine TIFF-Kennung");
  std::uint32_t width = 0, height = 0;
  if (!TIFFGetField(file.Tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(file.Tiff, TIFFTAG_IMAGELENGTH, &height))
    fail("Bildgröße fehlt");
  CheckPictureSize(kFormat, width, height, data.size(), kMaxPixelsPerByte);
  char why[1024] = {};
  if (!TIFFRGBAImageOK(file.Tiff, why)) fail(why);

  TColor32* pixels = target.Allocate(static_cast<int>(width), static_cast<int>(height));
  if (!TIFFReadRGBAImageOriented(file.Tiff, width, height, reinterpret_cast<std::uint32_t*>(pixels), ORIENTATION_TOPLEFT, 1) ||
      !in.Error.empty())
    fail("Bilddaten unvollständig");

  // libtiff answers red in the low byte and colours premultiplied by alpha; TColor32 has blue in the
  // low byte and is not premultiplied.
  const std::size_t count = static_cast<std::size_t>(width) * height;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t p = pixels[i];
    std::uint32_t r = TIFFGetR(p), g = TIFFGetG(p), b = TIFFGetB(p);
    const std::uint32_t a = TIFFGetA(p);
    if (a != 0xFF && a != 0) {
      r = std::min<std::uint32_t>(255, (r * 255 + a / 2) / a);
      g = std::min<std::uint32_t>(255, (g * 255 + a / 2) / a);
      b = std::min<std::uint32_t>(255, (b * 255 + a / 2) / a);
    }
    pixels[i] = a << 24 | r << 16 | g << 8 | b;
  }
}

void TTIFFGraphic::LoadFromSource(const TPictureSource& source, TPictureTarget& target) {
  DecodeTiff(source.Bytes(), target);
}

}  // namespace ost
