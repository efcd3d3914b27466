/*
 * Checks ParseIptc. It takes an APP13 segment (a length word, the Photoshop signature, then 8BIM
 * resource blocks) and returns the datasets of the IPTC resource as TIptcRecord entries, each with
 * a name and decoded text. Dataset, Resource and App13 build such segments byte by byte, so each
 * table row can damage exactly one layer. The fixture test compares the parse of a real file's
 * segment with exiftool's reading.
 */
#include "persistence/metadata/IptcReader.h"

#include <gtest/gtest.h>

#include "persistence/metadata/ExifTestTools.h"
#include "persistence/metadata/JpegSegments.h"

namespace ost {
namespace {

using test::RawBytes;

// One IIM dataset: tag marker, record, dataset, 16-bit length, data.
std::string Dataset(std::uint8_t record, std::uint8_t dataset, const std::string& data) {
  // For example, Dataset(2, 90, "Rostock") gives 1C 02 5A 00 07 and then the seven letters, twelve
  // bytes in all.
  return std::string{'\x1C', char(record), char(dataset), char(data.size() >> 8), char(data.size())} + data;
}

// An APP13 segment holding the resources: length word, signature, then "8BIM" blocks.
std::string Resource(std::uint16_t id, const std::string& name, const std::string& data) {
  // The name is a Pascal string, length byte first, padded to an even size: "" becomes its zero
  // length byte plus one pad byte, while "abc" is already four bytes and gets no pad.
  std::string pascal = std::string(1, char(name.size())) + name;
  if (pascal.size() % 2) pascal += '\0';
  std::string out = "8BIM" + std::string{char(id >> 8), char(id)} + pascal +
                    std::string{char(data.size() >> 24), char(data.size() >> 16), char(data.size() >> 8), char(data.size())} +
                    data;
  // Odd data gets one pad byte, while the size field keeps the unpadded count: "xyz" is stored
  // with size 3 and takes four bytes.
  if (data.size() % 2) out += '\0';
  return out;
}

std::string App13(const std::string& resources) {
  // The length word counts itself and the 14-byte signature "Photoshop 3.0\0", as JPEG segment
  // lengths do, but not the marker in front.
  const std::size_t length = 2 + 14 + resources.size();
  return std::string{char(length >> 8), char(length)} + RawBytes("Photoshop 3.0\0") + resources;
}

TEST(IptcReaderTest, FixtureRecordsAgreeWithExiftool) {
  TJpegMetaSegments segments;
  ASSERT_TRUE(ReadJpegMetaSegmentsFromFile(test::MetadataFixture(), segments));
  std::vector<TIptcRecord> records;
  ASSERT_TRUE(ParseIptc(segments.Iptc, records));
  std::vector<std::pair<std::string, std::string>> got;
  // The pairs keep the order of the segment, so a repeated Keywords dataset appears twice.
  for (const TIptcRecord& r : records) got.emplace_back(r.Info->Name, r.Text);
  // exiftool, in the order it stored them (exiftool -v): ObjectName, Keywords (twice), By-line, City
  // in Latin-1, ApplicationRecordVersion 4.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"ObjectName", "Ostsee"}, {"Keywords", "Meer"},         {"Keywords", "Strand"},
      {"ByLine", "Erika Muster"}, {"City", "Kühlungsborn"}, {"RecordVersion", "4"}};
  EXPECT_EQ(got, expected);
}

TEST(IptcReaderTest, ResourceWalkAndDatasetCases) {
  // Most damaged rows put this complete dataset first, so an expected "Rostock" alone shows that
  // the parse kept it and stopped at the damage.
  const std::string city = Dataset(2, 90, "Rostock");
  // In the extended-length rows the length bytes 80 04 have the high bit set, and their low bits
  // give the count of length bytes that follow: 00 00 00 03 is three, for "Ulm". 80 09 asks for
  // nine bytes, more than four, and 7F FF FF FF runs past the resource.
  const struct {
    const char* what;
    std::string segment;
    std::vector<std::string> texts;
  } cases[] = {
      {"another resource first, odd sizes padded",
       App13(Resource(0x0425, "abc", "xyz") + Resource(0x0404, "", city)), {"Rostock"}},
      {"envelope record and unknown datasets skipped",
       App13(Resource(0x0404, "", Dataset(1, 90, RawBytes("\x1B%G")) + Dataset(2, 199, "x") + city)), {"Rostock"}},
      {"UTF-8 with a multi-byte character stays", App13(Resource(0x0404, "", Dataset(2, 90, "K\xC3\xB6ln"))),
       {"Köln"}},
      {"extended length (four length bytes)",
       App13(Resource(0x0404, "", RawBytes("\x1C\x02\x5A\x80\x04\x00\x00\x00\x03" "Ulm"))), {"Ulm"}},
      {"extended length beyond the block",
       App13(Resource(0x0404, "", city + RawBytes("\x1C\x02\x5A\x80\x04\x7F\xFF\xFF\xFF" "Ulm"))), {"Rostock"}},
      {"extended length of more than four bytes",
       App13(Resource(0x0404, "", city + RawBytes("\x1C\x02\x5A\x80\x09"))), {"Rostock"}},
      {"dataset cut short", App13(Resource(0x0404, "", city + Dataset(2, 90, "Ulm").substr(0, 6))), {"Rostock"}},
      {"something else than a tag marker ends the datasets",
       App13(Resource(0x0404, "", city + "\x1D" + city)), {"Rostock"}},
      {"resource size beyond the block", App13(Resource(0x0404, "", city).substr(0, 14)), {}},
      {"no 8BIM signature", App13("8BIX" + Resource(0x0404, "", city).substr(4)), {}},
      {"no IPTC resource", App13(Resource(0x0425, "", city)), {}},
      {"no signature", RawBytes("\x00\x10" "Photoshop 2.0\0"), {}},
      {"too short", RawBytes("\x00"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TIptcRecord> records;
    // ParseIptc reports true exactly when at least one record came out, so every row without texts
    // expects false.
    EXPECT_EQ(ParseIptc(c.segment, records), !c.texts.empty());
    std::vector<std::string> texts;
    for (const TIptcRecord& r : records) texts.push_back(r.Text);
    EXPECT_EQ(texts, c.texts);
  }
}

}  // namespace
}  // namespace ost
