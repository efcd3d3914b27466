/*
 * Holds the stream helpers: the block copy loop every IStream uses, a read-only resource stream
 * that shows embedded data through a memory stream without owning it, the platform-stream wrapper,
 * the IStream lookup and the factory creators.
 */
#include "persistence/StreamImp.h"

#include <memory>

#include "framework/Logging.h"
#include "persistence/EmbeddedResources.h"

namespace ost {

std::int64_t CopyStreamFrom(TStream& target, IStream& source, std::int64_t count) {
  // Count 0 rewinds Source and copies its whole size, so a 100-byte Source gives count 100, read
  // from position 0.
  if (count == 0) {
    source.SetPosition(0);
    count = source.GetSize();
  }
  // A negative count or an empty Source copies nothing and answers 0.
  if (count <= 0) return 0;
  // The buffer is never larger than the copy, so a short copy allocates only what it needs.
  const std::int32_t bufSize = static_cast<std::int32_t>(std::min<std::int64_t>(count, TStream::kCopyBlockSize));
  std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[static_cast<std::size_t>(bufSize)]);
  for (std::int64_t remaining = count; remaining > 0;) {
    // Each pass moves at most one buffer; ReadBuffer raises when Source runs short, so the copy
    // either finishes or throws part way.
    const std::int32_t n = static_cast<std::int32_t>(std::min<std::int64_t>(bufSize, remaining));
    source.ReadBuffer(buffer.get(), n);
    target.WriteBuffer(buffer.get(), n);
    remaining -= n;
  }
  return count;
}

TResourceStreamImp::~TResourceStreamImp() {
  // The block belongs to the program image; the memory stream must not free it.
  SetPointer(nullptr, 0);
}

std::int32_t TResourceStreamImp::Write(const void*, std::int32_t) { throw EStreamError(SCantWriteResourceStreamError); }

void TResourceStreamImp::SetSize(std::int64_t) { throw EStreamError(SCantWriteResourceStreamError); }

bool TResourceStreamImp::LoadFromResource(HMODULE instance, const std::string& resName, const std::string& resType) {
  TResourceData data;
  if (!FindResourceData(instance, resName, resType, data)) return false;
  // The memory stream points at the block in place; writing through it is refused because Write
  // and SetSize raise.
  SetPointer(const_cast<void*>(data.Data), static_cast<std::int64_t>(data.Size));
  position_ = 0;
  return true;
}

bool TResourceStreamImp::LoadFromResourceID(HMODULE instance, std::int32_t resId, const std::string& resType) {
  // The ID becomes decimal text, so 101 looks up "101".
  return LoadFromResource(instance, std::to_string(resId), resType);
}

bool TResourceStreamImp::LoadFromResourceName(HMODULE instance, const std::string& resName,
                                              const std::string& resType) {
  return LoadFromResource(instance, resName, resType);
}

// owned_ takes the stream only when ownsStream is set, so an unowned stream outlives the wrapper.
TTStreamWrapper::TTStreamWrapper(TStream* stream, bool ownsStream)
    : stream_(stream), owned_(ownsStream ? stream : nullptr) {
  Log::Message("DownloadManager", "TTStreamWrapper.Create");
}

TTStreamWrapper::~TTStreamWrapper() {
  Log::Message("DownloadManager", "TTStreamWrapper.Destroy");
  // An owned counted stream still referenced elsewhere is left to those references.
}

Ref<IStream> QueryIStream(TStream* stream) {
  // A stream that is neither counted instantiation answers nullptr.
  if (auto* counted = dynamic_cast<TCountedStream<TMemoryStream>*>(stream)) return QueryAs<IStream>(counted);
  if (auto* counted = dynamic_cast<TCountedStream<TStream>*>(stream)) return QueryAs<IStream>(counted);
  return nullptr;
}

Ref<IInterface> TIMemoryStreamCreator::CreateInstance() {
  return Ref<IInterface>(Ref<IMemoryStream>(New<TMemoryStreamImp>()));
}

Ref<IInterface> TIResourceStreamCreator::CreateInstance() {
  return Ref<IInterface>(Ref<IResourceStream>(New<TResourceStreamImp>()));
}

}  // namespace ost
