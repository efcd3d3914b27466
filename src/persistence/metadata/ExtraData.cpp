/*
 * Keeps each chunk's memory stream together with its chunk ID in the owning list, and writes them
 * back as chunks in list order.
 */
#include "persistence/metadata/ExtraData.h"

#include <limits>

namespace ost {

void TExtraData::AddStream(TOwned<TMemoryStream> stream, std::int32_t chunkID) {
  TOwned<TExtraDataStream> item = MakeOwned<TExtraDataStream>(std::move(stream), chunkID);
  Add(item.get());
  // Released only after Add has returned, so from here on the list alone holds the item.
  item.detach();
}

TExtraDataStream* TExtraData::GetStream(int index) const { return static_cast<TExtraDataStream*>(GetItem(index)); }

void TExtraData::SaveToZirpStream(IZirpStream& stream) const {
  for (int i = 0; i < GetCount(); ++i) {
    const TExtraDataStream* item = GetStream(i);
    stream.BeginWriteChunk(item->ChunkID);
    // An item without a stream is still written, as an empty chunk with its ID.
    if (item->Stream) {
      const std::int64_t size = item->Stream->GetSize();
      // WriteBuffer takes a 32-bit count, so a larger stream raises a write error rather than
      // being cut short.
      if (size > std::numeric_limits<std::int32_t>::max()) throw EZirpError(zeWriteError);
      stream.WriteBuffer(item->Stream->GetMemory(), static_cast<std::int32_t>(size));
    }
    stream.EndWriteChunk();
  }
}

}  // namespace ost
