#include "platform/codecs/PngCodec.h"
#include "platform/codecs/DecodeBudget.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

namespace ost {

namespace {

constexpr std::string_view kFormat = "PNG";

// Deflate expands at most 1032:1 and a 1-bit picture packs 8 pixels a byte.
constexpr std::uint64_t kMaxPixelsPerByte = 1032 * 8;
constexpr png_alloc_size_t kMaxChunkSize = 64u << 20;

// libpng reports errors through a function that must not return; it jumps back to the setjmp of the
// call that started the work with the message kept here.
struct TPngState {
  std::span<const std::uint8_t> Data;
  std::size_t Position = 0;
  const TByteSink* Output = nullptr;
  // What the sink raised: carried past libpng's C frames and raised again once it has given up.
  std::exception_ptr SinkError;
  char Message[200] = {};
};

void OnError(png_structp png, png_const_charp message) {
  auto* state = static_cast<TPngState*>(png_get_error_ptr(png));
  std::snprintf(state->Message, sizeof state->Message, "%s", message ? message : "");
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadBytes(png_structp png, png_bytep out, png_size_t count) {
  auto* state = static_cast<TPngState*>(png_get_io_ptr(png));
  if (count > state->Data.size() - state->Position) png_error(png, "Datei zu kurz");
  std::memcpy(out, state->Data.data() + state->Position, count);
  state->Position += count;
}

void WriteBytes(png_structp png, png_bytep in, png_size_t count) {
  auto* state = static_cast<TPngState*>(png_get_io_ptr(png));
  try {
    (*state->Output)(std::span<const std::uint8_t>(in, count));
  } catch (...) {
    state->SinkError = std::current_exception();
    png_error(png, "Schreibfehler");
  }
}

void FlushBytes(png_structp) {}

struct TPngReader {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  // Made before the setjmp, so a jump back skips no constructor.
  std::vector<png_bytep> Rows;
  std::vector<TColor32> Row;          // one stored row of a reduced decode
  std::vector<std::uint64_t> Sums;    // per reduced pixel: blue, green, red weighted by alpha, alpha
  ~TPngReader() { png_destroy_read_struct(&Png, &Info, nullptr); }
};

// The factor a picture of Width x Height is reduced by when decoded for Target: 1 (as stored) unless
// the target accepts a reduced decode and the stored size exceeds its budget; then the largest
// factor whose reduced size still covers the desired size (on one side for a picture fitted inside
// it), at least 2.
std::uint32_t ReductionFactor(png_uint_32 width, png_uint_32 height, bool interlaced, const TPictureTarget& target) {
  const int wantW = target.DesiredWidth(), wantH = target.DesiredHeight();
  // An interlaced picture arrives in passes over the whole picture, which would have to be held.
  if (interlaced || !AcceptsReducedDecode(target) || wantW <= 0 || wantH <= 0) return 1;
  if (std::uint64_t{width} * height <= DecodeBudget(wantW, wantH)) return 1;
  const auto covers = [&](std::uint32_t n) {
    const bool wide = (width + n - 1) / n >= static_cast<std::uint32_t>(wantW);
    const bool high = (height + n - 1) / n >= static_cast<std::uint32_t>(wantH);
    return target.FitsInsideDesired() ? wide || high : wide && high;
  };
  std::uint32_t n = 2;
  while (n < std::max(width, height) && covers(n + 1)) ++n;
  return n;
}

// Reads the stored rows one at a time and writes each Factor x Factor block's average into Pixels
// (ReducedWidth x ReducedHeight); the colours are weighted by their alpha, so that transparent pixels
// lend the block no colour. Only one stored row and one row of sums are held.
void ReadReduced(TPngReader& r, png_uint_32 width, png_uint_32 height, std::uint32_t factor, TColor32* pixels,
                 std::uint32_t reducedWidth) {
  r.Row.assign(width, 0);
  r.Sums.assign(std::size_t{reducedWidth} * 4, 0);
  for (png_uint_32 top = 0; top < height; top += factor) {
    const png_uint_32 rows = std::min<png_uint_32>(factor, height - top);
    std::fill(r.Sums.begin(), r.Sums.end(), 0);
    for (png_uint_32 k = 0; k < rows; ++k) {
      png_read_row(r.Png, reinterpret_cast<png_bytep>(r.Row.data()), nullptr);
      std::uint64_t* sum = r.Sums.data();
      std::uint32_t left = factor;  // stored pixels until the next block
      for (const TColor32 c : r.Row) {
        const std::uint64_t a = c >> 24;
        sum[0] += (c & 0xFF) * a;
        sum[1] += ((c >> 8) & 0xFF) * a;
        sum[2] += ((c >> 16) & 0xFF) * a;
        sum[3] += a;
        if (--left == 0) {
          left = factor;
          sum += 4;
        }
      }
    }
    TColor32* out = pixels + std::size_t{top / factor} * reducedWidth;
    for (std::uint32_t x = 0; x < reducedWidth; ++x) {
      const std::uint64_t* sum = &r.Sums[std::size_t{x} * 4];
      const std::uint64_t count = std::uint64_t{std::min<png_uint_32>(factor, width - x * factor)} * rows;
      if (sum[3] == 0) {
        out[x] = 0;
        continue;
      }
      const auto channel = [&](int i) { return (sum[i] + sum[3] / 2) / sum[3]; };
      const std::uint64_t alpha = (sum[3] + count / 2) / count;
      out[x] = static_cast<TColor32>(alpha << 24 | channel(2) << 16 | channel(1) << 8 | channel(0));
    }
  }
}

struct TPngWriter {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  std::vector<png_bytep> Rows;
  ~TPngWriter() { png_destroy_write_struct(&Png, &Info); }
};

}  // namespace

void DecodePng(std::span<const std::uint8_t> data, TPictureTarget& target) {
  CheckDecodeCancelled(kFormat);
  TPngState state;
  state.Data = data;
  if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8) != 0) RaiseInvalidPicture(kFormat, "keine PNG-Kennung");
  TPngReader r;
  r.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
  if (!r.Png) throw std::bad_alloc();
  r.Info = png_create_info_struct(r.Png);
  if (!r.Info) throw std::bad_alloc();
  if (setjmp(png_jmpbuf(r.Png))) RaiseInvalidPicture(kFormat, state.Message);
  png_set_read_fn(r.Png, &state, ReadBytes);
  png_set_user_limits(r.Png, kMaxPictureSide, kMaxPictureSide);
  png_set_chunk_malloc_max(r.Png, kMaxChunkSize);
  png_read_info(r.Png, r.Info);
  const png_uint_32 width = png_get_image_width(r.Png, r.Info), height = png_get_image_height(r.Png, r.Info);
  CheckPictureSize(kFormat, width, height, data.size(), kMaxPixelsPerByte);
  const std::uint32_t factor =
      ReductionFactor(width, height, png_get_interlace_type(r.Png, r.Info) != PNG_INTERLACE_NONE, target);
  const std::uint32_t reducedWidth = (width + factor - 1) / factor, reducedHeight = (height + factor - 1) / factor;
  CheckDecodeBudget(kFormat, reducedWidth, reducedHeight, target);

