// Decoded pixels against reference pixels from an independent decoder (tests/data/codecs), and the
// refusal of truncated and hostile files.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/codecs/BmpCodec.h"
#include "platform/codecs/GifCodec.h"
#include "platform/codecs/JpegCodec.h"
#include "platform/codecs/PictureFormats.h"
#include "platform/codecs/PngCodec.h"
#include "platform/codecs/StbCodec.h"
#include "platform/codecs/TiffCodec.h"
#include "platform/codecs/CodecTestSupport.h"
#include "platform/CancelScope.h"

namespace ost {
namespace {

using testing::CodecFixture;
using testing::ReadBytes;
using testing::ReadPam;

struct TReferenceCase {
  const char* File;
  int Tolerance;  // largest allowed difference of a channel: 0 for lossless formats
};

// Lossless formats must match exactly; JPEG within libjpeg's rounding (the reference decoder uses
// libjpeg as well, but may pick other DCT and upsampling settings). The TIFF and PNM rows cover
// alpha 1 (a premultiplying reader loses the colour), planar and tiled layouts, 16-bit samples in
// both byte orders, maxvals other than 255 and the plain forms. Premultiplied TIFF colours are divided
// back with rounding, the reference decoder rounds down: within 1.
const TReferenceCase kReferenceCases[] = {
    {"png_rgba8.png", 0},          {"png_rgb8.png", 0},           {"png_palette_trns.png", 0},
    {"png_grey1.png", 0},          {"png_grey16.png", 0},         {"jpeg_baseline.jpg", 2},
    {"jpeg_progressive.jpg", 2},   {"jpeg_grey.jpg", 2},          {"jpeg_444.jpg", 2},
    {"tiff_rgb_raw.tif", 0},       {"tiff_rgb_lzw.tif", 0},       {"tiff_rgba_deflate.tif", 0},
    {"tiff_palette.tif", 0},       {"tiff_grey_packbits.tif", 0}, {"tiff_bilevel_g4.tif", 0},
    {"tiff_rgba_lzw.tif", 0},      {"tiff_grey_alpha.tif", 0},    {"tiff_rgba_planar_tiled.tif", 0},
    {"tiff_rgba16_planar.tif", 0}, {"tiff_rgb16_tiled.tif", 0},   {"tiff_grey16.tif", 0},
    {"tiff_rgba_associated.tif", 1},
    {"gif_interlaced.gif", 0},     {"gif_transparent.gif", 0},    {"bmp24.bmp", 0},
    {"bmp8_palette.bmp", 0},       {"bmp1.bmp", 0},               {"bmp32_alpha.bmp", 0},
    {"bmp16_565.bmp", 0},          {"bmp24_topdown.bmp", 0},      {"bmp8_rle.bmp", 0},
    {"bmp4_os2.bmp", 0},           {"tga_rle.tga", 0},            {"ppm_rgb.ppm", 0},
    {"pgm_grey.pgm", 0},           {"pgm_grey16.pgm", 0},         {"ppm_rgb16.ppm", 0},
    {"ppm_rgb16_999.ppm", 0},      {"ppm_maxval7.ppm", 0},        {"pgm_plain.pgm", 0},
    {"ppm_plain.ppm", 0},          {"pbm_raw.pnm", 0},            {"pbm_plain.pnm", 0},
    {"jp2_rgb.jp2", 0},            {"jpc_grey.jpc", 0},           {"psd_raw.psd", 0},
    {"psd_rle.psd", 0},            {"psd_rle16.psd", 0},
};

int ChannelDifference(TColor32 a, TColor32 b) {
  int worst = 0;
  for (int shift = 0; shift < 32; shift += 8)
    worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  return worst;
}

TEST(DecodersTest, DecodedPixelsAgreeWithTheReferenceDecoder) {
  for (const TReferenceCase& c : kReferenceCases) {
    SCOPED_TRACE(c.File);
    const std::string path = CodecFixture(c.File);
    TPixelBuffer decoded;
    LoadGraphicByExtension(TPictureSource::FromFile(path), c.File, decoded);
    const TPixelBuffer reference = ReadPam(path.substr(0, path.rfind('.')) + ".pam");
    ASSERT_EQ(decoded.Width(), reference.Width());
    ASSERT_EQ(decoded.Height(), reference.Height());
    int worst = 0, worstAt = 0;
    for (std::size_t i = 0; i < reference.Pixels().size(); ++i) {
      const TColor32 want = reference.Pixels()[i], got = decoded.Pixels()[i];
      const int d = ChannelDifference(want, got);
      if (d > worst) worst = d, worstAt = static_cast<int>(i);
    }
    EXPECT_LE(worst, c.Tolerance) << "pixel " << worstAt % reference.Width() << "," << worstAt / reference.Width();
  }
}

// Every prefix of a valid file is refused (EInvalidGraphic; the codec's error for JPEG 2000), never read past its end (the
// sanitizers watch) and never reported as a picture. Trailing bytes that hold no pixels are spared: a
// BMP's last row padding (accepted when missing, as other readers do) and a Targa's 26-byte footer. A
// plain PNM file cut inside its last number still reads as a complete one: its last number is spared.
TEST(DecodersTest, TruncatedFilesAreErrors) {
  const struct {
    const char* File;
    std::size_t Spare;
  } files[] = {{"png_rgba8.png", 1},          {"jpeg_baseline.jpg", 1},      {"jpeg_progressive.jpg", 1},
               {"tiff_rgb_lzw.tif", 1},       {"tiff_rgb_raw.tif", 1},       {"tiff_rgba_lzw.tif", 1},
               {"tiff_rgba_planar_tiled.tif", 1}, {"tiff_rgba16_planar.tif", 1}, {"tiff_rgb16_tiled.tif", 1},
               {"gif_interlaced.gif", 1},     {"bmp24.bmp", 3},              {"bmp8_rle.bmp", 1},
               {"bmp16_565.bmp", 3},          {"tga_rle.tga", 26},           {"ppm_rgb.ppm", 1},
               {"pgm_grey16.pgm", 1},         {"ppm_rgb16_999.ppm", 1},      {"pbm_raw.pnm", 1},
               {"ppm_plain.ppm", 4},          {"pbm_plain.pnm", 1},          {"psd_raw.psd", 1},
               {"psd_rle.psd", 1},            {"psd_rle16.psd", 1},          {"jp2_rgb.jp2", 1}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.File);
    const std::vector<std::uint8_t> bytes = ReadBytes(CodecFixture(f.File));
    ASSERT_GT(bytes.size(), f.Spare);
    for (std::size_t length = 0; length + f.Spare < bytes.size(); length += std::max<std::size_t>(1, bytes.size() / 97)) {
      testing::TRecordingTarget target;
      const auto prefix = std::span(bytes).first(length);
      EXPECT_ANY_THROW(LoadGraphicByExtension(TPictureSource::FromBytes(prefix), f.File, target)) << "length " << length;
      EXPECT_TRUE(target.Empty()) << "length " << length;
    }
  }
}

// Little-endian field writers for the hostile headers below.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutBE32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

struct THostileCase {
  const char* Name;
  const char* File;
  std::function<void(std::vector<std::uint8_t>&)> Damage;
};

// Headers that claim sizes the data cannot hold are refused before any pixel memory is asked for.
TEST(DecodersTest, HostileHeadersAreRefusedBeforeAllocating) {
  const THostileCase cases[] = {
      {"BMP width 30000 x 30000 in 800 bytes", "bmp24.bmp", [](auto& b) { Put32(b, 18, 30000); Put32(b, 22, 30000); }},
      {"BMP negative width", "bmp24.bmp", [](auto& b) { Put32(b, 18, static_cast<std::uint32_t>(-19)); }},
      {"BMP height INT_MIN", "bmp24.bmp", [](auto& b) { Put32(b, 22, 0x80000000u); }},
      {"BMP pixel offset past the end", "bmp24.bmp", [](auto& b) { Put32(b, 10, 0x7FFFFFF0u); }},
      {"BMP 7 bits per pixel", "bmp24.bmp", [](auto& b) { b[28] = 7; }},
      {"BMP RLE 30000 x 30000", "bmp8_rle.bmp", [](auto& b) { Put32(b, 18, 30000); Put32(b, 22, 30000); }},
      // PNG's IHDR: width at 16, height at 20 (CRC no longer matches either way).
      {"PNG 30000 x 30000", "png_rgb8.png", [](auto& b) { PutBE32(b, 16, 30000); PutBE32(b, 20, 30000); }},
      {"PNG width 2^31", "png_rgb8.png", [](auto& b) { PutBE32(b, 16, 0x80000000u); }},
      // JPEG: the SOF0 height and width fields follow the marker FFC0, its length and the precision.
      {"JPEG 65000 x 65000", "jpeg_baseline.jpg",
       [](auto& b) {
         for (std::size_t i = 0; i + 9 < b.size(); ++i)
           if (b[i] == 0xFF && b[i + 1] == 0xC0) {
             b[i + 5] = b[i + 7] = 0xFD;
             b[i + 6] = b[i + 8] = 0xE8;
             break;
           }
       }},
      // GIF's logical screen: width at 6, height at 8.
      {"GIF screen 65535 x 65535", "gif_transparent.gif", [](auto& b) { b[6] = b[7] = b[8] = b[9] = 0xFF; }},
      // Targa: width at 12, height at 14.
      {"Targa 32767 x 32767", "tga_rle.tga", [](auto& b) { b[12] = b[14] = 0xFF; b[13] = b[15] = 0x7F; }},
      // A 16-bit run-length coded Photoshop file's rows: the byte counts at 40, the first row's
      // packets at 118, a run of 8 bytes first; a row of 19 samples is 38 bytes.
      {"PSD 16-bit row whose run passes its end", "psd_rle16.psd", [](auto& b) { b[118] = 0x81; }},
      {"PSD 16-bit row whose bytes end before it is full", "psd_rle16.psd", [](auto& b) { b[40] = 0, b[41] = 2; }},
  };
  for (const THostileCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::uint8_t> bytes = ReadBytes(CodecFixture(c.File));
    c.Damage(bytes);
    testing::TRecordingTarget target;
    EXPECT_THROW(LoadGraphicByExtension(TPictureSource::FromBytes(bytes), c.File, target), EInvalidGraphic);
    EXPECT_EQ(target.Allocations, 0);
    EXPECT_TRUE(target.Empty());
  }
}

TEST(DecodersTest, ByteSoupIsAnErrorForEveryFormat) {
  std::vector<std::uint8_t> soup(4096);
  std::uint32_t state = 12345;
  for (auto& b : soup) b = static_cast<std::uint8_t>((state = state * 1103515245u + 12345u) >> 16);
  for (const char* ext : {"bmp", "jpg", "png", "tif", "gif", "tga", "psd", "ppm", "jp2"}) {
    SCOPED_TRACE(ext);
    testing::TRecordingTarget target;
    EXPECT_ANY_THROW(LoadGraphicByExtension(TPictureSource::FromBytes(soup), ext, target));
    EXPECT_TRUE(target.Empty());
  }
}

TEST(DecodersTest, JpegScaledDecodingServesASmallerPicture) {
  const std::vector<std::uint8_t> bytes = ReadBytes(CodecFixture("jpeg_baseline.jpg"));  // 38 x 26
  struct {
    int WantW, WantH, GotW, GotH;
  } const rows[] = {
      {0, 0, 38, 26},   // as stored
      {30, 20, 38, 26}, // 1/2 would be too small
      {19, 13, 19, 13}, // exactly half
      {5, 4, 5, 4},     // 1/8 (ceil(38/8) x ceil(26/8))
      {6, 4, 10, 7},    // 1/8 is one pixel too narrow: 1/4
  };
  for (const auto& r : rows) {
    testing::TRecordingTarget target(r.WantW, r.WantH);
    DecodeJpeg(bytes, target);
    EXPECT_EQ(target.Width(), r.GotW) << r.WantW << "x" << r.WantH;
    EXPECT_EQ(target.Height(), r.GotH) << r.WantW << "x" << r.WantH;
  }
  // The half-size picture is the full one averaged over 2 x 2 blocks, within JPEG's rounding.
  testing::TRecordingTarget full, half(19, 13);
  DecodeJpeg(bytes, full);
  DecodeJpeg(bytes, half);
  int worst = 0;
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 19; ++x)
      for (int shift = 0; shift < 24; shift += 8) {
        int sum = 0;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx) sum += (full.Pixel(2 * x + dx, 2 * y + dy) >> shift) & 0xFF;
        worst = std::max(worst, std::abs(static_cast<int>((half.Pixel(x, y) >> shift) & 0xFF) - (sum + 2) / 4));
      }
  EXPECT_LE(worst, 6);
}

