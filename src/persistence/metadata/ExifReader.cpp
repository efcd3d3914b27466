/*
 * Turns an Exif segment into a list of known tags with display text, plus an embedded thumbnail.
 * Parse checks the signature and the TIFF byte order, then one TExifWalker reads the first image
 * directory, follows its pointers to the Exif, interoperability and GPS directories, and reads the
 * second image directory only for the thumbnail's offset and length. Each known tag becomes a
 * TExifEntry holding its raw bytes and a text made by EntryText; Find, Text and GetInteger search
 * that list. Each read is bounded by the block, and the walker's set of visited offsets stops
 * directories that point back at each other.
 */
#include "persistence/metadata/ExifReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "platform/Encoding.h"

namespace ost {

namespace {

using D = TExifDirectory;

// The explicit length keeps the two zero bytes; a view built from the literal alone would stop at
// the first zero.
constexpr std::string_view kExifSignature{"Exif\0\0", 6};
constexpr std::size_t kTiffHeaderSize = 8;
// Each entry: tag, type, count, then four bytes holding the value or an offset to it.
constexpr std::size_t kEntrySize = 12;

// Types are numbered from 1 in order, so kAscii is 2 and kDouble 12.
enum : std::uint16_t {
  kByte = 1, kAscii, kShort, kLong, kRational, kSByte, kUndefined, kSShort, kSLong, kSRational, kFloat, kDouble,
  kIfd = 13
};

enum : std::uint16_t {
  kTagExifPointer = 0x8769, kTagGpsPointer = 0x8825, kTagInteropPointer = 0xA005,
  kTagThumbnailOffset = 0x0201, kTagThumbnailLength = 0x0202,
  kTagOrientation = 0x0112, kTagExposureTime = 0x829A, kTagFNumber = 0x829D, kTagSubjectDistance = 0x9206,
  kTagFocalLength = 0x920A, kTagUserComment = 0x9286, kTagGpsProcessingMethod = 0x001B, kTagGpsAreaInformation = 0x001C
};

constexpr std::size_t kMaxUndefinedText = 64;

// 0 for an unknown type makes ReadEntry drop the entry.
std::size_t TypeSize(std::uint16_t type) {
  switch (type) {
    case kByte: case kAscii: case kSByte: case kUndefined: return 1;
    case kShort: case kSShort: return 2;
    case kLong: case kSLong: case kFloat: case kIfd: return 4;
    case kRational: case kSRational: case kDouble: return 8;
    default: return 0;
  }
}

bool IsInteger(std::uint16_t type) {
  return type == kByte || type == kShort || type == kLong || type == kSByte || type == kSShort ||
         type == kSLong || type == kIfd;
}

// Numbers in the block's byte order.
class TByteOrder {
 public:
  explicit TByteOrder(bool bigEndian) : big_(bigEndian) {}
  std::uint16_t U16(const char* p) const {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(big_ ? b[0] << 8 | b[1] : b[1] << 8 | b[0]);
  }
  std::uint32_t U32(const char* p) const {
    // The half at the lower address is the high half in big endian: bytes 00 01 00 02 read
    // 0x00010002.
    const auto hi = U16(big_ ? p : p + 2), lo = U16(big_ ? p + 2 : p);
    return static_cast<std::uint32_t>(hi) << 16 | lo;
  }
  bool Big() const { return big_; }

