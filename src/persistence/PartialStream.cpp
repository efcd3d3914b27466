/*
 * Implements windows over a byte range of another source. TPartialStream maps its position onto
 * the base stream at start_ + position_ and restores the base position after each access through
 * TRestorePosition. TReadAtWindow reads through a TReadAtSource (pread on a file, or a locked
 * stream) and serves small reads from its own read-ahead block.
 */
#include "persistence/PartialStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/FailureReport.h"
#include "platform/SysUtils.h"

namespace ost {
namespace {

// Puts the base stream back where it was when the access ends, also by an exception.
class TRestorePosition {
 public:
  explicit TRestorePosition(TStream* s) : s_(s), pos_(s->GetPosition()) {}
  // The restore reports a failure instead of throwing, because it can run while an exception is
  // already leaving the access.
  ~TRestorePosition() {
    try {
      s_->SetPosition(pos_);
    } catch (...) {
      ReportCaughtFailure("Die Position eines Datenstroms konnte nicht wiederhergestellt werden");
    }
  }
  TRestorePosition(const TRestorePosition&) = delete;
  TRestorePosition& operator=(const TRestorePosition&) = delete;

 private:
  TStream* s_;
  std::int64_t pos_;
};

}  // namespace

// Start is clamped into [0, kMaxStreamPosition]. With clampStart it is also capped at the base
// size, so a window past the end gets size 0.
TPartialStream::TPartialStream(TStream* stream, std::int64_t start, std::int64_t size, bool clampStart)
    : base_(stream), start_(std::clamp<std::int64_t>(start, 0, kMaxStreamPosition)) {
  if (clampStart) start_ = std::min(start_, base_->GetSize());
  SetWindowSize(size);
}

void TPartialStream::SetWindowSize(std::int64_t newSize) {
  // Example: base size 100, start 30, newSize 200 gives available 70 and size 70.
  const std::int64_t available = std::max<std::int64_t>(base_->GetSize() - start_, 0);
  size_ = std::clamp<std::int64_t>(newSize, 0, available);
}

// Positions saturate rather than overflow, and soEnd counts from the window's size, not the base
// stream's.
std::int64_t TPartialStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  switch (origin) {
    case TSeekOrigin::soBeginning: position_ = SaturatePosition(0, offset); break;
    case TSeekOrigin::soCurrent: position_ = SaturatePosition(position_, offset); break;
    case TSeekOrigin::soEnd: position_ = SaturatePosition(size_, offset); break;
  }
  return position_;
}

std::int32_t TPartialStream::Read(void* buffer, std::int32_t count) {
  if (count <= 0 || position_ < 0 || position_ >= size_) return 0;
  const std::int32_t n = static_cast<std::int32_t>(std::min<std::int64_t>(count, size_ - position_));
  // Declared before SetPosition, so the base position comes back even when the base Read throws.
  TRestorePosition restore(base_);
  base_->SetPosition(start_ + position_);
  const std::int32_t done = base_->Read(buffer, n);
  position_ += done;
  return done;
}

std::int32_t TPartialStream::Write(const void* buffer, std::int32_t count) {
  if (count <= 0 || position_ < 0) return 0;
  std::int32_t n = count;
  // A fixed window clips the write at its end. A growable one writes all of count, and the window
  // widens afterwards.
  if (!Growable) {
    if (position_ >= size_) return 0;
    n = static_cast<std::int32_t>(std::min<std::int64_t>(count, size_ - position_));
  }
  TRestorePosition restore(base_);
  base_->SetPosition(start_ + position_);
  const std::int32_t done = base_->Write(buffer, n);
  position_ += done;
  if (position_ > size_) size_ = position_;
  return done;
}

// ---- sources and their windows ----