TEST(DecodersTest, Bmp32AlphaIsKeptUnlessEveryAlphaIsZero) {
  const TColor32 pixels[] = {Color32(10, 20, 30, 0), Color32(40, 50, 60, 0)};
  std::vector<std::uint8_t> bytes = EncodeBmp32({pixels, 2, 1});
  TPixelBuffer decoded;
  DecodeBmp(bytes, decoded);
  EXPECT_EQ(decoded.Pixel(0, 0), Color32(10, 20, 30));  // all alpha 0: an old writer's unused byte
  EXPECT_EQ(decoded.Pixel(1, 0), Color32(40, 50, 60));
  bytes[54 + 3] = 0x80;  // first pixel's alpha byte
  DecodeBmp(bytes, decoded);
  EXPECT_EQ(decoded.Pixel(0, 0), Color32(10, 20, 30, 0x80));
  EXPECT_EQ(decoded.Pixel(1, 0), Color32(40, 50, 60, 0));
}

}  // namespace
}  // namespace ost

namespace ost {
namespace {

// Adobe's CMYK JPEGs store ink inverted; read the wrong way round, red would come out cyan.
TEST(DecodersTest, JpegCmykComesOutAsItsColours) {
  TPixelBuffer decoded;
  DecodeJpeg(testing::ReadBytes(testing::CodecFixture("jpeg_cmyk.jpg")), decoded);
  ASSERT_EQ(decoded.Width(), 16);
  const auto near = [](TColor32 got, int r, int g, int b) {
    return std::abs(RedComponent(got) - r) <= 3 && std::abs(GreenComponent(got) - g) <= 3 &&
           std::abs(BlueComponent(got) - b) <= 3 && AlphaComponent(got) == 0xFF;
  };
  EXPECT_PRED4(near, decoded.Pixel(2, 4), 255, 0, 0);
  EXPECT_PRED4(near, decoded.Pixel(13, 4), 127, 127, 127);
}

}  // namespace
}  // namespace ost

