/*
 * Reads BMP files into 32-bit pixels and writes 32-bit BMP files. ReadHeader checks the file and
 * header, the palette, the bit-field masks and the pixel data size against the bytes it has. It
 * returns a THeader that DecodeBmp hands to DecodeRle or DecodeRows after the budget check and the
 * single Allocate call. TBmp32Pieces writes the 54 bytes of the headers and lists one span per
 * row, bottom row first. EncodeBmp32 joins those spans into one buffer, and SaveToSink passes them
 * one by one to a sink.
 */
#include "platform/codecs/BmpCodec.h"
#include "platform/codecs/DecodeBudget.h"

#include <array>
#include <tuple>
#include <bit>

namespace ost {

namespace {

constexpr std::string_view kFormat = "BMP";

// The values of the compression field of the info header; ReadHeader accepts only these.
enum : std::uint32_t { kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6 };

// An RLE bitmap can leave pixels out (delta escapes, early end): 128 pixels a byte is far beyond any
// real file, and still refuses a 2-byte file claiming a billion pixels.
constexpr std::uint64_t kMaxRlePixelsPerByte = 128;

// Little-endian reads; the span's operator[] is unchecked, so ReadHeader checks the length before
// each field it reads.
std::uint16_t U16(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint16_t>(d[at] | d[at + 1] << 8);
}
std::uint32_t U32(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint32_t>(d[at]) | static_cast<std::uint32_t>(d[at + 1]) << 8 |
         static_cast<std::uint32_t>(d[at + 2]) << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}
// Little-endian writes, low byte first.
void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

// Raises with the format name attached; never returns, so callers need no return after it.
[[noreturn]] void Fail(std::string_view detail) { RaiseInvalidPicture(kFormat, detail); }

// One channel of a bit-field pixel, scaled to 8 bits by repeating its bits (5 bits abcde give
// abcdeabc), so full scale stays full scale.
struct TChannel {
  std::uint32_t Mask = 0;
  int Shift = 0;
  int Bits = 0;