TFileReadAtSource::TFileReadAtSource(const std::string& fileName) {
  int error = 0;
  fd_ = OpenRegularFile(fileName, O_RDONLY, error);
  if (fd_ < 0) throw EFOpenError(Format(SFOpenErrorEx, {fileName, OpenErrorText(error)}));
  struct stat st{};
  if (::fstat(fd_, &st) != 0) {
    error = errno;
    ::close(fd_);
    fd_ = -1;
    throw EFOpenError(Format(SFOpenErrorEx, {fileName, OpenErrorText(error)}));
  }
  size_ = st.st_size;
  // The device and inode pair identifies the open file, not its name.
  identity_ = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

TFileReadAtSource::~TFileReadAtSource() {
  if (fd_ >= 0) ::close(fd_);
}

std::int32_t TFileReadAtSource::ReadAt(std::int64_t position, void* buffer, std::int32_t count) {
  std::int32_t done = 0;
  // pread may return fewer bytes than asked, so the loop continues at position + done until count
  // is reached.
  while (done < count) {
    const ssize_t n = ::pread(fd_, static_cast<char*>(buffer) + done, static_cast<std::size_t>(count - done),
                              static_cast<off_t>(position + done));
    if (n < 0 && errno == EINTR) continue;
    // End of file (0), or an error other than EINTR, stops the loop and returns the bytes gathered
    // so far.
    if (n <= 0) break;
    done += static_cast<std::int32_t>(n);
  }
  return done;
}

std::int32_t TStreamReadAtSource::ReadAt(std::int64_t position, void* buffer, std::int32_t count) {
  // The guard is made before the restore, so the restore's destructor puts the position back while
  // the lock is still held.
  std::lock_guard<std::mutex> guard(lock_);
  TRestorePosition restore(stream_);
  stream_->SetPosition(position);
  return stream_->Read(buffer, count);
}

TReadAtWindow::TReadAtWindow(Ref<TReadAtSource> source, std::int64_t start, std::int64_t size)
    : source_(std::move(source)), start_(std::clamp<std::int64_t>(start, 0, source_->GetSize())) {
  // maxSize_ keeps the size at creation, so SetSize can narrow the window and later widen it back.
  maxSize_ = std::clamp<std::int64_t>(size, 0, source_->GetSize() - start_);
  size_ = maxSize_;
}

void TReadAtWindow::SetSize(std::int64_t newSize) { size_ = std::clamp<std::int64_t>(newSize, 0, maxSize_); }

std::int64_t TReadAtWindow::Seek(std::int64_t offset, TSeekOrigin origin) {
  const std::int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? position_ : size_;
  position_ = SaturatePosition(base, offset);
  return position_;
}

std::int32_t TReadAtWindow::Read(void* buffer, std::int32_t count) {
  if (count <= 0 || position_ < 0 || position_ >= size_) return 0;
  const std::int32_t n = static_cast<std::int32_t>(std::min<std::int64_t>(count, size_ - position_));
  if (n >= kReadAhead) {
    const std::int32_t done = source_->ReadAt(start_ + position_, buffer, n);
    position_ += done;
    return done;
  }
  if (position_ < blockStart_ || position_ + n > blockStart_ + blockLength_) {
    // The block holds the window's bytes from here on (up to the size the window was made with, so
    // that a window widened again finds its bytes).
    block_.resize(static_cast<std::size_t>(kReadAhead));
    // The fill is limited by maxSize_, not size_. Example: maxSize_ 50000 and position 40000 give
    // want 10000, and the block covers [40000, 50000).
    const std::int32_t want = static_cast<std::int32_t>(std::min<std::int64_t>(kReadAhead, maxSize_ - position_));
    blockStart_ = position_;
    blockLength_ = std::max<std::int32_t>(source_->ReadAt(start_ + position_, block_.data(), want), 0);
  }
  // The bytes the block holds from position_ on, clamped to [0, n]. A source that returns less
  // than asked gives a short or zero read.
  const std::int32_t done =
      static_cast<std::int32_t>(std::clamp<std::int64_t>(blockStart_ + blockLength_ - position_, 0, n));
  std::memcpy(buffer, block_.data() + (position_ - blockStart_), static_cast<std::size_t>(done));
  position_ += done;
  return done;
}

}  // namespace ost
