#include "persistence/metadata/JpegSegments.h"

#include <cstdint>
#include <cstring>

#include "platform/Streams.h"

namespace ost {

namespace {

constexpr std::uint8_t kMarkerSOI = 0xD8;
constexpr std::uint8_t kMarkerEOI = 0xD9;
constexpr std::uint8_t kMarkerSOS = 0xDA;
constexpr std::uint8_t kMarkerAPP1 = 0xE1;
constexpr std::uint8_t kMarkerAPP13 = 0xED;
constexpr std::uint8_t kMarkerCOM = 0xFE;
constexpr std::uint8_t kMarkerTEM = 0x01;

constexpr std::string_view kExifSignature{"Exif\0\0", 6};
constexpr std::string_view kPhotoSignature{"Photoshop 3.0\0", 14};

// Random access to the bytes being walked: a stream (read where needed, seeking over the rest) or
// a block in memory.
class TSegmentSource {
 public:
  virtual ~TSegmentSource() = default;
  // False unless all Count bytes at Position exist and were read.
  virtual bool ReadAt(std::int64_t position, void* buffer, std::int32_t count) = 0;
};

// Seeks only where the walk jumps, so reading a segment's marker, length and kept payload one after
// the other costs one read each.
class TStreamSource final : public TSegmentSource {
 public:
  explicit TStreamSource(TStream& stream) : stream_(stream), size_(stream.GetSize()), at_(stream.GetPosition()) {}
  bool ReadAt(std::int64_t position, void* buffer, std::int32_t count) override {
    if (position < 0 || count < 0 || position > size_ - count) return false;
    if (position != at_ && stream_.Seek(position, TSeekOrigin::soBeginning) != position) return false;
    at_ = -1;
    if (stream_.Read(buffer, count) != count) return false;
    at_ = position + count;
    return true;
  }

 private:
  TStream& stream_;
  std::int64_t size_;
  std::int64_t at_;  // where the stream stands; -1 when unknown
};

class TMemorySource final : public TSegmentSource {
 public:
  explicit TMemorySource(std::string_view bytes) : bytes_(bytes) {}
  bool ReadAt(std::int64_t position, void* buffer, std::int32_t count) override {
    const auto size = static_cast<std::int64_t>(bytes_.size());
    if (position < 0 || count < 0 || position > size - count) return false;
    if (count > 0) std::memcpy(buffer, bytes_.data() + position, static_cast<std::size_t>(count));
    return true;
  }

 private:
  std::string_view bytes_;
};

// Markers that stand alone without a length word (restart markers, TEM).
bool IsStandalone(std::uint8_t marker) { return marker == kMarkerTEM || (marker >= 0xD0 && marker <= 0xD7); }

// Keeps the segment of Length bytes (length word included) whose payload starts at Payload in
// Target when Target is still empty and the payload starts with Signature. False when the source
// ends inside it.
bool TakeSegment(TSegmentSource& source, std::int64_t payload, std::uint16_t length, std::string_view signature,
                 std::string& target) {
  if (!target.empty() || length - 2 < static_cast<int>(signature.size())) return true;
  std::string bytes(length, '\0');
  bytes[0] = static_cast<char>(length >> 8);
  bytes[1] = static_cast<char>(length & 0xFF);
  if (!source.ReadAt(payload, bytes.data() + 2, length - 2)) return false;
  if (std::string_view(bytes).substr(2, signature.size()) == signature) target = std::move(bytes);
  return true;
}

// The walk itself: Position is where the start marker must stand.
bool WalkSegments(TSegmentSource& source, std::int64_t position, TJpegMetaSegments& segments) {
  segments = {};
  std::uint8_t code[2];
  if (!source.ReadAt(position, code, 2) || code[0] != 0xFF || code[1] != kMarkerSOI) return false;
  position += 2;
  for (;;) {
    if (!source.ReadAt(position, code, 2) || code[0] != 0xFF) break;  // no marker where one must stand
    if (code[1] == 0xFF) {  // a fill byte before the marker
      ++position;
      continue;
    }
    position += 2;
    const std::uint8_t marker = code[1];
    if (marker == kMarkerSOS || marker == kMarkerEOI) break;
    if (IsStandalone(marker)) continue;
    std::uint8_t lengthBytes[2];
    if (!source.ReadAt(position, lengthBytes, 2)) break;
    const auto length = static_cast<std::uint16_t>(lengthBytes[0] << 8 | lengthBytes[1]);
    if (length < 2) break;
    bool ok = true;
    if (marker == kMarkerAPP1)
      ok = TakeSegment(source, position + 2, length, kExifSignature, segments.Exif);
    else if (marker == kMarkerAPP13)
      ok = TakeSegment(source, position + 2, length, kPhotoSignature, segments.Iptc);
    else if (marker == kMarkerCOM)
      ok = TakeSegment(source, position + 2, length, {}, segments.Comment);
    if (!ok) break;
    position += length;
  }
  return true;
}

}  // namespace

bool ReadJpegMetaSegments(TStream& stream, TJpegMetaSegments& segments) {
  TStreamSource source(stream);
  return WalkSegments(source, stream.GetPosition(), segments);
}

bool ReadJpegMetaSegments(std::string_view bytes, TJpegMetaSegments& segments) {
  TMemorySource source(bytes);
  return WalkSegments(source, 0, segments);
}

bool ReadJpegMetaSegmentsFromFile(const std::string& fileName, TJpegMetaSegments& segments) {
  segments = {};
  try {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    return ReadJpegMetaSegments(stream, segments);
  } catch (const Exception&) {
    segments = {};
    return false;
  }
}

}  // namespace ost