  // Only the lowest run of set bits counts: 0x03E0 gives Shift 5, Bits 5; 0x0F0F gives Shift 0,
  // Bits 4, Mask 0x000F. The Bits >= 32 case avoids shifting a 32-bit 1 by 32.
  static TChannel FromMask(std::uint32_t mask) {
    TChannel c;
    if (mask == 0) return c;
    c.Shift = std::countr_zero(mask);
    c.Bits = std::countr_one(mask >> c.Shift);
    c.Mask = ((c.Bits >= 32) ? 0xFFFFFFFFu : ((1u << c.Bits) - 1)) << c.Shift;  // only the low run counts
    return c;
  }
  // Wider channels keep their top 8 bits. Narrower ones repeat their bits downward: for 5 bits, v
  // = 31 gives 248 | 7 = 255, and v = 16 gives 128 | 4 = 132. A 1-bit channel of 1 fills all 8
  // bits, giving 255.
  std::uint8_t Extract(std::uint32_t pixel) const {
    if (Bits == 0) return 0;
    const std::uint32_t v = (pixel & Mask) >> Shift;
    if (Bits >= 8) return static_cast<std::uint8_t>(v >> (Bits - 8));
    std::uint32_t r = 0;
    for (int shift = 8 - Bits; shift > -Bits; shift -= Bits) r |= shift >= 0 ? v << shift : v >> -shift;
    return static_cast<std::uint8_t>(r);
  }
};

struct THeader {
  std::int64_t Width = 0;
  std::int64_t Height = 0;  // positive; TopDown says the order
  bool TopDown = false;
  int BitCount = 0;
  std::uint32_t Compression = kBiRgb;
  std::array<std::uint32_t, 4> Masks{};  // red, green, blue, alpha
  bool HasMasks = false;
  std::vector<TColor32> Palette;
  // The offset of the pixel data from the start of the file.
  std::size_t PixelOffset = 0;
};

// Fails through Fail, and so never returns, on any header, palette or size it cannot decode. A
// header it returns has a full palette for depths up to 8 and pixel data that fits in the bytes.
THeader ReadHeader(std::span<const std::uint8_t> d) {
  if (d.size() < 18 || d[0] != 'B' || d[1] != 'M') Fail("keine Bitmap-Kennung");
  THeader h;
  h.PixelOffset = U32(d, 10);
  const std::uint32_t infoSize = U32(d, 14);
  const std::size_t info = 14;
  std::size_t paletteAt;
  int paletteEntrySize = 4;
  std::uint32_t colorsUsed = 0;
  // The 12-byte core header has 16-bit sides, 3-byte palette entries and no compression field. Its
  // height is read as signed, so a negative value still means top-down.
  if (infoSize == 12) {
    if (d.size() < info + 12) Fail("Kopf unvollständig");
    h.Width = U16(d, info + 4);
    h.Height = static_cast<std::int16_t>(U16(d, info + 6));
    h.BitCount = U16(d, info + 10);
    paletteAt = info + 12;
    paletteEntrySize = 3;
  } else if (infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 64 || infoSize == 108 ||
             infoSize == 124) {
    if (d.size() < info + infoSize) Fail("Kopf unvollständig");
    h.Width = static_cast<std::int32_t>(U32(d, info + 4));
    h.Height = static_cast<std::int32_t>(U32(d, info + 8));
    h.BitCount = U16(d, info + 14);
    h.Compression = U32(d, info + 16);
    colorsUsed = U32(d, info + 32);
    paletteAt = info + infoSize;
    if (infoSize == 64) {
      // OS/2 2.x: compression 3 means Huffman 1D there, not bit fields.
      if (h.Compression == kBiBitfields) Fail("OS/2-Huffman-Kompression wird nicht unterstützt");
    } else if (h.Compression == kBiBitfields || h.Compression == kBiAlphaBitfields) {
      // The alpha mask is only read where the header has room for it (56 bytes and up) or where a
      // 40-byte header is followed by four masks.
      const int maskCount = h.Compression == kBiAlphaBitfields ? 4 : 3;
      const std::size_t masksAt = info + 40;
      // After a 40-byte header the masks follow it, so the palette starts past them; in longer
      // headers the masks lie inside the header.
      if (infoSize == 40) {
        if (d.size() < masksAt + 4u * maskCount) Fail("Farbmasken fehlen");
        paletteAt += 4u * maskCount;
      }
      for (int i = 0; i < 3; ++i) h.Masks[i] = U32(d, masksAt + 4 * i);
      if (infoSize >= 56 || (infoSize == 40 && maskCount == 4)) h.Masks[3] = U32(d, masksAt + 12);
      h.HasMasks = true;
    }
  } else {
    Fail("unbekannter Kopf von " + std::to_string(infoSize) + " Bytes");
  }

  // A negative height marks rows stored top row first; from here on Height is positive.
  if (h.Height < 0) {
    h.TopDown = true;
    h.Height = -h.Height;
  }
  switch (h.BitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: Fail("nicht unterstützte Farbtiefe " + std::to_string(h.BitCount));
  }
  const bool rle = h.Compression == kBiRle8 || h.Compression == kBiRle4;
  if (h.Compression == kBiRle8 && h.BitCount != 8) Fail("RLE8 ohne 8 Bit Farbtiefe");
  if (h.Compression == kBiRle4 && h.BitCount != 4) Fail("RLE4 ohne 4 Bit Farbtiefe");
  if (h.HasMasks && h.BitCount != 16 && h.BitCount != 32) Fail("Farbmasken ohne 16 oder 32 Bit");
  if (!rle && !h.HasMasks && h.Compression != kBiRgb) Fail("nicht unterstützte Kompression " + std::to_string(h.Compression));
  // RLE data is only decoded bottom-up, so a top-down RLE file is refused.
  if (rle && h.TopDown) Fail("komprimierte Bitmap von oben nach unten");

  std::uint32_t storedColors = 0;
  // The palette is always sized to the full 2^BitCount entries, with the entries the file lacks
  // left black. Any index a 1-, 4- or 8-bit pixel or an RLE run can hold is therefore in range.
  // Example: 8-bit, no count, PixelOffset 1078, paletteAt 54 gives min(256, 1024 / 4) = 256
  // entries.
  if (h.BitCount <= 8) {
    const std::uint32_t maxColors = 1u << h.BitCount;
    std::uint32_t count = colorsUsed == 0 || colorsUsed > maxColors ? maxColors : colorsUsed;
    // Old files state no count and store a shorter table: take what lies before the pixels.
    if (h.PixelOffset > paletteAt)
      count = std::min<std::uint32_t>(count, static_cast<std::uint32_t>((h.PixelOffset - paletteAt) / paletteEntrySize));
    if (paletteAt + static_cast<std::size_t>(count) * paletteEntrySize > d.size()) Fail("Farbtabelle unvollständig");
    h.Palette.resize(maxColors, clBlack32);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::size_t at = paletteAt + static_cast<std::size_t>(i) * paletteEntrySize;
      h.Palette[i] = Color32(d[at + 2], d[at + 1], d[at]);
    }
    storedColors = count;
  }
  // Some writers leave the offset 0: the pixels follow the table.
  if (h.PixelOffset == 0) h.PixelOffset = paletteAt + static_cast<std::size_t>(storedColors) * paletteEntrySize;
  if (h.PixelOffset == 0 || h.PixelOffset > d.size()) Fail("Bilddaten fehlen");

