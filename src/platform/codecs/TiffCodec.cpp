#include "platform/codecs/TiffCodec.h"
#include "platform/codecs/DecodeBudget.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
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
  // The library reads strip by strip, also inside its one-call RGBA decoding: once cancelled, the
  // data ends here (as a truncated file's would), and the decode fails with the cancel as its error.
  if (DecodeCancelled()) {
    in->Error = SDecodeCancelled;
    return 0;
  }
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

[[noreturn]] void RaiseTiffError(const TTiffInput& in, std::string_view fallback) {
  RaiseInvalidPicture(kFormat, in.Error.empty() ? fallback : in.Error);
}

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

// The layouts read from the stored samples rather than through libtiff's RGBA interface, which
// premultiplies colours by alpha: at a low alpha most of the colour would be lost. Grey or RGB, 8 or
// 16 bits of unsigned samples, at most one extra sample that is alpha, contiguous or planar, in strips
// or tiles, any compression but JPEG, stored top-down. Everything else goes through the RGBA interface.
struct TSampleLayout {
  int Samples = 0;  // per pixel: grey, grey + alpha, RGB or RGBA
  int Bits = 0;     // 8 or 16
  bool Planar = false;
  bool Grey = false;
  std::uint16_t Alpha = EXTRASAMPLE_UNSPECIFIED;  // of the last sample, when there is one beyond the colours
};

bool FindSampleLayout(TIFF* tiff, TSampleLayout& layout) {
  std::uint16_t photometric = 0, bits = 0, samples = 0, format = 0, planar = 0, compression = 0, orientation = 0;
  if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)) return false;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
  if (photometric != PHOTOMETRIC_MINISBLACK && photometric != PHOTOMETRIC_RGB) return false;
  if ((bits != 8 && bits != 16) || format != SAMPLEFORMAT_UINT || orientation != ORIENTATION_TOPLEFT) return false;
  if (compression == COMPRESSION_JPEG || compression == COMPRESSION_OJPEG) return false;
  if (planar != PLANARCONFIG_CONTIG && planar != PLANARCONFIG_SEPARATE) return false;
  layout.Grey = photometric == PHOTOMETRIC_MINISBLACK;
  const int colours = layout.Grey ? 1 : 3;
  std::uint16_t extraCount = 0;
  std::uint16_t* extra = nullptr;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
  if (samples != colours + extraCount || extraCount > 1) return false;
  if (extraCount == 1) {
    layout.Alpha = extra[0];
    if (layout.Alpha != EXTRASAMPLE_ASSOCALPHA && layout.Alpha != EXTRASAMPLE_UNASSALPHA) return false;
  }
  layout.Samples = samples;
  layout.Bits = bits;
  layout.Planar = planar == PLANARCONFIG_SEPARATE;
  return true;
}

// Puts decoded samples into the picture: a block of Columns x Rows pixels at (X, Y), RowBytes apart in
// Block, holding either all samples of each pixel or (planar) only sample First.
struct TSampleBlock {
  const std::uint8_t* Block;
  std::size_t RowBytes;
  std::uint32_t X, Y, Columns, Rows;
  int First, Count;
};

void StoreSamples(const TSampleLayout& layout, const TSampleBlock& b, TColor32* pixels, std::uint32_t width) {
  const std::size_t sampleBytes = layout.Bits / 8;
  for (std::uint32_t row = 0; row < b.Rows; ++row) {
    const std::uint8_t* in = b.Block + row * b.RowBytes;
    TColor32* out = pixels + static_cast<std::size_t>(b.Y + row) * width + b.X;
    for (std::uint32_t column = 0; column < b.Columns; ++column, ++out) {
      for (int s = b.First; s < b.First + b.Count; ++s, in += sampleBytes) {
        // 16-bit samples come in the machine's byte order; their high byte is the 8-bit value.
        std::uint32_t v = *in;
        if (sampleBytes == 2) {
          std::uint16_t wide;
          std::memcpy(&wide, in, 2);
          v = wide >> 8;
        }
        if (layout.Grey && s == 0) *out = (*out & 0xFF000000u) | v << 16 | v << 8 | v;
        else {
          const int shift = s == layout.Samples - 1 && layout.Alpha != EXTRASAMPLE_UNSPECIFIED ? 24 : 16 - 8 * s;
          *out = (*out & ~(0xFFu << shift)) | v << shift;
        }
      }
    }
  }
}

