// The picture-format list and the loader by extension.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/codecs/BmpCodec.h"
#include "platform/codecs/JPEG2000.h"
#include "platform/codecs/JpegCodec.h"
#include "platform/codecs/LuraWave.h"
#include "platform/codecs/PictureFormats.h"
#include "platform/codecs/PngCodec.h"
#include "platform/codecs/CodecTestSupport.h"

namespace ost {
namespace {

using testing::CodecFixture;
using testing::ReadBytes;

// The extension is whatever follows the last point, so a path, a leading point or a bare name all
// work, and "urlaub.2024.jp2" gives jp2. Case is ignored. An empty or unregistered extension, such
// as gz from "archiv.tar.gz", gives nullptr.
TEST(PictureFormatsTest, ExtensionsAreFoundWithoutRegardToCaseOrPoint) {
  const struct {
    const char* Given;
    TClass Expected;
  } rows[] = {
      {"jpg", TJPEGGraphic::StaticClass()},          {"JPEG", TJPEGGraphic::StaticClass()},
      {".Png", TPNGGraphic::StaticClass()},          {"/bilder/Foto.BMP", TBMPGraphic::StaticClass()},
      {"urlaub.2024.jp2", TJPEG2000Image::StaticClass()}, {"JPC", TJPEG2000Image::StaticClass()},
      {"lwf", TLWFImage::StaticClass()},             {"txt", nullptr},
      {"", nullptr},                                 {"archiv.tar.gz", nullptr},
  };
  for (const auto& r : rows) EXPECT_EQ(FindPictureClass(r.Given), r.Expected) << r.Given;
}

// An unknown extension is refused before any decoding, and the message names it as written
// ("XYZ"). Unlike a failed decode, this leaves the target's earlier 2 x 2 allocation in place and
// adds no allocation of its own.
TEST(PictureFormatsTest, UnknownExtensionRaisesTheFormatErrorAndLeavesTheTargetAlone) {
  testing::TRecordingTarget target;
  target.Allocate(2, 2);
  const std::vector<std::uint8_t> bytes = ReadBytes(CodecFixture("png_rgb8.png"));
  try {
    LoadGraphicByExtension(TPictureSource::FromBytes(bytes), "bild.XYZ", target);
    FAIL() << "no exception";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "Unbekanntes Dateiformat \"XYZ\"");
  }
  EXPECT_EQ(target.Width(), 2);
  EXPECT_EQ(target.Allocations, 1);
}

// A reused target that held a picture must not look loaded after a failed decode: the loader empties
// it, whether the decoder failed before or after allocating.
TEST(PictureFormatsTest, FailedLoadEmptiesAReusedTarget) {
  const std::vector<std::uint8_t> png = ReadBytes(CodecFixture("png_rgb8.png"));
  const std::vector<std::uint8_t> jpeg = ReadBytes(CodecFixture("jpeg_baseline.jpg"));
  const struct {
    const char* Name;
    std::span<const std::uint8_t> Bytes;
    const char* Ext;
  } rows[] = {
      {"not a PNG at all", std::span(jpeg), "png"},
      {"PNG cut in its pixel data", std::span(png).first(png.size() - 30), "png"},
      {"JPEG cut in its scan", std::span(jpeg).first(jpeg.size() / 2), "jpg"},
      {"LuraWave without a codec", std::span(png), "lwf"},
  };
  // Each row first loads a valid PNG so the target holds pixels. The load that then fails, whether
  // by wrong content, truncation or a missing codec, must leave the target empty.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    TPixelBuffer target;
    LoadGraphicByExtension(TPictureSource::FromBytes(png), "png", target);
    ASSERT_FALSE(target.Empty());
    EXPECT_ANY_THROW(LoadGraphicByExtension(TPictureSource::FromBytes(r.Bytes), r.Ext, target));
    EXPECT_TRUE(target.Empty());
  }
}