  const int colorType = png_get_color_type(r.Png, r.Info);
  png_set_expand(r.Png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
  png_set_strip_16(r.Png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(r.Png);
  png_set_bgr(r.Png);                                // BGRA in memory is TColor32
  png_set_filler(r.Png, 0xFF, PNG_FILLER_AFTER);     // opaque where the file has no alpha
  png_set_interlace_handling(r.Png);
  png_read_update_info(r.Png, r.Info);
  if (png_get_rowbytes(r.Png, r.Info) != static_cast<png_size_t>(width) * 4)
    RaiseInvalidPicture(kFormat, "unerwartetes Zeilenformat");

  // After each row: a large picture takes a while, and a render that was stopped need not wait for it.
  png_set_read_status_fn(r.Png, [](png_structp png, png_uint_32, int) {
    if (DecodeCancelled()) png_error(png, SDecodeCancelled);
  });
  TColor32* pixels = target.Allocate(static_cast<int>(reducedWidth), static_cast<int>(reducedHeight));
  if (factor > 1) {
    ReadReduced(r, width, height, factor, pixels, reducedWidth);
  } else {
    r.Rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
      r.Rows[y] = reinterpret_cast<png_bytep>(pixels + static_cast<std::size_t>(y) * width);
    png_read_image(r.Png, r.Rows.data());
  }
  png_read_end(r.Png, nullptr);
}

void EncodePng(const TPictureView& picture, const TByteSink& sink) {
  if (picture.Width <= 0 || picture.Height <= 0 || !picture.Pixels)
    throw EInvalidGraphic("Ein leeres Bild kann nicht gespeichert werden");
  const std::size_t count = static_cast<std::size_t>(picture.Width) * picture.Height;
  const bool alpha = std::any_of(picture.Pixels, picture.Pixels + count, [](TColor32 c) { return AlphaComponent(c) != 0xFF; });
  TPngState state;
  state.Output = &sink;
  TPngWriter w;
  w.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
  if (!w.Png) throw std::bad_alloc();
  w.Info = png_create_info_struct(w.Png);
  if (!w.Info) throw std::bad_alloc();
  w.Rows.resize(static_cast<std::size_t>(picture.Height));
  if (setjmp(png_jmpbuf(w.Png))) {
    if (state.SinkError) std::rethrow_exception(state.SinkError);
    throw EInvalidGraphic(Format("Das PNG-Bild kann nicht geschrieben werden (%s)", {state.Message}));
  }
  png_set_write_fn(w.Png, &state, WriteBytes, FlushBytes);
  png_set_IHDR(w.Png, w.Info, static_cast<png_uint_32>(picture.Width), static_cast<png_uint_32>(picture.Height), 8,
               alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(w.Png, w.Info);
  png_set_bgr(w.Png);
  if (!alpha) png_set_filler(w.Png, 0, PNG_FILLER_AFTER);  // drops the alpha byte of each pixel
  for (int y = 0; y < picture.Height; ++y)
    w.Rows[static_cast<std::size_t>(y)] =
        reinterpret_cast<png_bytep>(const_cast<TColor32*>(picture.Pixels + static_cast<std::size_t>(y) * picture.Width));
  png_write_image(w.Png, w.Rows.data());
  png_write_end(w.Png, nullptr);
}

std::vector<std::uint8_t> EncodePng(const TPictureView& picture) {
  std::vector<std::uint8_t> out;
  EncodePng(picture, [&out](std::span<const std::uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); });
  return out;
}

void TPNGGraphic::LoadFromSource(const TPictureSource& source, TPictureTarget& target) {
  DecodePng(source.Bytes(), target);
}

std::vector<std::uint8_t> TPNGGraphic::SaveToBytes(const TPictureView& picture) { return EncodePng(picture); }

void TPNGGraphic::SaveToSink(const TPictureView& picture, const TByteSink& sink) { EncodePng(picture, sink); }

}  // namespace ost
