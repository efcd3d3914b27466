// The chunked binary stream in which documents and settings are stored: a 32-byte file header, then
// chunks ("CHNK", ID, size), sub-chunks (length word with an optional identifier) nesting to any
// depth, and typed little-endian values. Every container carries its length, so a reader leaves it by
// seeking to its start plus that length and skips what it does not understand.
//
// Threads: a chunked stream holds no lock and keeps the open containers' state: it and the
// sub-streams opened from it are used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "persistence/StreamInt.h"
#include "platform/FloatTypes.h"
#include "platform/SysUtils.h"

namespace ost {

inline constexpr std::uint32_t kZirpMagic = 0x5A54574B;   // "KWTZ"
inline constexpr std::uint32_t kChunkMagic = 0x4B4E4843;  // "CHNK"
inline constexpr std::uint32_t kZirpHeaderVersion = 0x00010002;
// Up to this header version size64 is not trusted; size32 (sign-extended) is taken instead.
inline constexpr std::int32_t kZirpLastHeaderVersionWithout64BitSize = 0x00010001;
inline constexpr std::int32_t kZirpHeaderSize = 32;
inline constexpr std::int32_t kChunkHeaderSize = 12;
// Bit 31 of a sub-chunk's length word: an identifier word follows.
inline constexpr std::uint32_t kSubChunkHasID = 0x80000000u;

// The file header, field by field as stored.
struct TZirpHeader {
  std::uint32_t Magic = kZirpMagic;
  std::uint32_t Size32 = 0;
  std::uint32_t HeaderVersion = kZirpHeaderVersion;
  std::int32_t FormatType = 0;
  std::int32_t ChunkCount = 0;
  std::int32_t FormatVersion = 0;
  std::int64_t Size64 = 0;
};
static_assert(sizeof(TZirpHeader) == kZirpHeaderSize);

// A chunk's 12-byte header as stored.
struct TZirpChunkHeader {
  std::uint32_t Magic = kChunkMagic;
  std::int32_t ID = 0;
  std::int32_t Size = 0;
};
static_assert(sizeof(TZirpChunkHeader) == kChunkHeaderSize);

// Open modes.
enum : std::uint8_t {
  zmClosed = 0,
  zmCreate = 1,      // provisional header written; the final header is written when the stream closes
  zmRead = 2,        // header read and checked
  zmReadWrite = 3,   // as zmRead; the header is rewritten when the stream closes
  zmNoHeader = 4,    // values only, from the current position
  zmRaw = 5,         // arbitrary bytes of a file
};

// Kinds of nested streams.
enum : std::uint8_t {
  zsWithoutHeader = 0,  // plain values inside the parent
  zsReadWithHeader = 1, // a nested stream with its own header, read
  zsWriteWithHeader = 2 // a nested stream with its own header, written
};

// Error codes and their messages.
enum : std::int32_t {
  zeNoError = 0,
  zeCantOpenFile = -2,
  zeFileNotFound = -3,
  zeNoZirpFile = -4,
  zeBadChunkHeader = -5,
  zeBadFileFormat = -6,
  zeCantCreateFile = -7,
  zeReadError = -8,
  zeWriteError = -9,
};

// The message of an error code ("Unbekannter Fehler!" for codes without one).
std::string ZirpErrorMessage(std::int32_t code);

class EZirpError : public Exception {
 public:
  explicit EZirpError(std::int32_t code) : Exception(ZirpErrorMessage(code)), code_(code) {}
  std::int32_t Code() const noexcept { return code_; }

 private:
  std::int32_t code_;
};

class IZirpStream : public IInterface {
  OST_INTERFACE(IInterface, "{EEA3FF3B-6B26-4D44-8EE7-EB221BAF619A}")
  // Opens over Stream in Mode; nullptr detaches the current stream.
  virtual void OpenIStream(const Ref<IStream>& stream, std::uint8_t mode) = 0;
  virtual void SetFormatType(std::int32_t value) = 0;
  virtual void SetFormatVersion(std::int32_t value) = 0;
  virtual std::int32_t GetFormatType() = 0;
  virtual std::int32_t GetFormatVersion() = 0;
  // -1 while closed.
  virtual std::int64_t GetPosition() = 0;
  virtual void Seek(std::int64_t position) = 0;
  virtual void SeekToEnd() = 0;
  virtual void SeekToFirstChunk() = 0;
  virtual void Skip(std::int64_t count) = 0;
  virtual bool EndOfStream() = 0;
  // A nested stream of that kind at the current position, or nullptr (unknown kind, bad header).
  virtual Ref<IZirpStream> OpenSubStream(std::uint8_t kind, bool growable) = 0;
  // Moves this stream to the first byte after the nested stream's bytes.
  virtual void CloseSubStream(const Ref<IInterface>& subStream) = 0;

