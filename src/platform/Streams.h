// The platform's stream classes: the abstract byte stream with its all-or-error helpers, memory
// streams over a growable or a borrowed block, and file streams.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/Object.h"
#include "platform/SysUtils.h"

namespace ost {

// Stream positions are kept within this so that position + count never overflows.
inline constexpr std::int64_t kMaxStreamPosition = INT64_MAX / 4;
// Base + Offset, saturated to +-kMaxStreamPosition.
std::int64_t SaturatePosition(std::int64_t base, std::int64_t offset);

enum class TSeekOrigin : std::uint8_t { soBeginning, soCurrent, soEnd };

class EStreamError : public Exception {
 public:
  using Exception::Exception;
};
class EReadError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

inline constexpr const char* SReadError = "Stream-Lesefehler";
inline constexpr const char* SWriteError = "Stream-Schreibfehler";
inline constexpr const char* SMemoryStreamError = "Zu wenig Arbeitsspeicher für die Erweiterung eines Memory-Streams";
inline constexpr const char* SFCreateErrorEx = "Datei \"%s\" kann nicht erstellt werden. %s";
inline constexpr const char* SFOpenErrorEx = "Datei \"%s\" kann nicht geöffnet werden. %s";

class TStream : public TObject {
  OST_CLASS(TStream, TObject)

 public:
  // Moves up to Count bytes; answers how many moved (0 for Count <= 0).
  virtual std::int32_t Read(void* buffer, std::int32_t count) = 0;
  virtual std::int32_t Write(const void* buffer, std::int32_t count) = 0;
  // Answers the new position. Positions beyond the end are allowed.
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
  // The 32-bit form: the offset is sign-extended.
  std::int64_t Seek32(std::int32_t offset, TSeekOrigin origin) { return Seek(offset, origin); }

  virtual std::int64_t GetSize();
  virtual void SetSize(std::int64_t newSize) = 0;
  std::int64_t GetPosition() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(std::int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }

  // Raise EReadError / EWriteError unless every byte moved.
  void ReadBuffer(void* buffer, std::int32_t count) {
    if (count != 0 && Read(buffer, count) != count) throw EReadError(SReadError);
  }
  void WriteBuffer(const void* buffer, std::int32_t count) {
    if (count != 0 && Write(buffer, count) != count) throw EWriteError(SWriteError);
  }
  // Copies Count bytes of Source from its position (Count 0: all of Source from its start), in blocks
  // of kCopyBlockSize; answers the bytes copied.
  std::int64_t CopyFrom(TStream& source, std::int64_t count);
  static constexpr std::int32_t kCopyBlockSize = 61440;
};

// A stream over one memory block.
class TCustomMemoryStream : public TStream {
  OST_CLASS(TCustomMemoryStream, TStream)

 public:
  std::int32_t Read(void* buffer, std::int32_t count) override {
    if (count <= 0 || position_ >= size_ || position_ < 0) return 0;
    const std::int64_t n = std::min<std::int64_t>(count, size_ - position_);
    std::memcpy(buffer, memory_ + position_, static_cast<std::size_t>(n));
    position_ += n;
    return static_cast<std::int32_t>(n);
  }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t GetSize() override { return size_; }
  void* GetMemory() const { return memory_; }

 protected:
  // Lets the stream show a block it does not own.
  void SetPointer(void* memory, std::int64_t size) {
    memory_ = static_cast<std::uint8_t*>(memory);
    size_ = size;
  }

  std::uint8_t* memory_ = nullptr;
  std::int64_t size_ = 0;
  std::int64_t position_ = 0;
};

// A growable stream in memory. Writing beyond the end fills the gap with zero bytes.
class TMemoryStream : public TCustomMemoryStream {
  OST_CLASS(TMemoryStream, TCustomMemoryStream)

 public:
  TMemoryStream() = default;
  ~TMemoryStream() override;

  std::int32_t Write(const void* buffer, std::int32_t count) override {
    if (count <= 0 || position_ < 0) return 0;
    const std::int64_t end = position_ + count;
    if (end > capacity_) Grow(end);
    if (position_ > size_) std::memset(memory_ + size_, 0, static_cast<std::size_t>(position_ - size_));
    std::memcpy(memory_ + position_, buffer, static_cast<std::size_t>(count));
    position_ = end;
    if (end > size_) size_ = end;
    return count;
  }
  void SetSize(std::int64_t newSize) override;
  void Clear();
  void LoadFromStream(TStream& source);
  void SaveToStream(TStream& target) { target.WriteBuffer(memory_, static_cast<std::int32_t>(size_)); }
  std::int64_t Capacity() const { return capacity_; }

 private:
  void Grow(std::int64_t needed);
  std::int64_t capacity_ = 0;
};

// A stream over a file.
enum TFileMode : std::uint16_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareCompat = 0x0000,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFF00,
};

// A file's identity: its device and inode, the same under every name and link that leads to it.
struct TFileIdentity {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  bool operator==(const TFileIdentity&) const = default;
};
// The identity of the file FileName names, links followed; false when there is none.
bool GetFileIdentity(const std::string& fileName, TFileIdentity& identity);
// Both names lead to the same existing file (through links, or as hard links of one file).
bool SameFile(const std::string& a, const std::string& b);

