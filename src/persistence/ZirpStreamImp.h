// The chunked stream object over any platform stream: header, the stacks of open containers, nested
// streams and typed values.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "framework/InterfaceImp.h"
#include "persistence/ZirpStreamInt.h"

namespace ost {

class TZirpStream;

// Why a document whose file holds fewer bytes than its header records cannot be read whole.
inline constexpr const char* SZirpCutShort = "Datei unvollständig";

// An open container: its first byte and its length.
class TChunkItem {
 public:
  explicit TChunkItem(TZirpStream& owner) : Owner(owner) {}
  virtual ~TChunkItem() = default;
  virtual void WriteHeader() = 0;
  virtual void FinishWrite() = 0;
  // Reads the container's header at the current position; the container must end at or before
  // Limit. Answers the header bytes that count against Size.
  virtual std::int32_t ReadHeader(std::int64_t limit) = 0;
  void SeekToEnd();
  std::int64_t End() const { return Start + Size; }

  TZirpStream& Owner;
  std::int64_t Start = 0;
  std::int32_t Size = 0;
};

class TSubChunkItem : public TChunkItem {
 public:
  TSubChunkItem(TZirpStream& owner, std::int32_t id) : TChunkItem(owner), ID(id) {}
  void WriteHeader() override;
  void FinishWrite() override;
  std::int32_t ReadHeader(std::int64_t limit) override;

  std::int32_t ID;  // 0: none
};

class TZirpChunkItem : public TChunkItem {
 public:
  TZirpChunkItem(TZirpStream& owner, std::int32_t id) : TChunkItem(owner), WriteID(id) {}
  void WriteHeader() override;
  void FinishWrite() override;
  std::int32_t ReadHeader(std::int64_t limit) override;

  TZirpChunkHeader Header;
  std::int32_t WriteID;
};

// Open containers of one kind, innermost last. Pop removes the item even when finishing it fails.
class TChunkStack {
 public:
  // Writes the item's header; answers its index.
  std::int32_t PushWrite(std::unique_ptr<TChunkItem> item);
  // Reads the item's header; answers its content length.
  std::int32_t PushRead(std::unique_ptr<TChunkItem> item, std::int64_t limit);
  void PopWrite();
  void PopRead();
  void Clear() { items_.clear(); }
  bool Empty() const { return items_.empty(); }
  TChunkItem* Top() const { return items_.empty() ? nullptr : items_.back().get(); }
  std::size_t Count() const { return items_.size(); }

 private:
  std::vector<std::unique_ptr<TChunkItem>> items_;
};

class TZirpStream : public Implements<TSwitchableReference, IZirpStream, IGetTStream> {
  OST_CLASS(TZirpStream, TSwitchableReference)

 public:
  // Closed, without a stream.
  TZirpStream() = default;
  // Opened over Stream (not owned) in Mode.
  TZirpStream(TStream* stream, std::uint8_t mode);
  ~TZirpStream() override;

  void Open(TStream* stream, std::uint8_t mode);
  // As Open; with Owns the object frees Stream when it lets go of it (also when opening fails).
  void OpenOwned(TStream* stream, std::uint8_t mode, bool owns);
  void OpenIStream(const Ref<IStream>& stream, std::uint8_t mode) override;

  void SetFormatType(std::int32_t value) override { header_.FormatType = value; }
  void SetFormatVersion(std::int32_t value) override { header_.FormatVersion = value; }
  std::int32_t GetFormatType() override { return header_.FormatType; }
  std::int32_t GetFormatVersion() override { return header_.FormatVersion; }
  std::int64_t GetPosition() override { return mode_ == zmClosed || !stream_ ? -1 : stream_->GetPosition(); }
  void Seek(std::int64_t position) override;
  void SeekToEnd() override;
  void SeekToFirstChunk() override { Seek(kZirpHeaderSize); }
  void Skip(std::int64_t count) override;
  bool EndOfStream() override;

  Ref<IZirpStream> OpenSubStream(std::uint8_t kind, bool growable) override;
  void CloseSubStream(const Ref<IInterface>& subStream) override;
  // A nested stream object of this class over a window at the current position, or nullptr.
  TZirpStream* CreateSubStream(std::uint8_t kind, bool growable);
  // Moves this stream behind the nested stream's bytes; frees the nested object when asked.
  void EndSubStream(TZirpStream* subStream, bool freeIt);

  std::int32_t BeginWriteSubChunk(std::int32_t id) override;
  void EndWriteSubChunk() override { writeSubChunks_.PopWrite(); }
  std::int32_t BeginReadSubChunk() override {
    std::int32_t id;
    return BeginReadSubChunkWithID(id);
  }
  std::int32_t BeginReadSubChunkWithID(std::int32_t& id) override;
  void EndReadSubChunk() override { readSubChunks_.PopRead(); }
  bool EndOfSubChunk() override { return EndOf(readSubChunks_); }
  std::int32_t BeginReadChunk(TZirpChunkHeader& header) override;
  void EndReadChunk() override { readChunks_.PopRead(); }
  std::int32_t BeginWriteChunk(std::int32_t id) override;
  void EndWriteChunk() override { writeChunks_.PopWrite(); }
  bool EndOfChunk() override { return EndOf(readChunks_); }

