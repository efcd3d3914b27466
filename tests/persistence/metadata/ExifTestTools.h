// Builders of EXIF blocks and JPEG files for the metadata tests: directories of entries laid out
// the way a camera writes them (header, IFD0, its data, then the EXIF directory), in either byte order.
#pragma once

#include <cstdint>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <utime.h>

namespace ost::test {

struct TTestEntry {
  std::uint16_t Tag;
  std::uint16_t Type;
  std::uint32_t Count;
  std::string Data;  // the value's bytes, already in the block's byte order
};

class TTiffWriter {
 public:
  explicit TTiffWriter(bool bigEndian) : big_(bigEndian) {}
  std::string U16(std::uint16_t v) const {
    return big_ ? std::string{char(v >> 8), char(v)} : std::string{char(v), char(v >> 8)};
  }
  std::string U32(std::uint32_t v) const {
    return big_ ? U16(std::uint16_t(v >> 16)) + U16(std::uint16_t(v)) : U16(std::uint16_t(v)) + U16(std::uint16_t(v >> 16));
  }
  std::string Rational(std::uint32_t n, std::uint32_t d) const { return U32(n) + U32(d); }
  TTestEntry Short(std::uint16_t tag, std::uint16_t v) const { return {tag, 3, 1, U16(v)}; }
  TTestEntry Long(std::uint16_t tag, std::uint32_t v) const { return {tag, 4, 1, U32(v)}; }
  TTestEntry Ascii(std::uint16_t tag, const std::string& text) const {
    return {tag, 2, std::uint32_t(text.size() + 1), text + '\0'};
  }
  TTestEntry Rat(std::uint16_t tag, std::uint32_t n, std::uint32_t d) const { return {tag, 5, 1, Rational(n, d)}; }

  // The TIFF block: IFD0 (with an EXIF pointer added when Exif is not empty), then the EXIF directory.
  std::string Block(std::vector<TTestEntry> ifd0, const std::vector<TTestEntry>& exif) const {
    std::string out = big_ ? std::string("MM\0*", 4) : std::string("II*\0", 4);
    out += U32(8);
    const std::size_t exifPointerIndex = ifd0.size();
    if (!exif.empty()) ifd0.push_back(Long(0x8769, 0));
    const std::size_t exifAt = 8 + DirectorySize(ifd0);
    if (!exif.empty()) ifd0[exifPointerIndex].Data = U32(std::uint32_t(exifAt));
    out += Directory(ifd0, 8);
    if (!exif.empty()) out += Directory(exif, exifAt);
    return out;
  }

  // A directory at Offset followed by the data of its entries that do not fit in four bytes.
  std::string Directory(const std::vector<TTestEntry>& entries, std::size_t offset) const {
    std::string head = U16(std::uint16_t(entries.size())), data;
    std::size_t dataAt = offset + 2 + 12 * entries.size() + 4;
    for (const TTestEntry& e : entries) {
      head += U16(e.Tag) + U16(e.Type) + U32(e.Count);
      if (e.Data.size() <= 4) {
        head += e.Data + std::string(4 - e.Data.size(), '\0');
      } else {
        head += U32(std::uint32_t(dataAt + data.size()));
        data += e.Data;
        if (data.size() % 2) data += '\0';
      }
    }
    return head + U32(0) + data;
  }
  std::size_t DirectorySize(const std::vector<TTestEntry>& entries) const { return Directory(entries, 0).size(); }

 private:
  bool big_;
};

// An APP1 segment's bytes as the JPEG holds them: length word, "Exif\0\0", the TIFF block.
inline std::string ExifSegment(const std::string& tiff) {
  const std::size_t length = 2 + 6 + tiff.size();
  return std::string{char(length >> 8), char(length)} + std::string("Exif\0\0", 6) + tiff;
}

// A marker segment with its length word.
inline std::string Segment(std::uint8_t marker, const std::string& payload) {
  const std::size_t length = payload.size() + 2;
  return std::string{'\xFF', char(marker), char(length >> 8), char(length)} + payload;
}

// Bytes of a literal, zero bytes included.
template <std::size_t N>
std::string RawBytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

inline std::string ReadTestFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string MetadataFixture() { return std::string(OST_TEST_DATA_DIR) + "/persistence/metadata/exif_iptc.jpg"; }

// The metadata fixture copied to File and dated 4 March 2023 noon local time; False when the date
// cannot be set.
inline bool WriteDatedMetadataFixture(const std::string& file) {
  std::ofstream(file, std::ios::binary) << ReadTestFile(MetadataFixture());
  std::tm noon{};
  noon.tm_year = 123;
  noon.tm_mon = 2;
  noon.tm_mday = 4;
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  const utimbuf times{std::mktime(&noon), std::mktime(&noon)};
  return utime(file.c_str(), &times) == 0;
}

}  // namespace ost::test
