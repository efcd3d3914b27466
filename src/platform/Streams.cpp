#include "platform/Streams.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <random>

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
  // Doubling keeps appends amortised constant. Small streams (an object's settings copied through
  // one, thousands of times when a large show starts) start at 256 bytes: blocks of 8 KiB each, taken
  // and given back among many small ones, made every allocation search a fragmented heap. Beyond
  // 8 KiB the capacity is a multiple of 8 KiB.
  std::int64_t cap = std::max<std::int64_t>(needed, std::max<std::int64_t>(capacity_ * 2, 256));
  const std::int64_t grain = cap <= 8192 ? 256 : 8192;
  cap = (cap + grain - 1) & ~(grain - 1);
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

bool GetFileIdentity(const std::string& fileName, TFileIdentity& identity) {
  struct stat st{};
  if (::stat(fileName.c_str(), &st) != 0) return false;
  identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  TFileIdentity ia, ib;
  return GetFileIdentity(a, ia) && GetFileIdentity(b, ib) && ia == ib;
}

int OpenRegularFile(const std::string& fileName, int flags, int& error) {
  const int fd = ::open(fileName.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  struct stat st{};
  error = ::fstat(fd, &st) != 0 ? errno
          : S_ISDIR(st.st_mode) ? EISDIR
          : !S_ISREG(st.st_mode) ? kErrorNotRegularFile
          : 0;
  if (error == 0) {
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) error = errno;
  }
  if (error != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string OpenErrorText(int error) {
  return error == kErrorNotRegularFile ? "Not a regular file" : std::strerror(error);
}

TFileStream::TFileStream(const std::string& fileName, std::uint16_t mode) : fileName_(fileName) {
  int flags = O_RDONLY;
  if (mode == fmCreate) flags = O_RDWR | O_CREAT | O_TRUNC;
  else if ((mode & 3) == fmOpenWrite) flags = O_WRONLY;
  else if ((mode & 3) == fmOpenReadWrite) flags = O_RDWR;
  int error = 0;
  fd_ = OpenRegularFile(fileName, flags, error);
  if (fd_ < 0 && mode == fmCreate) throw EFCreateError(Format(SFCreateErrorEx, {fileName, OpenErrorText(error)}));
  if (fd_ < 0) throw EFOpenError(Format(SFOpenErrorEx, {fileName, OpenErrorText(error)}));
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

TFileIdentity TFileStream::Identity() const {
  struct stat st{};
  if (::fstat(fd_, &st) != 0) return {};
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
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

// Temporary files of safe streams still open, for the signal handlers to delete. A slot holds the
// name of the stream's temporary file, or null when free, or kSlotInUse while a handler reads it; the
// stream waits for a handler to finish with the name before it lets it go.
constexpr int kPendingSlots = 64;
const char* const kSlotInUse = "";
std::atomic<const char*> pendingTemporaries[kPendingSlots];

// The signals whose handlers delete the listed temporary files.
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Safe streams between creating their temporary file and listing it. A file that exists but is not
// listed yet would be missed by a handler: the creating thread holds the end signals back meanwhile
// (one sent to it is handled once the file is listed), and a handler running on another thread waits
// until the count is back to 0, which takes no more than a system call.
std::atomic<int> creationsInProgress{0};

// For its life the end signals wait on this thread, and the process counts a creation in progress.
class TCreationScope {
 public:
  TCreationScope() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kEndSignals) sigaddset(&held, signal);
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
    creationsInProgress.fetch_add(1);
  }
  ~TCreationScope() {
    creationsInProgress.fetch_sub(1);
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  TCreationScope(const TCreationScope&) = delete;
  TCreationScope& operator=(const TCreationScope&) = delete;

 private:
  sigset_t previous_;
};

int ListPending(const char* name) noexcept {
  for (int i = 0; i < kPendingSlots; ++i) {
    const char* expected = nullptr;
    if (pendingTemporaries[i].compare_exchange_strong(expected, name)) return i;
  }
  return -1;  // all slots taken: this file is not cleaned up by a signal
}

void UnlistPending(int slot, const char* name) noexcept {
  if (slot < 0) return;
  for (const char* expected = name; !pendingTemporaries[slot].compare_exchange_weak(expected, nullptr);) {
    if (expected == nullptr) return;  // a handler took it
    expected = name;                  // a handler is reading it: wait
  }
}

void RemovePendingTemporaries(int signal) {
  // The creating threads hold this signal back, so none of them is the one waiting here.
  while (creationsInProgress.load() > 0) {
  }
  for (auto& slot : pendingTemporaries) {
    const char* name = slot.exchange(kSlotInUse);
    if (name == kSlotInUse) continue;  // another handler has it
    if (name) ::unlink(name);
    slot.store(nullptr);
  }
  // The handler was reset to the default on entry: the signal ends the process as it would have.
  ::raise(signal);
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a write to FileName replaces: symbolic links are followed to the file they name, which may
// not exist yet. Exists and Info describe that file; Error is the errno value when a link cannot be
// followed.
struct TWriteTarget {
  std::string Path;
  bool Exists = false;
  struct stat Info{};
  int Error = 0;
};

TWriteTarget ResolveWriteTarget(const std::string& fileName) {
  TWriteTarget target{fileName};
  for (int links = 0;; ++links) {
    // A name that cannot be looked at is taken as new; creating the temporary file reports why.
    if (::lstat(target.Path.c_str(), &target.Info) != 0) return target;
    if (!S_ISLNK(target.Info.st_mode)) break;
    std::string link(static_cast<std::size_t>(PATH_MAX), '\0');
    const ssize_t n = links == 40 ? -1 : ::readlink(target.Path.c_str(), link.data(), link.size());
    if (n < 0 || n >= static_cast<ssize_t>(link.size())) {
      target.Error = links == 40 ? ELOOP : n < 0 ? errno : ENAMETOOLONG;
      return target;
    }
    link.resize(static_cast<std::size_t>(n));
    target.Path = link.starts_with('/') ? link : DirectoryOf(target.Path) + "/" + link;
  }
  target.Exists = true;
  return target;
}

// 0 when the target may be written, else why not: an errno value or kErrorNotRegularFile.
int RefusalOf(const TWriteTarget& target) {
  if (target.Error != 0) return target.Error;
  if (!target.Exists) return 0;
  if (!S_ISREG(target.Info.st_mode)) return S_ISDIR(target.Info.st_mode) ? EISDIR : kErrorNotRegularFile;
  // The file is replaced by renaming a new one over it, which the folder allows even where the file
  // itself is read-only: a file nobody may write is refused here, as is one this user may not write
  // (the mode bits are looked at too, since they do not stop the superuser).
  if ((target.Info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
  if (::access(target.Path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS)) return errno;
  return 0;
}

// Creates a new temporary file beside Target, named ".<name>.<random>.tmp", and lists it for the
// signal handlers in Slot. New files get the usual permissions (0666 less the umask, applied by the
// system); raises EFCreateError. TempName holds the listed name, and must not change while it is
// listed.
int CreateTempBeside(const std::string& target, std::string& tempName, int& slot) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // A name near the system's limit is shortened so that the temporary name still fits.
  const std::string prefix = DirectoryOf(target) + "/." + BaseNameOf(target).substr(0, 200) + ".";
  thread_local std::mt19937_64 generator{std::random_device{}()};
  for (int attempt = 0;; ++attempt) {
    std::string name = prefix;
    for (int i = 0; i < 8; ++i) name += kLetters[generator() % (sizeof kLetters - 1)];
    name += ".tmp";
    tempName = std::move(name);
    int fd = -1, error = 0;
    {
      // Only the system call and the list's atomics in here: a handler waiting for this creation
      // may have interrupted its thread inside any lock (the allocator's among them).
      const TCreationScope creation;
      fd = ::open(tempName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) slot = ListPending(tempName.c_str());
      else error = errno;
    }
    if (fd >= 0) return fd;
    if (error != EEXIST || attempt == 100) throw EFCreateError(Format(SFCreateErrorEx, {target, std::strerror(error)}));
  }
}

// Copies the rest of Source into Target; answers 0 or the errno value of the failure.
int CopyFile(int source, TStream& target) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(source, buffer, sizeof buffer);
    if (n == 0) return 0;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    errno = 0;
    if (target.Write(buffer, static_cast<std::int32_t>(n)) != n) return errno ? errno : EIO;
  }
}

}  // namespace

TSafeFileStream::TSafeFileStream(const std::string& fileName, bool copyExisting)
    : TFileStream(-1, std::string()) {
  const TWriteTarget target = ResolveWriteTarget(fileName);
  target_ = target.Path;
  if (const int refusal = RefusalOf(target)) {
    const std::string why = OpenErrorText(refusal);
    if (copyExisting) throw EFOpenError(Format(SFOpenErrorEx, {fileName, why}));
    throw EFCreateError(Format(SFCreateErrorEx, {fileName, why}));
  }
  int source = -1;
  struct stat st = target.Info;
  if (copyExisting) {
    int error = 0;
    source = OpenRegularFile(target_, O_RDONLY, error);
    if (source < 0 || ::fstat(source, &st) != 0) {
      if (source >= 0) {
        error = errno;
        ::close(source);
      }
      throw EFOpenError(Format(SFOpenErrorEx, {fileName, OpenErrorText(error)}));
    }
  }
  targetExisted_ = copyExisting || target.Exists;
  if (targetExisted_) targetIdentity_ = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  try {
    fd_ = CreateTempBeside(target_, fileName_, pendingSlot_);
  } catch (...) {
    if (source >= 0) ::close(source);
    throw;
  }
  // The replacement keeps the target's permissions.
  if (targetExisted_) ::fchmod(fd_, st.st_mode & 07777);
  if (source >= 0) {
    const int error = CopyFile(source, *this);
    ::close(source);
    Seek(0, TSeekOrigin::soBeginning);
    if (error != 0) {
      Discard();
      throw EFOpenError(Format(SFOpenErrorEx, {fileName, std::strerror(error)}));
    }
  }
}

TSafeFileStream::~TSafeFileStream() { Discard(); }

std::int32_t TSafeFileStream::Write(const void* buffer, std::int32_t count) {
  errno = 0;
  const std::int32_t done = TFileStream::Write(buffer, count);
  if (count > 0 && done < count) NoteError(errno ? errno : EIO);
  return done;
}

void TSafeFileStream::SetSize(std::int64_t newSize) {
  try {
    TFileStream::SetSize(newSize);
  } catch (...) {
    NoteError(errno ? errno : EIO);
    throw;
  }
}

void TSafeFileStream::NoteError(int error) noexcept {
  // The first failure is the reason; what fails after it follows from it.
  if (error_ == 0) error_ = error;
}

std::string TSafeFileStream::ErrorText() const { return error_ ? std::strerror(error_) : std::string(); }

void TSafeFileStream::Discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (closed_) return;
  closed_ = true;
  ::unlink(fileName_.c_str());
  UnlistPending(pendingSlot_, fileName_.c_str());
  pendingSlot_ = -1;
}

bool TSafeFileStream::Commit() {
  if (closed_) return false;
  // A write that fell short left a file with a hole or without its end: it never replaces the target.
  bool ok = !abandoned_ && error_ == 0;
  if (ok && ::fsync(fd_) != 0) {
    NoteError(errno);
    ok = false;
  }
  if (::close(fd_) != 0 && ok) {
    NoteError(errno);
    ok = false;
  }
  fd_ = -1;
  if (ok && ::rename(fileName_.c_str(), target_.c_str()) != 0) {
    NoteError(errno);
    ok = false;
  }
  if (!ok) {
    Discard();
    errno = error_;
    return false;
  }
  closed_ = true;
  UnlistPending(pendingSlot_, fileName_.c_str());
  pendingSlot_ = -1;
  return true;
}

std::string WriteTargetProblem(const std::string& fileName) {
  const int refusal = RefusalOf(ResolveWriteTarget(fileName));
  return refusal ? OpenErrorText(refusal) : std::string();
}

namespace {

// Gives Signal the Handler unless the program ignores or handles it itself already.
void HandleIfDefault(int signal, void (*handler)(int), int flags) {
  struct sigaction previous{};
  if (::sigaction(signal, nullptr, &previous) != 0 || (previous.sa_flags & SA_SIGINFO) ||
      previous.sa_handler != SIG_DFL)
    return;
  struct sigaction action{};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

// The signal of a write past the file-size limit, taken so that the write fails instead.
void IgnoreFileSizeSignal(int) {}

}  // namespace

void RemoveTemporaryFilesOnSignals() {
  for (const int signal : kEndSignals) HandleIfDefault(signal, RemovePendingTemporaries, SA_RESETHAND);
}

void FailWritesPastFileSizeLimit() {
  // A handler rather than ignoring the signal: programs this one starts get the default again.
  HandleIfDefault(SIGXFSZ, IgnoreFileSizeSignal, SA_RESTART);
}

}  // namespace ost