  void WriteString(const std::string& s) override;
  void WriteWideString(const std::string& s) override;
  void WriteAnsiString(const std::string& s) override;
  void WriteBoolean(bool value) override { WriteByte(value ? 1 : 0); }
  void WriteByte(std::uint8_t value) override { Put(value); }
  void WriteInteger(std::int32_t value) override { Put(value); }
  void WriteInt64(std::int64_t value) override { Put(value); }
  void WriteWord(std::uint16_t value) override { Put(value); }
  void WriteCardinal(std::uint32_t value) override { Put(value); }
  void WriteBuffer(const void* buffer, std::int32_t count) override { Out().WriteBuffer(buffer, count); }
  void WriteSingle(float value) override { Put(value); }
  void WriteDouble(double value) override { Put(value); }
  void WriteExtended(Extended value) override { Put(ExtendedToBytes(value)); }
  void WriteDateTime(TDateTime value) override { Put(value); }
  void WriteClass(TClass cls) override { WriteString(cls ? cls->ClassName() : std::string()); }
  void WriteGUID(const TGUID& guid);

  void ReadStringInto(std::string& s) override { s = ReadString(); }
  std::string ReadString() override;
  void ReadAnsiStringInto(std::string& s) override { s = ReadAnsiString(); }
  std::string ReadAnsiString() override;
  void ReadWideStringInto(std::string& s) override { s = ReadWideString(); }
  std::string ReadWideString() override;
  void ReadByteInto(std::uint8_t& value) override { value = Get<std::uint8_t>(); }
  std::uint8_t ReadByte() override { return Get<std::uint8_t>(); }
  // Any byte is taken as stored; 0 is False.
  void ReadBooleanInto(bool& value) override { value = Get<std::uint8_t>() != 0; }
  bool ReadBoolean() override { return Get<std::uint8_t>() != 0; }
  void ReadIntegerInto(std::int32_t& value) override { value = Get<std::int32_t>(); }
  std::int32_t ReadInteger() override { return Get<std::int32_t>(); }
  void ReadInt64Into(std::int64_t& value) override { value = Get<std::int64_t>(); }
  std::int64_t ReadInt64() override { return Get<std::int64_t>(); }
  void ReadWordInto(std::uint16_t& value) override { value = Get<std::uint16_t>(); }
  std::uint16_t ReadWord() override { return Get<std::uint16_t>(); }
  void ReadCardinalInto(std::uint32_t& value) override { value = Get<std::uint32_t>(); }
  std::uint32_t ReadCardinal() override { return Get<std::uint32_t>(); }
  void ReadBuffer(void* buffer, std::int32_t count) override { In().ReadBuffer(buffer, count); }
  void ReadSingleInto(float& value) override { value = Get<float>(); }
  float ReadSingle() override { return Get<float>(); }
  void ReadDoubleInto(double& value) override { value = Get<double>(); }
  double ReadDouble() override { return Get<double>(); }
  void ReadDateTimeInto(TDateTime& value) override { value = Get<TDateTime>(); }
  TDateTime ReadDateTime() override { return Get<TDateTime>(); }
  void ReadExtendedInto(Extended& value) override { value = ReadExtended(); }
  Extended ReadExtended() override { return BytesToExtended(Get<TExtended80>()); }
  // The registered class of the stored name; nullptr for the empty or an unregistered name.
  TClass ReadClass();
  void ReadClassInto(TClass& cls) { cls = ReadClass(); }
  TGUID ReadGUID();

  std::string GetErrorMessage(std::int32_t code) override { return ZirpErrorMessage(code); }
  [[noreturn]] void RaiseError(std::int32_t code) override { throw EZirpError(code); }
  [[noreturn]] void Error(std::int32_t code) { throw EZirpError(code); }
  std::int64_t GetSize() override { return stream_ ? stream_->GetSize() : 0; }
  void SetSize(std::int32_t newSize) override {
    if (stream_) stream_->SetSize(newSize);
  }
  Ref<IStream> GetIStream() override;
  TStream* GetTStream() override { return stream_; }

  // Low-level chunk access without the stacks (package writer, settings list). A chunk header whose
  // size does not cover the header or reaches past the stream raises -5 as a bad magic does.
  TZirpChunkHeader ReadChunkHeader();
  void WriteChunkHeader(std::int32_t id, std::int32_t size);
  // Writes a placeholder chunk header; answers where it starts.
  std::int64_t ReserveChunkHeader();
  std::int64_t GetLengthSince(std::int64_t start) { return GetPosition() - start; }
  void IncChunkCount() { ++chunkCount_; }