// The error OpenRegularFile reports for a FIFO, a device node or a socket (errno has no value of its own
// for that).
inline constexpr int kErrorNotRegularFile = -1;
// Opens FileName with Flags (as for open; O_CLOEXEC is added) only when it is a regular file. The open
// does not block on a FIFO or a device, and the kind is checked on the opened descriptor, so the file
// checked is the file used. Answers the descriptor, switched back to blocking; or -1 with Error set to
// an errno value (EISDIR for a folder) or kErrorNotRegularFile.
int OpenRegularFile(const std::string& fileName, int flags, int& error);
// The text of an error of OpenRegularFile, as strerror gives it ("Not a regular file" for
// kErrorNotRegularFile).
std::string OpenErrorText(int error);

class TFileStream : public TStream {
  OST_CLASS(TFileStream, TStream)

 public:
  // Opens regular files only: anything else (a folder, FIFO or device node) is refused before a byte
  // moves. Raises EFCreateError / EFOpenError when the file cannot be created or opened.
  TFileStream(const std::string& fileName, std::uint16_t mode);
  ~TFileStream() override;

  std::int32_t Read(void* buffer, std::int32_t count) override;
  std::int32_t Write(const void* buffer, std::int32_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  void SetSize(std::int64_t newSize) override;
  const std::string& FileName() const { return fileName_; }
  // The identity of the open file.
  TFileIdentity Identity() const;

 protected:
  // Takes over an open descriptor.
  TFileStream(int fd, std::string fileName) : fileName_(std::move(fileName)), fd_(fd) {}

  std::string fileName_;
  int fd_ = -1;
};

// A file written in safety: the bytes go to a temporary file in the target's folder, which replaces
// the target (flushed to disk, then renamed) only when Commit is called and every write succeeded.
// A stream destroyed without a successful Commit (abandoned, a write failed, an exception unwinding)
// deletes its temporary file and leaves the target as it was.
//
// The target is the file FileName leads to: a symbolic link is followed and its target replaced, the
// link stays. A target that exists keeps its permissions; one that is no regular file (a folder, FIFO
// or device node) is refused. The temporary file is named ".<target name>.<random>.tmp"; while it
// exists it is listed for RemoveTemporaryFilesOnSignals (an end signal that comes while the file is
// being created is handled once it is listed).
class TSafeFileStream : public TFileStream {
  OST_CLASS(TSafeFileStream, TFileStream)

 public:
  // CopyExisting: the temporary file starts as a copy of the target, which must exist (EFOpenError);
  // else it starts empty (EFCreateError when the folder cannot take it or the target is refused).
  TSafeFileStream(const std::string& fileName, bool copyExisting);
  // Deletes the temporary file unless Commit replaced the target with it.
  ~TSafeFileStream() override;

  // A write that moves fewer bytes than asked (a full disk) is remembered: Commit then refuses.
  std::int32_t Write(const void* buffer, std::int32_t count) override;
  void SetSize(std::int64_t newSize) override;

  void Abandon() { abandoned_ = true; }
  // Replaces the target now and answers whether it was replaced: not when abandoned, when a write
  // failed, or when flushing or renaming fails (errno and Error() then say why). The stream is closed
  // afterwards, its temporary file gone either way.
  bool Commit();
  // The errno value of the first write, resize, flush or rename that failed; 0 while none has.
  int Error() const { return error_; }
  // Why the target could not be written, as the system says it ("No space left on device"); "" while
  // nothing failed.
  std::string ErrorText() const;
  // The file replaced: the name given, or the file its links lead to.
  const std::string& TargetName() const { return target_; }
  // Whether the file this stream replaces is File (false when the target did not exist): writers
  // refuse to take such a file as an input.
  bool Replaces(const TFileIdentity& file) const { return targetExisted_ && file == targetIdentity_; }

 private:
  void Discard() noexcept;
  void NoteError(int error) noexcept;

  std::string target_;
  TFileIdentity targetIdentity_;
  bool targetExisted_ = false;
  bool abandoned_ = false;
  bool closed_ = false;  // committed or discarded: the temporary file is no longer this stream's
  int error_ = 0;
  int pendingSlot_ = -1;
};

// "Die Datei "FileName" kann nicht geschrieben werden (Why)": a file that could not be written and why.
inline constexpr const char* SFWriteErrorEx = "Die Datei \"%s\" kann nicht geschrieben werden (%s)";

// Why a safe file stream would refuse to write FileName, as OpenErrorText gives it: the file FileName
// leads to is a folder, FIFO, device node or socket. "" when it would not.
std::string WriteTargetProblem(const std::string& fileName);

// Installs handlers for SIGINT, SIGTERM, SIGHUP and SIGQUIT (those the program neither ignores nor
// handles itself) that delete the temporary files of safe file streams still open, then end the
// process by the signal as before. For programs that write files users care about; a killed (SIGKILL)
// process still leaves its temporary file behind, recognisable by its name.
void RemoveTemporaryFilesOnSignals();

// Makes a write past the process's file-size limit (RLIMIT_FSIZE, "ulimit -f") fail with EFBIG ("File
// too large"), as a write to a full disk fails, instead of ending the process by SIGXFSZ: the writer
// says so and its safe stream deletes its temporary file. Takes SIGXFSZ with a handler that does
// nothing (programs this one starts get the default again), unless the program ignores or handles it
// itself.
void FailWritesPastFileSizeLimit();

}  // namespace ost