  // Containers. Begin... answer the index in the write stack or the content length read; End...
  // do nothing when no container is open.
  virtual std::int32_t BeginWriteSubChunk(std::int32_t id) = 0;
  virtual void EndWriteSubChunk() = 0;
  virtual std::int32_t BeginReadSubChunk() = 0;
  virtual std::int32_t BeginReadSubChunkWithID(std::int32_t& id) = 0;
  virtual void EndReadSubChunk() = 0;
  virtual bool EndOfSubChunk() = 0;
  // Answers the chunk's size field minus 4.
  virtual std::int32_t BeginReadChunk(TZirpChunkHeader& header) = 0;
  virtual void EndReadChunk() = 0;
  virtual std::int32_t BeginWriteChunk(std::int32_t id) = 0;
  virtual void EndWriteChunk() = 0;
  virtual bool EndOfChunk() = 0;

  virtual void WriteString(const std::string& s) = 0;
  virtual void WriteWideString(const std::string& s) = 0;
  virtual void WriteAnsiString(const std::string& s) = 0;
  virtual void WriteBoolean(bool value) = 0;
  virtual void WriteByte(std::uint8_t value) = 0;
  virtual void WriteInteger(std::int32_t value) = 0;
  virtual void WriteInt64(std::int64_t value) = 0;
  virtual void WriteWord(std::uint16_t value) = 0;
  virtual void WriteCardinal(std::uint32_t value) = 0;
  virtual void WriteBuffer(const void* buffer, std::int32_t count) = 0;
  virtual void WriteSingle(float value) = 0;
  virtual void WriteDouble(double value) = 0;
  virtual void WriteExtended(Extended value) = 0;
  virtual void WriteDateTime(TDateTime value) = 0;
  virtual void WriteClass(TClass cls) = 0;

  virtual void ReadStringInto(std::string& s) = 0;
  virtual std::string ReadString() = 0;
  virtual void ReadAnsiStringInto(std::string& s) = 0;
  virtual std::string ReadAnsiString() = 0;
  virtual void ReadWideStringInto(std::string& s) = 0;
  virtual std::string ReadWideString() = 0;
  virtual void ReadByteInto(std::uint8_t& value) = 0;
  virtual std::uint8_t ReadByte() = 0;
  virtual void ReadBooleanInto(bool& value) = 0;
  virtual bool ReadBoolean() = 0;
  virtual void ReadIntegerInto(std::int32_t& value) = 0;
  virtual std::int32_t ReadInteger() = 0;
  virtual void ReadInt64Into(std::int64_t& value) = 0;
  virtual std::int64_t ReadInt64() = 0;
  virtual void ReadWordInto(std::uint16_t& value) = 0;
  virtual std::uint16_t ReadWord() = 0;
  virtual void ReadCardinalInto(std::uint32_t& value) = 0;
  virtual std::uint32_t ReadCardinal() = 0;
  virtual void ReadBuffer(void* buffer, std::int32_t count) = 0;
  virtual void ReadSingleInto(float& value) = 0;
  virtual float ReadSingle() = 0;
  virtual void ReadDoubleInto(double& value) = 0;
  virtual double ReadDouble() = 0;
  virtual void ReadDateTimeInto(TDateTime& value) = 0;
  virtual TDateTime ReadDateTime() = 0;
  virtual void ReadExtendedInto(Extended& value) = 0;
  virtual Extended ReadExtended() = 0;

  virtual std::string GetErrorMessage(std::int32_t code) = 0;
  [[noreturn]] virtual void RaiseError(std::int32_t code) = 0;
  virtual std::int64_t GetSize() = 0;
  virtual void SetSize(std::int32_t newSize) = 0;
  // The underlying stream as IStream (a non-owning wrapper when it is a plain platform stream).
  virtual Ref<IStream> GetIStream() = 0;
};

}  // namespace ost
