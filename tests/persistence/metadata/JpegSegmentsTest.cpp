/*
 * Tests the walk over JPEG marker segments that fills TJpegMetaSegments with an EXIF APP1, a
 * Photoshop APP13 and a comment segment, each stored with its two-byte length word. The input can
 * be a string, a stream or a file path. The cases build files from Segment pieces and a small
 * scan, and a watched stream checks that the walk stops at the start-of-scan marker without
 * reading image data.
 */
#include "persistence/metadata/JpegSegments.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "persistence/metadata/ExifTestTools.h"
#include "platform/Streams.h"

namespace ost {
namespace {

using test::RawBytes;
using test::Segment;

const std::string kSOI = "\xFF\xD8";
// The EXIF signature with its two zero bytes, then the start of a little-endian TIFF header. The
// explicit length keeps the zeros, which a plain literal would cut off.
const std::string kExifPayload = std::string("Exif\0\0", 6) + "II*\0";
// A start-of-scan segment of length 8, two bytes of image data and the end marker, so the walk has
// a scan to stop at.
const std::string kScan = RawBytes("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00" "\x12\x34\xFF\xD9");

TEST(JpegSegmentsTest, FixtureGivesTheThreeSegmentsFromTheirLengthWords) {
  TJpegMetaSegments s;
  ASSERT_TRUE(ReadJpegMetaSegmentsFromFile(test::MetadataFixture(), s));
  // The comment exiftool wrote: length 0x0010, then the 14 bytes of the text, no final 0.
  EXPECT_EQ(s.Comment, std::string("\x00\x10", 2) + "Urlaub am Meer");
  ASSERT_GE(s.Exif.size(), 8u);
  EXPECT_EQ(s.Exif.substr(2, 6), std::string("Exif\0\0", 6));
  // The length word equals the size of the whole stored string, so the segment is stored as its
  // length word plus its payload and nothing more.
  EXPECT_EQ((std::uint8_t(s.Exif[0]) << 8 | std::uint8_t(s.Exif[1])), int(s.Exif.size()));
  EXPECT_EQ(s.Iptc.substr(2, 14), std::string("Photoshop 3.0\0", 14));
}

// A stream that remembers the furthest byte anyone read.
class TWatchedStream : public TMemoryStream {
 public:
  std::int32_t Read(void* buffer, std::int32_t count) override {
    const std::int32_t n = TMemoryStream::Read(buffer, count);
    // Records the position after every read, including reads that return fewer bytes than asked.
    furthest = std::max(furthest, GetPosition());
    return n;
  }
  std::int64_t furthest = 0;
};

TEST(JpegSegmentsTest, ReadsNothingBeyondTheStartOfScan) {
  const std::string file = test::ReadTestFile(test::MetadataFixture());
  // The last SOS belongs to the main image, so reading up to that marker is allowed.
  const std::size_t scan = file.rfind("\xFF\xDA");  // the thumbnail holds a scan of its own
  ASSERT_NE(scan, std::string::npos);
  TWatchedStream stream;
  stream.WriteBuffer(file.data(), std::int32_t(file.size()));
  stream.SetPosition(0);
  TJpegMetaSegments s;
  ASSERT_TRUE(ReadJpegMetaSegments(stream, s));
  EXPECT_FALSE(s.Exif.empty());
  EXPECT_LE(stream.furthest, std::int64_t(scan + 2));  // the SOS marker itself is the last byte read
}

TEST(JpegSegmentsTest, WalkCases) {
  struct Case {
    const char* what;
    std::string file;
    bool isJpeg;
    std::string exif, iptc, comment;  // the payloads expected (empty: none)
  };
  // An APP1 with the XMP signature instead of the EXIF one must be passed over for the EXIF
  // segment after it.
  const std::string xmp = RawBytes("http://ns.adobe.com/xap/1.0/\0<x/>");
  const std::string photo = std::string("Photoshop 3.0\0", 14) + "8BIM";
  // In the fill-byte row, substr(1) drops the comment segment's leading 0xFF, so the three fill
  // bytes run straight into its marker byte.
  const Case cases[] = {
      {"no start marker", RawBytes("\xFF\xE1\x00\x02"), false, "", "", ""},
      {"empty file", "", false, "", "", ""},
      {"all three, each kind's first segment kept",
       kSOI + Segment(0xE0, "JFIF") + Segment(0xE1, xmp) + Segment(0xE1, kExifPayload) +
           Segment(0xE1, kExifPayload + "2") + Segment(0xED, photo) + Segment(0xFE, "eins") +
           Segment(0xFE, "zwei") + kScan,
       true, kExifPayload, photo, "eins"},
      {"fill bytes before a marker", kSOI + "\xFF\xFF\xFF" + Segment(0xFE, "Text").substr(1) + kScan, true, "", "",
       "Text"},
      {"a comment after the scan is not read", kSOI + kScan + Segment(0xFE, "spaet"), true, "", "", ""},
      {"a segment cut short ends the walk, earlier ones stay",
       kSOI + Segment(0xFE, "ok") + Segment(0xE1, kExifPayload).substr(0, 9), true, "", "", "ok"},
      {"length word below 2 ends the walk", kSOI + RawBytes("\xFF\xFE\x00\x01") + Segment(0xFE, "x"), true, "", "", ""},
      {"garbage where a marker must stand ends the walk", kSOI + RawBytes("\x00\x00") + Segment(0xFE, "x"), true, "", "", ""},
      {"APP1 too short for the signature", kSOI + Segment(0xE1, "Exif") + kScan, true, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TJpegMetaSegments s;
    // The result depends on the start marker: walks that end early on bad data still return true
    // and keep the segments found before.
    EXPECT_EQ(ReadJpegMetaSegments(c.file, s), c.isJpeg);
    // The expected strings are payloads, so the two-byte length word is cut off before comparing;
    // an empty segment stays empty.
    const auto payload = [](const std::string& segment) { return segment.empty() ? segment : segment.substr(2); };
    EXPECT_EQ(payload(s.Exif), c.exif);
    EXPECT_EQ(payload(s.Iptc), c.iptc);
    EXPECT_EQ(payload(s.Comment), c.comment);
  }
}

TEST(JpegSegmentsTest, MissingOrFolderFileGivesNothing) {
  TJpegMetaSegments s;
  EXPECT_FALSE(ReadJpegMetaSegmentsFromFile(std::string(OST_TEST_DATA_DIR) + "/nicht-da.jpg", s));
  // A folder path fails like a missing file, and both leave all three segments empty.
  EXPECT_FALSE(ReadJpegMetaSegmentsFromFile(OST_TEST_DATA_DIR, s));
  EXPECT_TRUE(s.Exif.empty() && s.Iptc.empty() && s.Comment.empty());
}

}  // namespace
}  // namespace ost
