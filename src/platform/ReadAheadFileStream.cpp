#include "platform/ReadAheadFileStream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace ost {

TReadAheadFileStream::TReadAheadFileStream(const std::string& fileName) : TFileStream(fileName, fmOpenRead) {}

std::int32_t TReadAheadFileStream::Read(void* buffer, std::int32_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::int32_t done = 0;
  while (done < count) {
    if (pos_ == fill_) {
      // Everything read ahead is taken: the descriptor stands at the stream's position.
      start_ += fill_;
      fill_ = pos_ = 0;
      // A large rest goes straight to the caller's block.
      if (count - done >= kReadAheadSize) {
        const std::int32_t n = TFileStream::Read(out + done, count - done);
        start_ += n;
        return done + n;
      }
      fill_ = TFileStream::Read(ahead_.get(), kReadAheadSize);
      if (fill_ == 0) break;
    }
    const std::int32_t n = std::min(count - done, fill_ - pos_);
    std::memcpy(out + done, ahead_.get() + pos_, static_cast<std::size_t>(n));
    pos_ += n;
    done += n;
  }
  return done;
}

std::int64_t TReadAheadFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const std::int64_t position = start_ + pos_;
  if (origin != TSeekOrigin::soEnd) {
    const std::int64_t target = origin == TSeekOrigin::soBeginning ? offset : SaturatePosition(position, offset);
    if (target >= start_ && target <= start_ + fill_) {
      pos_ = static_cast<std::int32_t>(target - start_);
      return target;
    }
  }
  // Leaving the bytes read ahead: a relative seek goes from the stream's position (the descriptor
  // stands further on), and what was read ahead is dropped. A refused seek moves nothing.
  const off_t r = origin == TSeekOrigin::soEnd
                      ? ::lseek(fd_, static_cast<off_t>(offset), SEEK_END)
                      : ::lseek(fd_,
                                static_cast<off_t>(origin == TSeekOrigin::soBeginning ? offset
                                                                                     : SaturatePosition(position, offset)),
                                SEEK_SET);
  if (r < 0) return -1;
  start_ = r;
  fill_ = pos_ = 0;
  return static_cast<std::int64_t>(r);
}

std::int64_t TReadAheadFileStream::GetSize() {
  if (size_ < 0) {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return -1;
    size_ = static_cast<std::int64_t>(st.st_size);
  }
  return size_;
}

}  // namespace ost