void ReadSamples(TIFF* tiff, const TTiffInput& in, const TSampleLayout& layout, std::uint32_t width, std::uint32_t height,
                 TColor32* pixels) {
  const auto fail = [&](std::string_view fallback) { RaiseTiffError(in, fallback); };
  const int perBlock = layout.Planar ? 1 : layout.Samples;
  const std::uint64_t pixelBytes = static_cast<std::uint64_t>(perBlock) * (layout.Bits / 8);
  const int planes = layout.Planar ? layout.Samples : 1;
  // Left uninitialised: libtiff fills what it decodes and fails on data too short for the block.
  std::unique_ptr<std::uint8_t[]> buffer;
  tmsize_t size = 0;
  const auto reserve = [&](std::uint64_t bytes) {
    if (bytes == 0 || bytes > static_cast<std::uint64_t>(kMaxLibraryAllocation)) fail("Streifen oder Kachel zu groß");
    buffer = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(bytes));
    size = static_cast<tmsize_t>(bytes);
  };
  if (TIFFIsTiled(tiff)) {
    std::uint32_t tileWidth = 0, tileLength = 0;
    if (!TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth) || !TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileLength))
      fail("Kachelgröße fehlt");
    const std::uint64_t rowBytes = tileWidth * pixelBytes;
    reserve(rowBytes * tileLength);
    for (int plane = 0; plane < planes; ++plane)
      for (std::uint32_t y = 0; y < height; y += tileLength)
        for (std::uint32_t x = 0; x < width; x += tileWidth) {
          CheckDecodeCancelled(kFormat);
          if (TIFFReadEncodedTile(tiff, TIFFComputeTile(tiff, x, y, 0, static_cast<std::uint16_t>(plane)), buffer.get(),
                                  size) != size)
            fail("Bilddaten unvollständig");
          StoreSamples(layout,
                       {buffer.get(), static_cast<std::size_t>(rowBytes), x, y, std::min(tileWidth, width - x),
                        std::min(tileLength, height - y), layout.Planar ? plane : 0, perBlock},
                       pixels, width);
        }
    return;
  }
  std::uint32_t rowsPerStrip = 0;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, height);
  const std::uint64_t rowBytes = width * pixelBytes;
  reserve(rowBytes * rowsPerStrip);
  for (int plane = 0; plane < planes; ++plane)
    for (std::uint32_t y = 0; y < height; y += rowsPerStrip) {
      CheckDecodeCancelled(kFormat);
      const std::uint32_t rows = std::min(rowsPerStrip, height - y);
      const tmsize_t stripSize = static_cast<tmsize_t>(rows * rowBytes);
      if (TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, y, static_cast<std::uint16_t>(plane)), buffer.get(),
                               stripSize) != stripSize)
        fail("Bilddaten unvollständig");
      StoreSamples(layout,
                   {buffer.get(), static_cast<std::size_t>(rowBytes), 0, y, width, rows, layout.Planar ? plane : 0, perBlock},
                   pixels, width);
    }
}

// Colours premultiplied by alpha, divided back.
void Unpremultiply(TColor32* pixels, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t p = pixels[i], a = p >> 24;
    if (a == 0xFF || a == 0) continue;
    std::uint32_t out = a << 24;
    for (int shift = 0; shift < 24; shift += 8)
      out |= std::min<std::uint32_t>(255, (((p >> shift) & 0xFF) * 255 + a / 2) / a) << shift;
    pixels[i] = out;
  }
}

}  // namespace

void DecodeTiff(std::span<const std::uint8_t> data, TPictureTarget& target) {
  CheckDecodeCancelled(kFormat);
  TTiffInput in;
  in.Data = data;
  const auto fail = [&](std::string_view fallback) { RaiseTiffError(in, fallback); };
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
  CheckDecodeBudget(kFormat, width, height, target);
  TSampleLayout layout;
  if (FindSampleLayout(file.Tiff, layout)) {
    TColor32* pixels = target.Allocate(static_cast<int>(width), static_cast<int>(height));
    const std::size_t count = static_cast<std::size_t>(width) * height;
    if (layout.Alpha == EXTRASAMPLE_UNSPECIFIED) std::fill_n(pixels, count, clBlack32);
    ReadSamples(file.Tiff, in, layout, width, height, pixels);
    if (!in.Error.empty()) fail("Bilddaten unvollständig");
    if (layout.Alpha == EXTRASAMPLE_ASSOCALPHA) Unpremultiply(pixels, count);
    return;
  }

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
    pixels[i] = TIFFGetA(p) << 24 | TIFFGetR(p) << 16 | TIFFGetG(p) << 8 | TIFFGetB(p);
  }
  Unpremultiply(pixels, count);
}

void TTIFFGraphic::LoadFromSource(const TPictureSource& source, TPictureTarget& target) {
  DecodeTiff(source.Bytes(), target);
}

}  // namespace ost
