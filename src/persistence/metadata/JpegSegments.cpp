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

class TStreamSource final : public TSegmentSource {
 public:
  explicit TStreamSource(TStream& stream) : stream_(stream), size_(stream.GetSize()) {}
  bool ReadAt(std::int64_t position, void* buffer, std::int32_t count) override {
    if (position < 0 || count < 0 || position > size_ - count) return false;
    if (stream_.Seek(position, TSeekOrigin::soBeginning) != position) return false;
    return stream_.Read(buffer, count) == count;
  }

 private:
  TStream& stream_;
  std::int64_t size_;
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

// Keeps the segment of Length bytes (length word included) at Position in Target when Target is
// still empty and the payload starts with Signature. False when the source ends inside it.
bool TakeSegment(TSegmentSource& source, std::int64_t position, std::uint16_t length, std::string_view signature,
                 std::string& target) {
  if (!target.empty() || length - 2 < static_cast<int>(signature.size())) return true;
  std::string bytes(length, '\0');
  if (!source.ReadAt(position, bytes.data(), length)) return false;
  if (std::string_view(bytes).substr(2, signature.size()) == signature) target = std::move(bytes);
  return true;
}

// The walk itself: Position is where the start marker must stand.
bool WalkSegments(TSegmentSource& source, std::int64_t position, TJpegMetaSegments& segments) {
  segments = {};
  std::uint8_t head[2];
  if (!source.ReadAt(position, head, 2) || head[0] != 0xFF || head[1] != kMarkerSOI) return false;
  position += 2;
  for (;;) {
    std::uint8_t marker = 0;
    if (!source.ReadAt(position++, &marker, 1) || marker != 0xFF) break;  // no marker where one must stand
    while (marker == 0xFF)                                                 // fill bytes before the code
      if (!source.ReadAt(position++, &marker, 1)) return true;
    if (marker == kMarkerSOS || marker == kMarkerEOI) break;
    if (IsStandalone(marker)) continue;
    std::uint8_t lengthBytes[2];
    if (!source.ReadAt(position, lengthBytes, 2)) break;
    const auto length = static_cast<std::uint16_t>(lengthBytes[0] << 8 | lengthBytes[1]);
    if (length < 2) break;
    bool ok = true;
    if (marker == kMarkerAPP1)
      ok = TakeSegment(source, position, length, kExifSignature, segments.Exif);
    else if (marker == kMarkerAPP13)
      ok = TakeSegment(source, position, length, kPhotoSignature, segments.Iptc);
    else if (marker == kMarkerCOM)
      ok = TakeSegment(source, position, length, {}, segments.Comment);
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
