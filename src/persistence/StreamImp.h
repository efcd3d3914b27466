// The framework stream classes: platform streams that are also counted IStream objects (plain,
// memory, resource), the adapters between TStream and IStream, and the creators for the factory.
#pragma once

#include "framework/InterfaceFactoryInt.h"
#include "framework/InterfaceImp.h"
#include "persistence/StreamInt.h"

namespace ost {

// A platform stream S with a reference count (TRefCounted): counted from the start, so the first
// reference holds the object and the last release frees it. Its owner makes it owner-managed
// (TOwned, or DisableRefCounting) and frees it when no reference is left.
template <class S>
class TCountedStream : public S, public IInterface, public TRefCounted {
 public:
  using S::S;

  HRESULT QueryInterface(const TGUID& iid, void** obj) noexcept override {
    return AnswerOwnInterface<IInterface>(this, iid, obj);
  }
  OST_REF_COUNTED
  void AfterConstruction() override {
    S::AfterConstruction();
    EndConstruction();
  }
  void BeforeDestruction() override { CheckNotReferenced(this->ClassName()); }

  // Makes the object owner-managed (once; later calls do nothing) and answers it.
  TStream* DisableRefCounting() {
    TakeOwnerUnit();
    return this;
  }
};

// Forwards the IStream operations that TStream does not declare virtual to the platform stream, so
// that every IStream subobject of a class answers them alike.
#define OST_ISTREAM_VIA_TSTREAM                                                                          \
  void ReadBuffer(void* buffer, std::int32_t count) override { TStream::ReadBuffer(buffer, count); }     \
  void WriteBuffer(const void* buffer, std::int32_t count) override { TStream::WriteBuffer(buffer, count); } \
  std::int64_t CopyFrom(const Ref<IStream>& source, std::int64_t count) override {                         \
    return CopyStreamFrom(static_cast<TStream&>(*this), *source, count);                                \
  }                                                                                                      \
  using TStream::CopyFrom;                                                                               \
  std::int64_t GetPosition() override { return TStream::GetPosition(); }                                 \
  void SetPosition(std::int64_t pos) override { TStream::SetPosition(pos); }

// Base of platform streams that are handed out as IStream. Subclasses implement Read, Write, Seek,
// SetSize (and GetSize when they know it better).
class TStreamImp : public Implements<TCountedStream<TStream>, IStream, IGetTStream> {
  OST_CLASS(TStreamImp, TStream)

 public:
  OST_ISTREAM_VIA_TSTREAM
  std::int64_t GetSize() override { return TStream::GetSize(); }
  TStream* GetTStream() override { return this; }
};

class TMemoryStreamImp : public Implements<TCountedStream<TMemoryStream>, IMemoryStream, IGetTStream> {
  OST_CLASS(TMemoryStreamImp, TMemoryStream)

 public:
  OST_ISTREAM_VIA_TSTREAM
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override { return TMemoryStream::Seek(offset, origin); }
  std::int32_t Read(void* buffer, std::int32_t count) override { return TMemoryStream::Read(buffer, count); }
  std::int32_t Write(const void* buffer, std::int32_t count) override { return TMemoryStream::Write(buffer, count); }
  void SetSize(std::int64_t newSize) override { TMemoryStream::SetSize(newSize); }
  std::int64_t GetSize() override { return TMemoryStream::GetSize(); }
  void* GetMemory() override { return TMemoryStream::GetMemory(); }
  TStream* GetTStream() override { return this; }
};

inline constexpr const char* SCantWriteResourceStreamError =
    "In einen zum Lesen geöffneten Ressourcen-Stream kann nicht geschrieben werden";

// A read-only stream over a block of the program's embedded data; the data is shown, not copied.
class TResourceStreamImp : public Implements<TMemoryStreamImp, IResourceStream> {
  OST_CLASS(TResourceStreamImp, TMemoryStreamImp)

 public:
  ~TResourceStreamImp() override;

  OST_ISTREAM_VIA_TSTREAM
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override { return TMemoryStreamImp::Seek(offset, origin); }
  std::int32_t Read(void* buffer, std::int32_t count) override { return TMemoryStreamImp::Read(buffer, count); }
  // Raises EStreamError: the block is read-only.
  std::int32_t Write(const void* buffer, std::int32_t count) override;
  void SetSize(std::int64_t newSize) override;
  std::int64_t GetSize() override { return TMemoryStreamImp::GetSize(); }

  bool LoadFromResource(HMODULE instance, const std::string& resName, const std::string& resType);
  bool LoadFromResourceID(HMODULE instance, std::int32_t resId, const std::string& resType) override;
  bool LoadFromResourceName(HMODULE instance, const std::string& resName, const std::string& resType) override;
};

// An IStream over any platform stream, which it frees at the end when it owns it.
class TTStreamWrapper : public Implements<TInterfacedObject, IStream, IGetTStream> {
  OST_CLASS(TTStreamWrapper, TInterfacedObject)

 public:
  TTStreamWrapper(TStream* stream, bool ownsStream);
  ~TTStreamWrapper() override;

  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override { return stream_->Seek(offset, origin); }
  std::int32_t Read(void* buffer, std::int32_t count) override { return stream_->Read(buffer, count); }
  std::int32_t Write(const void* buffer, std::int32_t count) override { return stream_->Write(buffer, count); }
  void ReadBuffer(void* buffer, std::int32_t count) override { stream_->ReadBuffer(buffer, count); }
  void WriteBuffer(const void* buffer, std::int32_t count) override { stream_->WriteBuffer(buffer, count); }
  std::int64_t CopyFrom(const Ref<IStream>& source, std::int64_t count) override {
    return CopyStreamFrom(*stream_, *source, count);
  }
  std::int64_t GetPosition() override { return stream_->GetPosition(); }
  void SetPosition(std::int64_t pos) override { stream_->SetPosition(pos); }
  void SetSize(std::int64_t newSize) override { stream_->SetSize(newSize); }
  std::int64_t GetSize() override { return stream_->GetSize(); }
  TStream* GetTStream() override { return stream_; }

 private:
  TStream* stream_;
  TOwned<TStream> owned_;  // Stream when owned
};

// A platform stream over an IStream; it holds one reference.
class TIStreamWrapper : public TStream {
  OST_CLASS(TIStreamWrapper, TStream)

 public:
  explicit TIStreamWrapper(Ref<IStream> stream) : stream_(std::move(stream)) {}

  std::int32_t Read(void* buffer, std::int32_t count) override { return stream_->Read(buffer, count); }
  std::int32_t Write(const void* buffer, std::int32_t count) override { return stream_->Write(buffer, count); }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override { return stream_->Seek(offset, origin); }
  std::int64_t GetSize() override { return stream_->GetSize(); }
  void SetSize(std::int64_t newSize) override { stream_->SetSize(newSize); }
  const Ref<IStream>& Stream() const { return stream_; }

 private:
  Ref<IStream> stream_;
};

// The IStream of a platform stream that is one of our counted streams, else nullptr.
Ref<IStream> QueryIStream(TStream* stream);

class TIMemoryStreamCreator : public Implements<TInterfacedObject, ICreator> {
  OST_CLASS(TIMemoryStreamCreator, TInterfacedObject)

 public:
  // A new TMemoryStreamImp as IMemoryStream.
  Ref<IInterface> CreateInstance() override;
};

class TIResourceStreamCreator : public Implements<TInterfacedObject, ICreator> {
  OST_CLASS(TIResourceStreamCreator, TInterfacedObject)

 public:
  // A new TResourceStreamImp as IResourceStream.
  Ref<IInterface> CreateInstance() override;
};

}  // namespace ost
