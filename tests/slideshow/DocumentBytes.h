// Slide-show documents written byte by byte from the file layout, for the document and tool tests,
// and a small independent reader of a document's top-level chunks.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "../persistence/ZirpTestTools.h"

namespace ost::test {

using TDocBytes = std::vector<std::uint8_t>;

inline void Put(TDocBytes& out, const TDocBytes& more) { out.insert(out.end(), more.begin(), more.end()); }

inline TDocBytes I32(std::int32_t v) {
  TDocBytes b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}

// A string value: byte count (with the mark), the UTF-8 byte-order mark, the text.
inline TDocBytes S(const std::string& s) {
  TDocBytes b = I32(static_cast<std::int32_t>(s.size() + 3));
  Put(b, {0xEF, 0xBB, 0xBF});
  b.insert(b.end(), s.begin(), s.end());
  return b;
}

// A top-level chunk: "CHNK", ID, size with the 12 header bytes, content.
inline TDocBytes ChunkOf(std::int32_t id, const TDocBytes& content) {
  TDocBytes b = Bytes("43484E4B");
  Put(b, I32(id));
  Put(b, I32(static_cast<std::int32_t>(content.size() + 12)));
  Put(b, content);
  return b;
}

// A sub-chunk without ID: the length word counts itself.
inline TDocBytes Sub(const TDocBytes& content) {
  TDocBytes b = I32(static_cast<std::int32_t>(content.size() + 4));
  Put(b, content);
  return b;
}

// The GUID numbered Id (its last byte).
inline TDocBytes GuidBytes(std::uint8_t id) {
  TDocBytes g(16, 0);
  g[15] = id;
  return g;
}

// An empty metadata block: no data, no containers.
inline TDocBytes NoMetaData() { return Sub(Bytes("00 00000000")); }

// The data a playable object stores after the base data: duration, show start, (current layout: a
// cached start), offset, keywords, no events.
struct TPlayableData {
  TPlayableData(std::int32_t duration = -1, std::int32_t showStart = -1, std::int32_t offset = 0,
                std::string keywords = "", TDocBytes events = {})
      : Duration(duration), ShowStart(showStart), Offset(offset), Keywords(std::move(keywords)), Events(std::move(events)) {}
  std::int32_t Duration;
  std::int32_t ShowStart;
  std::int32_t Offset;
  std::string Keywords;
  // The stored event records: their count and one sub-chunk each; empty: none.
  TDocBytes Events;
};

inline TDocBytes EventsOf(const TPlayableData& playable) { return playable.Events.empty() ? I32(0) : playable.Events; }

// An object record in the current layout (version 1024 on).
inline TDocBytes CurrentRecord(const std::string& cls, std::int32_t track, std::uint8_t guid,
                               const TPlayableData& playable, bool enabled = true) {
  TDocBytes b = S(cls);
  Put(b, Sub(I32(0)));
  TDocBytes base = NoMetaData();
  base.push_back(enabled ? 1 : 0);
  Put(base, I32(track));
  Put(base, GuidBytes(guid));
  Put(b, Sub(base));
  TDocBytes data = I32(playable.Duration);
  Put(data, I32(playable.ShowStart));
  Put(data, I32(-1));
  Put(data, I32(playable.Offset));
  Put(data, S(playable.Keywords));
  Put(data, EventsOf(playable));
  Put(b, Sub(data));
  return ChunkOf(1025, b);
}

// An object record in the old layout of Version (768 to 1023): metadata from 776 on, a GUID
// sub-chunk above 776, the Enabled byte, then the playable data without sub-chunk.
inline TDocBytes OldRecord(std::int32_t version, const std::string& cls, std::uint8_t guid,
                           const TPlayableData& playable, bool enabled = true) {
  TDocBytes b = S(cls);
  if (version >= 776) Put(b, NoMetaData());
  if (version > 776) Put(b, Sub(GuidBytes(guid)));
  b.push_back(enabled ? 1 : 0);
  Put(b, I32(playable.Duration));
  Put(b, I32(playable.ShowStart));
  Put(b, I32(playable.Offset));
  Put(b, S(playable.Keywords));
  Put(b, EventsOf(playable));
  return ChunkOf(1025, b);
}

inline TDocBytes ListHead(std::int32_t count) { return ChunkOf(1026, I32(count)); }

// A whole document: the 32-byte header (format type 1281, Version, the number of Chunks) and the
// chunks.
inline TDocBytes Document(std::int32_t version, const std::vector<TDocBytes>& chunks, std::int32_t formatType = 1281) {
  TDocBytes body;
  for (const TDocBytes& c : chunks) Put(body, c);
  const auto size = static_cast<std::int32_t>(body.size() + 32);
  TDocBytes b = Bytes("4B57545A");
  Put(b, I32(size));
  Put(b, I32(0x00010002));
  Put(b, I32(formatType));
  Put(b, I32(static_cast<std::int32_t>(chunks.size())));
  Put(b, I32(version));
  Put(b, I32(size));
  Put(b, I32(0));
  Put(b, body);
  return b;
}

struct TTopChunk {
  std::int32_t ID;
  TDocBytes Content;
};

// The top-level chunks of a document's bytes, read independently of the stream classes; Count is
// the header's chunk count.
inline std::vector<TTopChunk> TopChunks(const TDocBytes& doc, std::int32_t* count = nullptr) {
  std::vector<TTopChunk> chunks;
  auto at = [&](std::size_t pos) {
    std::int32_t v;
    std::memcpy(&v, doc.data() + pos, 4);
    return v;
  };
  if (doc.size() < 32) return chunks;
  if (count) *count = at(16);
  for (std::size_t pos = 32; pos + 12 <= doc.size();) {
    const std::int32_t size = at(pos + 8);
    if (size < 12 || pos + static_cast<std::size_t>(size) > doc.size()) break;
    chunks.push_back({at(pos + 4), TDocBytes(doc.begin() + static_cast<std::ptrdiff_t>(pos) + 12,
                                             doc.begin() + static_cast<std::ptrdiff_t>(pos) + size)});
    pos += static_cast<std::size_t>(size);
  }
  return chunks;
}

}  // namespace ost::test