namespace ost {
namespace {

// Writers that leave the pixel offset 0 put the pixels right after the colour table.
TEST(DecodersTest, BmpWithoutPixelOffsetFindsThePixelsAfterTheTable) {
  std::vector<std::uint8_t> bytes = testing::ReadBytes(testing::CodecFixture("bmp8_palette.bmp"));
  const std::size_t offset = bytes[10] | bytes[11] << 8;
  ASSERT_EQ(offset, 14u + 40 + 4u * (bytes[46] | bytes[47] << 8));  // headers, then the colours used
  bytes[10] = bytes[11] = 0;
  TPixelBuffer withoutOffset, reference;
  DecodeBmp(bytes, withoutOffset);
  DecodeBmp(testing::ReadBytes(testing::CodecFixture("bmp8_palette.bmp")), reference);
  EXPECT_EQ(withoutOffset.Pixels(), reference.Pixels());
}

// A target that cancels its thread's work as soon as the decoder asks for the pixel memory: every
// row is still to be decoded then, so a decoder that gives up has looked at the cancel inside its
// decoding, not only before it started.
class TCancellingTarget : public TPixelBuffer {
 public:
  explicit TCancellingTarget(std::atomic<bool>& cancel) : cancel_(cancel) {}
  TColor32* Allocate(int width, int height) override {
    if (width > 0 && height > 0) cancel_.store(true);
    return TPixelBuffer::Allocate(width, height);
  }

