// A write that stops part of the way, as on a full disk, without a disk to fill: while a
// TFileSizeLimit lives, no file of the process grows past Bytes. A write across the limit moves the
// bytes up to it; the next one fails with EFBIG (the signal the system would send for it is ignored
// meanwhile). Process-wide: for tests that run in a process of their own.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <cstddef>

namespace ost::test {

class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(std::size_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previousSignal_);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    ::sigaction(SIGXFSZ, &previousSignal_, nullptr);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  struct sigaction previousSignal_{};
};

}  // namespace ost::test
