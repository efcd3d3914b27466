// The slide-show document file (".qvs"): one chunked stream of format type 1281, version 1281 when
// written, versions 768 to 1281 read (newer ones are read as 1281).
//
// Top-level chunks, in the order written:
//   1028  empty marker, only when the document was read from a stream that had it
//   1040  one per property set in list order: the set's class name (string), then the set's own data
//   1040  the property sets of classes the document does not hold, as they were read
//   1026  the root object list: int32 count, followed by the object records (1025) and child lists
//   1280  extra data: a nested chunked stream (own 32-byte header, format words of the document) holding
//         what OnSaveExtraData writes, then one chunk per ExtraData item
//   ....  top-level chunks of other identifiers that were read, in their order
//   1537  the writing program: strings version, product name, internal product name, then one byte 0
// Chunk 1027 is reserved; it is never written and kept like any other unknown chunk when read.
//
// Versions: below 768 nothing is read; 768-775 old object layout without metadata, 776 with metadata,
// 777-1023 with metadata and GUID; 1024 the current layout (empty chapters repaired); from 1280 on
// picture objects store their orientation themselves.
//
// Reading steps over every top-level chunk the header counts; the chunks the list reader consumed
// after a list head are counted off (the skip counter). After reading, objects of old versions in
// chapters and collages take their index as track, top-level playable objects lose their offset,
// objects that keep an orientation (IStoredOrientation) of documents below 1280 store the one their
// file has now, and repeated GUIDs are made unique. A chunk header that does not fit the bytes present ends reading; the
// flags gathered so far are answered.
#pragma once

#include <cstdint>

namespace ost {

enum : std::int32_t {
  kShowMarkerChunkID = 1028,
  kShowPropertySetChunkID = 1040,
  kShowExtraDataChunkID = 1280,
  kShowApplicationChunkID = 1537,
  kShowReservedChunkID = 1027,
};

// Why a read gave less than the whole document when no error text says more.
inline constexpr const char* SShowNotRead = "die Chunks können nicht gelesen werden";
inline constexpr const char* SShowObjectDropped = "ein Objekt kann nicht gelesen werden";

// The oldest document version that can be read.
inline constexpr std::int32_t kOldestShowVersion = 768;
// The first version whose picture objects store their orientation.
inline constexpr std::int32_t kVersionStoredOrientation = 1280;

}  // namespace ost
