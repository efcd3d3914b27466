#include "persistence/metadata/ExifTags.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace ost {
namespace {

using D = TExifDirectory;

// The text variables are built as EXIF<name> and IPTC<name>: a name used twice, or a number listed
// twice in one directory, would hide one of the tags.
TEST(ExifTagsTest, NamesAndNumbersAreUnique) {
  std::set<std::string> names;
  std::set<std::pair<D, std::uint16_t>> numbers;
  for (const TExifTagInfo& info : ExifTagTable()) {
    EXPECT_TRUE(names.insert(info.Name).second) << info.Name;
    EXPECT_TRUE(numbers.insert({info.Directory, info.Tag}).second) << info.Name;
    EXPECT_NE(std::string(info.Description), "") << info.Name;
  }
  std::set<std::string> iptcNames;
  std::set<int> datasets;
  for (const TIptcDatasetInfo& info : IptcDatasetTable()) {
    EXPECT_TRUE(iptcNames.insert(info.Name).second) << info.Name;
    EXPECT_TRUE(datasets.insert(info.Dataset).second) << info.Name;
  }
  EXPECT_EQ(IptcDatasetTable().size(), 49u);
}

// Numbers as the public EXIF 2.3 and IPTC IIM 4 standards give them.
TEST(ExifTagsTest, KnownNumbers) {
  const struct {
    D directory;
    std::uint16_t tag;
    const char* name;
  } rows[] = {
      {D::Image, 0x010F, "Make"},           {D::Image, 0x0112, "Orientation"},
      {D::Image, 0x0132, "DateTime"},       {D::Exif, 0x829A, "ExposureTime"},
      {D::Exif, 0x8827, "ISOSpeedRatings"}, {D::Exif, 0x9003, "DateTimeOriginal"},
      {D::Exif, 0x9209, "Flash"},           {D::Exif, 0x9286, "UserComment"},
      {D::Gps, 0x0002, "GPSLatitude"},      {D::Interop, 0x0001, "InteroperabilityIndex"},
  };
  for (const auto& row : rows) {
    const TExifTagInfo* info = FindExifTag(row.directory, row.tag);
    ASSERT_NE(info, nullptr) << row.name;
    EXPECT_STREQ(info->Name, row.name);
  }
  EXPECT_EQ(FindExifTag(D::Exif, 0x0002), nullptr);  // a GPS number outside the GPS directory
  EXPECT_STREQ(FindIptcDataset(25)->Name, "Keywords");
  EXPECT_STREQ(FindIptcDataset(80)->Name, "ByLine");
  EXPECT_STREQ(FindIptcDataset(90)->Name, "City");
  EXPECT_EQ(FindIptcDataset(1), nullptr);
}

}  // namespace
}  // namespace ost
