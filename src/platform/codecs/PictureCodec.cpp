#include "platform/codecs/PictureCodec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/LargeBlocks.h"
#include "platform/Streams.h"

namespace ost {

TColor32* TPixelBuffer::Allocate(int width, int height) {
  if (width <= 0 || height <= 0) {
    width = height = 0;
  }
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  pixels_.shrink_to_fit();
  width_ = width;
  height_ = height;
  return pixels_.data();
}

TPictureSource TPictureSource::FromBytes(std::span<const std::uint8_t> bytes) {
  TPictureSource s;
  s.bytes_ = bytes;
  return s;
}

namespace {

class TFileHandle {
 public:
  explicit TFileHandle(int fd) : fd_(fd) {}
  ~TFileHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

[[noreturn]] void RaiseTooLarge() {
  throw EInvalidGraphic(Format("Die Bilddatei ist größer als %d MB", {std::to_string(kMaxPictureFileSize >> 20)}));
}

}  // namespace

// The bytes of a picture file, in a block of the pixel allocator: a large file's block starts on a
// huge page, so reading into it costs a few page faults instead of one per 4 KB, and it is not
// cleared before it is read into.
class TPictureBytes {
 public:
  explicit TPictureBytes(std::size_t capacity)
      : capacity_(std::max<std::size_t>(capacity, 1)), data_(static_cast<std::uint8_t*>(AllocatePixelBlock(capacity_))) {}
  ~TPictureBytes() { FreePixelBlock(data_, capacity_); }
  TPictureBytes(const TPictureBytes&) = delete;
  TPictureBytes& operator=(const TPictureBytes&) = delete;

  std::uint8_t* Data() const { return data_; }
  std::size_t Capacity() const { return capacity_; }
  // Room for at least Capacity bytes, the first Used of them kept; the room grows by half at least,
  // so a source read in pieces without a size is copied a few times, not once a piece.
  void Grow(std::size_t capacity, std::size_t used) {
    capacity = std::max(capacity, capacity_ + capacity_ / 2);
    auto* bigger = static_cast<std::uint8_t*>(AllocatePixelBlock(capacity));
    std::memcpy(bigger, data_, used);
    FreePixelBlock(data_, capacity_);
    data_ = bigger;
    capacity_ = capacity;
  }

 private:
  std::size_t capacity_;
  std::uint8_t* data_;
};

TPictureSource TPictureSource::FromFile(const std::string& fileName) {
  // A FIFO or device node is refused before it is read: reading one could block for ever.
  int error = 0;
  TFileHandle file(OpenRegularFile(fileName, O_RDONLY, error));
  struct stat info {};
  if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0)
    throw EInvalidGraphic(
        Format("Die Datei \"%s\" kann nicht geöffnet werden (%s)", {fileName, OpenErrorText(error)}));
  if (static_cast<std::uint64_t>(info.st_size) > kMaxPictureFileSize) RaiseTooLarge();
  // The buffer is made at the file's size at once, one byte more to see a file that grew meanwhile;
  // only then does the reading go on in pieces.
  auto data = std::make_shared<TPictureBytes>(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == data->Capacity()) {
      if (used > kMaxPictureFileSize) RaiseTooLarge();
      data->Grow(used + (1 << 16), used);
    }
    const ssize_t n = ::read(file.Get(), data->Data() + used, data->Capacity() - used);
    if (n == 0) break;
    if (n > 0) {
      used += static_cast<std::size_t>(n);
    } else if (errno != EINTR) {
      throw EInvalidGraphic(Format("Die Datei \"%s\" kann nicht gelesen werden", {fileName}));
    }
  }
  if (used > kMaxPictureFileSize) RaiseTooLarge();
  TPictureSource s;
  s.bytes_ = {data->Data(), used};
  s.owned_ = std::move(data);
  return s;
}

