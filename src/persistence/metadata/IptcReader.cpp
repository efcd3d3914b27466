/*
 * Finds the IPTC resource in an APP13 segment and splits it into datasets. FindIptcResource walks
 * the resource blocks after the signature to the first one with ID 0x0404. ParseIptc then reads
 * tag after tag through a TCursor, so a length that runs past the block ends the walk instead of
 * reading outside it. Records collected before a damaged tag are kept.
 */
#include "persistence/metadata/IptcReader.h"

#include <cstdint>

#include "persistence/metadata/ExifReader.h"

namespace ost {

namespace {

constexpr std::string_view kPhotoSignature{"Photoshop 3.0\0", 14};
constexpr std::string_view kResourceSignature{"8BIM", 4};
constexpr std::uint16_t kIptcResource = 0x0404;
constexpr std::uint8_t kTagMarker = 0x1C;
constexpr std::uint8_t kApplicationRecord = 2;
constexpr std::uint8_t kRecordVersion = 0;

// The bytes as a big-endian number: bytes 01 02 give 258.
std::uint32_t BigEndian(std::string_view bytes) {
  std::uint32_t value = 0;
  for (const char c : bytes) value = value << 8 | static_cast<unsigned char>(c);
  return value;
}

// Cursor over a block whose every step is checked.
class TCursor {
 public:
  explicit TCursor(std::string_view bytes) : bytes_(bytes) {}
  bool Take(std::size_t count, std::string_view& out) {
    // at_ never passes the block's size, so the subtraction cannot wrap; a count of 0 succeeds
    // with an empty view.
    if (count > bytes_.size() - at_) return false;
    out = bytes_.substr(at_, count);
    at_ += count;
    return true;
  }
  bool AtEnd() const { return at_ >= bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// The IIM block of the first 0x0404 resource; empty when there is none.
std::string_view FindIptcResource(std::string_view resources) {
  TCursor cursor(resources);
  std::string_view signature, id, nameLength, name, size, data, pad;
  while (!cursor.AtEnd()) {
    if (!cursor.Take(4, signature) || signature != kResourceSignature || !cursor.Take(2, id) ||
        !cursor.Take(1, nameLength))
      return {};
    // The Pascal name with its length byte is padded to an even size.
    const std::size_t nameBytes = static_cast<unsigned char>(nameLength[0]);
    // One length byte plus N name bytes is padded to an even size: N=0 takes 1 more byte (2 in
    // all), N=3 takes 3 (4 in all).
    if (!cursor.Take(nameBytes + (nameBytes % 2 == 0 ? 1 : 0), name) || !cursor.Take(4, size)) return {};
    const std::uint32_t dataSize = BigEndian(size);
    if (!cursor.Take(dataSize, data)) return {};
    if (BigEndian(id) == kIptcResource) return data;
    // Odd-sized data is followed by one pad byte, except after the last block.
    if (dataSize % 2 == 1 && !cursor.AtEnd() && !cursor.Take(1, pad)) return {};
  }
  return {};
}

std::string RecordText(const TIptcRecord& record) {
  // The record-version dataset holds a binary number and is shown in decimal: bytes 00 04 give
  // "4".
  if (record.Info->Dataset == kRecordVersion) return std::to_string(BigEndian(record.Data));
  std::string_view bytes = record.Data;
  while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
  return DecodeMetaText(bytes);
}

}  // namespace

bool ParseIptc(std::string_view segment, std::vector<TIptcRecord>& records) {
  records.clear();
  // The first two bytes are the segment's length word; the signature follows them.
  if (segment.size() < 2 + kPhotoSignature.size() || segment.substr(2, kPhotoSignature.size()) != kPhotoSignature)
    return false;
  TCursor cursor(FindIptcResource(segment.substr(2 + kPhotoSignature.size())));
  std::string_view marker, head, lengthBytes, data;
  // The walk stops at the first byte that is not a tag marker, so padding after the datasets ends
  // it.
  while (cursor.Take(1, marker) && static_cast<std::uint8_t>(marker[0]) == kTagMarker) {
    if (!cursor.Take(2, head) || !cursor.Take(2, lengthBytes)) break;
    std::uint32_t length = BigEndian(lengthBytes);
    if (length & 0x8000) {  // extended dataset: the low bits count the bytes of the real length
      const std::uint32_t lengthSize = length & 0x7FFF;
      // A length wider than four bytes cannot fit 32 bits and ends the walk.
      if (lengthSize > 4 || !cursor.Take(lengthSize, lengthBytes)) break;
      length = BigEndian(lengthBytes);
    }
    if (!cursor.Take(length, data)) break;
    // Datasets of other records are stepped over, since their data has already been taken.
    if (static_cast<std::uint8_t>(head[0]) != kApplicationRecord) continue;
    const TIptcDatasetInfo* info = FindIptcDataset(static_cast<std::uint8_t>(head[1]));
    // Datasets the table does not know are skipped as well.
    if (!info) continue;
    TIptcRecord record;
    record.Info = info;
    record.Data.assign(data);
    record.Text = RecordText(record);
    records.push_back(std::move(record));
  }
  return !records.empty();
}

}  // namespace ost
