/*
 * Loads a video still into a picture target and registers the video extensions. The data comes
 * either from a file opened read-only or from in-memory bytes copied into an anonymous memory
 * file. Both paths go through DecodeInto, whose callback checks the decode budget before each
 * allocation. Every failure path empties the target before EInvalidGraphic, or the exception
 * raised while decoding, leaves.
 */
#include "persistence/VideoImage.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/SysUtils.h"
#include "platform/av/VideoStill.h"
#include "platform/codecs/DecodeBudget.h"

namespace ost {

namespace {

// Closes the descriptor when the scope ends; it cannot be copied, so the descriptor is closed
// once.
class TFd {
 public:
  explicit TFd(int fd) : fd_(fd) {}
  ~TFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// Decodes the still into Target; "" or what is wrong. A failure leaves Target empty.
std::string DecodeInto(int fd, TPictureTarget& target) {
  std::string problem;
  try {
    problem = DecodeVideoStill(fd, target.DesiredWidth(), target.DesiredHeight(), target.FitsInsideDesired(),
                               [&target](int width, int height) {
                                 CheckDecodeBudget("Video", width, height, target);
                                 return target.Allocate(width, height);
                               });
  } catch (...) {
    // The target is emptied before rethrowing, so an exception from the decoder or the budget
    // check never leaves a half-filled target.
    target.Allocate(0, 0);
    throw;
  }
  if (!problem.empty()) target.Allocate(0, 0);
  return problem;
}

}  // namespace

void TVideoImage::LoadFromFile(const std::string& fileName, TPictureTarget& target) {
  // O_NONBLOCK keeps the open from waiting on a FIFO or device; the S_ISREG check below then
  // rejects such files.
  const TFd fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat st {};
  std::string problem;
  if (fd.Get() < 0)
    problem = "die Datei kann nicht geöffnet werden";
  else if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
    problem = "es ist keine gewöhnliche Datei";
  else
    problem = DecodeInto(fd.Get(), target);
  if (problem.empty()) return;
  target.Allocate(0, 0);
  throw EInvalidGraphic(Format(SVideoStillUnavailable, {fileName, problem}));
}

// Video data without a file (a package entry) is decoded from an anonymous file holding it.
void TVideoImage::LoadFromSource(const TPictureSource& source, TPictureTarget& target) {
  // Creating the memory file can fail; the loop then never runs and the check after it reports the
  // failure.
  const TFd fd(::memfd_create("video", MFD_CLOEXEC));
  std::string problem;
  const auto bytes = source.Bytes();
  std::size_t done = 0;
  // Writes until every byte is in: EINTR retries, a short write continues from done, and zero or
  // another error stops with done short.
  while (fd.Get() >= 0 && done < bytes.size()) {
    const ssize_t n = ::write(fd.Get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // A descriptor that failed or a partial copy gives the caching message instead of decoding
  // incomplete data.
  if (fd.Get() < 0 || done < bytes.size())
    problem = "die Daten können nicht zwischengespeichert werden";
  else
    problem = DecodeInto(fd.Get(), target);
  if (problem.empty()) return;
  target.Allocate(0, 0);
  throw EInvalidGraphic(Format(SVideoDataStillUnavailable, {problem}));
}

void InitVideoImageModule() {
  const TClass video = TVideoImage::StaticClass();
  RegisterPictureFormat("avi", "AVI-Video", video);
  RegisterPictureFormat("mov", "Quicktime Video", video);
  RegisterPictureFormat("mpg", "MPG-Video", video);
  RegisterPictureFormat("mpeg", "MPG-Video", video);
  RegisterPictureFormat("wmv", "Windows Media Video", video);
  RegisterPictureFormat("mp4", "MPEG-4-Video", video);
  RegisterPictureFormat("m4v", "MPEG-4-Video", video);
  RegisterPictureFormat("mkv", "Matroska-Video", video);
  RegisterPictureFormat("webm", "WebM-Video", video);
}

// Removal is by class, so every extension registered above goes with one call.
void FinalizeVideoImageModule() { UnregisterPictureClass(TVideoImage::StaticClass()); }

}  // namespace ost
