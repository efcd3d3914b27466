// Our reader of EXIF blocks: the TIFF structure inside an APP1 segment, read with every offset and
// count checked against the block, into entries with the texts the "Exif" tag list shows. Ours rather
// than libexif's: the containers need the entries in stored order with texts of their own, IPTC as
// well, and keep the raw segments; libexif would cover EXIF alone.
//
// The walk follows the main image directory (IFD0), the EXIF, interoperability and GPS directories
// it points to, and the thumbnail directory (IFD1) after IFD0. Each directory is read at most once
// and never from inside the 8-byte header, so pointer loops and pointers back into read directories
// end the walk instead of repeating it; an entry whose data lies outside the block is dropped, a
// directory cut short keeps the entries that fit. Damaged data never raises.
//
// Texts: strings up to their first 0 without trailing blanks (UTF-8 or ANSI, DecodeMetaText), numbers
// joined by ", ", ExposureTime as "1/60" (or seconds), FNumber "2.8", FocalLength "5.8 mm",
// SubjectDistance "2.5 m", the user comment after its character-code prefix, and Orientation as
// "Normal", "Clockwise 90°", "CounterClockwise 90°" or "Rotated 180°" (the mirrored forms in words
// beginning "Mirrored"). Undefined blocks of up to 64 bytes show as text when printable, else their
// bytes as numbers (up to 16) or their size ("32768 Bytes").
//
//   TExifData exif;
//   if (exif.Parse(segment)) for (const TExifEntry& e : exif.Entries()) ...
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/metadata/ExifTags.h"

namespace ost {

struct TExifEntry {
  const TExifTagInfo* Info = nullptr;  // the tag's table row: name and description
  std::uint16_t Type = 0;              // the TIFF field type (1 BYTE ... 12 DOUBLE)
  std::uint32_t Count = 0;
  std::string Data;                    // the value's bytes as stored
  std::string Text;                    // the value as text (UTF-8)
};

class TExifData {
 public:
  // Reads an APP1 segment as the JPEG holds it: the two length bytes, "Exif\0\0", then the TIFF
  // block. False (and no entries) when the bytes are no EXIF block.
  bool Parse(std::string_view segment);

  // The entries of the known tags in the order IFD0, EXIF, interoperability, GPS; the thumbnail
  // directory's entries describe only the thumbnail and are not listed.
  const std::vector<TExifEntry>& Entries() const { return entries_; }
  const TExifEntry* Find(TExifDirectory directory, std::uint16_t tag) const;
  // The entry's text; empty when the entry is missing.
  std::string Text(TExifDirectory directory, std::uint16_t tag) const;
  // The first value of an integer entry; False when missing or not an integer.
  bool GetInteger(TExifDirectory directory, std::uint16_t tag, std::int64_t& value) const;

  // The embedded JPEG thumbnail from its start marker through its end marker; empty when none.
  const std::string& Thumbnail() const { return thumbnail_; }

 private:
  std::vector<TExifEntry> entries_;
  std::string thumbnail_;
  bool bigEndian_ = false;
};

// Bytes of 8-bit text as UTF-8: kept as they are when they are UTF-8 that uses multi-byte
// characters, otherwise read as the ANSI code page (Windows-1252).
std::string DecodeMetaText(std::string_view bytes);

}  // namespace ost