  const std::size_t available = d.size() - h.PixelOffset;
  if (rle) {
    // RLE may leave pixels undrawn, so it gets the loose allowance. Raw rows hold at most 8 pixels
    // a byte, at 1 bit each.
    CheckPictureSize(kFormat, h.Width, h.Height, available, kMaxRlePixelsPerByte);
  } else {
    CheckPictureSize(kFormat, h.Width, h.Height, available, 8);
    // Exact: every row but the last is padded to 4 bytes; the last may lack its padding.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(h.Width) * h.BitCount + 7) / 8;
    const std::uint64_t stride = (static_cast<std::uint64_t>(h.Width) * h.BitCount + 31) / 32 * 4;
    if (stride * static_cast<std::uint64_t>(h.Height - 1) + rowBytes > available) Fail("Bilddaten unvollständig");
  }
  return h;
}

// Indices are drawn into a buffer first, because runs and delta jumps fill rows in stored order
// and can skip pixels. The buffer is then turned into colours, flipping the bottom-up rows.
// Escapes: 0,0 ends a line, 0,1 ends the picture, 0,2 moves by the next two bytes, and 0,n copies
// n literal pixels.
void DecodeRle(std::span<const std::uint8_t> d, const THeader& h, TColor32* pixels) {
  const std::int64_t width = h.Width, height = h.Height;
  const bool four = h.Compression == kBiRle4;
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(width * height), 0);  // undrawn pixels are index 0
  std::int64_t x = 0, y = 0;  // y counts stored rows, bottom row first
  std::size_t at = h.PixelOffset;
  // Pixels past the width or height are dropped but still advance x, so an overlong run cannot
  // write outside the buffer.
  const auto put = [&](std::uint8_t index) {
    if (x < width && y < height) indices[static_cast<std::size_t>(y * width + x)] = index;
    ++x;
  };
  while (y < height) {
    if (at + 2 > d.size()) Fail("komprimierte Bilddaten unvollständig");
    CheckDecodeCancelled(kFormat);
    const std::uint8_t count = d[at], value = d[at + 1];
    at += 2;
    if (count > 0) {
      // In RLE4 a run alternates the value's high and low nibble: count 3 of 0x12 gives 1, 2, 1.
      for (int i = 0; i < count; ++i) put(four ? ((i & 1) ? value & 0x0F : value >> 4) : value);
    } else if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (at + 2 > d.size()) Fail("komprimierte Bilddaten unvollständig");
      // A delta may carry y past the height, which ends the loop like the end escape does.
      x += d[at];
      y += d[at + 1];
      at += 2;
    } else {
      // Literal bytes are padded to an even count: RLE4 with value 5 takes 3 bytes, padded to 4.
      const std::size_t bytes = four ? (value + 1u) / 2 : value;
      const std::size_t padded = (bytes + 1) & ~std::size_t{1};
      if (at + padded > d.size()) Fail("komprimierte Bilddaten unvollständig");
      for (int i = 0; i < value; ++i)
        put(four ? ((i & 1) ? d[at + i / 2] & 0x0F : d[at + i / 2] >> 4) : d[at + i]);
      at += padded;
    }
  }
  // Stored row 0 is the bottom row, so it goes to the last output row.
  for (std::int64_t row = 0; row < height; ++row) {
    TColor32* out = pixels + static_cast<std::size_t>((height - 1 - row) * width);
    const std::uint8_t* in = indices.data() + static_cast<std::size_t>(row * width);
    for (std::int64_t i = 0; i < width; ++i) out[i] = h.Palette[in[i]];
  }
}

