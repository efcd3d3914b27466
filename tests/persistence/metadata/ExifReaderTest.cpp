#include "persistence/metadata/ExifReader.h"
#include "persistence/metadata/ExifTags.h"

#include <gtest/gtest.h>

#include "persistence/metadata/ExifTestTools.h"
#include "persistence/metadata/JpegSegments.h"

namespace ost {
namespace {

using D = TExifDirectory;
using test::RawBytes;
using test::ExifSegment;
using test::TTestEntry;
using test::TTiffWriter;

TExifData ParseFixture() {
  TJpegMetaSegments segments;
  EXPECT_TRUE(ReadJpegMetaSegmentsFromFile(test::MetadataFixture(), segments));
  TExifData exif;
  EXPECT_TRUE(exif.Parse(segments.Exif));
  return exif;
}

TEST(ExifReaderTest, FixtureTextsAgreeWithExiftool) {
  const TExifData exif = ParseFixture();
  // What exiftool prints for the fixture (tests/data/persistence/metadata/README.md); the
  // orientation in our reader's words.
  const struct {
    D directory;
    std::uint16_t tag;
    const char* name;
    const char* text;
  } rows[] = {
      {D::Image, 0x010F, "Make", "Testwerk"},
      {D::Image, 0x0110, "Model", "TW-100 Zoom"},
      {D::Image, 0x0112, "Orientation", "Clockwise 90°"},
      {D::Image, 0x0132, "DateTime", "2024:05:18 09:00:00"},
      {D::Exif, 0x829A, "ExposureTime", "1/60"},
      {D::Exif, 0x829D, "FNumber", "2.8"},
      {D::Exif, 0x8827, "ISOSpeedRatings", "200"},
      {D::Exif, 0x9003, "DateTimeOriginal", "2024:05:17 14:32:08"},
      {D::Exif, 0x9209, "Flash", "1"},
      {D::Exif, 0x920A, "FocalLength", "5.8 mm"},
      {D::Exif, 0x9206, "SubjectDistance", "2.5 m"},
      {D::Exif, 0x9286, "UserComment", "Blick über die Bucht"},  // stored as big-endian UCS-2
      {D::Exif, 0x9000, "ExifVersion", "0232"},
      {D::Exif, 0xA002, "PixelXDimension", "38"},
      {D::Exif, 0xA003, "PixelYDimension", "26"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const TExifEntry* e = exif.Find(row.directory, row.tag);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->Info->Name, row.name);
    EXPECT_EQ(e->Text, row.text);
  }
  EXPECT_STREQ(exif.Entries().front().Info->Name, "Make");  // IFD0 first, in stored order
}

TEST(ExifReaderTest, ThumbnailIsTheEmbeddedJpegByteForByte) {
  // exiftool embedded this very file as the thumbnail.
  const std::string thumbnail = test::ReadTestFile(std::string(OST_TEST_DATA_DIR) + "/codecs/jpeg_grey.jpg");
  ASSERT_EQ(thumbnail.size(), 491u);
  EXPECT_EQ(ParseFixture().Thumbnail(), thumbnail);
}

TEST(ExifReaderTest, ThumbnailWithoutPointersIsFoundByItsMarkers) {
  const TTiffWriter w(false);
  const std::string jpeg = RawBytes("\xFF\xD8\xFF\xDB\x00\x04\x01\x02\xFF\xD9");
  const std::string block = w.Block({w.Ascii(0x010F, "Werk")}, {}) + "xx" + jpeg + "\xFF\xD9";
  TExifData exif;
  ASSERT_TRUE(exif.Parse(ExifSegment(block)));
  EXPECT_EQ(exif.Thumbnail(), jpeg);
}

TEST(ExifReaderTest, LittleEndianValuesAndTexts) {
  const TTiffWriter w(false);
  const std::string unicode = RawBytes("UNICODE\0") + RawBytes("K\0\xFC\0h\0l\0\0\0");
  const std::vector<TTestEntry> ifd0 = {w.Ascii(0x010F, "Werk \xE4"),  // ANSI byte 0xE4 is "ä"
                                        w.Ascii(0x0110, "Modell \xC3\xA4  "),  // UTF-8 kept, blanks cut
                                        w.Short(0x0112, 3), w.Rat(0x011A, 300, 1),
                                        {0x0102, 3, 3, w.U16(8) + w.U16(8) + w.U16(8)}};
  const std::vector<TTestEntry> exifIfd = {w.Rat(0x829A, 10, 4), w.Rat(0x920A, 50, 1), w.Rat(0x829D, 0, 0),
                                           {0x9286, 7, std::uint32_t(unicode.size()), unicode},
                                           {0x9101, 7, 4, RawBytes("\x01\x02\x03\x00")},
                                           {0xFFFF, 3, 1, w.U16(1) + w.U16(0)}};  // unknown: not listed
  TExifData exif;
  ASSERT_TRUE(exif.Parse(ExifSegment(w.Block(ifd0, exifIfd))));
  EXPECT_EQ(exif.Text(D::Image, 0x010F), "Werk ä");
  EXPECT_EQ(exif.Text(D::Image, 0x0110), "Modell ä");
  EXPECT_EQ(exif.Text(D::Image, 0x0112), "Rotated 180°");
  EXPECT_EQ(exif.Text(D::Image, 0x011A), "300");
  EXPECT_EQ(exif.Text(D::Image, 0x0102), "8, 8, 8");
  EXPECT_EQ(exif.Text(D::Exif, 0x829A), "2.5");  // long exposures in seconds
  EXPECT_EQ(exif.Text(D::Exif, 0x920A), "50.0 mm");
  EXPECT_EQ(exif.Text(D::Exif, 0x829D), "0");  // a zero denominator gives 0, no division
  EXPECT_EQ(exif.Text(D::Exif, 0x9286), "Kühl");
  EXPECT_EQ(exif.Text(D::Exif, 0x9101), "1, 2, 3, 0");
  EXPECT_EQ(exif.Entries().size(), 11u);

  // An exposure time stored as a tiny double: its fraction, not an overflowing integer conversion.
  TExifData tiny;
  ASSERT_TRUE(tiny.Parse(ExifSegment(w.Block({w.Short(0x0128, 2)}, {{0x829A, 12, 1, w.U32(1) + w.U32(0x00100000)}}))));
  EXPECT_EQ(tiny.Text(D::Exif, 0x829A).substr(0, 5), "1/449");  // five, the EXIF pointer, five known; the unknown tag is left out
}

// The table lists its own names first and then every tag libexif names: a tag only libexif knows is
// read under libexif's name, a tag both know keeps the table's own name, the directory pointers are
// no tags of their own twice.
TEST(ExifReaderTest, EveryTagLibexifNamesIsReadUnderItsName) {
  struct TRow {
    D directory;
    std::uint16_t tag;
    const char* name;
  };
  const TRow rows[] = {
      {D::Image, 0x010F, "Make"},           {D::Exif, 0x9003, "DateTimeOriginal"},
      {D::Exif, 0x9290, "SubSecTime"},      {D::Image, 0x8769, "ExifIFDPointer"},
      {D::Image, 0x9C9B, "XPTitle"},        {D::Image, 0x9C9C, "XPComment"},
      {D::Exif, 0x9011, "OffsetTimeOriginal"}, {D::Exif, 0xA460, "CompositeImage"},
      {D::Image, 0x010D, "DocumentName"},
  };
  for (const TRow& row : rows) {
    const TExifTagInfo* info = FindExifTag(row.directory, row.tag);
    ASSERT_TRUE(info) << row.name;
    EXPECT_STREQ(info->Name, row.name);
  }
  std::size_t pointers = 0;
  for (const TExifTagInfo& info : ExifTagTable()) pointers += info.Tag == 0x8769 ? 1 : 0;
  EXPECT_EQ(pointers, 1u);

  const TTiffWriter w(false);
  const std::string title = RawBytes("B\0u\0c\0h\0t\0\0\0");  // XP texts are UTF-16
  TExifData exif;
  ASSERT_TRUE(exif.Parse(ExifSegment(w.Block({{0x9C9B, 1, std::uint32_t(title.size()), title}},
                                             {w.Ascii(0x9011, "+02:00")}))));
  const TExifEntry* offset = exif.Find(D::Exif, 0x9011);
  ASSERT_TRUE(offset && offset->Info);
  EXPECT_STREQ(offset->Info->Name, "OffsetTimeOriginal");
  EXPECT_EQ(exif.Text(D::Exif, 0x9011), "+02:00");
  const TExifEntry* xp = exif.Find(D::Image, 0x9C9B);
  ASSERT_TRUE(xp && xp->Info);
  EXPECT_STREQ(xp->Info->Name, "XPTitle");
}

// Hostile blocks: each ends in a few entries or none, never in a crash, a hang or a big allocation.
TEST(ExifReaderTest, HostileBlocks) {
  const TTiffWriter w(true);
  const std::string header = RawBytes("MM\0*");
  // IFD0 at 8 with one entry whose next-directory pointer is Next.
  const auto oneEntry = [&](std::uint32_t next, const TTestEntry& entry) {
    return header + w.U32(8) + w.U16(1) + w.U16(entry.Tag) + w.U16(entry.Type) + w.U32(entry.Count) +
           entry.Data + w.U32(next);
  };
  const struct {
    const char* what;
    std::string segment;
    std::size_t entries;
  } cases[] = {
      {"too short for the signature", RawBytes("\x00\x08" "Exif"), 0},
      {"no EXIF signature", RawBytes("\x00\x10") + "Exof" + RawBytes("\0\0") + header + w.U32(8), 0},
      {"unknown byte order", ExifSegment(RawBytes("XX\0*") + w.U32(8)), 0},
      {"IFD0 inside the header", ExifSegment(header + w.U32(2) + w.U16(1)), 0},
      {"IFD0 beyond the block", ExifSegment(header + w.U32(0xFFFFFFF0)), 0},
      {"thumbnail directory is IFD0 itself", ExifSegment(oneEntry(8, w.Short(0x0112, 1))), 1},
      {"EXIF pointer back to IFD0", ExifSegment(oneEntry(0, w.Long(0x8769, 8))), 1},
      {"65535 entries declared, one present",
       ExifSegment(header + w.U32(8) + w.U16(0xFFFF) + w.U16(0x0112) + w.U16(3) + w.U32(1) + w.U32(0)), 1},
      {"value beyond the block", ExifSegment(oneEntry(0, {0x010F, 2, 100, w.U32(4000)})), 0},
      {"count times size overflows", ExifSegment(oneEntry(0, {0x0102, 4, 0x40000001, w.U32(8)})), 0},
      {"unknown field type", ExifSegment(oneEntry(0, {0x0112, 99, 1, w.U32(0)})), 0},
      {"thumbnail pointer beyond the block",
       ExifSegment(header + w.U32(8) + w.Directory({w.Short(0x0112, 1)}, 8).substr(0, 14) + w.U32(26) +
                   w.Directory({w.Long(0x0201, 0x7FFFFFFF), w.Long(0x0202, 0x7FFFFFFF)}, 26)),
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TExifData exif;
    EXPECT_EQ(exif.Parse(c.segment), c.entries > 0);
    EXPECT_EQ(exif.Entries().size(), c.entries);
    EXPECT_TRUE(exif.Thumbnail().empty());
  }
}

TEST(ExifReaderTest, DecodeMetaTextTakesUtf8OnlyWhenItHasMultiByteCharacters) {
  const struct {
    std::string bytes;
    const char* text;
  } rows[] = {
      {"plain", "plain"},
      {"Stra\xC3\x9F" "e", "Straße"},       // UTF-8 with a two-byte character stays
      {"Stra\xDF" "e", "Straße"},           // invalid UTF-8: the ANSI byte 0xDF
      {"\xC3\xA4\xFC", "Ã¤ü"},               // invalid as a whole: every byte as ANSI
      {"\x80", "€"},
  };
  for (const auto& row : rows) EXPECT_EQ(DecodeMetaText(row.bytes), row.text) << row.bytes;
}

}  // namespace
}  // namespace ost
