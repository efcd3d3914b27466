// The writers: what they write decodes back to the pixels given (exactly for BMP, PNG and lossless
// JPEG 2000, closely for JPEG), and files are replaced whole or not at all.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <stdexcept>

#include "platform/codecs/BmpCodec.h"
#include "platform/codecs/JPEG2000.h"
#include "platform/codecs/JpegCodec.h"
#include "platform/codecs/PngCodec.h"
#include "platform/codecs/CodecTestSupport.h"

namespace ost {
namespace {

using testing::CodecFixture;

TPixelBuffer Reference() { return testing::ReadPam(CodecFixture("png_rgba8.pam")); }  // 19 x 13, four alphas

TPictureView ViewOf(const TPixelBuffer& b) { return {b.Pixels().data(), b.Width(), b.Height()}; }

int WorstDifference(const TPixelBuffer& a, const TPixelBuffer& b, TColor32 mask) {
  int worst = 0;
  for (std::size_t i = 0; i < a.Pixels().size(); ++i)
    for (int shift = 0; shift < 32; shift += 8) {
      if (!((mask >> shift) & 0xFF)) continue;
      const int d = static_cast<int>((a.Pixels()[i] >> shift) & 0xFF) - static_cast<int>((b.Pixels()[i] >> shift) & 0xFF);
      worst = std::max(worst, std::abs(d));
    }
  return worst;
}

TEST(WritersTest, BmpWritesThe32BitFormAndReadsBackExactly) {
  const TPixelBuffer picture = Reference();
  const std::vector<std::uint8_t> bytes = EncodeBmp32(ViewOf(picture));
  // File header: "BM", file size, reserved, pixel offset 54; info header: size 40, width, height
  // (positive: bottom-up), 1 plane, 32 bits, BI_RGB, image size.
  ASSERT_EQ(bytes.size(), 54u + 19 * 13 * 4);
  const std::uint8_t header[] = {'B', 'M', 0x12, 0x04, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 19, 0, 0, 0,
                                 13,  0,   0,    0,    1, 0, 32, 0, 0, 0, 0, 0, 0xDC, 0x03, 0, 0};
  EXPECT_TRUE(std::equal(std::begin(header), std::end(header), bytes.begin()));
  // The first stored pixel is the bottom-left one, blue, green, red, alpha.
  const TColor32 bottomLeft = picture.Pixel(0, 12);
  EXPECT_EQ(bytes[54], BlueComponent(bottomLeft));
  EXPECT_EQ(bytes[57], AlphaComponent(bottomLeft));
  TPixelBuffer back;
  DecodeBmp(bytes, back);
  EXPECT_EQ(back.Pixels(), picture.Pixels());
}

TEST(WritersTest, PngKeepsAlphaOnlyWhenThePictureHasIt) {
  const TPixelBuffer withAlpha = Reference();
  TPixelBuffer back;
  DecodePng(EncodePng(ViewOf(withAlpha)), back);
  EXPECT_EQ(back.Pixels(), withAlpha.Pixels());

  TPixelBuffer opaque = withAlpha;
  for (TColor32& p : opaque.Pixels()) p |= 0xFF000000u;
  const std::vector<std::uint8_t> bytes = EncodePng(ViewOf(opaque));
  EXPECT_EQ(bytes[25], 2) << "colour type RGB";  // IHDR: 8 signature, 8 chunk head, 4+4 size, depth at 24
  DecodePng(bytes, back);
  EXPECT_EQ(back.Pixels(), opaque.Pixels());
}

TEST(WritersTest, JpegWritesAPictureCloseToTheOriginal) {
  TPixelBuffer smooth = testing::ReadPam(CodecFixture("jpeg_444.pam"));  // smooth, so the error is small
  TPixelBuffer back;
  DecodeJpeg(EncodeJpeg(ViewOf(smooth), 95), back);
  ASSERT_EQ(back.Width(), smooth.Width());
  EXPECT_LE(WorstDifference(back, smooth, 0x00FFFFFF), 12);
  for (TColor32 p : back.Pixels()) ASSERT_EQ(AlphaComponent(p), 0xFF);
}

TEST(WritersTest, Jpeg2000RoundTripsLosslesslyAsFileAndCodestream) {
  TPixelBuffer picture = Reference();
  for (TColor32& p : picture.Pixels()) p |= 0xFF000000u;  // JPEG 2000 pictures here are opaque
  for (const int fileFormat : {1, 0}) {
    SCOPED_TRACE(fileFormat);
    TJPEG2000Image writer;
    writer.Settings[9] = fileFormat;
    const std::vector<std::uint8_t> bytes = writer.SaveToBytes(ViewOf(picture));
    EXPECT_EQ(bytes[0] == 0xFF && bytes[1] == 0x4F, fileFormat == 0) << "a codestream starts with SOC";
    TJPEG2000Image reader;
    TPixelBuffer back;
    reader.LoadFromSource(TPictureSource::FromBytes(bytes), back);
    EXPECT_EQ(back.Pixels(), picture.Pixels());
    EXPECT_EQ(reader.Components, 3);
    EXPECT_EQ(reader.BitsPerSample, 8);
    EXPECT_EQ(reader.Settings[9], fileFormat);
  }
}

TEST(WritersTest, Jpeg2000GreyIsTheChannelMeanAndLoadsWithEqualChannels) {
  const TPixelBuffer picture = Reference();
  TJPEG2000Image writer;
  writer.Colour = false;
  TJPEG2000Image reader;
  TPixelBuffer back;
  reader.LoadFromSource(TPictureSource::FromBytes(writer.SaveToBytes(ViewOf(picture))), back);
  EXPECT_FALSE(reader.Colour);
  EXPECT_EQ(reader.Components, 1);
  for (std::size_t i = 0; i < back.Pixels().size(); ++i) {
    const TColor32 in = picture.Pixels()[i], out = back.Pixels()[i];
    const int mean = (RedComponent(in) + GreenComponent(in) + BlueComponent(in)) / 3;
    ASSERT_EQ(out, Color32(mean, mean, mean)) << i;
  }
}

TEST(WritersTest, EmptyPicturesAreRefused) {
  const TPictureView empty{nullptr, 0, 0};
  EXPECT_THROW(EncodeBmp32(empty), EInvalidGraphic);
  EXPECT_THROW(EncodePng(empty), EInvalidGraphic);
  EXPECT_THROW(EncodeJpeg(empty), EInvalidGraphic);
  EXPECT_THROW(TJPEG2000Image().SaveToBytes(empty), EInvalidGraphic);
}

TEST(WritersTest, SaveToFileReplacesTheFileWholeOrLeavesItAlone) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("ost_writers_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string file = (folder / "hintergrund.bmp").string();
  {
    std::ofstream(file) << "alter Inhalt";
  }
  const TPixelBuffer picture = Reference();
  TBMPGraphic bmp;
  bmp.SaveToFile(file, ViewOf(picture));
  TPixelBuffer back;
  bmp.LoadFromFile(file, back);
  EXPECT_EQ(back.Pixels(), picture.Pixels());

  // A failed write (here: an empty picture) leaves the old file and no temporary behind.
  EXPECT_THROW(bmp.SaveToFile(file, {nullptr, 0, 0}), EInvalidGraphic);
  EXPECT_EQ(testing::ReadBytes(file), EncodeBmp32(ViewOf(picture)));
  EXPECT_THROW(WriteFileAtomically((folder / "fehlt" / "x.bmp").string(), std::vector<std::uint8_t>{1}), Exception);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  fs::remove_all(folder);
}

// The row-by-row writers send the file in pieces, never as one block, and the pieces make the same
// file SaveToBytes makes. What the receiver raises reaches the caller as it was raised (through
// libpng's C frames too), and a file whose writing fails half-way is left as it was.
TEST(WritersTest, StreamedFilesComeInPiecesAndAFailureHalfWayLeavesTheOldFile) {
  namespace fs = std::filesystem;
  const TPixelBuffer picture = Reference();
  TBMPGraphic bmp;
  TPNGGraphic png;
  for (TGraphic* graphic : std::initializer_list<TGraphic*>{&bmp, &png}) {
    std::vector<std::uint8_t> streamed;
    std::size_t pieces = 0, largest = 0;
    graphic->SaveToSink(ViewOf(picture), [&](std::span<const std::uint8_t> bytes) {
      streamed.insert(streamed.end(), bytes.begin(), bytes.end());
      ++pieces;
      largest = std::max(largest, bytes.size());
    });
    EXPECT_EQ(streamed, graphic->SaveToBytes(ViewOf(picture))) << graphic->ClassName();
    EXPECT_GT(pieces, 1u) << graphic->ClassName();
    EXPECT_LT(largest, streamed.size()) << graphic->ClassName();

    struct EFull : std::runtime_error {
      EFull() : std::runtime_error("Datenträger voll") {}
    };
    int calls = 0;
    EXPECT_THROW(graphic->SaveToSink(ViewOf(picture),
                                     [&](std::span<const std::uint8_t>) {
                                       if (++calls == 2) throw EFull();
                                     }),
                 EFull)
        << graphic->ClassName();
  }

  const fs::path folder = fs::temp_directory_path() / ("ost_writers_stream_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string file = (folder / "seite.png").string();
  std::ofstream(file) << "alter Inhalt";
  const std::vector<std::uint8_t> half = {1, 2, 3};
  EXPECT_THROW(WriteFileAtomically(file,
                                   [&](const TByteSink& sink) {
                                     sink(half);
                                     throw EInvalidGraphic("abgebrochen");
                                   }),
               EInvalidGraphic);
  EXPECT_EQ(testing::ReadBytes(file), (std::vector<std::uint8_t>{'a', 'l', 't', 'e', 'r', ' ', 'I', 'n', 'h', 'a', 'l', 't'}));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  png.SaveToFile(file, ViewOf(picture));
  EXPECT_EQ(testing::ReadBytes(file), EncodePng(ViewOf(picture)));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace ost
