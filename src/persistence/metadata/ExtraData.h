// Raw chunks that a document reader keeps and writes back unchanged: the slide-show document keeps
// every chunk it does not know this way, so that saving the document loses nothing.
//
// Threads: no lock; the list belongs to the document that holds it.
#pragma once

#include <cstdint>

#include "persistence/ZirpStreamInt.h"
#include "platform/ObjectList.h"
#include "platform/Streams.h"

namespace ost {

// One kept chunk: its ID and its bytes.
class TExtraDataStream : public TObject {
  OST_CLASS(TExtraDataStream, TObject)

 public:
  TExtraDataStream(TOwned<TMemoryStream> stream, std::int32_t chunkID)
      : ChunkID(chunkID), Stream(std::move(stream)) {}

  std::int32_t ChunkID;
  TOwned<TMemoryStream> Stream;
};

// An owning list of kept chunks, in the order they were read.
class TExtraData : public TObjectList {
  OST_CLASS(TExtraData, TObjectList)

 public:
  TExtraData() : TObjectList(true) {}

  // Appends an item that owns Stream.
  void AddStream(TOwned<TMemoryStream> stream, std::int32_t chunkID);
  TExtraDataStream* GetStream(int index) const;
  // Writes each item as one chunk with its ID holding the whole memory stream from its start.
  void SaveToZirpStream(IZirpStream& stream) const;
};

}  // namespace ost