TPictureSource TPictureSource::FromReader(const std::function<std::size_t(void*, std::size_t)>& read,
                                         std::uint64_t sizeHint) {
  if (sizeHint > kMaxPictureFileSize) RaiseTooLarge();
  // One byte more than the hint shows a source that delivers more than it said; only then does the
  // reading go on in pieces.
  auto data = std::make_shared<TPictureBytes>(static_cast<std::size_t>(sizeHint) + 1);
  constexpr std::size_t kChunk = 1 << 16;
  std::size_t used = 0;
  for (;;) {
    if (used == data->Capacity()) {
      if (used > kMaxPictureFileSize) RaiseTooLarge();
      data->Grow(used + kChunk, used);
    }
    const std::size_t room = data->Capacity() - used;
    const std::size_t got = std::min(read(data->Data() + used, room), room);
    if (got == 0) break;
    used += got;
  }
  if (used > kMaxPictureFileSize) RaiseTooLarge();
  TPictureSource s;
  s.bytes_ = {data->Data(), used};
  s.owned_ = std::move(data);
  return s;
}

struct TPictureSource::TStreamState {
  TReader Read;
  std::uint64_t Size = 0;
  // Filled by the first call of Bytes.
  TPictureSource Whole;
};

TPictureSource TPictureSource::Streamed(TReader read, std::uint64_t size) {
  if (size > kMaxPictureFileSize) RaiseTooLarge();
  TPictureSource s;
  s.stream_ = std::make_shared<TStreamState>();
  s.stream_->Read = std::move(read);
  s.stream_->Size = size;
  return s;
}

std::span<const std::uint8_t> TPictureSource::StreamedBytes() const {
  if (!stream_->Whole.owned_) stream_->Whole = FromReader(stream_->Read, stream_->Size);
  return stream_->Whole.bytes_;
}

std::uint64_t TPictureSource::Size() const { return stream_ ? stream_->Size : bytes_.size(); }

std::size_t TPictureSource::Read(void* buffer, std::size_t capacity) const {
  if (!stream_ || capacity == 0) return 0;
  return std::min(stream_->Read(buffer, capacity), capacity);
}

void CheckPictureSize(std::string_view format, std::int64_t width, std::int64_t height, std::size_t byteCount,
                      std::uint64_t maxPixelsPerByte) {
  const std::string size = std::to_string(width) + " × " + std::to_string(height);
  if (width <= 0 || height <= 0)
    RaiseInvalidPicture(format, "ungültige Bildgröße " + size);
  if (width > kMaxPictureSide || height > kMaxPictureSide ||
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxPicturePixels)
    throw EInvalidGraphic(Format("Das Bild ist zu groß (%s Pixel)", {size}));
  const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  // byteCount <= kMaxPictureFileSize and maxPixelsPerByte is a small constant: no overflow.
  if (pixels > kFreePicturePixels + static_cast<std::uint64_t>(byteCount) * maxPixelsPerByte)
    RaiseInvalidPicture(format, "die Bildgröße " + size + " passt nicht zu den " + std::to_string(byteCount) +
                                    " Bytes der Datei");
}

void RaiseInvalidPicture(std::string_view format, std::string_view detail) {
  throw EInvalidGraphic(Format("Das Bild ist beschädigt oder kein gültiges %s-Bild (%s)", {format, detail}));
}

void WriteFileAtomically(const std::string& fileName, std::span<const std::uint8_t> bytes) {
  WriteFileAtomically(fileName, [bytes](const TByteSink& sink) { sink(bytes); });
}

void WriteFileAtomically(const std::string& fileName, const std::function<void(const TByteSink&)>& produce) {
  const auto fail = [&](int error) { throw Exception(Format(SFWriteErrorEx, {fileName, std::strerror(error)})); };
  // The safe stream writes beside the file a link leads to, keeps an existing file's permissions and
  // refuses folders, FIFOs and device nodes; it raises an EStreamError naming the file. Until Commit
  // the target stays as it was, so a failed encoder leaves no half-written picture.
  TSafeFileStream file(fileName, false);
  const TByteSink write = [&](std::span<const std::uint8_t> bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
      const auto count = static_cast<std::int32_t>(std::min<std::size_t>(bytes.size() - done, 1 << 30));
      if (file.Write(bytes.data() + done, count) != count) fail(file.Error());
      done += static_cast<std::size_t>(count);
    }
  };
  // An encoder that raises leaves the scope without Commit: the stream drops its temporary file.
  produce(write);
  if (!file.Commit()) fail(file.Error() ? file.Error() : EIO);
}

}  // namespace ost