 private:
  std::atomic<bool>& cancel_;
};

// Every decoder gives up on a cancelled render: with the cancel set before the decode starts and
// with the cancel set once the decode has begun, it raises an error saying so; outside a cancel
// scope the same bytes decode. One file per decoder and per way the decoder reads (TIFF strips,
// tiles and the library's own RGBA reading, BMP rows and run lengths, plain and raw PNM).
TEST(DecodersTest, CancelledDecodesGiveUp) {
  const char* const files[] = {"png_rgb8.png",       "jpeg_progressive.jpg", "tiff_rgb_lzw.tif", "tiff_rgb16_tiled.tif",
                               "tiff_bilevel_g4.tif", "gif_interlaced.gif",  "bmp24.bmp",        "bmp8_rle.bmp",
                               "ppm_rgb.ppm",         "ppm_plain.ppm",       "tga_rle.tga",      "psd_rle.psd",
                               "psd_rle16.psd",       "jp2_rgb.jp2",         "jpc_grey.jpc"};
  const auto expectCancelled = [](const std::vector<std::uint8_t>& bytes, const char* file, TPictureTarget& target) {
    try {
      LoadGraphicByExtension(TPictureSource::FromBytes(bytes), file, target);
      ADD_FAILURE() << "decoded although cancelled";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("abgebrochen"), std::string::npos) << e.what();
    }
  };
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const std::vector<std::uint8_t> bytes = ReadBytes(CodecFixture(file));
    {
      std::atomic<bool> cancel{true};
      const TCancelScope scope(&cancel);
      testing::TRecordingTarget before;
      expectCancelled(bytes, file, before);
      EXPECT_EQ(before.Allocations, 0) << "a decode cancelled before it starts allocates nothing";
    }
    {
      std::atomic<bool> cancel{false};
      const TCancelScope scope(&cancel);
      TCancellingTarget during(cancel);
      expectCancelled(bytes, file, during);
    }
    TPixelBuffer decoded;
    LoadGraphicByExtension(TPictureSource::FromBytes(bytes), file, decoded);
    EXPECT_GT(decoded.Width(), 0);
  }
}

}  // namespace
}  // namespace ost