// Without masks, 16-bit pixels are 5-5-5 with no alpha. 24-bit and 32-bit pixels are stored as
// blue, green, red (and alpha). ReadHeader has already checked that every row read here lies
// within the data.
void DecodeRows(std::span<const std::uint8_t> d, const THeader& h, TColor32* pixels) {
  const std::size_t width = static_cast<std::size_t>(h.Width);
  const std::size_t height = static_cast<std::size_t>(h.Height);
  const std::size_t stride = (width * h.BitCount + 31) / 32 * 4;
  TChannel r, g, b, a;
  if (h.HasMasks) {
    r = TChannel::FromMask(h.Masks[0]);
    g = TChannel::FromMask(h.Masks[1]);
    b = TChannel::FromMask(h.Masks[2]);
    a = TChannel::FromMask(h.Masks[3]);
  } else if (h.BitCount == 16) {
    r = TChannel::FromMask(0x7C00);
    g = TChannel::FromMask(0x03E0);
    b = TChannel::FromMask(0x001F);
  }
  bool anyAlpha = false;
  for (std::size_t row = 0; row < height; ++row) {
    CheckDecodeCancelled(kFormat);
    const std::uint8_t* in = d.data() + h.PixelOffset + row * stride;
    TColor32* out = pixels + (h.TopDown ? row : height - 1 - row) * width;
    switch (h.BitCount) {
      case 1: case 4: case 8: {
        const int bits = h.BitCount, perByte = 8 / bits, mask = (1 << bits) - 1;
        for (std::size_t x = 0; x < width; ++x) {
          // Pixels fill each byte from its high bits: at 4 bits, even x takes shift 4 and odd x
          // takes shift 0.
          const int shift = 8 - bits * (1 + static_cast<int>(x % perByte));
          out[x] = h.Palette[(in[x / perByte] >> shift) & mask];
        }
        break;
      }
      case 16:
        for (std::size_t x = 0; x < width; ++x) {
          const std::uint32_t p = static_cast<std::uint32_t>(in[2 * x] | in[2 * x + 1] << 8);
          // With no alpha mask, a.Bits is 0 and the pixel is opaque.
          out[x] = Color32(r.Extract(p), g.Extract(p), b.Extract(p), a.Bits ? a.Extract(p) : 0xFF);
        }
        break;
      case 24:
        for (std::size_t x = 0; x < width; ++x) out[x] = Color32(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
        break;
      case 32:
        if (h.HasMasks) {
          for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t p = static_cast<std::uint32_t>(in[4 * x]) | static_cast<std::uint32_t>(in[4 * x + 1]) << 8 |
                                    static_cast<std::uint32_t>(in[4 * x + 2]) << 16 |
                                    static_cast<std::uint32_t>(in[4 * x + 3]) << 24;
            out[x] = Color32(r.Extract(p), g.Extract(p), b.Extract(p), a.Bits ? a.Extract(p) : 0xFF);
          }
        } else {
          for (std::size_t x = 0; x < width; ++x) {
            out[x] = Color32(in[4 * x + 2], in[4 * x + 1], in[4 * x], in[4 * x + 3]);
            anyAlpha |= in[4 * x + 3] != 0;
          }
        }
        break;
    }
  }
  // If every alpha byte of a 32-bit picture without masks is zero, the byte is taken as unused and
  // the picture made opaque rather than fully transparent.
  if (h.BitCount == 32 && !h.HasMasks && !anyAlpha)
    for (std::size_t i = 0; i < width * height; ++i) pixels[i] |= 0xFF000000u;
}

}  // namespace