// Extensions match without regard to case. Registering one that already exists replaces its class
// and description instead of adding a second entry, and unregistering accepts the point form
// ".AVI".
TEST(PictureFormatsTest, RegisteringAndUnregisteringChangesTheListAndItsFilter) {
  const std::size_t before = PictureFormats().size();
  RegisterPictureFormat("AVI", "AVI-Video", TBMPGraphic::StaticClass());
  EXPECT_EQ(FindPictureClass("film.avi"), TBMPGraphic::StaticClass());
  EXPECT_NE(GetPictureFormatFilter().find("|AVI-Video (*.avi)|*.avi"), std::string::npos);
  RegisterPictureFormat("avi", "Video", TPNGGraphic::StaticClass());  // re-registering replaces
  EXPECT_EQ(PictureFormats().size(), before + 1);
  EXPECT_EQ(FindPictureClass("avi"), TPNGGraphic::StaticClass());
  UnregisterPictureFormat(".AVI");
  EXPECT_EQ(FindPictureClass("avi"), nullptr);
  EXPECT_EQ(PictureFormats().size(), before);

  // Removing a class drops every extension bound to it, here jp2 and jpc. Registering both again
  // returns the list to its earlier size, with the entries the filter test looks for.
  UnregisterPictureClass(TJPEG2000Image::StaticClass());
  EXPECT_EQ(FindPictureClass("jp2"), nullptr);
  EXPECT_EQ(FindPictureClass("jpc"), nullptr);
  RegisterPictureFormat("jp2", "JPEG 2000", TJPEG2000Image::StaticClass());
  RegisterPictureFormat("jpc", "JPEG 2000 Codestream", TJPEG2000Image::StaticClass());
  EXPECT_EQ(PictureFormats().size(), before);
}

TEST(PictureFormatsTest, FilterStartsWithAllPicturesThenOneEntryPerFormat) {
  const std::string filter = GetPictureFormatFilter();
  // rfind with a start position of 0 works as a starts-with test.
  EXPECT_EQ(filter.rfind("Alle Bilder (*.bmp;*.dib;", 0), 0u) << filter;
  for (const char* entry : {"|JPEG-Bild (*.jpg)|*.jpg|", "|JPEG 2000 (*.jp2)|*.jp2", "|JPEG 2000 Codestream (*.jpc)|*.jpc",
                            "|LuraWave (*.lwf)|*.lwf"})
    EXPECT_NE(filter.find(entry), std::string::npos) << entry;
}

// After a good GIF load the target is 19 wide. A missing file then raises EInvalidGraphic with the
// "kann nicht geöffnet werden" text, and the target is left empty.
TEST(PictureFormatsTest, FilesAreReadThroughTheGraphicAndMissingFilesAreErrors) {
  TGraphicPtr graphic = CreateGraphicByExtension("gif");
  TPixelBuffer target;
  graphic->LoadFromFile(CodecFixture("gif_transparent.gif"), target);
  EXPECT_EQ(target.Width(), 19);
  try {
    graphic->LoadFromFile(CodecFixture("fehlt.gif"), target);
    FAIL() << "no exception";
  } catch (const EInvalidGraphic& e) {
    EXPECT_NE(e.Message().find("kann nicht geöffnet werden"), std::string::npos);
  }
  EXPECT_TRUE(target.Empty());
}

// Whatever size the stream says it has (nothing, the truth, too little, too much), the source holds
// exactly what it delivered.
TEST(PictureFormatsTest, ReaderSourceCollectsWhatTheStreamDelivers) {
  const std::vector<std::uint8_t> bytes = ReadBytes(CodecFixture("bmp24.bmp"));
  // The size hints are nothing, the exact size, a third and double. In every case the source must
  // equal the file byte for byte, so reading goes on until the reader returns 0, not until the
  // hint is reached.
  for (const std::uint64_t hint : {std::uint64_t{0}, std::uint64_t{bytes.size()}, std::uint64_t{bytes.size() / 3},
                                   std::uint64_t{bytes.size() * 2}}) {
    std::size_t at = 0;
    const TPictureSource source = TPictureSource::FromReader(
        [&](void* buffer, std::size_t capacity) {
          // The reader gives at most 100 bytes a call and returns 0 once the bytes run out, which
          // ends the reading.
          const std::size_t n = std::min<std::size_t>({capacity, 100, bytes.size() - at});  // delivers in pieces
          std::memcpy(buffer, bytes.data() + at, n);
          at += n;
          return n;
        },
        hint);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), source.Bytes().begin(), source.Bytes().end())) << hint;
  }
  // A hint above kMaxPictureFileSize is refused with EInvalidGraphic as soon as the source is
  // made.
  EXPECT_THROW(TPictureSource::FromReader([](void*, std::size_t) { return std::size_t{0}; }, kMaxPictureFileSize + 1),
               EInvalidGraphic);
}

}  // namespace
}  // namespace ost