  std::int32_t ChunkCount() const { return chunkCount_; }
  // Whether the stream read is a whole document, by its chunk headers alone: the header counts no
  // fewer than 0 chunks (at least 1 unless AllowEmpty), the counted chunks follow each other from the
  // first chunk on and end exactly where the stream ends, and the header's 64-bit size is HeaderSize
  // (the stream's size when negative). Raises EZirpError otherwise: zeBadChunkHeader for a chunk
  // header that is damaged or reaches past the stream, zeBadFileFormat for the rest. The position is
  // left at the first chunk.
  void CheckWholeChunks(bool allowEmpty, std::int64_t headerSize = -1);
  // Containers open for reading and writing: a caller that hands the stream to a reader or writer
  // which may fail halfway notes the depth first and closes what was left open above it.
  std::size_t ReadSubChunkDepth() const { return readSubChunks_.Count(); }
  std::size_t WriteSubChunkDepth() const { return writeSubChunks_.Count(); }
  std::uint8_t Mode() const { return mode_; }
  const TZirpHeader& Header() const { return header_; }
  // The 64-bit size of the header as read (after the header-version rule).
  std::int64_t HeaderSize64() const { return header_.Size64; }
  // Whether the stream holds fewer bytes than its header records: the file was cut short, and what
  // went wrong where its bytes end is that (SZirpCutShort).
  bool CutShort() { return stream_ && header_.Size64 > stream_->GetSize(); }
  bool OwnsStream() const { return ownsStream_; }

  std::function<void(std::int32_t)> OnBeginWriteChunk;
  std::function<void(std::int32_t)> OnBeginReadChunk;

  // The stream that values go to and come from; raises when none is attached.
  TStream& Out() {
    if (!stream_) Error(zeWriteError);
    return *stream_;
  }
  TStream& In() {
    if (!stream_) Error(zeReadError);
    return *stream_;
  }

  // Completes what the writer left open and rewrites the header where the mode asks for it. Answers
  // False when a write failed. Later calls do nothing until the stream is opened again.
  bool Finish() noexcept;
  // Frees the stream when owned and detaches it.
  void Detach() noexcept;

 protected:
  void WriteHeader();
  // The end of the innermost container being read, or of the stream.
  std::int64_t ReadLimit();
  // A new closed object of this object's class.
  virtual TZirpStream* NewOfSameClass();

 private:
  friend class TSubChunkItem;
  friend class TZirpChunkItem;

  template <class T>
  void Put(const T& value) {
    Out().WriteBuffer(&value, sizeof(T));
  }
  template <class T>
  T Get() {
    T value;
    In().ReadBuffer(&value, sizeof(T));
    return value;
  }
  bool EndOf(const TChunkStack& stack);
  // Reads a count word and answers it after checking that Count * UnitSize bytes follow; 0 for a
  // count of 0 or less.
  std::int32_t ReadCount(std::int32_t unitSize);

  TStream* stream_ = nullptr;
  bool ownsStream_ = false;
  std::int32_t chunkCount_ = 0;
  std::uint8_t mode_ = zmClosed;
  TChunkStack readSubChunks_, writeSubChunks_, writeChunks_, readChunks_;
  TZirpHeader header_;
  bool finished_ = false;
};

// Opens a file by name: create (replacing the file), read, read and write, raw.
// Create and read-write modes work on a temporary copy in the same folder that replaces the file
// only through Commit; an object destroyed without it (an exception unwinding, say) leaves the file
// as it was.
class TZirpFile : public TZirpStream {
  OST_CLASS(TZirpFile, TZirpStream)

 public:
  TZirpFile() = default;
  TZirpFile(const std::string& fileName, std::uint8_t mode);
  ~TZirpFile() override;

  // As CommitZirpFile.
  void Commit();
};

// Opens Stream over the file for Mode, as TZirpFile does.
void OpenZirpFile(TZirpStream& stream, const std::string& fileName, std::uint8_t mode);
// The file stream for a mode of TZirpFile (platform file-open errors when it cannot be opened).
TStream* OpenZirpFileStream(const std::string& fileName, std::uint8_t mode);
// Completes a file-backed stream object opened for writing and replaces the file with what was
// written. Raises EWriteError naming the file and why ("No space left on device") when any write
// failed; the file then stays as it was. The stream is closed afterwards in either case.
void CommitZirpFile(TZirpStream& stream);
// Ends a file-backed stream object without replacing its file (unless CommitZirpFile did so before).
void FinishZirpFile(TZirpStream& stream) noexcept;

// The factory's stream object: reference counted from creation.
class TZirpStreamImp : public TZirpStream {
  OST_CLASS(TZirpStreamImp, TZirpStream)

 public:
  using TZirpStream::TZirpStream;
  bool DefaultRefCounted() const override { return true; }
};

class TIZirpStreamCreator : public Implements<TInterfacedObject, ICreator> {
  OST_CLASS(TIZirpStreamCreator, TInterfacedObject)

 public:
  // A new TZirpStreamImp without a stream, as IZirpStream.
  Ref<IInterface> CreateInstance() override;
};

}  // namespace ost