// The header is checked before the budget check and the single Allocate call, so a bad file
// allocates nothing.
void DecodeBmp(std::span<const std::uint8_t> data, TPictureTarget& target) {
  const THeader h = ReadHeader(data);
  CheckDecodeBudget(kFormat, h.Width, h.Height, target);
  CheckDecodeCancelled(kFormat);
  TColor32* pixels = target.Allocate(static_cast<int>(h.Width), static_cast<int>(h.Height));
  if (h.Compression == kBiRle8 || h.Compression == kBiRle4)
    DecodeRle(data, h, pixels);
  else
    DecodeRows(data, h, pixels);
}

// A 40-byte info header with a positive height, so rows are listed bottom row first. The limit of
// 0xFFFFFFFF comes from the 32-bit file-size field.
TBmp32Pieces::TBmp32Pieces(const TPictureView& picture) {
  if (picture.Width <= 0 || picture.Height <= 0 || !picture.Pixels)
    throw EInvalidGraphic("Ein leeres Bild kann nicht gespeichert werden");
  constexpr std::size_t kHeaders = 14 + 40;
  static_assert(kHeaders == std::tuple_size_v<decltype(header_)>);
  const std::size_t width = static_cast<std::size_t>(picture.Width), height = static_cast<std::size_t>(picture.Height);
  const std::size_t imageBytes = width * height * 4;
  if (kHeaders + imageBytes > 0xFFFFFFFFu) throw EInvalidGraphic("Das Bild ist zu groß für eine BMP-Datei");
  size_ = kHeaders + imageBytes;
  std::uint8_t* p = header_.data();
  p[0] = 'B';
  p[1] = 'M';
  Put32(p + 2, static_cast<std::uint32_t>(size_));
  Put32(p + 10, kHeaders);
  Put32(p + 14, 40);
  Put32(p + 18, static_cast<std::uint32_t>(width));
  Put32(p + 22, static_cast<std::uint32_t>(height));
  Put16(p + 26, 1);   // planes
  Put16(p + 28, 32);  // bits per pixel
  Put32(p + 30, kBiRgb);
  Put32(p + 34, static_cast<std::uint32_t>(imageBytes));
  // One piece for the headers, plus one per row.
  pieces_.reserve(height + 1);
  pieces_.emplace_back(header_);
  const std::size_t rowBytes = width * 4;
  // Here the pieces point into picture.Pixels, so the picture must outlive the object. On
  // big-endian hosts the rows are converted into rows_, which the object owns.
  if constexpr (std::endian::native == std::endian::little) {
    // Little-endian ARGB in memory is the file's blue, green, red, alpha already.
    for (std::size_t row = 0; row < height; ++row)
      pieces_.emplace_back(reinterpret_cast<const std::uint8_t*>(picture.Pixels + (height - 1 - row) * width),
                           rowBytes);
  } else {
    rows_.resize(imageBytes);
    std::uint8_t* dst = rows_.data();
    for (std::size_t row = 0; row < height; ++row) {
      const TColor32* src = picture.Pixels + (height - 1 - row) * width;
      pieces_.emplace_back(dst, rowBytes);
      for (std::size_t x = 0; x < width; ++x, dst += 4) Put32(dst, src[x]);
    }
  }
}

// Copies every piece, in file order, into one buffer of exactly Size bytes.
std::vector<std::uint8_t> EncodeBmp32(const TPictureView& picture) {
  const TBmp32Pieces pieces(picture);
  std::vector<std::uint8_t> out;
  out.reserve(pieces.Size());
  for (const std::span<const std::uint8_t> piece : pieces.Pieces()) out.insert(out.end(), piece.begin(), piece.end());
  return out;
}

void TBMPGraphic::LoadFromSource(const TPictureSource& source, TPictureTarget& target) {
  DecodeBmp(source.Bytes(), target);
}

std::vector<std::uint8_t> TBMPGraphic::SaveToBytes(const TPictureView& picture) { return EncodeBmp32(picture); }

// Each row reaches the sink in file order; on little-endian hosts this makes no whole-file copy.
void TBMPGraphic::SaveToSink(const TPictureView& picture, const TByteSink& sink) {
  const TBmp32Pieces pieces(picture);
  for (const std::span<const std::uint8_t> piece : pieces.Pieces()) sink(piece);
}

}  // namespace ost