 private:
  bool big_;
};

// Value in fixed notation with Decimals places.
std::string FixedText(double value, int decimals) {
  char buffer[400];  // room for the largest double in fixed notation
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

// The same without trailing zeros after the point.
std::string FormatNumber(double value, int decimals) {
  std::string text = FixedText(value, decimals);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  // Small negatives round to "-0.0", trim to "-0" and are shown as "0".
  if (text == "-0") text = "0";
  return text;
}

// The I-th value of a numeric entry as a number.
double Value(const TByteOrder& order, const TExifEntry& e, std::size_t i) {
  const char* p = e.Data.data() + i * TypeSize(e.Type);
  switch (e.Type) {
    case kByte: case kUndefined: return static_cast<unsigned char>(*p);
    case kSByte: return static_cast<signed char>(*p);
    case kShort: return order.U16(p);
    case kSShort: return static_cast<std::int16_t>(order.U16(p));
    case kLong: case kIfd: return order.U32(p);
    case kSLong: return static_cast<std::int32_t>(order.U32(p));
    case kRational: case kSRational: {
      const std::uint32_t n = order.U32(p), d = order.U32(p + 4);
      const double num = e.Type == kRational ? n : static_cast<std::int32_t>(n);
      const double den = e.Type == kRational ? d : static_cast<std::int32_t>(d);
      // A zero denominator yields 0 rather than infinity or NaN.
      return den == 0 ? 0.0 : num / den;
    }
    case kFloat: {
      const std::uint32_t bits = order.U32(p);
      float f;
      std::memcpy(&f, &bits, sizeof f);
      // Non-finite values become 0, so formatting never prints inf or nan.
      return std::isfinite(f) ? f : 0.0;
    }
    case kDouble: {
      // The 64-bit pattern is joined from two 32-bit halves; in big endian the first four bytes
      // are the high half.
      const std::uint64_t bits = static_cast<std::uint64_t>(order.U32(order.Big() ? p : p + 4)) << 32 |
                                 order.U32(order.Big() ? p + 4 : p);
      double d;
      std::memcpy(&d, &bits, sizeof d);
      return std::isfinite(d) ? d : 0.0;
    }
    default: return 0;
  }
}

std::string TrimRight(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

std::string AsciiText(std::string_view bytes) {
  // Text ends at the first zero byte, then trailing blanks are trimmed before decoding.
  return DecodeMetaText(TrimRight(std::string(bytes.substr(0, bytes.find('\0')))));
}

bool IsPrintable(std::string_view bytes) {
  for (const char c : bytes)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
  return true;
}

// The user comment: an 8-byte character-code prefix, then the text.
std::string UserCommentText(const TByteOrder& order, std::string_view bytes) {
  if (bytes.size() < 8) return {};
  const std::string_view code = bytes.substr(0, 8), text = bytes.substr(8);
  // UTF-16 in the block's byte order, stopping at the first zero unit; an odd last byte is
  // ignored.
  if (code == std::string_view("UNICODE\0", 8)) {
    std::u16string wide;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
      const char16_t c = order.U16(text.data() + i);
      if (c == 0) break;
      wide.push_back(c);
    }
    return TrimRight(Utf16ToUtf8(wide));
  }
  if (code.substr(0, 3) == "JIS") return {};  // a code page we cannot show
  // Any other prefix is read as 8-bit text.
  return AsciiText(text);
}

std::string OrientationText(std::int64_t value) {
  switch (value) {
    case 1: return "Normal";
    case 2: return "Mirrored horizontally";
    case 3: return "Rotated 180°";
    case 4: return "Mirrored vertically";
    case 5: return "Mirrored horizontally, CounterClockwise 90°";
    case 6: return "Clockwise 90°";
    case 7: return "Mirrored horizontally, Clockwise 90°";
    case 8: return "CounterClockwise 90°";
    default: return std::to_string(value);
  }
}

// Short exposures as a fraction of a second ("1/60"); a stored float may be tiny, so the denominator
// is formatted as a floating-point number, never converted to an integer type.
std::string ExposureTimeText(double seconds) {
  // 0.004 s gives floor(250.5) = "1/250"; the bound just above 0.25 keeps a quarter second stored
  // slightly high as "1/4"; 0.5 gives "0.5".
  if (seconds > 0 && seconds < 0.25001) return "1/" + FormatNumber(std::floor(0.5 + 1 / seconds), 0);
  return FormatNumber(seconds, 1);
}

std::string EntryText(const TByteOrder& order, D directory, const TExifEntry& e) {
  if (e.Type == kAscii) return AsciiText(e.Data);
  if (e.Type == kUndefined) {
    // These three tags start with the 8-byte character-code prefix.
    if ((directory == D::Exif && e.Info->Tag == kTagUserComment) ||
        (directory == D::Gps && (e.Info->Tag == kTagGpsProcessingMethod || e.Info->Tag == kTagGpsAreaInformation)))
      return UserCommentText(order, e.Data);
    // Short blocks may be text (version numbers); long ones (maker notes) are shown by their size.
    if (e.Data.size() > kMaxUndefinedText) return std::to_string(e.Data.size()) + " Bytes";
    const std::string trimmed = TrimRight(e.Data);
    // Printable short blocks show as text; a non-printable one of up to 16 bytes falls through to
    // the list of its byte values, 17 to 64 bytes show their size.
    if (IsPrintable(trimmed)) return trimmed;
    if (e.Data.size() > 16) return std::to_string(e.Data.size()) + " Bytes";
  }
  if (e.Count == 0) return {};
  const double first = Value(order, e, 0);
  // Orientation names apply only to integer types; others fall through to the plain list.
  if (directory == D::Image && e.Info->Tag == kTagOrientation && IsInteger(e.Type))
    return OrientationText(static_cast<std::int64_t>(first));
  if (directory == D::Exif && e.Info->Tag == kTagExposureTime) return ExposureTimeText(first);
  if (directory == D::Exif && e.Info->Tag == kTagFNumber) return FormatNumber(first, 1);
  // Focal length keeps its trailing zero: 50 shows as "50.0 mm".
  if (directory == D::Exif && e.Info->Tag == kTagFocalLength) return FixedText(first, 1) + " mm";
  if (directory == D::Exif && e.Info->Tag == kTagSubjectDistance) return FormatNumber(first, 2) + " m";
  std::string text;
  // Integers without decimals, others with up to four: a rational 1/3 shows as "0.3333".
  for (std::size_t i = 0; i < e.Count; ++i) {
    if (i) text += ", ";
    text += FormatNumber(Value(order, e, i), IsInteger(e.Type) ? 0 : 4);
  }
  return text;
}

// One pass over the block.
class TExifWalker {
 public:
  TExifWalker(std::string_view tiff, bool bigEndian, std::vector<TExifEntry>& entries)
      : tiff_(tiff), order_(bigEndian), entries_(entries) {}

  // Reads the directory at Offset into the entries (Listed) or only for its thumbnail pointers.
  // Answers the offset of the next directory (0 when none).
  std::uint32_t ReadDirectory(std::uint32_t offset, D directory, bool listed) {
    // Rejects offsets inside the TIFF header, without room for the count word, or read before.
    if (offset < kTiffHeaderSize || offset > tiff_.size() - 2 || !visited_.insert(offset).second) return 0;
    const std::size_t declared = order_.U16(tiff_.data() + offset);
    const std::size_t first = offset + 2;
    // The count is capped to entries that fit: 10 declared with 50 bytes left reads 4.
    const std::size_t count = std::min(declared, (tiff_.size() - first) / kEntrySize);
    for (std::size_t i = 0; i < count; ++i) ReadEntry(first + i * kEntrySize, directory, listed);
    const std::size_t next = first + declared * kEntrySize;
    // The next-directory offset is trusted only when every declared entry was present and four
    // bytes follow.
    return count == declared && next + 4 <= tiff_.size() ? order_.U32(tiff_.data() + next) : 0;
  }

  std::uint32_t exifPointer = 0, gpsPointer = 0, interopPointer = 0;
  std::uint32_t thumbnailOffset = 0, thumbnailLength = 0;

 private:
  void ReadEntry(std::size_t at, D directory, bool listed) {
    const char* p = tiff_.data() + at;
    const std::uint16_t tag = order_.U16(p), type = order_.U16(p + 2);
    const std::uint32_t count = order_.U32(p + 4);
    const std::size_t size = TypeSize(type);
    // Dividing instead of multiplying keeps size times count from overflowing.
    if (size == 0 || count > tiff_.size() / size) return;
    const std::size_t bytes = size * count;
    std::size_t dataAt = at + 8;
    // Values up to four bytes sit inside the entry; longer ones lie at an offset from the TIFF
    // header.
    if (bytes > 4) {
      dataAt = order_.U32(p + 8);
      if (dataAt > tiff_.size() || bytes > tiff_.size() - dataAt) return;
    }
    // Only integer types of two or four bytes give a pointer or thumbnail value; everything else
    // gives 0.
    const std::uint32_t first = count > 0 && IsInteger(type) && size >= 2 ?
        (size == 2 ? order_.U16(tiff_.data() + dataAt) : order_.U32(tiff_.data() + dataAt)) : 0;
    if (!listed) {
      if (tag == kTagThumbnailOffset) thumbnailOffset = first;
      if (tag == kTagThumbnailLength) thumbnailLength = first;
      return;
    }
    // Pointers are noted before the table lookup, so they are followed even for tags without an
    // entry in it.
    if (directory == D::Image && tag == kTagExifPointer) exifPointer = first;
    if (directory == D::Image && tag == kTagGpsPointer) gpsPointer = first;
    if (directory == D::Exif && tag == kTagInteropPointer) interopPointer = first;
    const TExifTagInfo* info = FindExifTag(directory, tag);
    if (!info) return;
    TExifEntry entry;
    entry.Info = info;
    entry.Type = type;
    entry.Count = count;
    // The bytes are copied, so entries outlive the segment.
    entry.Data.assign(tiff_.substr(dataAt, bytes));
    entry.Text = EntryText(order_, directory, entry);
    entries_.push_back(std::move(entry));
  }

  std::string_view tiff_;
  TByteOrder order_;
  std::vector<TExifEntry>& entries_;
  std::set<std::uint32_t> visited_;
};

// The thumbnail found by searching the block: from a start marker with tables (FF D8 FF DB, else
// FF D8 FF C4) through the first end marker after it.
std::string SearchThumbnail(std::string_view tiff) {
  std::size_t start = tiff.find("\xFF\xD8\xFF\xDB");
  if (start == std::string_view::npos) start = tiff.find("\xFF\xD8\xFF\xC4");
  if (start == std::string_view::npos) return {};
  // The end marker is searched after the four start bytes.
  const std::size_t end = tiff.find("\xFF\xD9", start + 4);
  if (end == std::string_view::npos) return {};
  return std::string(tiff.substr(start, end + 2 - start));
}

}  // namespace

std::string DecodeMetaText(std::string_view bytes) {
  // Taken as UTF-8 only when valid and its UTF-8 length differs from its byte count; plain ASCII
  // and invalid bytes go through AnsiToUtf8.
  if (IsValidUtf8(bytes) && Utf8Length(bytes) != bytes.size()) return std::string(bytes);
  return AnsiToUtf8(bytes);
}

bool TExifData::Parse(std::string_view segment) {
  // Cleared first, so a failed parse keeps nothing from an earlier segment.
  entries_.clear();
  thumbnail_.clear();
  // Two leading bytes, the signature and a full TIFF header must be present.
  if (segment.size() < 2 + kExifSignature.size() + kTiffHeaderSize ||
      segment.substr(2, kExifSignature.size()) != kExifSignature)
    return false;
  const std::string_view tiff = segment.substr(2 + kExifSignature.size());
  if (tiff.substr(0, 4) == std::string_view("II*\0", 4))
    bigEndian_ = false;
  else if (tiff.substr(0, 4) == std::string_view("MM\0*", 4))
    bigEndian_ = true;
  else
    return false;
  TExifWalker walker(tiff, bigEndian_, entries_);
  const std::uint32_t ifd1 = walker.ReadDirectory(TByteOrder(bigEndian_).U32(tiff.data() + 4), D::Image, true);
  // Order matters: the Image pass sets the Exif and GPS pointers, and the Exif pass sets the
  // interoperability pointer.
  walker.ReadDirectory(walker.exifPointer, D::Exif, true);
  walker.ReadDirectory(walker.interopPointer, D::Interop, true);
  walker.ReadDirectory(walker.gpsPointer, D::Gps, true);
  walker.ReadDirectory(ifd1, D::Image, false);
  const std::uint32_t at = walker.thumbnailOffset, length = walker.thumbnailLength;
  // The stored thumbnail is used only when it lies inside the block and starts with FF D8;
  // otherwise the block is searched.
  if (at >= kTiffHeaderSize && length >= 4 && at <= tiff.size() && length <= tiff.size() - at &&
      tiff.substr(at, 2) == "\xFF\xD8")
    thumbnail_.assign(tiff.substr(at, length));
  else
    thumbnail_ = SearchThumbnail(tiff);
  // True only when at least one known tag was found; a thumbnail alone does not count.
  return !entries_.empty();
}

const TExifEntry* TExifData::Find(TExifDirectory directory, std::uint16_t tag) const {
  for (const TExifEntry& e : entries_)
    if (e.Info->Directory == directory && e.Info->Tag == tag) return &e;
  return nullptr;
}

std::string TExifData::Text(TExifDirectory directory, std::uint16_t tag) const {
  const TExifEntry* e = Find(directory, tag);
  return e ? e->Text : std::string();
}

bool TExifData::GetInteger(TExifDirectory directory, std::uint16_t tag, std::int64_t& value) const {
  const TExifEntry* e = Find(directory, tag);
  // Rationals, floats and text are refused; only integer types answer.
  if (!e || e->Count == 0 || !IsInteger(e->Type)) return false;
  value = static_cast<std::int64_t>(Value(TByteOrder(bigEndian_), *e, 0));
  return true;
}

}  // namespace ost
