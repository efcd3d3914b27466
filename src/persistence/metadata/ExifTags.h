// The tag tables of the picture metadata readers: the EXIF tags (TIFF main image, EXIF, GPS and
// interoperability directories, numbered as the public EXIF 2.3 standard numbers them) and the IPTC
// datasets of the application record (numbered as the public IPTC IIM 4 standard numbers them).
//
// The names are those the "Exif" and "IPTC" tag lists carry and the text variables EXIF<name> and
// IPTC<name> are built from; the descriptions become the tags' captions. 0x8827 keeps its older name
// ISOSpeedRatings, which the prepared texts use. After the standard's tags come, built once on first
// use, every further tag libexif's table names (its name and title), so EXIF<name> answers every tag
// libexif knows; libexif serves only these names, the blocks themselves are read by ExifReader.h.
//
//   FindExifTag(TExifDirectory::Exif, 0x9003)->Name == "DateTimeOriginal"
//   FindIptcDataset(90)->Name == "City"
#pragma once

#include <cstdint>
#include <span>

namespace ost {

// The image file directory a tag number belongs to: GPS and interoperability tags reuse small
// numbers, so a number alone does not name a tag.
enum class TExifDirectory : std::uint8_t { Image, Exif, Gps, Interop };

struct TExifTagInfo {
  TExifDirectory Directory;
  std::uint16_t Tag;
  const char* Name;
  const char* Description;
};

struct TIptcDatasetInfo {
  std::uint8_t Dataset;  // in record 2, the application record
  const char* Name;
  const char* Description;
};

// Every known EXIF tag, the main image's first, then EXIF, GPS and interoperability tags.
std::span<const TExifTagInfo> ExifTagTable();
// nullptr for a tag the table does not know.
const TExifTagInfo* FindExifTag(TExifDirectory directory, std::uint16_t tag);

// The application record's datasets in number order.
std::span<const TIptcDatasetInfo> IptcDatasetTable();
const TIptcDatasetInfo* FindIptcDataset(std::uint8_t dataset);

}  // namespace ost
