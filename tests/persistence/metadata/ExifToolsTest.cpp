/*
 * Tests the German list of prepared EXIF items and the raw item list built from parsed EXIF data.
 * Most tests build a TIFF block with TTiffWriter and wrap it as an APP1 segment. ParseEntries
 * parses that segment, and Prepared flattens the builder's output to name/value pairs, so each
 * test compares a whole list or one item with a single EXPECT_EQ. The first test reads the EXIF
 * segment of the real fixture JPEG instead. The others check one rule each: camera, resolution,
 * flash, orientation or capture date.
 */
#include "persistence/metadata/ExifTools.h"

#include <gtest/gtest.h>

#include "persistence/metadata/ExifReader.h"
#include "persistence/metadata/ExifTestTools.h"
#include "persistence/metadata/JpegSegments.h"

namespace ost {
namespace {

using test::TTestEntry;
using test::TTiffWriter;
using TItems = std::vector<std::pair<std::string, std::string>>;

// Keeps only Name and Value of each item and drops Caption, so expected lists can be written as
// plain pairs in output order.
TItems Prepared(const TExifData& exif) {
  TItems items;
  for (const TMetaTextItem& item : BuildPreparedExifItems(exif)) items.emplace_back(item.Name, item.Value);
  return items;
}

// The result of Parse is not checked here, so each test's expectations on the items are what catch
// a block that did not parse.
TExifData ParseEntries(const std::vector<TTestEntry>& ifd0, const std::vector<TTestEntry>& exifIfd,
                       bool bigEndian = false) {
  TExifData exif;
  exif.Parse(test::ExifSegment(TTiffWriter(bigEndian).Block(ifd0, exifIfd)));
  return exif;
}

TEST(ExifToolsTest, FixtureGivesEveryPreparedItemInOrder) {
  TJpegMetaSegments segments;
  ASSERT_TRUE(ReadJpegMetaSegmentsFromFile(test::MetadataFixture(), segments));
  TExifData exif;
  ASSERT_TRUE(exif.Parse(segments.Exif));
  // From exiftool's reading of the fixture (README.md) and the rules of the list.
  const TItems expected = {{"Aufnahmedatum", "17.05.2024 14:32:08"},
                           {"Kamera", "Testwerk (TW-100 Zoom)"},
                           {"Auflösung", "38x26"},
                           {"Blitz", "Ja"},
                           {"Brennweite", "5.8 mm"},
                           {"Belichtungszeit", "1/60 (ISO 200)"},
                           {"Lichtempfindlichkeit", "ISO 200"},
                           {"Abstand", "2.5 m"},
                           {"Orientierung", "Hochformat (Uhrzeigersinn)"},
                           {"EXIF-Kommentar", "Blick über die Bucht"}};
  EXPECT_EQ(Prepared(exif), expected);
}

TEST(ExifToolsTest, EmptyBlockStillHasCameraResolutionAndFlash) {
  const TTiffWriter w(false);
  // One entry the list does not use, so the block parses.
  const TExifData exif = ParseEntries({w.Short(0x0128, 2)}, {w.Rat(0x829A, 1, 250)});
  // Make and model are joined around empty texts into " ()", and the resolution reads 0x0 when no
  // size entry exists. Without a flash entry the flash item reads "Nein".
  const TItems expected = {{"Kamera", " ()"}, {"Auflösung", "0x0"}, {"Blitz", "Nein"}, {"Belichtungszeit", "1/250"}};
  EXPECT_EQ(Prepared(exif), expected);  // no ISO: no brackets and no "Lichtempfindlichkeit"
}

TEST(ExifToolsTest, ResolutionFallsBackToTheMainImageSize) {
  const TTiffWriter w(true);
  // The EXIF directory is empty, so the size comes from IFD0's image width (0x0100) and height
  // (0x0101). Index 1 is used because, with no capture date, the list starts with Kamera.
  const TExifData exif = ParseEntries({w.Long(0x0100, 4000), w.Short(0x0101, 3000)}, {}, true);
  EXPECT_EQ(Prepared(exif)[1], TItems::value_type("Auflösung", "4000x3000"));
}

TEST(ExifToolsTest, FlashIsYesOnlyWhenItFired) {
  const TTiffWriter w(false);
  const struct {
    int flash;  // -1: no flash entry
    const char* text;
  } rows[] = {
      {1, "Ja"},      // fired
      {0, "Nein"},    // did not fire
      {0x19, "Ja"},   // fired in automatic mode: the lowest bit counts
      {0x10, "Nein"}, // compulsory suppression, not fired
      {0x18, "Nein"}, // automatic mode, did not fire
      {-1, "Nein"},
  };
  for (const auto& row : rows) {
    // The focal length keeps the EXIF directory non-empty, so Block still writes the EXIF pointer
    // in the -1 row, which has no flash entry.
    std::vector<TTestEntry> exifIfd = {w.Rat(0x920A, 35, 1)};
    if (row.flash >= 0) exifIfd.push_back(w.Short(0x9209, std::uint16_t(row.flash)));
    const TItems items = Prepared(ParseEntries({w.Short(0x0128, 2)}, exifIfd));
    // Item 2 follows Kamera and Auflösung because no date is stored.
    EXPECT_EQ(items[2], TItems::value_type("Blitz", row.text)) << row.flash;
  }
}

TEST(ExifToolsTest, OrientationTexts) {
  const TTiffWriter w(false);
  const struct {
    std::uint16_t value;
    const char* text;  // empty: no "Orientierung" item
  } rows[] = {{1, "Querformat"}, {6, "Hochformat (Uhrzeigersinn)"}, {8, "Hochformat (gegen Uhrzeigersinn)"},
              {3, "180° gedreht"}, {2, ""}, {5, ""}, {7, ""}, {4, ""}, {0, ""}, {9, ""}};
  for (const auto& row : rows) {
    // Only values 1, 3, 6 and 8 give an item. The last item is read because no EXIF comment
    // follows it here.
    const TItems items = Prepared(ParseEntries({w.Short(0x0112, row.value)}, {}));
    const std::string text = items.back().first == "Orientierung" ? items.back().second : "";
    EXPECT_EQ(text, row.text) << row.value;
  }
}

TEST(ExifToolsTest, CaptureDates) {
  const struct {
    const char* stored;
    const char* text;  // empty: no date
  } rows[] = {
      {"2024:05:17 14:32:08", "17.05.2024 14:32:08"},
      {"2024:13:17 14:32:08", ""},   // month 13
      {"2024:02:29 23:59:59", "29.02.2024 23:59:59"},
      {"2023:02:29 10:00:00", ""},   // no leap year
      {"1900:02:29 10:00:00", ""},   // century without leap day
      {"2000:02:29 10:00:00", "29.02.2000 10:00:00"},
      {"2024:05:17 24:00:00", ""},
      {"2024:05:17 10:60:00", ""},
      {"2024:05:17 00:00:00", "17.05.2024"},   // midnight: the date alone
      {"2024:05:17", "17.05.2024"},            // missing time fields count 0
      {"2024:05:1x 10:00:00", ""},             // a field that is no number counts 0: day 0
      {"2024:05:17 1x:00:00", "17.05.2024"},   // hour 0, so midnight
      {"0000:00:00 00:00:00", ""},
      {"", ""},
      {"2024-05-17 14:32:08", "17.05.2024 14:32:08"},  // the separators are not read
  };
  for (const auto& row : rows) EXPECT_EQ(FormatExifDateTime(row.stored), row.text) << row.stored;

  const TTiffWriter w(false);
  // An invalid stored date drops the Aufnahmedatum item from the list instead of showing an empty
  // value.
  const TExifData exif = ParseEntries({w.Short(0x0128, 2)}, {w.Ascii(0x9003, "2024:13:17 14:32:08")});
  EXPECT_NE(Prepared(exif).front().first, "Aufnahmedatum");
}

TEST(ExifToolsTest, RawItemsCarryNameTextAndDescription) {
  const TTiffWriter w(false);
  // Name and Caption come from the tag table, and Value is the entry's decoded text.
  const std::vector<TMetaTextItem> items = BuildRawExifItems(ParseEntries({w.Ascii(0x010F, "Werk")}, {}));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].Name, "Make");
  EXPECT_EQ(items[0].Value, "Werk");
  EXPECT_EQ(items[0].Caption, "Image input equipment manufacturer");
}

}  // namespace
}  // namespace ost
