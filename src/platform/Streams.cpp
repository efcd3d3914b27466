#include "platform/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

namespace ost {

std::int64_t SaturatePosition(std::int64_t base, std::int64_t offset) {
  std::int64_t r;
  if (__builtin_add_overflow(base, offset, &r)) r = offset < 0 ? INT64_MIN : INT64_MAX;
  return std::clamp<std::int64_t>(r, -kMaxStreamPosition, kMaxStreamPosition);
}

std::int64_t TStream::GetSize() {
  const std::int64_t pos = Seek(0, TSeekOrigin::soCurrent);
  const std::int64_t size = Seek(0, TSeekOrigin::soEnd);
  Seek(pos, TSeekOrigin::soBeginning);
  return size;
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.GetSize();
  }
  if (count <= 0) return 0;
  const std::int32_t bufSize = static_cast<std::int32_t>(std::min<std::int64_t>(count, kCopyBlockSize));
  std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[static_cast<std::size_t>(bufSize)]);
  for (std::int64_t remaining = count; remaining > 0;) {
    const std::int32_t n = static_cast<std::int32_t>(std::min<std::int64_t>(bufSize, remaining));
    source.ReadBuffer(buffer.get(), n);
    WriteBuffer(buffer.get(), n);
    remaining -= n;
  }
  return count;
}

std::int64_t TCustomMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  switch (origin) {
    case TSeekOrigin::soBeginning: position_ = SaturatePosition(0, offset); break;
    case TSeekOrigin::soCurrent: position_ = SaturatePosition(position_, offset); break;
    case TSeekOrigin::soEnd: position_ = SaturatePosition(size_, offset); break;
  }
  return position_;
}

TMemoryStream::~TMemoryStream() { std::free(memory_); }

void TMemoryStream::Grow(std::int64_t needed) {
  // Doubling keeps appends amortised constant; the platform's 8 KiB granularity is the floor.
  std::int64_t cap = std::max<std::int64_t>(needed, std::max<std::int64_t>(capacity_ * 2, 8192));
  cap = (cap + 8191) & ~std::int64_t{8191};
  if (static_cast<std::uint64_t>(cap) > PTRDIFF_MAX / 2) throw EStreamError(SMemoryStreamError);
  void* p = std::realloc(memory_, static_cast<std::size_t>(cap));
  if (!p) throw EStreamError(SMemoryStreamError);
  memory_ = static_cast<std::uint8_t*>(p);
  capacity_ = cap;
}

void TMemoryStream::SetSize(std::int64_t newSize) {
  newSize = std::max<std::int64_t>(newSize, 0);
  if (newSize > capacity_) Grow(newSize);
  if (newSize > size_) std::memset(memory_ + size_, 0, static_cast<std::size_t>(newSize - size_));
  size_ = newSize;
  if (position_ > size_) position_ = size_;
}

void TMemoryStream::Clear() {
  std::free(memory_);
  memory_ = nullptr;
  size_ = position_ = capacity_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  const std::int64_t n = source.GetSize();
  SetSize(n);
  if (n > 0) source.ReadBuffer(memory_, static_cast<std::int32_t>(n));
  position_ = 0;
}

TFileStream::TFileStream(const std::string& fileName, std::uint16_t mode) : fileName_(fileName) {
  if (mode == fmCreate) {
    fd_ = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) throw EFCreateError(Format(SFCreateErrorEx, {fileName, std::strerror(errno)}));
    return;
  }
  int flags = O_RDONLY;
  if ((mode & 3) == fmOpenWrite) flags = O_WRONLY;
  if ((mode & 3) == fmOpenReadWrite) flags = O_RDWR;
  fd_ = ::open(fileName.c_str(), flags | O_CLOEXEC);
  if (fd_ < 0) throw EFOpenError(Format(SFOpenErrorEx, {fileName, std::strerror(errno)}));
  struct stat st{};
  if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw EFOpenError(Format(SFOpenErrorEx, {fileName, std::strerror(EISDIR)}));
  }
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

std::int32_t TFileStream::Read(void* buffer, std::int32_t count) {
  std::int32_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, static_cast<std::size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::int32_t>(n);
  }
  return done;
}

std::int32_t TFileStream::Write(const void* buffer, std::int32_t count) {
  std::int32_t done = 0;
  while (done < count) {
    const ssize_t n =
        ::write(fd_, static_cast<const char*>(buffer) + done, static_cast<std::size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::int32_t>(n);
  }
  return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET : origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
  const off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
  return r < 0 ? -1 : static_cast<std::int64_t>(r);
}

void TFileStream::SetSize(std::int64_t newSize) {
  const std::int64_t pos = GetPosition();
  if (::ftruncate(fd_, static_cast<off_t>(std::max<std::int64_t>(newSize, 0))) != 0)
    throw EStreamError(SWriteError);
  if (pos > newSize) Seek(newSize, TSeekOrigin::soBeginning);
}

}  // namespace ost

namespace ost {
namespace {

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Opens a new temporary file beside Target; raises EFCreateError.
int CreateTempBeside(const std::string& target, std::string& tempName) {
  const auto slash = target.rfind('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string pattern = DirectoryOf(target) + "/." + base + ".XXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) throw EFCreateError(Format(SFCreateErrorEx, {target, std::strerror(errno)}));
  tempName = pattern;
  return fd;
}

}  // namespace

TSafeFileStream::TSafeFileStream(const std::string& fileName, bool copyExisting)
    : TFileStream(-1, std::string()), target_(fileName) {
  int source = -1;
  struct stat st{};
  if (copyExisting) {
    source = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0 || ::fstat(source, &st) != 0 || S_ISDIR(st.st_mode)) {
      const int err = source < 0 ? errno : EISDIR;
      if (source >= 0) ::close(source);
      throw EFOpenError(Format(SFOpenErrorEx, {fileName, std::strerror(err)}));
    }
  }
  fd_ = CreateTempBeside(fileName, fileName_);
  // The replacement keeps the target's permissions; a new file gets the usual ones.
  if (copyExisting || ::stat(fileName.c_str(), &st) == 0) {
    ::fchmod(fd_, st.st_mode & 07777);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
  }
  if (source >= 0) {
    char buf[65536];
    ssize_t n;
    bool ok = true;
    while ((n = ::read(source, buf, sizeof buf)) != 0) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 || Write(buf, static_cast<std::int32_t>(n)) != n) {
        ok = false;
        break;
      }
    }
    ::close(source);
    Seek(0, TSeekOrigin::soBeginning);
    if (!ok) {
      ::close(fd_);
      fd_ = -1;
      ::unlink(fileName_.c_str());
      throw EFOpenError(Format(SFOpenErrorEx, {fileName, std::strerror(errno)}));
    }
  }
}

TSafeFileStream::~TSafeFileStream() { Commit(); }

bool TSafeFileStream::Commit() {
  if (fd_ < 0) return false;
  bool ok = !abandoned_ && ::fsync(fd_) == 0;
  ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  if (!ok || ::rename(fileName_.c_str(), target_.c_str()) != 0) {
    ::unlink(fileName_.c_str());
    return false;
  }
  return true;
}

}  // namespace ost
